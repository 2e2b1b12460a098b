#pragma once

#include <chrono>
#include <memory>
#include <QObject>

class QSocketNotifier;

namespace jg {

// A single-shot timer on CLOCK_BOOTTIME, the clock that keeps counting while
// the machine is suspended. A QTimer runs on the monotonic clock, which stops
// during suspend: a two-minute hold that spans a night's sleep would last
// until two minutes after the wake. This one fires as soon as the machine is
// back when its time ran out while it slept. Lives on the thread that made it.
class BootClockTimer : public QObject {
    Q_OBJECT

public:
    explicit BootClockTimer(QObject* parent = nullptr);
    ~BootClockTimer() override;

    // Starts the timer, or restarts it from now when it is running.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

    // The time on the same clock, since boot.
    static std::chrono::nanoseconds now();

signals:
    void timeout();

private:
    void expired();
    void arm(std::chrono::nanoseconds interval);

    int m_descriptor = -1;
    bool m_active = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace jg
