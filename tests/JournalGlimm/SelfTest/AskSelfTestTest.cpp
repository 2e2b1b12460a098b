// The Ask scenario in the built application on small libraries made here:
// every check in step order on a library that has what it asks about, and
// the failures it reports on one that has not.
#include "JournalGlimm/SelfTest/AskSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "support/AppRun.h"
#include "support/BuildPaths.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

const QString askPrefix = QStringLiteral("self-test-ask: ");

struct Written {
    QString title;
    QString text;
    QString mood;
};

// Entries of this month, the first the newest, a minute apart; never before
// the month began, so a run just after midnight on the 1st still finds them.
QStringList writeLibrary(const QString& folder, const QList<Written>& entries)
{
    EntryStore store(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate today = now.toLocalTime().date();
    const QDateTime monthStart = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)).toUTC();
    QStringList ids;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const QDateTime stepped = now.addSecs(-60 * (index + 1));
        const QDateTime createdAt =
            stepped > monthStart ? stepped : monthStart.addSecs(entries.size() - index);
        Entry entry = EntryStoreFixtures::sampleEntry(
            store.allocateEntryID(createdAt, QTimeZone::systemTimeZone()), createdAt);
        entry.title = entries[index].title;
        entry.transcript.raw = entries[index].text;
        entry.mood = entries[index].mood;
        entry.tags = {QStringLiteral("daily")};
        ids.append(store.createWithFiles(entry, {}).entry.id);
    }
    return ids;
}

struct AskRunResult {
    int exitCode = -1;
    QString output;
    QStringList lines;
};

// `program` is the built application unless given; `noEnv` keeps the
// environment's and the development .env's keys away.
AskRunResult runAsk(const QString& library, const QString& program = {}, bool noEnv = true)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    const QString h = home.path();
    test::AppRun run(
        runtime.path(),
        QStringList{QStringLiteral("--library"), library, QStringLiteral("--self-test-ask"),
                    QStringLiteral("--no-keychain")} +
            (noEnv ? QStringList{QStringLiteral("--no-env")} : QStringList()),
        test::privateHomeEnvironment(h, {{QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                                         {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("120")}}),
        program);
    AskRunResult result;
    if (!run.waitForExit()) {
        result.output = run.output();
        return result;
    }
    result.exitCode = run.exitCode();
    result.output = run.output();
    result.lines = test::scenarioLines(result.output, askPrefix);
    return result;
}

// A size is a word of its own: an entry ID's random tail ("…_w5x4r") can
// hold a digit, an x and a digit too.
QStringList maskedLabels(const QStringList& lines)
{
    return test::checkLabels(
        lines, {{QRegularExpression(QStringLiteral("\\b\\d+x\\d+\\b")), QStringLiteral("WxH")},
                {QRegularExpression(QStringLiteral("after [0-9.]+ s")), QStringLiteral("after S s")},
                {QRegularExpression(QStringLiteral("selects \\S+ and")), QStringLiteral("selects ID and")}});
}

QList<Written> happyLibrary()
{
    // Newest first: the two happy entries, then the one about the person.
    return {{"Morning coffee", "Coffee on the balcony in the sun.", "happy"},
            {R"(Long "slow" walk)", "A long walk by the river.", "Happy "},
            {"Lunch with Sari", QStringLiteral("Lunch with ") + AskSelfTest::firstName + " at the market.",
             "calm"}};
}

} // namespace

TEST(AskSelfTestRunTest, ALibraryWithHappyEntriesAndThePersonPassesEveryCheckInStepOrder)
{
    QTemporaryDir library;
    const QStringList ids = writeLibrary(library.path(), happyLibrary());
    const AskRunResult run = runAsk(library.path());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(
        maskedLabels(run.lines).join('\n').toStdString(),
        QStringList(
            {
                "sheet open (WxH)",
                "sheet resizable",
                "never smaller than WxH (got WxH)",
                "empty state with suggestions",
                "thinking state while the answer is on its way",
                "date understood: 'this month'",
                R"x(retrieval picked this month's happy entries (2 of 2: ["Morning coffee", "Long \"slow\" walk"]))x",
                "answer shown after S s: 'Mostly \u201CMorning coffee\u201D [1], and also \u201CLong "
                "\"slow\" walk\u201D [2]. Small, good moments.'",
                "citations mapped ([\"" + ids[0] + "\", \"" + ids[1] + "\"])",
                "retrieval for 'Kapan terakhir aku ketemu Sari?' -> [\"Lunch with Sari\"]",
                "answer in Indonesian: 'Terakhir kali ada di \u201CLunch with Sari\u201D [1]. "
                "Kedengarannya hari yang hangat.'",
                "history keeps both turns",
                "citation selects ID and closes the sheet",
                "history kept for the session",
                "no-key state shown without a key",
                "asking without a key explains it: 'Add your DeepSeek API key in Settings.'",
            })
            .join('\n')
            .toStdString());
    EXPECT_TRUE(run.lines.contains("ok citation selects " + ids[2] + " and closes the sheet"))
        << run.output.toStdString();
    ASSERT_GE(run.lines.size(), 3);
    EXPECT_EQ(run.lines.first(), "start entries=3 deepSeekKey=false");
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2), QStringList({"all checks passed", "complete"}));
}

TEST(AskSelfTestRunTest, AKeyInTheDevelopmentDotEnvReplacesTheNoKeyChecksWithTheSkipLine)
{
    // A checkout of its own: the application finds the .env beside the
    // project's CMakeLists.txt above its own folder.
    QTemporaryDir checkout;
    QTemporaryDir library;
    writeLibrary(library.path(), happyLibrary());
    ASSERT_TRUE(QDir().mkpath(checkout.filePath(QStringLiteral("build"))));
    EntryStoreFixtures::writeFile(checkout.filePath(QStringLiteral("CMakeLists.txt")),
                                  "project(JournalGlimm)\n");
    const QString dotEnv = checkout.filePath(QStringLiteral(".env"));
    EntryStoreFixtures::writeFile(dotEnv, "DEEPSEEK_API_KEY=ask-dummy-chat-key\n");
    QFile::setPermissions(dotEnv, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString program = checkout.filePath(QStringLiteral("build/journalglimm"));
    ASSERT_TRUE(QFile::copy(test::BuildPaths::application(), program));

    const AskRunResult run = runAsk(library.path(), program, false);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.lines.value(0), "start entries=3 deepSeekKey=true") << run.output.toStdString();
    EXPECT_TRUE(run.lines.contains(
        "skip no-key check: a DeepSeek key is configured (run with --no-keychain --no-env)"))
        << run.output.toStdString();
    EXPECT_TRUE(run.lines.filter("no-key state shown").isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(run.lines.filter("asking without a key").isEmpty()) << run.output.toStdString();
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2), QStringList({"all checks passed", "complete"}))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("ask-dummy-chat-key"));
}

TEST(AskSelfTestRunTest, WithoutHappyEntriesOrThePersonTheRunReportsTheFailuresAndStillEndsNormally)
{
    // Retrieval falls back to the newest entries when nothing scores, so
    // both questions get the one entry; the checks see it is not the one
    // they expect.
    QTemporaryDir library;
    writeLibrary(library.path(), {{"Quiet evening", "Read a book.", "calm"}});
    const AskRunResult run = runAsk(library.path());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString retrieval =
        QStringLiteral("retrieval picked this month's happy entries (1 of 0: [\"Quiet evening\"])");
    const QString person =
        QStringLiteral("retrieval for 'Kapan terakhir aku ketemu Sari?' -> [\"Quiet evening\"]");
    EXPECT_TRUE(run.lines.contains("FAIL " + retrieval)) << run.output.toStdString();
    EXPECT_TRUE(run.lines.contains("FAIL " + person)) << run.output.toStdString();
    // One source: one citation, and the click and the reopening go on.
    EXPECT_EQ(run.lines.filter(QRegularExpression("^ok citations mapped \\(\\[\"[^\"]+\"\\]\\)$")).size(), 1)
        << run.output.toStdString();
    EXPECT_EQ(run.lines.filter(QRegularExpression("^ok citation selects \\S+ and closes the sheet$")).size(),
              1)
        << run.output.toStdString();
    EXPECT_TRUE(run.lines.contains("ok history kept for the session")) << run.output.toStdString();
    ASSERT_GE(run.lines.size(), 2);
    EXPECT_EQ(run.lines[run.lines.size() - 2], "2 check(s) failed: " + retrieval + "; " + person);
    EXPECT_EQ(run.lines.last(), "complete");
}

} // namespace jg
