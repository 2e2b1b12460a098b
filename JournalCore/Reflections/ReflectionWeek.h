#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

namespace jg {

// ISO 8601 weeks as reflections name them. A week id is the ISO
// week-numbering year in four digits, "-W" and the week in two digits
// ("2026-W53"); the year is the one that owns the week, so Friday 1 January
// 2027 lies in 2026-W53. A week runs from Monday 00:00 to the next Monday
// 00:00 in the caller's time zone; of the calendar only the zone counts here,
// never its first weekday. The id is also a reflection's file stem.
//
// Pure functions: they never read the clock, keep no state, throw nothing
// and run on any thread.
namespace ReflectionWeek {

struct Components {
    int year = 0;
    int week = 0;

    bool operator==(const Components&) const = default;
};

// The first and last day of a week as day strings.
struct Days {
    QString start;
    QString end;

    bool operator==(const Days&) const = default;
};

// The id of the ISO week holding the instant in the calendar's zone;
// "0000-W00" for an instant without a date.
QString id(const QDateTime& instant, const CalendarContext& calendar);

// The year and week of a well-formed id: the whole text is four ASCII
// digits, "-W" and two ASCII digits, the week 1 to 53. Any year 0000 to 9999
// is well-formed; whether the week exists is isValid's question.
std::optional<Components> components(const QString& id);

// The week [Monday start of day, next Monday start of day) holding the
// instant.
std::optional<DateInterval> interval(const QDateTime& instant, const CalendarContext& calendar);
// The week an id names; nothing unless the id is valid.
std::optional<DateInterval> interval(const QString& id, const CalendarContext& calendar);

// Whether a well-formed id names a week that exists (2021-W53 does not: that
// year has 52 weeks), in the user's current calendar.
bool isValid(const QString& id);

// The last week that ended before the week holding now; nothing when no week
// can be formed around now.
std::optional<QString> previousCompleteWeek(const QDateTime& now, const CalendarContext& calendar);

// The week `weeks` weeks after the given one (before it when negative);
// nothing for an id that is not valid.
std::optional<QString> adjacent(const QString& id, int weeks, const CalendarContext& calendar);

// "YYYY-MM-DD" of the instant's date in the caller's calendar (not the ISO
// week year); "0000-00-00" for an instant without a date.
QString dayString(const QDateTime& instant, const CalendarContext& calendar);

// The day strings of the week's Monday and Sunday; nothing for an id that is
// not valid.
std::optional<Days> days(const QString& id, const CalendarContext& calendar);

// The live entries created within the week, in the order given; empty for an
// id that is not valid.
QList<Entry> entries(const QList<Entry>& entries, const QString& id, const CalendarContext& calendar);

} // namespace ReflectionWeek

} // namespace jg
