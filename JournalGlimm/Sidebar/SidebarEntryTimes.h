#pragma once

#include <optional>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

// The creation day, month and clock text of one entry after another, in one
// time zone, exactly as SidebarMonth::dayStart, SidebarMonth::monthStart and
// TimeText::timeFormatter() give them. A journal holds several entries a day,
// listed in order of time: the zone's rules are asked for a day's starts once
// per run of entries on that day, and the text of each minute of the day is
// formatted once for the process, so an entry costs one look-up of its zone
// offset. It keeps the last day it worked out, so each thread uses its own.
class SidebarEntryTimes {
public:
    explicit SidebarEntryTimes(QTimeZone timeZone);

    struct Times {
        // Starts of the day and the month in the time zone, in UTC.
        QDateTime day;
        QDateTime month;
        QString clock;

        bool operator==(const Times&) const = default;
    };

    Times of(const QDateTime& date) const;

    const QTimeZone& timeZone() const { return m_timeZone; }

private:
    Times workedOutInFull(const QDateTime& date) const;

    QTimeZone m_timeZone;
    // Whether the clock text depends on nothing but the minute of the day.
    bool m_clockByMinute = false;
    // The day of the last date, counted in days of wall time since 1970, and
    // its starts.
    mutable std::optional<qint64> m_dayNumber;
    mutable QDateTime m_day;
    mutable QDateTime m_month;
};

} // namespace jg
