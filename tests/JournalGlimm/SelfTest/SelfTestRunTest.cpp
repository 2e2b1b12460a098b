/*
 * Drives SelfTestRun through its log lines, its quit callback and an injected clock, so that no
 * test waits in real time for a hold or a pause. RunBed supplies the clock, the log recorder and
 * the quit count, and builds each run with a chosen hold. The two tracking coroutines show whether
 * a task has finished without blocking on it, which lets a test look just before and just after a
 * moment on the clock. Runs in one process also affect each other: the first to finish ends the
 * others' waits and silences them.
 */
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace jg;
using test::FakeClock;
using test::LogRecorder;

namespace {

// The trailing space belongs to the prefix, since the run writes its text directly after it.
const QString selfTestRunPrefix = QStringLiteral("self-test-write: ");

// The quit callback captures this, so a bed must outlive the runs it makes. The tests declare the
// bed first, which destroys it last.
struct RunBed {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    int quits = 0;
    LogRecorder logs;

    std::unique_ptr<SelfTestRun> make(const QByteArray& hold = {},
                                      const QString& runPrefix = selfTestRunPrefix)
    {
        // A null array means the variable is absent and an empty one means it is set to nothing.
        // qputenv would turn both into an empty value, so the null case removes the variable
        // afterwards. Each make() therefore also clears the hold left by the one before.
        qputenv("JG_TEST_HOLD", hold);
        if (hold.isNull()) {
            qunsetenv("JG_TEST_HOLD");
        }
        return std::make_unique<SelfTestRun>(
            SelfTestRun::Options{runPrefix, clock, [this] { ++quits; }, "JG_TEST_HOLD"});
    }
};

// A QCoro task starts running when it is called, so done is already true on return if the inner
// task never had to wait. The flag is held by reference and must outlive the coroutine.
QCoro::Task<> track(QCoro::Task<> task, bool& done)
{
    co_await task;
    done = true;
}

// The optional keeps "not finished yet" apart from a finished task whose answer is false.
QCoro::Task<> trackResult(QCoro::Task<bool> task, std::optional<bool>& result)
{
    result = co_await task;
}

} // namespace

TEST(SelfTestRunTest, ChecksWriteOkOrFailWithThePrefixAndKeepGoing)
{
    RunBed bed;
    auto run = bed.make();
    EXPECT_TRUE(run->check(true, QStringLiteral("cmd-Return saves")));
    // A failed check is only recorded and returned. It does not end the run, so the line after it
    // is still written.
    EXPECT_FALSE(run->check(false, QStringLiteral("draft cleared")));
    run->say(QStringLiteral("typed 3 words"));
    EXPECT_EQ(bed.logs.lines(),
              QStringList({"self-test-write: ok cmd-Return saves", "self-test-write: FAIL draft cleared",
                           "self-test-write: typed 3 words"}));
    EXPECT_EQ(run->failures(), QStringList({"draft cleared"}));
}

TEST(SelfTestRunTest, SummaryCountsEveryFailureInOrder)
{
    struct Case {
        QList<std::pair<bool, QString>> checks;
        QString summary;
    };
    // The number comes from the list of failures and not from the joined text: the same label
    // twice counts as 2, while the single label "x; y" counts as 1.
    const QList<Case> cases{
        {{{true, "a"}, {true, "b"}}, "all checks passed"},
        {{{true, "a"}, {false, "b"}}, "1 check(s) failed: b"},
        {{{false, "a"}, {true, "b"}, {false, "c"}}, "2 check(s) failed: a; c"},
        {{{false, "same"}, {false, "same"}}, "2 check(s) failed: same; same"},
        {{{false, "x; y"}}, "1 check(s) failed: x; y"},
    };
    for (const Case& testCase : cases) {
        RunBed bed;
        auto run = bed.make();
        for (const auto& [result, label] : testCase.checks) {
            run->check(result, label);
        }
        EXPECT_EQ(run->summary(), testCase.summary);
    }
}

TEST(SelfTestRunTest, FinishRestoresThenSummarisesAndAsksToQuitOnce)
{
    RunBed bed;
    auto run = bed.make();
    run->check(false, QStringLiteral("saved"));
    // The steps run in the order they were added and before the summary, and they can still write
    // lines at that point.
    run->addRestore([&] { run->say(QStringLiteral("restored appearance")); });
    run->addRestore([&] { run->say(QStringLiteral("restored keys")); });
    run->finish();
    // The second call must add no line, repeat no restore step and not ask to quit again.
    run->finish();
    EXPECT_EQ(bed.logs.lines(),
              QStringList({"self-test-write: FAIL saved", "self-test-write: restored appearance",
                           "self-test-write: restored keys", "self-test-write: 1 check(s) failed: saved",
                           "self-test-write: complete"}));
    EXPECT_EQ(bed.quits, 1);
}

TEST(SelfTestRunTest, HoldIsAFiniteNumberReadWhole)
{
    // The whole text has to be a number: a space on either side, a unit or a decimal comma gives
    // 0, and so do negative and non-finite values.
    const QList<std::pair<QByteArray, double>> cases{
        {"", 0},    {"abc", 0}, {" 1.5", 0}, {"1.5 ", 0},  {"1.5s", 0}, {"nan", 0},
        {"inf", 0}, {"-1", 0},  {"0", 0},    {"1.5", 1.5}, {"2", 2},    {"1,5", 0},
    };
    for (const auto& [text, hold] : cases) {
        EXPECT_EQ(SelfTestRun::readHold(text), hold) << text.constData();
    }
    RunBed bed;
    EXPECT_EQ(bed.make("1.5")->hold(), 1.5);
    EXPECT_EQ(bed.make()->hold(), 0);
}

TEST(SelfTestRunTest, ShotWithoutAHoldWritesNothingAndReturnsAtOnce)
{
    // Three ways to have no hold: zero, a variable set to nothing, and a negative number.
    for (const QByteArray& hold : {QByteArray("0"), QByteArray(""), QByteArray("-1")}) {
        RunBed bed;
        auto run = bed.make(hold);
        bool done = false;
        auto task = track(run->shot(QStringLiteral("x")), done);
        EXPECT_TRUE(done) << hold.constData();
        EXPECT_TRUE(bed.logs.lines().isEmpty());
        EXPECT_EQ(bed.clock->pendingWakes(), 0);
    }
}

TEST(SelfTestRunTest, ShotWithAHoldWritesItsNameAndWaitsTheHold)
{
    RunBed bed;
    auto run = bed.make("0.2");
    bool done = false;
    auto task = track(run->shot(QStringLiteral("x")), done);
    EXPECT_EQ(bed.logs.lines(), QStringList({"self-test-write: shot x"}));
    // At 0.19 of 0.2 seconds the shot still waits. The next 0.01 completes it, and no events are
    // processed in between, so advance() itself must resume the task.
    bed.clock->advance(0.19);
    EXPECT_FALSE(done);
    bed.clock->advance(0.01);
    EXPECT_TRUE(done);
}

TEST(SelfTestRunTest, PauseEndsEarlyWhenTheRunStops)
{
    RunBed bed;
    auto run = bed.make();
    bool done = false;
    auto task = track(run->pause(30), done);
    EXPECT_FALSE(done);
    // The clock never moves in this test, so only stop() can end the 30-second pause.
    run->stop();
    EXPECT_TRUE(test::processEventsUntil([&] { return done; }));
}

TEST(SelfTestRunTest, WaitUntilLooksAtOnceAndLastAtTheTimeOut)
{
    RunBed bed;
    auto run = bed.make();

    int looks = 0;
    std::optional<bool> result;
    // The condition counts its own calls, so looks gives the exact number of times waitUntil
    // asked. The two numbers after it are the interval and the time-out.
    auto atOnce = trackResult(run->waitUntil([&] { return ++looks > 0; }, 0.25, 5), result);
    EXPECT_EQ(result, true);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(bed.clock->pendingWakes(), 0) << "no sleep when it holds at once";

    looks = 0;
    result.reset();
    // A time-out of zero still allows one look, and its answer is the result.
    auto noTime = trackResult(run->waitUntil([&] { return ++looks > 5; }, 0.25, 0), result);
    EXPECT_EQ(result, false);
    EXPECT_EQ(looks, 1);

    // Looks at 0, 0.4, 0.8 and the time-out at 1.0: true only at the last.
    looks = 0;
    result.reset();
    auto lastLook = trackResult(run->waitUntil([&] { return ++looks == 4; }, 0.4, 1.0), result);
    bed.clock->advance(0.8);
    EXPECT_FALSE(result.has_value());
    // The next full interval would end at 1.2, so the last sleep has to be shortened to 0.2 for
    // the fourth look to fall on the time-out.
    bed.clock->advance(0.2);
    EXPECT_EQ(result, true);
    EXPECT_EQ(looks, 4);

    // Never true: the value of the last look at the time-out.
    looks = 0;
    result.reset();
    auto never = trackResult(run->waitUntil([&] { return ++looks < 0; }, 0.5, 1.0), result);
    bed.clock->advance(1.0);
    EXPECT_EQ(result, false);
    // Looks at 0, 0.5 and 1.0. The interval ends exactly on the time-out, and that moment is
    // looked at once, not twice.
    EXPECT_EQ(looks, 3);
}

TEST(SelfTestRunTest, TheFirstRunToFinishSilencesTheOthers)
{
    RunBed bed;
    auto first = bed.make({}, QStringLiteral("self-test-lock: "));
    auto second = bed.make({}, QStringLiteral("self-test-write: "));
    bool secondDone = false;
    auto waiting = track(second->pause(10), secondDone);
    // The second run still has its 10 seconds ahead and the clock stands still, so its pause ends
    // only because the first run finished.
    first->finish();
    EXPECT_TRUE(test::processEventsUntil([&] { return secondDone; }));
    second->say(QStringLiteral("late line"));
    second->check(false, QStringLiteral("late check"));
    second->finish();
    EXPECT_EQ(bed.logs.lines(),
              QStringList({"self-test-lock: all checks passed", "self-test-lock: complete"}));
    // Finishing the silenced run must not ask to quit a second time.
    EXPECT_EQ(bed.quits, 1);
}

TEST(SelfTestRunTest, ListsAndNumbersReadTheSameInEveryLocale)
{
    EXPECT_EQ(SelfTestRun::list({"a", "b"}), "[\"a\", \"b\"]");
    EXPECT_EQ(SelfTestRun::list({}), "[]");
    const QLocale saved;
    // Indonesian writes 1,5 with a comma, so a number formatted with the default locale would fail
    // here.
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    EXPECT_EQ(SelfTestRun::number(1.5), "1.5");
    EXPECT_EQ(SelfTestRun::number(3), "3");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(saved);
}

TEST(SelfTestRunTest, NotesKeepTheirOrderAndTheScratchFolderGoesOnlyWhenTheRunDoes)
{
    RunBed bed;
    QTemporaryDir parent;
    const QString scratch = parent.filePath(QStringLiteral("lane-E-journal-this-1"));
    ASSERT_TRUE(QDir().mkpath(scratch + QStringLiteral("/inner")));
    QFile file(scratch + QStringLiteral("/inner/memo.m4a"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString kept = parent.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(kept));
    {
        // The inner scope destroys the run before the last checks, because its destruction is what
        // removes the folder.
        auto run = bed.make();
        run->note(QStringLiteral("journalKey"), QStringLiteral("changed"));
        run->note(QStringLiteral("objects"), QStringLiteral("12"));
        EXPECT_EQ(run->notes(), QStringList({"journalKey=changed", "objects=12"}));
        run->removeAfterFinish(scratch);
        // An empty path never stands for the working folder.
        run->removeAfterFinish(QString());
        // A path that does not exist must not disturb finish() or the removal of the others.
        run->removeAfterFinish(parent.filePath(QStringLiteral("never-made")));
        run->finish();
        EXPECT_EQ(bed.quits, 1);
        // Still there after finish(): the scenario may look at it until it returns.
        EXPECT_TRUE(QFileInfo::exists(scratch));
    }
    // The folder goes with everything in it, here a subfolder holding a file, while its neighbour
    // stays.
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(QDir::currentPath()));
}
