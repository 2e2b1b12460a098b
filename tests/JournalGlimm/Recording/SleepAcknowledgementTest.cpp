#include "JournalGlimm/Recording/SleepAcknowledgement.h"

#include "JournalGlimm/Recording/DeadlineThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace jg {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SleepAcknowledgementTest, RacingCompletionsAcknowledgeExactlyOnce)
{
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> acknowledged{0};
        auto acknowledgement = std::make_shared<SleepAcknowledgement>([&] { ++acknowledged; });
        std::latch ready(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                ready.arrive_and_wait();
                acknowledgement->complete();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        acknowledgement.reset();
        ASSERT_EQ(acknowledged, 1) << "round " << round;
    }
}

TEST(SleepAcknowledgementTest, TheDeadlineAcknowledgesWhenNobodyElseDoesAndALateCompletionDoesNothing)
{
    DeadlineThread deadlines(QStringLiteral("test-deadline"));
    std::atomic<int> acknowledged{0};
    std::atomic<Clock::rep> acknowledgedAt{0};
    auto acknowledgement = std::make_shared<SleepAcknowledgement>([&] {
        acknowledgedAt = Clock::now().time_since_epoch().count();
        ++acknowledged;
    });
    const Clock::time_point scheduled = Clock::now();
    acknowledgement->completeAfter(200ms, deadlines);

    // Waits for the acknowledgement itself; its time shows that it did not
    // come before the deadline.
    const Clock::time_point giveUp = scheduled + 10s;
    while (acknowledged == 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(acknowledged, 1);
    EXPECT_GE(Clock::time_point(Clock::duration(acknowledgedAt.load())) - scheduled, 200ms);

    acknowledgement->complete();
    EXPECT_EQ(acknowledged, 1);
}

TEST(SleepAcknowledgementTest, AnAcknowledgementNobodyAnsweredCompletesWhenDropped)
{
    int acknowledged = 0;
    {
        DeadlineThread deadlines(QStringLiteral("test-deadline"));
        auto acknowledgement = std::make_shared<SleepAcknowledgement>([&] { ++acknowledged; });
        acknowledgement->completeAfter(std::chrono::hours(1), deadlines);
        acknowledgement.reset();
        // The deadline still holds it.
        EXPECT_EQ(acknowledged, 0);
    }
    // Ending the deadline thread drops the pending deadline, and with it the
    // last reference.
    EXPECT_EQ(acknowledged, 1);
}

TEST(DeadlineThreadTest, RunsWorkInTheOrderOfItsTimesNotOfScheduling)
{
    DeadlineThread deadlines(QStringLiteral("test-deadline"));
    std::mutex mutex;
    std::vector<int> order;
    std::latch done(3);
    // The thread is held busy while the work is scheduled, so a slow test
    // thread cannot let the latest work come due before the others exist.
    std::latch scheduled(1);
    deadlines.schedule(Clock::now(), [&] { scheduled.wait(); });
    const Clock::time_point now = Clock::now();
    const auto record = [&](int value) {
        return [&, value] {
            {
                std::lock_guard lock(mutex);
                order.push_back(value);
            }
            done.count_down();
        };
    };
    deadlines.schedule(now + 150ms, record(3));
    deadlines.schedule(now + 50ms, record(1));
    deadlines.schedule(now + 100ms, record(2));
    scheduled.count_down();
    done.wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

} // namespace

} // namespace jg
