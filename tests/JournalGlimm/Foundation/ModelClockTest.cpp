/*
 * Checks the clock that the rest of the program sleeps and schedules by, first the system one and
 * then the fake one that moves only when told. Both offer wakes that call a function, coroutine
 * sleeps that end in true, or in false when stopped, and blocking sleeps for worker threads.
 * Sleeps on the system clock need the event loop to turn, while a fake clock runs whatever falls
 * due inside advance.
 */
#include "JournalGlimm/Foundation/ModelClock.h"

#include "JournalCore/Support/JournalError.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace jg {

namespace {

using test::FakeClock;
using test::processEventsUntil;

using Outcome = std::shared_ptr<std::optional<bool>>;

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references would dangle after its first suspension.
QCoro::Task<> sleepInto(std::shared_ptr<ModelClock> clock, double seconds, std::stop_token stop,
                        Outcome outcome)
{
    *outcome = co_await clock->sleep(seconds, std::move(stop));
}

Outcome startSleep(const std::shared_ptr<ModelClock>& clock, double seconds, std::stop_token stop = {})
{
    auto outcome = std::make_shared<std::optional<bool>>();
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. The shared outcome stays empty until the sleep ends.
    sleepInto(clock, seconds, std::move(stop), outcome);
    return outcome;
}

double secondsBetween(ModelClock::Instant from, ModelClock::Instant to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

TEST(ModelClockTest, TheSystemClockSleepsOnTheContinuousClock)
{
    const auto clock = ModelClock::system();
    const ModelClock::Instant before = clock->continuousNow();
    const Outcome slept = startSleep(clock, 0.05);
    EXPECT_FALSE(slept->has_value()) << "a sleep never ends inside the call that starts it";
    ASSERT_TRUE(processEventsUntil([&] { return slept->has_value(); }));
    EXPECT_TRUE(**slept);
    EXPECT_GE(secondsBetween(before, clock->continuousNow()), 0.05);
}

TEST(ModelClockTest, AStopEndsASleepEarlyAndAStoppedTokenDoesNotSleepAtAll)
{
    const auto clock = ModelClock::system();
    std::stop_source source;
    const Outcome slept = startSleep(clock, 3600, source.get_token());
    // An infinite sleep has no deadline, so the stop is the only thing that can end it.
    const Outcome endless = startSleep(clock, std::numeric_limits<double>::infinity(), source.get_token());
    // Asked from another thread, as a worker would.
    std::thread([&source] { source.request_stop(); }).join();
    ASSERT_TRUE(processEventsUntil([&] { return slept->has_value() && endless->has_value(); }));
    EXPECT_FALSE(**slept);
    EXPECT_FALSE(**endless);

    // The token is already stopped, so the answer is there on return, with no turn of the event
    // loop.
    const Outcome already = startSleep(clock, 3600, source.get_token());
    ASSERT_TRUE(already->has_value());
    EXPECT_FALSE(**already);
}

TEST(ModelClockTest, ACancelledWakeNeverRuns)
{
    const auto clock = ModelClock::system();
    bool cancelledRan = false;
    bool laterRan = false;
    const quint64 cancelled = clock->scheduleWake(0.01, [&] { cancelledRan = true; });
    // Due at 80 ms against 10, this wake marks a moment by which the cancelled one would have run.
    clock->scheduleWake(0.08, [&] { laterRan = true; });
    clock->cancelWake(cancelled);
    clock->cancelWake(987654); // unknown: ignored
    ASSERT_TRUE(processEventsUntil([&] { return laterRan; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelledRan);
}

TEST(ModelClockTest, ABlockingSleepWaitsOnAWorkerAndEndsWithCancelledWhenStopped)
{
    const auto clock = ModelClock::system();
    const ModelClock::Instant before = clock->continuousNow();
    clock->sleepBlocking(0.02, {});
    EXPECT_GE(secondsBetween(before, clock->continuousNow()), 0.02);

    std::stop_source source;
    std::atomic_bool cancelled = false;
    std::thread worker([&] {
        // The error is caught on the worker itself, since an exception that leaves a thread's
        // function ends the process.
        try {
            clock->sleepBlocking(3600, source.get_token());
        } catch (const JournalError& error) {
            cancelled = error.kind() == JournalError::Kind::cancelled;
        }
    });
    // The stop may come before or after the worker begins to wait, and both must end in the
    // cancelled error.
    source.request_stop();
    worker.join();
    EXPECT_TRUE(cancelled);
}

TEST(ModelClockTest, AFakeClockRunsDueWakesInDeadlineOrderAsItMoves)
{
    const auto clock = std::make_shared<FakeClock>();
    QStringList ran;
    clock->scheduleWake(5, [&] { ran << QStringLiteral("five"); });
    clock->scheduleWake(2, [&] { ran << QStringLiteral("two"); });
    // Wakes with the same deadline run in the order they were scheduled, and both come before the
    // five-second one scheduled earlier.
    clock->scheduleWake(2, [&] { ran << QStringLiteral("two again"); });
    clock->scheduleWake(std::numeric_limits<double>::infinity(), [&] { ran << QStringLiteral("never"); });
    EXPECT_EQ(clock->nextWakeIn(), 2.0);

    clock->advance(1.999);
    EXPECT_TRUE(ran.isEmpty());
    clock->advance(0.001);
    EXPECT_EQ(ran, (QStringList{"two", "two again"}));
    clock->advance(100);
    EXPECT_EQ(ran, (QStringList{"two", "two again", "five"}));
    // The one left is the infinite wake, which no advance can reach.
    EXPECT_EQ(clock->pendingWakes(), 1);
    EXPECT_EQ(clock->now(), FakeClock::defaultStart().addSecs(102));
}

TEST(ModelClockTest, ALoopOnAFakeClockTurnsOncePerPeriodWithinOneMove)
{
    const auto clock = std::make_shared<FakeClock>();
    QList<QDateTime> turns;
    // Each turn schedules the next from the time it runs at. The single move of 1200 seconds must
    // therefore stop at 600, run the turn with the clock showing 600, and then find the new wake
    // due at 1200. Jumping straight to the end would record the wrong times.
    std::function<void()> turn = [&] {
        turns.append(clock->now());
        clock->scheduleWake(600, turn);
    };
    clock->scheduleWake(600, turn);
    clock->advance(1200);
    EXPECT_EQ(turns, (QList<QDateTime>{FakeClock::defaultStart().addSecs(600),
                                       FakeClock::defaultStart().addSecs(1200)}));
}

TEST(ModelClockTest, AFakeClockEndsCoroutineSleepsAndReleasesBlockedWorkers)
{
    const auto clock = std::make_shared<FakeClock>();
    const Outcome slept = startSleep(clock, 1.0);
    clock->advance(0.5);
    EXPECT_FALSE(slept->has_value());
    clock->advance(0.5);
    ASSERT_TRUE(slept->has_value());
    EXPECT_TRUE(**slept);

    std::atomic_bool released = false;
    std::thread worker([&] {
        clock->sleepBlocking(30, {});
        released = true;
    });
    // Without this wait the clock could move before the worker is asleep; its 30 seconds would
    // then count from a later time and join would hang.
    ASSERT_TRUE(clock->waitForBlockedSleepers(1));
    clock->advance(29);
    EXPECT_EQ(clock->blockedSleepers(), 1);
    clock->advance(1);
    worker.join();
    EXPECT_TRUE(released);
    EXPECT_EQ(clock->blockedSleepers(), 0);
}

} // namespace jg
