#include "Platform/Power/BootClockTimer.h"

#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <thread>

namespace jg {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// The kernel's timers of this process whose clock counts suspended time
// (CLOCK_BOOTTIME is clock 7 in /proc's "clockid" line).
int bootClockTimerCount()
{
    int count = 0;
    const QDir fdinfo(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& name : fdinfo.entryList(QDir::Files)) {
        QFile file(fdinfo.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("\nclockid: 7\n")) {
            ++count;
        }
    }
    return count;
}

} // namespace

TEST(BootClockTimerTest, FiresOnceAfterItsIntervalOnTheClockThatCountsSuspendedTime)
{
    const int before = bootClockTimerCount();
    BootClockTimer timer;
    EXPECT_EQ(bootClockTimerCount(), before + 1);
    QSignalSpy timeouts(&timer, &BootClockTimer::timeout);

    const std::chrono::nanoseconds started = BootClockTimer::now();
    timer.start(50ms);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(processEventsUntil([&] { return timeouts.size() == 1; }));
    EXPECT_GE(BootClockTimer::now() - started, 50ms);
    EXPECT_FALSE(timer.isActive());
}

TEST(BootClockTimerTest, ARestartOrAStopReplacesWhatWasPending)
{
    BootClockTimer timer;
    QSignalSpy timeouts(&timer, &BootClockTimer::timeout);

    // An expiry the event loop has not seen yet is dropped by a restart.
    timer.start(1ms);
    std::this_thread::sleep_for(20ms);
    timer.start(1h);
    QCoreApplication::processEvents();
    EXPECT_EQ(timeouts.size(), 0);

    timer.start(10ms);
    ASSERT_TRUE(processEventsUntil([&] { return timeouts.size() == 1; }));

    // A stopped timer stays quiet past the time it would have fired.
    timer.start(10ms);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    BootClockTimer later;
    QSignalSpy laterTimeouts(&later, &BootClockTimer::timeout);
    later.start(100ms);
    ASSERT_TRUE(processEventsUntil([&] { return laterTimeouts.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(timeouts.size(), 1);
}

} // namespace jg
