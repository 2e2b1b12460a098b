// The catalogue of self-test options, the launch work's order read from it,
// and scenarios running as tasks that interleave.
#include "JournalGlimm/SelfTest/SelfTests.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/SelfTest/ScratchLibraryGuard.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "support/AppRun.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>

namespace jg {

namespace {

using EntryStoreFixtures::filesUnder;
using test::LogRecorder;
using test::processEventsUntil;

// The flags come back in catalogue order, so comparing the result with a list checks the order as
// well as the members.
QStringList flagsWhere(const std::function<bool(const SelfTests::CatalogueRow&)>& condition)
{
    QStringList flags;
    for (const SelfTests::CatalogueRow& row : SelfTests::catalogue()) {
        if (condition(row)) {
            flags.append(QString::fromLatin1(row.flag));
        }
    }
    return flags;
}

// The arguments that request a row's option alone.
QStringList requesting(const SelfTests::CatalogueRow& row)
{
    // The first argument is the program's name, as on a real command line.
    QStringList arguments{QStringLiteral("journalglimm"), QString::fromLatin1(row.flag)};
    const QString flag = QString::fromLatin1(row.flag);
    // These three options take a value. The other flags are given alone.
    if (flag == QLatin1String("--self-test-record")) {
        arguments << QStringLiteral("5");
    } else if (flag == QLatin1String("--self-test-language")) {
        arguments << QStringLiteral("id");
    } else if (flag == QLatin1String("--self-test-export")) {
        arguments << QStringLiteral("/tmp/out");
    }
    return arguments;
}

} // namespace

// Comparing the collected numbers with 1 to 25 in sequence catches a gap, a duplicate and a row
// that stands in the wrong place in the table.
TEST(SelfTestCatalogueTest, OrdersRunFromOneToTwentyFiveWithTheSecondLaneInline)
{
    QList<int> orders;
    QStringList lane2;
    for (const SelfTests::CatalogueRow& row : SelfTests::catalogue()) {
        // Order 0 marks the options of the second lane, which run inline and so have no place
        // among the numbered tasks.
        if (row.order == 0) {
            lane2.append(QString::fromLatin1(row.flag));
        } else {
            orders.append(row.order);
        }
    }
    QList<int> expected;
    for (int order = 1; order <= 25; ++order) {
        expected.append(order);
    }
    EXPECT_EQ(orders, expected);
    EXPECT_EQ(lane2, QStringList({"--self-test-language", "--self-test-relaunch", "--self-test-export",
                                  "--self-test-export-panel"}));
    // The sequence above would still hold if two scenarios traded places, so three of them are
    // pinned to their numbers by name.
    EXPECT_EQ(flagsWhere([](const auto& row) { return row.order == 11; }),
              QStringList({"--self-test-routing"}));
    EXPECT_EQ(flagsWhere([](const auto& row) { return row.order == 19; }),
              QStringList({"--self-test-write"}));
    EXPECT_EQ(flagsWhere([](const auto& row) { return row.order == 25; }),
              QStringList({"--log-search-timing"}));
}

TEST(SelfTestCatalogueTest, EachRowIsRequestedByItsOwnFlagAlone)
{
    for (const SelfTests::CatalogueRow& row : SelfTests::catalogue()) {
        const LaunchOptions options = LaunchOptions::parse(requesting(row));
        // Every row is asked about the same parsed options, not just the row under test. A row
        // whose condition reads another option's field would appear as an extra flag, and one that
        // misses its own would leave the list empty.
        const QStringList requested =
            flagsWhere([&](const auto& other) { return other.isRequested(options); });
        EXPECT_EQ(requested, QStringList{QString::fromLatin1(row.flag)}) << row.field;
    }
}

TEST(SelfTestCatalogueTest, NineFlagsNeedEntriesAndEighteenChangeTheLibrary)
{
    // A set, because only membership counts here; the lists below are compared in catalogue order.
    const QSet<QString> needing{"--self-test-ui",           "--self-test-cloud", "--self-test-routing",
                                "--self-test-reflect",      "--self-test-ask",   "--self-test-photos",
                                "--self-test-journal-this", "--self-test-tags",  "--self-test-diagnostics"};
    EXPECT_EQ(LaunchOptions::selfTestsNeedingEntries(), needing);
    EXPECT_EQ(
        flagsWhere([](const auto& row) { return row.changesLibrary; }),
        QStringList({"--self-test-lock", "--self-test-reflect", "--self-test-import", "--self-test-photos",
                     "--self-test-journal-this", "--self-test-tags", "--self-test-replace",
                     "--self-test-account", "--self-test-routing", "--self-test-diagnostics",
                     "--self-test-cloud", "--self-test-onboarding", "--self-test-origin", "--self-test-write",
                     "--self-test-record", "--self-test-ui", "--self-test-hud", "--self-test-language"}));
    // Of the scenarios that drive the journal's own features, only those
    // that read it may run on the user's journal.
    for (const char* reader :
         {"--self-test-ask", "--self-test-palette", "--self-test-permissions", "--self-test-updates"}) {
        EXPECT_FALSE(flagsWhere([](const auto& row) { return row.changesLibrary; }).contains(reader))
            << reader;
    }
    // One scenario ends with an exit code to check, and seven leave the app running. A row that
    // changes its ending must be moved in these lists too.
    EXPECT_EQ(flagsWhere([](const auto& row) { return row.ending == SelfTests::Ending::checkExitCode; }),
              QStringList({"--self-test-defaults"}));
    EXPECT_EQ(
        flagsWhere([](const auto& row) { return row.ending == SelfTests::Ending::runsOn; }),
        QStringList({"--self-test-record", "--self-test-notify", "--self-test-style", "--log-search-timing",
                     "--self-test-language", "--self-test-export", "--self-test-export-panel"}));
}

TEST(ScratchLibraryGuardTest, ALibraryChangingScenarioRunsOnlyOnAScratchLibrary)
{
    QTemporaryDir home;
    // This folder is never created, so the guard has to recognise the default library by its path
    // alone.
    const QString defaultLibrary = home.filePath(QStringLiteral("data/JournalGlimm/Journal"));
    const QString userLibrary = home.filePath(QStringLiteral("Documents/My Journal"));
    const QString scratch = home.filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(userLibrary));
    ASSERT_TRUE(QDir().mkpath(scratch));
    // The link points at the user's library under another name. The guard must follow it, since
    // comparing the text of the two paths would let it through.
    ASSERT_TRUE(QFile::link(userLibrary, home.filePath(QStringLiteral("link"))));
    const QString refusal =
        QStringLiteral("self-test-write: FAIL this self-test changes the library it runs on; start it with "
                       "--library and a scratch copy");
    struct Case {
        QStringList arguments;
        std::optional<QString> line;
    };
    // A --library with no path after it counts as none given. "/../Journal/" leads back to the
    // default library, so paths are cleaned before they are compared. "--self-test-record soon"
    // has no usable number and so requests nothing that could be refused. With both the ui and
    // lock options given, the line names lock, which stands earlier in the catalogue although it
    // comes later on the command line.
    const QList<Case> cases{
        {{"journalglimm", "--self-test-write"}, refusal},
        {{"journalglimm", "--self-test-write", "--library"}, refusal},
        {{"journalglimm", "--library", defaultLibrary, "--self-test-write"}, refusal},
        {{"journalglimm", "--library", defaultLibrary + "/../Journal/", "--self-test-write"}, refusal},
        {{"journalglimm", "--library", userLibrary, "--self-test-write"}, refusal},
        {{"journalglimm", "--library", home.filePath("link"), "--self-test-write"}, refusal},
        {{"journalglimm", "--library", scratch, "--self-test-write"}, std::nullopt},
        {{"journalglimm", "--self-test-style"}, std::nullopt},
        {{"journalglimm", "--self-test-record", "soon"}, std::nullopt},
        {{"journalglimm", "--self-test-ui", "--self-test-lock"},
         QString(refusal).replace("self-test-write", "self-test-lock")},
        {{"journalglimm", "--self-test-language", "id"},
         QString(refusal).replace("self-test-write", "self-test-language")},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(ScratchLibraryGuard::refusalLine(testCase.arguments, defaultLibrary, userLibrary),
                  testCase.line)
            << testCase.arguments.join(' ').toStdString();
    }
}

TEST(ScratchLibraryGuardTest, ThePhotoScenarioWithoutALibraryIsRefusedAndTheDefaultLibraryIsUntouched)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    const QString h = home.path();
    const QString defaultLibrary = h + QStringLiteral("/.local/share/JournalGlimm/Journal");
    // Puts an entry where the app will look by default once XDG_DATA_HOME points into this home,
    // so a scenario that ran anyway would have something to change.
    EntryStore(defaultLibrary)
        .createText(QStringLiteral("A private morning"), EntryStoreFixtures::march14(8), false,
                    QStringLiteral("mac"));
    const QMap<QString, QByteArray> before = filesUnder(h);
    // Without this, two empty maps would compare equal at the end and the test would prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());

    // HOME and the four XDG folders all point into the temporary home, so the started app does not
    // look for its data in the folders of the person running the tests. No --library is given,
    // which is what the guard must refuse.
    test::AppRun run(runtime.path(), {QStringLiteral("--self-test-photos"), QStringLiteral("--no-keychain")},
                     {{QStringLiteral("HOME"), h},
                      {QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/.config")},
                      {QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/.local/share")},
                      {QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/.cache")},
                      {QStringLiteral("XDG_STATE_HOME"), h + QStringLiteral("/.local/state")}});
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 1) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains(
        QStringLiteral("self-test-photos: FAIL this self-test changes the library it runs on; start it with "
                       "--library and a scratch copy\n")))
        << run.output().toStdString();
    // The comparison covers the whole home and not only the library, so a refused launch may not
    // leave settings, cache or state files there either.
    EXPECT_EQ(filesUnder(h), before);
}

// Scenarios as tasks, started by the launch work of a real model.
class SelfTestLaunchTest : public ::testing::Test {
protected:
    // The registered scenarios outlive a test, and those added below hold references to its local
    // variables. Giving every name an empty function keeps a later test from starting one of them.
    void TearDown() override
    {
        for (const SelfTests::CatalogueRow& row : SelfTests::catalogue()) {
            SelfTests::add(QString::fromLatin1(row.name), {});
        }
    }

    test::ModelFixture fixture;
};

TEST_F(SelfTestLaunchTest, RequestedScenariosStartInCatalogueOrderAroundTheInlineOptions)
{
    // Written before the model is made. With the one imported recording it makes the two entries
    // that the second lane must see.
    EntryStore(fixture.library)
        .createText(QStringLiteral("Morning pages"), EntryStoreFixtures::march14(8), false,
                    QStringLiteral("mac"));
    QStringList started;
    // Every name in the catalogue gets a recorder, including those not requested, so an
    // unrequested scenario that starts would show up in the list.
    for (const SelfTests::CatalogueRow& row : SelfTests::catalogue()) {
        const QString name = QString::fromLatin1(row.name);
        // The name is captured by value because it ends with each turn of the loop, while started
        // lives until the test ends.
        SelfTests::add(name, [&started, name](AppModel& model) {
            started.append(name);
            if (name == QLatin1String("self-test-lane-2")) {
                // The import runs inline before the second lane; the
                // settings request comes a second later, after every task.
                started.append(QStringLiteral("entries=") + QString::number(model.entries().size()));
            }
            if (name == QLatin1String("log-search-timing")) {
                started.append(QStringLiteral("settings=") + QString::number(model.settingsOpenRequest()));
            }
        });
    }
    const QString audio = fixture.folder(QStringLiteral("audio")) + QStringLiteral("/walk.m4a");
    // A real audio file of one second, so the import goes through its normal path.
    AudioFixtures::writeM4A(audio, {.seconds = 1.0});
    // The options are given in an order unlike the catalogue's, so the expected list can only come
    // from the catalogue.
    std::unique_ptr<AppModel> model =
        fixture.make({"--log-search-timing", "--self-test-style", "--self-test-ui", "--self-test-record", "5",
                      "--self-test-write", "--self-test-account", "--self-test-lock", "--open-settings",
                      "--import", audio});
    model->start();
    // Eight names and the two extra notes, entries= and settings=, make ten.
    ASSERT_TRUE(processEventsUntil([&] { return started.size() == 10; })) << started.join(", ").toStdString();
    // The second lane starts although none of its options was given, and by then the import is
    // already in the library. settings=0 shows that the last task began before the request to open
    // the settings was made.
    EXPECT_EQ(started, QStringList({"self-test-lane-2", "entries=2", "self-test-lock", "self-test-account",
                                    "self-test-write", "self-test-record", "self-test-ui", "self-test-style",
                                    "log-search-timing", "settings=0"}));
}

namespace {

// A scenario of two checks with a pause between them.
QCoro::Task<> scenario(QString prefix, double wait, std::shared_ptr<ModelClock> clock, int* quits)
{
    // The run lives in the coroutine's frame and so survives the pause. The parameters are taken
    // by value for the same reason, except the quit count, which both scenarios share through a
    // pointer.
    SelfTestRun run({prefix, clock, [quits] {
                         ++*quits;
                     }});
    run.check(true, QStringLiteral("first"));
    // If the other scenario finishes during this pause, the wait ends early and the lines after it
    // write nothing.
    co_await run.pause(wait);
    run.check(true, QStringLiteral("second"));
    run.finish();
}

} // namespace

TEST_F(SelfTestLaunchTest, TwoScenariosInterleaveAndTheFirstToFinishEndsBoth)
{
    EntryStore(fixture.library)
        .createText(QStringLiteral("Morning pages"), EntryStoreFixtures::march14(8), false,
                    QStringLiteral("mac"));
    const auto clock = std::make_shared<test::FakeClock>();
    int quits = 0;
    // The lock scenario starts first but waits 5 seconds, and the write scenario waits 1, so the
    // one that starts second finishes first.
    SelfTests::addTask(QStringLiteral("self-test-lock"), [&](AppModel&) {
        return scenario(QStringLiteral("self-test-lock: "), 5, clock, &quits);
    });
    SelfTests::addTask(QStringLiteral("self-test-write"), [&](AppModel&) {
        return scenario(QStringLiteral("self-test-write: "), 1, clock, &quits);
    });
    LogRecorder logs;
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-write", "--self-test-lock"});
    model->start();
    // Both first lines must be out before the clock moves. That shows the second scenario started
    // while the first was still in its pause.
    ASSERT_TRUE(processEventsUntil([&] { return logs.linesStartingWith("self-test-").size() == 2; }));
    EXPECT_TRUE(SelfTests::isRunning());
    clock->advance(1);
    // The clock now stands at 6, beyond the lock scenario's own 5 seconds. Its second check would
    // be written by now if the other run had not silenced it.
    clock->advance(5);
    EXPECT_TRUE(processEventsUntil([&] { return !SelfTests::isRunning(); }));
    EXPECT_EQ(
        logs.linesStartingWith("self-test-"),
        QStringList({"self-test-lock: ok first", "self-test-write: ok first", "self-test-write: ok second",
                     "self-test-write: all checks passed", "self-test-write: complete"}));
    // Both scenarios reach finish(), but only the first may ask to quit.
    EXPECT_EQ(quits, 1);
}

} // namespace jg
