#include "JournalGlimm/SelfTest/DefaultsSelfTest.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Settings/PanelKeyGuard.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

namespace jg::DefaultsSelfTest {

namespace {

const QString defaultsPrefix = QStringLiteral("self-test-defaults: ");
const QString sentinelKey = QStringLiteral("selfTestDefaultsSentinel");
const QString fontSizeKey = QStringLiteral("bodyFontSize");

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> bytesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The members of a JSON object file; empty for a missing or broken file.
QJsonObject objectIn(const std::optional<QByteArray>& bytes)
{
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// The run ends here, after its last line has reached the library's log too:
// the rolling log writes on its own queue, and an exit without a flush
// would drop the verdict from the file support reads.
void endWith(const QString& lastLine, int status)
{
    log(defaultsPrefix + lastLine);
    RollingLog::shared().flush();
    QCoreApplication::exit(status);
}

} // namespace

QCoro::Task<> run(AppModel& model)
{
    SelfTestRun run({defaultsPrefix, model.clock().shared_from_this(), {}});
    log(defaultsPrefix + QStringLiteral("own domain ") + DefaultsIsolation::applicationDomain);

    const std::optional<QString> suite = DefaultsIsolation::suitePath(QCoreApplication::arguments());
    if (!suite) {
        run.check(false, QStringLiteral("--library is required"));
        endWith(QStringLiteral("complete, 1 failed"), 1);
        co_return;
    }
    // What the user's own file and Qt's dialog state hold before the run
    // touches anything: both must read the same at the end.
    const QString userFile = PreferencesStore::userFilePath();
    const std::optional<QByteArray> userBytesBefore = bytesOf(userFile);
    const QVariantMap panelBefore = PanelKeyGuard::panelValues();

    const std::shared_ptr<PreferencesStore> preferences = PreferencesStore::standard();
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    run.check(!preferences->contains(sentinelKey),
              QStringLiteral("a fresh library starts without the sentinel"));

    preferences->setString(sentinelKey, token);
    // Views read a single preference straight from the standard store.
    run.check(PreferencesStore::standard()->string(sentinelKey).value_or(QString()) == token,
              QStringLiteral("PreferencesStore reads the same store"));

    const std::optional<double> storedSize = preferences->number(fontSizeKey);
    const double expectedSize = storedSize ? *storedSize + 1 : 17;
    model.adjustBodyFontSize(1);
    run.check(preferences->number(fontSizeKey) == expectedSize,
              QStringLiteral("View ▸ Bigger Text writes to it"));

    model.settings().setLockAfterMinutes(15);
    run.check(preferences->integer(QString(SettingsKeys::lockAfterMinutes)) == 15,
              QStringLiteral("AppSettings writes to it"));
    preferences->flush();

    // A file dialog remembers its folder in Qt's shared settings, outside
    // the isolated store; the guard must put that back.
    {
        auto* dialog = new QFileDialog(nullptr, QString(), QDir::tempPath());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QFileDialog> shown(dialog);
        dialog->open();
        co_await run.pause(1);
        if (shown) {
            shown->reject();
        }
        co_await run.pause(1);
    }
    PanelKeyGuard::restore();

    const QJsonObject suiteFile = objectIn(bytesOf(DefaultsIsolation::suiteFilePath(*suite)));
    run.check(suiteFile.value(sentinelKey).toString() == token,
              QStringLiteral("the writes are in .local-preferences.json"));

    // The user's own preferences, read twice: as a store opened afresh and
    // as the raw file.
    bool storeHasSentinel = false;
    try {
        storeHasSentinel = PreferencesStore::open(userFile)->contains(sentinelKey);
    } catch (const std::exception&) {
        // An unreadable file holds no sentinel either; the byte check below
        // still sees it.
    }
    run.check(!storeHasSentinel, QStringLiteral("the app's own domain has no sentinel"));
    const std::optional<QByteArray> userBytesAfter = bytesOf(userFile);
    run.check(!objectIn(userBytesAfter).contains(sentinelKey),
              QStringLiteral("the raw preferences file agrees"));
    run.check(userBytesAfter == userBytesBefore, QStringLiteral("the user's preferences file is unchanged"));
    run.check(PanelKeyGuard::panelValues() == panelBefore,
              QStringLiteral("the file dialog's remembered state is unchanged"));

    const QStringList failed = run.failures();
    if (failed.isEmpty()) {
        endWith(QStringLiteral("complete"), 0);
    } else {
        endWith(QStringLiteral("complete, %1 failed: %2")
                    .arg(failed.size())
                    .arg(failed.join(QStringLiteral("; "))),
                1);
    }
}

} // namespace jg::DefaultsSelfTest
