/*
 * Measures how late the event loop serves a repeating 4 ms timer and keeps the worst delay in
 * maxStall. stop() leaves last set, so restarting without clearing it counts the pause as a stall.
 */
#include "JournalGlimm/SelfTest/PaletteHeartbeat.h"

#include <algorithm>
#include <QTimer>

namespace jg {

PaletteHeartbeat::PaletteHeartbeat(QObject* parent) : QObject(parent) {}

PaletteHeartbeat::~PaletteHeartbeat() = default;

void PaletteHeartbeat::start()
{
    if (m_timer == nullptr) {
        // A child: it dies with the probe, so a late firing finds nothing.
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        // Must equal intervalSeconds, which tick() subtracts from each gap.
        m_timer->setInterval(std::chrono::milliseconds(4));
        connect(m_timer, &QTimer::timeout, this, qOverload<>(&PaletteHeartbeat::tick));
    }
    m_timer->start();
}

void PaletteHeartbeat::stop()
{
    if (m_timer != nullptr) {
        m_timer->stop();
    }
}

bool PaletteHeartbeat::isRunning() const
{
    return m_timer != nullptr && m_timer->isActive();
}

void PaletteHeartbeat::tick()
{
    tick(Clock::now());
}

void PaletteHeartbeat::tick(Clock::time_point now)
{
    if (last) {
        // Ticks 10 ms apart count as a stall of 6.
        const double gap = std::chrono::duration<double, std::milli>(now - *last).count();
        maxStall = std::max(maxStall, gap - intervalSeconds * 1000);
    }
    last = now;
}

} // namespace jg
