#include "JournalGlimm/Sidebar/SidebarEntryTimes.h"

#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <array>
#include <atomic>
#include <memory>

namespace jg {

namespace {

constexpr qint64 millisecondsPerDay = 86'400'000;
constexpr qint64 millisecondsPerMinute = 60'000;
constexpr qsizetype minutesPerDay = 1440;

// Instants from the year 1 up to the year 10000 have their day and minute
// counted here; others (only damaged files hold them) are worked out in full,
// far from where a sum could overflow or a calendar give up.
constexpr qint64 earliestCounted = -62'135'596'800'000;
constexpr qint64 latestCounted = 253'402'300'800'000;

qint64 floorDivided(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// True when every field of a date pattern is one of the hour, the minute or
// the day period, so that equal minutes of the day give equal texts.
bool showsOnlyTheTimeOfDay(const QString& pattern)
{
    bool quoted = false;
    for (const QChar character : pattern) {
        if (character == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted &&
                   ((character >= QLatin1Char('a') && character <= QLatin1Char('z')) ||
                    (character >= QLatin1Char('A') && character <= QLatin1Char('Z'))) &&
                   !QStringLiteral("hHkKma").contains(character)) {
            return false;
        }
    }
    return true;
}

// timeFormatter()'s text of each minute of the day, made when first needed
// and kept for the process: the formatter never changes, and a journal has
// entries at most minutes of the day. Threads share the texts without a lock;
// of two made at once, the first stored is kept.
class ClockTexts {
public:
    QString at(qint64 minuteOfDay, const QDateTime& date, const QTimeZone& timeZone)
    {
        std::atomic<const QString*>& slot = m_texts[size_t(minuteOfDay)];
        if (const QString* known = slot.load(std::memory_order_acquire)) {
            return *known;
        }
        auto made = std::make_unique<const QString>(TimeText::timeFormatter().format(date, timeZone));
        const QString* stored = nullptr;
        if (slot.compare_exchange_strong(stored, made.get(), std::memory_order_acq_rel)) {
            return *made.release();
        }
        return *stored;
    }

private:
    std::array<std::atomic<const QString*>, minutesPerDay> m_texts{};
};

ClockTexts& clockTexts()
{
    static ClockTexts texts;
    return texts;
}

} // namespace

SidebarEntryTimes::SidebarEntryTimes(QTimeZone timeZone)
    : m_timeZone(std::move(timeZone)),
      m_clockByMinute(showsOnlyTheTimeOfDay(TimeText::timeFormatter().pattern()))
{
}

// The wall time is the instant plus the zone's offset at it, which is how the
// zone's own conversion finds the date: instants whose wall times fall on one
// day have the same date, so the same day and month starts.
SidebarEntryTimes::Times SidebarEntryTimes::of(const QDateTime& date) const
{
    if (!date.isValid() || !m_timeZone.isValid()) {
        return workedOutInFull(date);
    }
    const qint64 instant = date.toMSecsSinceEpoch();
    if (instant < earliestCounted || instant >= latestCounted) {
        return workedOutInFull(date);
    }
    const qint64 wallTime = instant + qint64(m_timeZone.offsetFromUtc(date)) * 1000;
    const qint64 dayNumber = floorDivided(wallTime, millisecondsPerDay);
    if (m_dayNumber != dayNumber) {
        m_dayNumber = dayNumber;
        m_day = SidebarMonth::dayStart(date, m_timeZone);
        m_month = SidebarMonth::monthStart(date, m_timeZone);
    }
    if (!m_clockByMinute) {
        return Times{m_day, m_month, TimeText::timeFormatter().format(date, m_timeZone)};
    }
    const qint64 minuteOfDay = (wallTime - dayNumber * millisecondsPerDay) / millisecondsPerMinute;
    return Times{m_day, m_month, clockTexts().at(minuteOfDay, date, m_timeZone)};
}

SidebarEntryTimes::Times SidebarEntryTimes::workedOutInFull(const QDateTime& date) const
{
    return Times{SidebarMonth::dayStart(date, m_timeZone), SidebarMonth::monthStart(date, m_timeZone),
                 TimeText::timeFormatter().format(date, m_timeZone)};
}

} // namespace jg
