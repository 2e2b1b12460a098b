// The weekly-reflection scenario in the built application on a small
// library made here: a first run passes and leaves its reflections and the
// switch as it found them; a second run on the same library reports the
// reflections the first one left.
#include "JournalGlimm/SelfTest/ReflectSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Reflections/ReflectionStore.h"
#include "JournalGlimm/Settings/DefaultsIsolation.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

// scenarioLines is given this prefix to pick out the scenario's lines; the tests below compare
// them without it, as in "complete".
const QString reflectPrefix = QStringLiteral("self-test-reflect: ");

// Three entries of today, a minute apart, never before midnight: the
// scenario moves its clock to the week after them.
void writeLibrary(const QString& folder)
{
    EntryStore store(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Midnight is that of the local day, turned back into UTC, because the entry IDs are also
    // allocated in the system time zone.
    const QDateTime midnight = QDateTime(now.toLocalTime().date(), QTime(0, 0)).toUTC();
    for (int index = 0; index < 3; ++index) {
        const QDateTime stepped = now.addSecs(-60 * (index + 1));
        // At 00:02:30 the first two entries fall at 00:01:30 and 00:00:30; the third would fall on
        // the day before, so it becomes one second past midnight.
        const QDateTime createdAt = stepped > midnight ? stepped : midnight.addSecs(3 - index);
        Entry entry = EntryStoreFixtures::sampleEntry(
            store.allocateEntryID(createdAt, QTimeZone::systemTimeZone()), createdAt);
        store.createWithFiles(entry, {});
    }
}

// What a run leaves to check. A run that does not end in time keeps the exit code -1 and no lines,
// but its output is still there for the failure message.
struct ReflectRunResult {
    int exitCode = -1;
    QString output;
    QStringList lines;
};

// Each call makes a new home and runtime folder, so what a second run finds comes from the library
// and not from the first run's home. The folders are declared before the run and so outlive it.
ReflectRunResult runReflect(const QString& library)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    const QString h = home.path();
    test::AppRun run(
        runtime.path(),
        {QStringLiteral("--library"), library, QStringLiteral("--self-test-reflect"),
         QStringLiteral("--no-keychain"), QStringLiteral("--no-env")},
        test::privateHomeEnvironment(h, {{QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                                         {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("120")}}));
    ReflectRunResult result;
    const bool ended = run.waitForExit();
    result.output = run.output();
    if (ended) {
        result.exitCode = run.exitCode();
        result.lines = test::scenarioLines(result.output, reflectPrefix);
    }
    return result;
}

// The arguments repeat the --library pair that runReflect passes, so the path worked out here is
// for the same library. The switch can thus be set before a run and read after it.
std::shared_ptr<PreferencesStore> libraryPreferences(const QString& library)
{
    return PreferencesStore::open(DefaultsIsolation::suiteFilePath(*DefaultsIsolation::suitePath(
        {QStringLiteral("journalglimm"), QStringLiteral("--library"), library})));
}

} // namespace

TEST(ReflectSelfTestRunTest, AFirstRunPassesAndASecondFindsTheReflectionsItLeft)
{
    QTemporaryDir library;
    writeLibrary(library.path());
    // The user had turned automatic reflections off: the run turns them on
    // and must put that back.
    {
        // The flush and the end of the block come before the application starts, so the run finds
        // the switch already stored as off.
        const auto preferences = libraryPreferences(library.path());
        preferences->setBool(QStringLiteral("weeklyReflectionAuto"), false);
        preferences->flush();
    }

    const ReflectRunResult first = runReflect(library.path());
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.lines.contains(QStringLiteral("all checks passed")))
        << first.lines.join('\n').toStdString();
    EXPECT_EQ(first.lines.constLast(), QStringLiteral("complete"));
    // entryList sorts by name unless told otherwise, so the .json file comes before the .md file.
    // The size is asserted first because both positions are read below.
    const QStringList written = QDir(ReflectionStore(library.path()).folderURL()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    EXPECT_TRUE(written[0].endsWith(QStringLiteral(".json")) && written[1].endsWith(QStringLiteral(".md")));
    {
        const auto preferences = libraryPreferences(library.path());
        EXPECT_EQ(preferences->boolean(QStringLiteral("weeklyReflectionAuto")), false);
        EXPECT_EQ(preferences->boolean(QStringLiteral("weeklyReflectionAutoUnsent")), false);
    }

    const ReflectRunResult second = runReflect(library.path());
    // The exit code is 0 although checks fail in this run, so the failures have to be read from
    // the lines.
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    // Compares only the start of a line, so a check whose text goes on with details, such as "due:
    // ", is found without knowing them.
    const auto failedWith = [&second](const QString& start) {
        return std::any_of(second.lines.cbegin(), second.lines.cend(), [&start](const QString& line) {
            return line.startsWith(QStringLiteral("FAIL ") + start);
        });
    };
    EXPECT_TRUE(failedWith(QStringLiteral("no reflections in the scratch library yet")))
        << second.lines.join('\n').toStdString();
    EXPECT_TRUE(failedWith(QStringLiteral("due: ")));
    EXPECT_TRUE(failedWith(QStringLiteral("Home offer (")));
    EXPECT_FALSE(second.lines.contains(QStringLiteral("all checks passed")));
    EXPECT_EQ(second.lines.constLast(), QStringLiteral("complete"));
}

TEST(ReflectSelfTestTest, TheHomeCardIsDescribedInEveryState)
{
    // Only the ID is set, as it is the one part of a reflection that the expected texts contain.
    Reflection reflection;
    reflection.id = QStringLiteral("2026-W50");
    using Controller = ReflectionsController;
    EXPECT_EQ(ReflectSelfTest::describe(std::nullopt), QStringLiteral("nil"));
    EXPECT_EQ(
        ReflectSelfTest::describe(Controller::HomeCard(Controller::Offer{QStringLiteral("2026-W50"), 3})),
        QStringLiteral("offer(2026-W50, 3 entries)"));
    EXPECT_EQ(ReflectSelfTest::describe(Controller::HomeCard(Controller::Writing{})),
              QStringLiteral("writing"));
    // The flag in StoredCard decides the ending: true adds ", new" after the ID, false leaves the
    // ID alone.
    EXPECT_EQ(ReflectSelfTest::describe(Controller::HomeCard(Controller::StoredCard{reflection, true})),
              QStringLiteral("reflection(2026-W50, new)"));
    EXPECT_EQ(ReflectSelfTest::describe(Controller::HomeCard(Controller::StoredCard{reflection, false})),
              QStringLiteral("reflection(2026-W50)"));
}

} // namespace jg
