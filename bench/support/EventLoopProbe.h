#pragma once

#include <chrono>
#include <functional>
#include <QTimer>

namespace jg::bench {

// Runs the GUI thread's events until `condition` holds, or for at most
// `milliseconds`; whether it held.
bool runEventsUntil(const std::function<bool()>& condition, int milliseconds = 10'000);
// Runs the GUI thread's events for `milliseconds`.
void runEventsFor(int milliseconds);

// The longest the GUI thread went without serving a precise timer of
// `intervalMilliseconds`, beyond that interval, between start() and stop();
// and the most processor time the thread used in one such gap, which other
// programs on a busy machine do not lengthen.
class StallProbe {
public:
    explicit StallProbe(int intervalMilliseconds);

    void start();
    // The longest stall, the one that ends now included.
    double stop();
    // The most processor time between two ticks, in milliseconds.
    double busiest() const { return m_busiest; }

private:
    using Clock = std::chrono::steady_clock;

    void note();

    QTimer m_timer;
    int m_interval;
    Clock::time_point m_last;
    double m_lastProcessor = 0;
    double m_longest = 0;
    double m_busiest = 0;
};

} // namespace jg::bench
