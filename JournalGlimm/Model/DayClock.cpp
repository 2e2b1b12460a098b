#include "JournalGlimm/Model/DayClock.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Recording/PowerMonitor.h"

#include <QPointer>

namespace jg {

DayClock::DayClock(std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    m_today = calendar().date(m_clock->now());
    connect(&PowerMonitor::shared(), &PowerMonitor::didWake, this, &DayClock::check);
}

void DayClock::start()
{
    if (!m_started) {
        m_started = true;
        scheduleMidnight();
    }
}

DayClock::~DayClock()
{
    if (m_wakePlanned) {
        m_clock->cancelWake(m_wake);
    }
}

void DayClock::setCalendarSource(CalendarSource source)
{
    m_calendar = std::move(source);
    check();
}

void DayClock::check()
{
    const QDate today = calendar().date(m_clock->now());
    const bool changed = today != m_today;
    m_today = today;
    scheduleMidnight();
    if (changed) {
        emit dayChanged();
    }
}

// The wait runs on the continuous clock; a wall clock moved meanwhile (a
// sleep, a new time zone) is caught by the next check, which plans afresh.
void DayClock::scheduleMidnight()
{
    if (m_wakePlanned) {
        m_clock->cancelWake(m_wake);
        m_wakePlanned = false;
    }
    if (!m_started) {
        return;
    }
    const CalendarContext days = calendar();
    const QDateTime now = m_clock->now();
    const QDateTime midnight = days.startOfDay(m_today.addDays(1));
    if (!midnight.isValid()) {
        return;
    }
    const double seconds = double(now.msecsTo(midnight)) / 1000.0;
    const QPointer<DayClock> self(this);
    m_wake = m_clock->scheduleWake(seconds, [self] {
        if (self) {
            self->m_wakePlanned = false;
            self->check();
        }
    });
    m_wakePlanned = true;
}

} // namespace jg
