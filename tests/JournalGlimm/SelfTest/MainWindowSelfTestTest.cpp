// The main-window self-test: in process on a small library of typed entries
// and a fake clock, and as a child process on an empty library.
#include "JournalGlimm/SelfTest/MainWindowSelfTest.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::processEventsUntil;

// The prefix is cut off before lines are compared, so the expected texts in these tests leave it
// out.
const QString mainWindowPrefix = QStringLiteral("self-test-ui: ");

// Returns the first match or an empty string. The tests use both results: size() > 0 proves that a
// line was written, isEmpty() that none was.
QString uiLineStartingWith(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.startsWith(start)) {
            return line;
        }
    }
    return {};
}

// A test fills the library with seed() or leaves it empty, then calls runScenario(), which makes
// the model, returns the log lines and leaves the exit codes in ends. The seeding has to come
// first, because the model loads the library when it is made.
class MainWindowSelfTestModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop this test runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Sends scratch files to a folder of this test, where it can look for leftovers
        // afterwards.
        PrivateScratch::setFolderOverride(m_scratch.path());
    }
    // Runs before the members are destroyed, so the override stops naming m_scratch's folder
    // before that folder is removed.
    void TearDown() override { PrivateScratch::setFolderOverride(QString()); }

    // Three typed entries without audio; the newest, which the run picks,
    // has no mood, and one older entry is calm.
    void seed()
    {
        // The store lives only inside seed() and is gone before the model opens the same library.
        EntryStore store(fixture.library);
        const struct {
            int hour;
            std::optional<QString> mood;
        } entries[] = {{7, QStringLiteral("calm")}, {8, QStringLiteral("happy")}, {9, std::nullopt}};
        for (const auto& seeded : entries) {
            // The hour becomes six digits: 7 * 10000 is 70000, and the 0 before the placeholder
            // makes it 070000. This works for hours 1 to 9; 10 would give seven digits.
            Entry entry = EntryStoreFixtures::sampleEntry(
                QStringLiteral("2025-03-14_0%1_abcde").arg(seeded.hour * 10000),
                EntryStoreFixtures::march14(seeded.hour));
            entry.mood = seeded.mood;
            store.create(entry);
        }
        // Must match the id built for hour 9, the last entry above.
        newest = QStringLiteral("2025-03-14_090000_abcde");
    }

    // Runs the scenario on the fake clock until it ends; its lines without
    // the prefix.
    QStringList runScenario()
    {
        model = fixture.make();
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        // Each exit code is appended, so comparing ends with a one-element list checks both the
        // value and that the callback ran once.
        m_task.emplace(MainWindowSelfTest::run(*model, [this](int code) { ends.append(code); }));
        EXPECT_TRUE(processEventsUntil(
            [&] {
                fixture.clock->advance(0.05);
                // Waits for the coroutine itself to finish, not just for its callback, so lines
                // logged after the callback are caught too.
                return m_task->isReady();
            },
            std::chrono::seconds(60)));
        return test::withoutPrefix(m_logs.linesStartingWith(mainWindowPrefix), mainWindowPrefix);
    }

    QTemporaryDir m_scratch;
    test::LogRecorder m_logs;
    test::ModelFixture fixture;
    // Declared after the fixture and before the task, so it is destroyed after the task and before
    // the fixture.
    std::unique_ptr<AppModel> model;
    std::optional<QCoro::Task<>> m_task;
    QList<int> ends;
    QString newest;
};

} // namespace

// Follows one entry through search, editing, filters, export, deletion, undo and a second
// deletion. The entry count goes from 3 to 2, back to 3 with the undo, and to 2 again at the end.
TEST_F(MainWindowSelfTestModelTest, AnEntryWithoutAudioOrMoodRunsToTheEndAndIsDeletedForGood)
{
    seed();
    const QStringList lines = runScenario();
    const std::string all = lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "selected " + newest + " title=Morning walk") << all;
    EXPECT_EQ(lines.last(), "complete") << all;
    EXPECT_EQ(ends, QList<int>{0});

    EXPECT_TRUE(lines.contains("search 'zzzz-no-match' -> 0 entries")) << all;
    // All three seeds come from the same sample entry, so its title word finds each of them.
    EXPECT_TRUE(lines.contains("search 'Morning' -> 3 entries")) << all;
    EXPECT_TRUE(uiLineStartingWith(lines, "player").isEmpty()) << "no audio, no player lines\n" << all;
    // Only the start and end of the line are compared, which leaves the revision number open.
    EXPECT_TRUE(
        uiLineStartingWith(lines, "edited title=Self-test title tags=[\"walk\", \"selftest\"] revision=")
            .endsWith(" bodyEndsWith=true"))
        << all;
    EXPECT_TRUE(lines.contains("tags after remove=[\"walk\"]")) << all;
    EXPECT_TRUE(lines.contains("re-tidy asks to confirm=true")) << all;
    // One of the three seeds is calm, which gives the filter its count of 1.
    EXPECT_TRUE(lines.contains("mood filter 'calm' -> 1 entries, includesEntry=true revealRequested=true"))
        << all;
    EXPECT_TRUE(lines.contains("tag filter chip=true -> 1 entries, onlyThisEntry=true")) << all;
    // Filter and search apply together: the tag alone leaves one entry, and the search text then
    // rules it out.
    EXPECT_TRUE(lines.contains("tag filter + search 'zzzz-no-match' -> 0 entries")) << all;
    EXPECT_TRUE(uiLineStartingWith(lines, "export wrote ").endsWith(" chars, frontMatter=true)")) << all;
    EXPECT_TRUE(uiLineStartingWith(lines, "export to a missing folder ok=false card='").size() > 0) << all;
    EXPECT_TRUE(lines.contains("show in Finder -> frontmost=none")) << all;
    EXPECT_TRUE(lines.contains("after delete entries=3->2 undo offered=true tombstone=true audioKept=false"))
        << all;
    EXPECT_TRUE(uiLineStartingWith(
                    lines, "undo via cmd-Z=false restored=true deleted=false selected=true audio=false "
                           "entries=3")
                    .size() > 0)
        << all;
    EXPECT_TRUE(
        uiLineStartingWith(
            lines, "after delete window entries=2 undo offered=false tombstone=true audioRemoved=true ")
            .size() > 0)
        << all;
    EXPECT_TRUE(uiLineStartingWith(lines, "styles paper=#").contains(" restored=paper generation=")) << all;

    // Reads the library through a new store, so the answer comes from the files and not from the
    // model. The entry still loads, marked as deleted, instead of being gone.
    EXPECT_TRUE(EntryStore(fixture.library).load(newest).deleted);
    // The run typed searches and set filters, and has to clear both before it ends.
    EXPECT_TRUE(model->searchText().isEmpty());
    EXPECT_FALSE(model->activeFilter().has_value());
    // The exported text stayed in the private scratch folder and went with it;
    // the missing folder was not made.
    EXPECT_TRUE(
        QDir(m_scratch.path()).entryList({QStringLiteral("gl-selftest-*")}, QDir::AllEntries).isEmpty());
    EXPECT_TRUE(
        QDir(QStringLiteral("/")).entryList({QStringLiteral("nonexistent-*")}, QDir::AllEntries).isEmpty());
}

// Without seed() the run has nothing to select: it logs one failure, writes no "complete" and
// reports code 1.
TEST_F(MainWindowSelfTestModelTest, AnEmptyLibraryEndsAtOnceWithExitCodeOne)
{
    const QStringList lines = runScenario();
    EXPECT_EQ(lines, QStringList{"FAIL no entries to test with"});
    EXPECT_EQ(ends, QList<int>{1});
}

// The same empty library, this time given to the application at launch. The message differs from
// the in-process one, which shows that the refusal comes before the scenario.
TEST(MainWindowSelfTestRunTest, AnEmptyLibraryIsRefusedByTheLaunchBeforeTheRunStarts)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir library;
    QHash<QString, QString> environment = test::privateHomeEnvironment(home.path());
    environment.insert(QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("30"));
    test::AppRun run(runtime.path(),
                     {QStringLiteral("--library"), library.path(), QStringLiteral("--self-test-ui"),
                      QStringLiteral("--no-env"), QStringLiteral("--no-keychain")},
                     environment);
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 1) << run.output().toStdString();
    // The exact one-element list also rules out any line from the scenario itself.
    EXPECT_EQ(
        test::scenarioLines(run.output(), mainWindowPrefix),
        QStringList{"FAIL this library has no entries; it needs the seed library from scripts/seed-library"})
        << run.output().toStdString();
}

} // namespace jg
