/*
 * Turns the launch arguments into a private preferences store before the rest of the program reads
 * a preference. StartupGuards::install drives the order: log sink, isolation, watchdog. Isolation
 * swaps the standard store first, then records the suite path that domainName reports, then starts
 * the dialog guard, so an exception while opening the store leaves the later steps undone.
 */
#include "JournalGlimm/Settings/DefaultsIsolation.h"

#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/UserPaths.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Foundation/SelfTestWatchdog.h"
#include "JournalGlimm/Settings/PanelKeyGuard.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <cstdlib>
#include <exception>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace jg {

namespace {

QMutex domainMutex;
std::optional<QString>& installedSuite()
{
    // Built on first use and handed out by reference, so callers hold domainMutex for as long as
    // they use it.
    static std::optional<QString> suite;
    return suite;
}

} // namespace

std::optional<QString> DefaultsIsolation::suitePath(const QStringList& arguments)
{
    const qsizetype index = arguments.indexOf(QStringLiteral("--library"));
    if (index < 0 || index + 1 >= arguments.size()) {
        return std::nullopt;
    }
    const QString library = UserPaths::absolute(arguments.at(index + 1));
    return QDir(library).filePath(QStringLiteral(".local-preferences"));
}

QString DefaultsIsolation::suiteFilePath(const QString& suitePath)
{
    return suitePath + QStringLiteral(".json");
}

QString DefaultsIsolation::domainName()
{
    QMutexLocker lock(&domainMutex);
    return installedSuite().value_or(QString(applicationDomain));
}

void DefaultsIsolation::install(const QString& suitePath)
{
    // The library's own folder, made here before the library opens: as
    // private as the library makes it. One that cannot be made shows up as a
    // store that cannot be opened.
    PrivateFolder::tryCreate(QFileInfo(suitePath).absolutePath());
    // The store is opened before replaceStandard is entered, so a failure leaves the earlier
    // standard store in place.
    PreferencesStore::replaceStandard(PreferencesStore::open(suiteFilePath(suitePath)));
    {
        QMutexLocker lock(&domainMutex);
        installedSuite() = suitePath;
    }
    PanelKeyGuard::install(PanelKeyGuard::defaultDomain());
}

void DefaultsIsolation::installIfNeeded(const QStringList& arguments)
{
    const std::optional<QString> suite = suitePath(arguments);
    if (!suite) {
        return;
    }
    try {
        install(*suite);
    } catch (const std::exception&) {
        writeStandardError(QByteArrayView(failureLine.data(), failureLine.size()));
        // Nothing of the application runs yet, so an ordinary exit is safe.
        std::exit(failureExitCode);
    }
}

QStringList StartupGuards::arguments(int argc, char** argv)
{
    QStringList result;
    for (int index = 0; index < argc; ++index) {
        result.append(QString::fromLocal8Bit(argv[index]));
    }
    return result;
}

void StartupGuards::install(const QStringList& arguments)
{
    // Comes first because opening the isolated store can already log, for example when an
    // unreadable file is moved aside.
    RollingLog::installAsLogSink();
    DefaultsIsolation::installIfNeeded(arguments);
    // The watchdog can be given restore even without "--library": it returns at once while no
    // guard is installed.
    SelfTestWatchdog::installIfNeeded(arguments, &PanelKeyGuard::restore);
}

} // namespace jg
