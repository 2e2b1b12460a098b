#pragma once

#include "JournalCore/Entries/CalendarContext.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The word-level pieces of the palette's date phrases, typed in English or
// Indonesian ("3 june", "senin", "12 okt 2026"). Pure functions of their
// arguments: they run in the palette's background search.
namespace PaletteDates {

// How a word matched a name table.
enum class NameMatch { full, abbreviation, prefix };

// One entry of a name table: lower case, without diacritics.
struct NameEntry {
    QStringList names;
    QStringList abbreviations;

    bool operator==(const NameEntry&) const = default;
};
// Entry 1 is the first: January, or Sunday (the calendar's weekday numbering).
using NameTable = QList<NameEntry>;

// The entry a word names, counting from 1, and how.
struct NameHit {
    int number = 0;
    NameMatch match = NameMatch::full;

    bool operator==(const NameHit&) const = default;
};

// One reading of a query as a day or a whole month; `strong` marks a
// confident reading, whose rows are listed first.
struct Match {
    enum class Kind { day, month };

    Kind kind = Kind::day;
    QDateTime date;
    bool strong = false;

    bool operator==(const Match&) const = default;

    static Match day(const QDateTime& date, bool strong) { return {Kind::day, date, strong}; }
    static Match month(const QDateTime& date, bool strong) { return {Kind::month, date, strong}; }
};

// The months, January first, in both languages.
const NameTable& months();
// The weekdays, Sunday first, in both languages.
const NameTable& weekdays();

// The date words of a query: folded, apostrophes dropped ("jum'at" reads as
// "jumat"), split at white space, "," and "/", trailing full stops removed,
// empty words dropped.
QStringList words(const QString& text);

// A year from 1900 to 2200 written as exactly four ASCII digits.
std::optional<int> year(const QString& word);

// A day of the month from 1 to 31: one or two ASCII digits, optionally
// followed by one of "st", "nd", "rd" or "th" (which need not fit the
// number). No number words.
std::optional<int> dayNumber(const QString& word);

// The entry of `table` a folded word names: a full name or an abbreviation
// of any entry first, then, for a word of three characters or more, the
// first entry one of whose full names begins with it.
std::optional<NameHit> name(const QString& word, const NameTable& table);

// The days and months a query names, read relative to `now` in the
// calendar: "today", "kemarin", "monday", "last senin", "12 oct",
// "oct 12th", "selasa, 20 oktober 2026", "november", "oktober 2026",
// "2026-10-12". Nothing for a query of more than four words. Without a year
// a reading never lies after today; the relative phrases may give several
// readings ("hari" begins "hari ini"), every other form at most one. The
// query comes trimmed.
QList<Match> parse(const QString& query, const QDateTime& now, const CalendarContext& calendar);

// A date written as "yyyy-m" (a month) or "yyyy-m-d" (a day), with one or
// two digits for month and day. The year may lie in the future. `today` is
// the start of the current day.
std::optional<Match> iso(const QString& word, const QDateTime& today, const CalendarContext& calendar);

} // namespace PaletteDates

} // namespace jg
