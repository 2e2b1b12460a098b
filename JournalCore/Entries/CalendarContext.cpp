#include "JournalCore/Entries/CalendarContext.h"

#include <QLocale>

namespace jg {

CalendarContext CalendarContext::current()
{
    return CalendarContext{QTimeZone::systemTimeZone(), QLocale::system().firstDayOfWeek()};
}

int CalendarContext::weekdayNumber(Qt::DayOfWeek day)
{
    // Qt: Monday 1 … Sunday 7; here: Sunday 1 … Saturday 7.
    return int(day) % 7 + 1;
}

QDate CalendarContext::date(const QDateTime& instant) const
{
    if (!instant.isValid()) {
        return {};
    }
    return instant.toTimeZone(timeZone).date();
}

QDateTime CalendarContext::startOfDay(const QDateTime& instant) const
{
    return startOfDay(date(instant));
}

QDateTime CalendarContext::startOfDay(const QDate& date) const
{
    if (!date.isValid()) {
        return {};
    }
    return date.startOfDay(timeZone).toUTC();
}

QDateTime CalendarContext::addingDays(const QDateTime& instant, qint64 days) const
{
    if (!instant.isValid()) {
        return {};
    }
    const QDateTime local = instant.toTimeZone(timeZone);
    const QDate target = local.date().addDays(days);
    if (!target.isValid()) {
        return {};
    }
    const QDateTime moved(target, local.time(), timeZone);
    const QDate landed = date(moved);
    if (landed == target) {
        return moved.toUTC();
    }
    // The clock time does not exist on that day: a daylight-saving gap at
    // midnight, which Qt resolves into a neighbouring day. Stay on the day
    // asked for, at its nearest instant.
    if (landed.isValid() && landed > target) {
        return startOfDay(target.addDays(1)).addMSecs(-1);
    }
    return startOfDay(target);
}

std::optional<int> CalendarContext::weekday(const QDateTime& instant) const
{
    const QDate day = date(instant);
    if (!day.isValid()) {
        return std::nullopt;
    }
    return weekdayNumber(Qt::DayOfWeek(day.dayOfWeek()));
}

std::optional<int> CalendarContext::daysIntoWeek(const QDateTime& instant) const
{
    const std::optional<int> number = weekday(instant);
    if (!number) {
        return std::nullopt;
    }
    return (*number - firstWeekday() + 7) % 7;
}

QDateTime CalendarContext::startOfWeek(const QDateTime& instant) const
{
    const std::optional<int> days = daysIntoWeek(instant);
    if (!days) {
        return {};
    }
    return startOfDay(date(instant).addDays(-*days));
}

std::optional<DateInterval> CalendarContext::monthInterval(const QDateTime& instant) const
{
    const QDate day = date(instant);
    if (!day.isValid()) {
        return std::nullopt;
    }
    const QDate first(day.year(), day.month(), 1);
    DateInterval interval{startOfDay(first), startOfDay(first.addMonths(1))};
    if (!interval.start.isValid() || !interval.end.isValid()) {
        return std::nullopt;
    }
    return interval;
}

std::optional<qint64> CalendarContext::wholeDaysBetween(const QDateTime& from, const QDateTime& to) const
{
    if (!from.isValid() || !to.isValid()) {
        return std::nullopt;
    }
    const QDateTime a = from.toTimeZone(timeZone);
    const QDateTime b = to.toTimeZone(timeZone);
    qint64 days = a.date().daysTo(b.date());
    // The last day counts only once its local time of day is reached again.
    if (days > 0 && b.time() < a.time()) {
        --days;
    } else if (days < 0 && b.time() > a.time()) {
        ++days;
    }
    return days;
}

int CalendarContext::daysInMonth(const QDateTime& instant) const
{
    const QDate day = date(instant);
    return day.isValid() ? day.daysInMonth() : 0;
}

bool CalendarContext::isSameDay(const QDateTime& a, const QDateTime& b) const
{
    const QDate first = date(a);
    return first.isValid() && first == date(b);
}

QDateTime CalendarContext::firstOfMonth(int year, int month) const
{
    return startOfDay(QDate(year, month, 1));
}

} // namespace jg
