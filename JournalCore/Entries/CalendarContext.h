#pragma once

#include <optional>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace jg {

// A half-open span of time [start, end), as UTC instants.
struct DateInterval {
    QDateTime start;
    QDateTime end;

    bool operator==(const DateInterval&) const = default;
    bool contains(const QDateTime& instant) const { return start <= instant && instant < end; }
};

// The calendar that decides where days, weeks and months begin: a time zone
// and the weekday that starts a week. Every day and month operation of the
// looking-back features goes through one of these, so they agree on
// boundaries. Nothing here reads the clock: "now" is always a parameter.
//
// Weekdays are numbered 1 (Sunday) to 7 (Saturday), as the statistics and
// their callers count them; Qt counts from Monday, and weekdayNumber() is the
// one place that converts. Operations that the calendar cannot answer (an
// invalid instant, a date outside Qt's range) give an invalid QDate or
// QDateTime, or nothing.
struct CalendarContext {
    QTimeZone timeZone = QTimeZone::utc();
    Qt::DayOfWeek firstDayOfWeek = Qt::Sunday;

    bool operator==(const CalendarContext&) const = default;

    // The user's calendar: the system time zone and the system locale's
    // first day of the week.
    static CalendarContext current();

    // 1 for Sunday through 7 for Saturday.
    static int weekdayNumber(Qt::DayOfWeek day);
    int firstWeekday() const { return weekdayNumber(firstDayOfWeek); }

    // The local date of an instant; its year, month and day numbers.
    QDate date(const QDateTime& instant) const;
    // date() of each instant, in order. The zone's offsets over the
    // instants' span are read once, so each instant costs a search of a few
    // transitions instead of a zone conversion: the statistics ask this of
    // every entry of a journal.
    QList<QDate> dates(const QList<QDateTime>& instants) const;
    // The first instant of the day: midnight, or the first moment after a
    // midnight that a daylight-saving change skips.
    QDateTime startOfDay(const QDateTime& instant) const;
    QDateTime startOfDay(const QDate& date) const;
    // The same local time `days` days later (earlier when negative), moving
    // freely into other months and years; when that day skips the time, its
    // nearest instant on that day.
    QDateTime addingDays(const QDateTime& instant, qint64 days) const;
    // 1 (Sunday) to 7 (Saturday); nothing for an instant without a date.
    std::optional<int> weekday(const QDateTime& instant) const;
    // The start of the first day of the week holding the instant, weeks
    // beginning on firstDayOfWeek.
    QDateTime startOfWeek(const QDateTime& instant) const;
    // How far into its week the instant's day lies: 0 on the first weekday,
    // up to 6.
    std::optional<int> daysIntoWeek(const QDateTime& instant) const;
    // From the start of the month holding the instant to the start of the next.
    std::optional<DateInterval> monthInterval(const QDateTime& instant) const;
    // The number of whole days from one instant to another, negative when
    // `to` is earlier; a day is whole once the clock reaches the same local
    // time again.
    std::optional<qint64> wholeDaysBetween(const QDateTime& from, const QDateTime& to) const;
    // 28 to 31; 0 for an instant without a date.
    int daysInMonth(const QDateTime& instant) const;
    bool isSameDay(const QDateTime& a, const QDateTime& b) const;
    // The start of the first day of that month.
    QDateTime firstOfMonth(int year, int month) const;
};

} // namespace jg
