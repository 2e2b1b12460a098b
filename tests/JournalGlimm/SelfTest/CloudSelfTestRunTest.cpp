// The cloud self-test run by the built application on a seed library of its
// own: everything it changes is put back, and it passes again on the same
// library. In process: a model whose library did not open.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AIRouting.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/CloudSelfTest.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalServices/Account/AccountCache.h"
#include "support/AppRun.h"
#include "support/BuildPaths.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace jg;
using test::AppRun;

namespace {

const QString cloudSelfTestRunPrefix = QStringLiteral("self-test-cloud: ");
// The preferences the scenario changes while it runs.
const QStringList changedKeys{"syncKind",       "lastSyncAt", "lastSyncMessage",
                              "lastSyncFailed", "appearance", "cloudAutoOnAccounts"};

class CloudSelfTestRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcess seed;
        seed.setProcessEnvironment([] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            return environment;
        }());
        seed.start(jg::test::BuildPaths::tool(u"seed_library"), {library()});
        ASSERT_TRUE(seed.waitForFinished(60000));
        ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    }

    QString library() const { return m_root.filePath(QStringLiteral("library")); }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString preferencesFile() const
    {
        return DefaultsIsolation::suiteFilePath(
            QDir(library()).filePath(QStringLiteral(".local-preferences")));
    }

    // The stored values of the keys the scenario changes.
    QVariantMap changedPreferences() const
    {
        const QVariantMap all = PreferencesStore::open(preferencesFile())->dictionary();
        QVariantMap picked;
        for (const QString& key : changedKeys) {
            if (all.contains(key)) {
                picked.insert(key, all.value(key));
            }
        }
        return picked;
    }

    // Standard error of one run, which must end with exit code 0.
    QString runScenario(const QString& hold)
    {
        QHash<QString, QString> extra{{QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                                      {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("200")}};
        // Present at all, the hold turns the watchdog off.
        if (!hold.isEmpty()) {
            extra.insert(QStringLiteral("GL_SELFTEST_HOLD"), hold);
        }
        AppRun run(m_root.filePath(QStringLiteral("runtime")),
                   {QStringLiteral("--library"), library(), QStringLiteral("--self-test-cloud"),
                    QStringLiteral("--no-keychain"), QStringLiteral("--no-env")},
                   test::privateHomeEnvironment(home(), extra));
        EXPECT_TRUE(run.waitForExit()) << run.output().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.output().toStdString();
        return run.output();
    }

    // Folders the scenario keeps its fake cloud and libraries in, if any were left.
    QStringList leftScratch() const
    {
        QStringList left;
        QDirIterator it(home(), {QStringLiteral("gl-cloud-selftest-*")}, QDir::Dirs | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            left.append(it.next());
        }
        return left;
    }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(CloudSelfTestRunTest, PassesTwiceOnOneLibraryWithAndWithoutHoldsAndPutsBackWhatItChanged)
{
    // What a user of this library had before: another account already
    // decided, and the fake one too (the run must forget it to switch on again).
    {
        const auto preferences = PreferencesStore::open(preferencesFile());
        preferences->setString(QStringLiteral("syncKind"), QStringLiteral("off"));
        preferences->setString(QStringLiteral("appearance"), QStringLiteral("dark"));
        preferences->setStringList(CloudController::autoOnAccountsKey,
                                   {QStringLiteral("acc_mine"), QStringLiteral("acc_cloud_selftest")});
        preferences->flush();
    }
    const QVariantMap before = changedPreferences();
    const QString cache = AccountCache::url(library());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).path()));
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);
    AccountCache::save(
        AccountSnapshot{Account{QStringLiteral("acc_mine"), QStringLiteral("me@example.org"), created},
                        {},
                        created.addDays(3)},
        cache);
    const std::optional<QByteArray> cacheBefore = readBytes(cache);

    // The second run holds at its screenshot points, which show the Sync
    // settings light and then dark and put the appearance back.
    for (const QString& hold : {QString(), QStringLiteral("0.1")}) {
        SCOPED_TRACE(hold.toStdString());
        const QString output = runScenario(hold);
        const QStringList lines = test::scenarioLines(output, cloudSelfTestRunPrefix);
        const QStringList shots = lines.filter(QRegularExpression(QStringLiteral("^shot ")));
        EXPECT_EQ(shots, hold.isEmpty()
                             ? QStringList()
                             : QStringList({"shot cloud-sync-light", "shot cloud-sync-dark",
                                            "shot cloud-sync-full-light", "shot cloud-sync-full-dark"}))
            << output.toStdString();
        ASSERT_GE(lines.size(), 3) << output.toStdString();
        EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"}))
            << output.toStdString();
        EXPECT_TRUE(lines.contains("ok auto-on: sync switched Off → Journal Glimm Cloud"))
            << output.toStdString();
        static const QRegularExpression notes(
            QStringLiteral("^ok uploaded=[0-9]+ objects=[0-9]+ downloaded=[0-9]+ usage='.+ of 20 GB used' "
                           "keyChanged=[1-9][0-9]* "
                           "requests=[0-9]+$"));
        EXPECT_TRUE(lines.at(lines.size() - 3).contains(notes)) << output.toStdString();

        // Keys that had a value have it again; the sync fields it cleared
        // may stay behind with their empty values.
        const QVariantMap after = changedPreferences();
        for (const QString& key : changedKeys) {
            if (before.contains(key)) {
                EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
            } else {
                const QVariant left = after.value(key);
                EXPECT_TRUE(left.isNull() || left == QVariant(false) || left == QVariant(QString()))
                    << key.toStdString() << " " << left.toString().toStdString();
            }
        }
        EXPECT_EQ(readBytes(cache), cacheBefore);
        EXPECT_EQ(leftScratch(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral(".local/share/keyrings"))));
    }
}

TEST(CloudSelfTestModelTest, WithoutALibraryOnlyTheLibraryCheckFailsAndNothingIsLeftChanged)
{
    test::ModelFixture fixture;
    // A file where the library should be: it cannot open.
    const QString notAFolder = fixture.folder(QStringLiteral("elsewhere")) + QStringLiteral("/library");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    fixture.settings->setLibraryPath(notAFolder);
    fixture.settings->setSyncKind(SyncProviderKind::folder);
    fixture.settings->setAppearance(AppearancePreference::dark);
    std::unique_ptr<AppModel> model = fixture.make();
    ASSERT_EQ(model->store(), nullptr);

    test::LogRecorder logs;
    int quits = 0;
    CloudSelfTest::run(*model, [&quits] { ++quits; });
    ASSERT_TRUE(test::processEventsUntil([&] {
        fixture.clock->advance(0.5);
        return quits > 0;
    }));
    EXPECT_EQ(logs.linesStartingWith(cloudSelfTestRunPrefix),
              QStringList({cloudSelfTestRunPrefix + "FAIL library open",
                           cloudSelfTestRunPrefix + "1 check(s) failed: library open",
                           cloudSelfTestRunPrefix + "complete"}));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(fixture.settings->syncKind(), SyncProviderKind::folder);
    EXPECT_EQ(fixture.settings->appearance(), AppearancePreference::dark);
    EXPECT_EQ(model->cloud().serverOverride(), std::nullopt);
    EXPECT_EQ(model->account().serviceOverride(), nullptr);
    EXPECT_TRUE(model->account().autoVerify());
    EXPECT_EQ(AIRouting::proxyBaseOverride(), std::nullopt);
    EXPECT_TRUE(model->cloud().isSuspended());
}
