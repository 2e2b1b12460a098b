#include "support/EventLoopProbe.h"

#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace jg::bench {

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
    m_longest = 0;
    m_timer.start();
}

double StallProbe::stop()
{
    note();
    m_timer.stop();
    return m_longest;
}

void StallProbe::note()
{
    const Clock::time_point now = Clock::now();
    m_longest =
        std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count() - m_interval);
    m_last = now;
}

} // namespace jg::bench
