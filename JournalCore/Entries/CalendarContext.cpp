#include "JournalCore/Entries/CalendarContext.h"

#include <algorithm>
#include <QLocale>
#include <vector>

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

QList<QDate> CalendarContext::dates(const QList<QDateTime>& instants) const
{
    QList<QDate> found;
    found.reserve(instants.size());
    const auto valid = [](const QDateTime& instant) {
        return instant.isValid();
    };
    const auto firstValid = std::find_if(instants.cbegin(), instants.cend(), valid);
    const auto oneByOne = [&] {
        for (const QDateTime& instant : instants) {
            found.append(date(instant));
        }
        return found;
    };
    if (!timeZone.isValid() || firstValid == instants.cend()) {
        return oneByOne();
    }
    qint64 earliest = firstValid->toMSecsSinceEpoch();
    qint64 latest = earliest;
    for (const QDateTime& instant : instants) {
        if (instant.isValid()) {
            earliest = std::min(earliest, instant.toMSecsSinceEpoch());
            latest = std::max(latest, instant.toMSecsSinceEpoch());
        }
    }
    // A damaged date far away would make the zone list transitions for
    // centuries: such a span is converted one instant at a time.
    constexpr qint64 longestSpan = qint64(200) * 366 * 86'400'000;
    if (latest - earliest > longestSpan) {
        return oneByOne();
    }
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(earliest, QTimeZone::utc());
    const int offsetAtStart = timeZone.offsetFromUtc(from);
    // Each transition's offset holds from its instant until the next one.
    std::vector<qint64> changesAt;
    std::vector<int> offsets;
    if (timeZone.hasTransitions()) {
        for (const QTimeZone::OffsetData& change :
             timeZone.transitions(from, QDateTime::fromMSecsSinceEpoch(latest, QTimeZone::utc()))) {
            changesAt.push_back(change.atUtc.toMSecsSinceEpoch());
            offsets.push_back(change.offsetFromUtc);
        }
    } else if (timeZone.hasDaylightTime()) {
        return oneByOne();
    }
    // Otherwise the zone lists no transitions and keeps no daylight time: it
    // has one offset (UTC and the fixed UTC+hh:mm zones), and asking it
    // instant by instant would make a date-time in the zone for each.
    constexpr qint64 dayMilliseconds = 86'400'000;
    constexpr qint64 julianDayOfEpoch = 2'440'588;
    for (const QDateTime& instant : instants) {
        if (!instant.isValid()) {
            found.append(QDate());
            continue;
        }
        const qint64 at = instant.toMSecsSinceEpoch();
        const auto after = std::upper_bound(changesAt.cbegin(), changesAt.cend(), at);
        const int offset =
            after == changesAt.cbegin() ? offsetAtStart : offsets[after - changesAt.cbegin() - 1];
        const qint64 local = at + qint64(offset) * 1000;
        // Floor division: instants before 1970 belong to the day they fall in.
        const qint64 days = local / dayMilliseconds - (local % dayMilliseconds < 0 ? 1 : 0);
        found.append(QDate::fromJulianDay(julianDayOfEpoch + days));
    }
    return found;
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
