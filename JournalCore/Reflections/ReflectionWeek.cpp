#include "JournalCore/Reflections/ReflectionWeek.h"

#include <QRegularExpression>

namespace jg {

namespace {

// 12 hours: a probe this far inside a week stays in it whatever an hour of
// daylight saving does to the week's ends.
constexpr qint64 halfDaySeconds = 43'200;
constexpr qint64 weekSeconds = 7 * 86'400;

const QRegularExpression& idPattern()
{
    // Anchored over the whole text: a plain "$" also matches before a final
    // line feed, and an id becomes a file name. [0-9], not \d, which takes
    // any script's digits here.
    static const QRegularExpression pattern = [] {
        QRegularExpression made(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-W[0-9]{2}")));
        // Compiled now, so threads sharing it only read it.
        made.optimize();
        return made;
    }();
    return pattern;
}

// The Monday that starts the ISO week holding the date.
QDate mondayOf(const QDate& date)
{
    return date.addDays(1 - date.dayOfWeek());
}

std::optional<DateInterval> weekFrom(const QDate& monday, const CalendarContext& calendar)
{
    DateInterval week{calendar.startOfDay(monday), calendar.startOfDay(monday.addDays(7))};
    if (!week.start.isValid() || !week.end.isValid()) {
        return std::nullopt;
    }
    return week;
}

} // namespace

QString ReflectionWeek::id(const QDateTime& instant, const CalendarContext& calendar)
{
    const QDate date = calendar.date(instant);
    int year = 0;
    const int week = date.isValid() ? date.weekNumber(&year) : 0;
    return QString::asprintf("%04d-W%02d", date.isValid() ? year : 0, week);
}

std::optional<ReflectionWeek::Components> ReflectionWeek::components(const QString& id)
{
    if (!idPattern().match(id).hasMatch()) {
        return std::nullopt;
    }
    const Components parts{id.first(4).toInt(), id.last(2).toInt()};
    if (parts.week < 1 || parts.week > 53) {
        return std::nullopt;
    }
    return parts;
}

std::optional<DateInterval> ReflectionWeek::interval(const QDateTime& instant,
                                                     const CalendarContext& calendar)
{
    const QDate date = calendar.date(instant);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return weekFrom(mondayOf(date), calendar);
}

std::optional<DateInterval> ReflectionWeek::interval(const QString& id, const CalendarContext& calendar)
{
    const std::optional<Components> parts = components(id);
    if (!parts) {
        return std::nullopt;
    }
    // Week 1 is the week holding 4 January. Qt has no year 0, so 0000 ends here.
    const QDate fourthOfJanuary(parts->year, 1, 4);
    if (!fourthOfJanuary.isValid()) {
        return std::nullopt;
    }
    const std::optional<DateInterval> week =
        weekFrom(mondayOf(fourthOfJanuary).addDays(7 * (parts->week - 1)), calendar);
    // A week the year does not have lands in the next year's week 1.
    if (!week || ReflectionWeek::id(week->start, calendar) != id) {
        return std::nullopt;
    }
    return week;
}

bool ReflectionWeek::isValid(const QString& id)
{
    return interval(id, CalendarContext::current()).has_value();
}

std::optional<QString> ReflectionWeek::previousCompleteWeek(const QDateTime& now,
                                                            const CalendarContext& calendar)
{
    // Without a week around now there is no telling which week is complete;
    // naming the current one would let an unfinished week fall due.
    const std::optional<DateInterval> current = interval(now, calendar);
    if (!current) {
        return std::nullopt;
    }
    return id(current->start.addSecs(-halfDaySeconds), calendar);
}

std::optional<QString> ReflectionWeek::adjacent(const QString& id, int weeks, const CalendarContext& calendar)
{
    const std::optional<DateInterval> week = interval(id, calendar);
    if (!week) {
        return std::nullopt;
    }
    const double seconds = double(weeks) * double(weekSeconds) + double(halfDaySeconds);
    const QDateTime probe = week->start.addMSecs(qint64(seconds * 1000.0));
    if (!probe.isValid()) {
        return std::nullopt;
    }
    return ReflectionWeek::id(probe, calendar);
}

QString ReflectionWeek::dayString(const QDateTime& instant, const CalendarContext& calendar)
{
    const QDate date = calendar.date(instant);
    if (!date.isValid()) {
        return QStringLiteral("0000-00-00");
    }
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

std::optional<ReflectionWeek::Days> ReflectionWeek::days(const QString& id, const CalendarContext& calendar)
{
    const std::optional<DateInterval> week = interval(id, calendar);
    if (!week) {
        return std::nullopt;
    }
    // An hour before the next Monday begins is on the Sunday, whatever
    // daylight saving did to that day.
    return Days{dayString(week->start, calendar), dayString(week->end.addSecs(-3600), calendar)};
}

QList<Entry> ReflectionWeek::entries(const QList<Entry>& entries, const QString& id,
                                     const CalendarContext& calendar)
{
    const std::optional<DateInterval> week = interval(id, calendar);
    if (!week) {
        return {};
    }
    QList<Entry> inWeek;
    for (const Entry& entry : entries) {
        if (!entry.deleted && week->contains(entry.createdAt)) {
            inWeek.append(entry);
        }
    }
    return inWeek;
}

} // namespace jg
