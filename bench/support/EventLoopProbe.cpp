/*
 * Runs the calling thread's event loop by hand for a limited time and measures how long that loop
 * was held up. StallProbe's timer ticks only while events are served, so its start() and stop()
 * belong around such a run, on the same thread.
 */
#include "support/EventLoopProbe.h"

#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <time.h>

namespace jg::bench {

namespace {

// The processor time of the calling thread, in milliseconds.
double threadProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

} // namespace

bool runEventsUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runEventsFor(int milliseconds)
{
    // The condition never holds, so only the time limit ends the run.
    runEventsUntil([] { return false; }, milliseconds);
}

StallProbe::StallProbe(int intervalMilliseconds) : m_interval(intervalMilliseconds)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
}

void StallProbe::start()
{
    m_last = Clock::now();
    m_lastProcessor = threadProcessorMilliseconds();
    m_longest = 0;
    m_busiest = 0;
    m_timer.start();
}

double StallProbe::stop()
{
    // A stall in progress has had no tick yet, so it is noted here first.
    note();
    m_timer.stop();
    return m_longest;
}

void StallProbe::note()
{
    const Clock::time_point now = Clock::now();
    const double processor = threadProcessorMilliseconds();
    // With a 5 ms interval, a tick 42 ms after the last is a 37 ms stall; early ticks come out
    // negative and lose to the starting 0.
    m_longest =
        std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count() - m_interval);
    m_busiest = std::max(m_busiest, processor - m_lastProcessor);
    m_last = now;
    m_lastProcessor = processor;
}

} // namespace jg::bench
