#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Formatting rules that every view shares, so that a duration, a day, a month
// and a time of day read the same in the sidebar, the entry view, the panels,
// the calendar, the palette and exports.
//
// Locales are given as locale identifiers ("en_US", "id_ID", "id-ID", "id",
// "in"); weekday and month names and day-period markers come from the locale
// data of ICU for that identifier. A "calendar" is the Gregorian calendar in a
// time zone: days, months and years are counted where that zone's clocks say
// they begin. Every call builds its own formatter, so all functions are pure
// and safe on any thread at once.
namespace jg {

struct Entry;

namespace DurationFormat {

// "m:ss" below one hour, "h:mm:ss" from one hour on, after rounding to whole
// seconds (half away from zero). Negative and non-finite values read as 0:00.
QString shortText(double seconds);

} // namespace DurationFormat

namespace DayLabel {

// True for identifiers of the Indonesian language, also its legacy code "in";
// a region or other part that merely contains "id" does not count.
bool isIndonesian(const QString& localeId);

// "Today"/"Hari ini" and "Yesterday"/"Kemarin" by the calendar days of the
// time zone, otherwise a weekday with day and month, plus the year when it is
// not the reference date's year.
QString label(const QDateTime& date, const QDateTime& reference, const QTimeZone& calendarTimeZone,
              const QString& localeId);

} // namespace DayLabel

namespace MonthLabel {

// The stand-alone month name and the year ("March 2024", "Maret 2024").
QString label(const QDateTime& date, const QTimeZone& calendarTimeZone, const QString& localeId);

} // namespace MonthLabel

namespace ClockTime {

// The time of day in the locale's own clock: "9:05 AM" where the locale uses
// a 12-hour clock with a day period, "09:05" elsewhere.
QString string(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone);

} // namespace ClockTime

namespace EntryID {

// The first six words of the entry's display text, like the fallback title
// without a locale; when there are none, the creation time of day in the
// locale's clock and the time zone (by default the system's).
QString fallbackTitle(const Entry& entry, const QString& localeId,
                      const QTimeZone& timeZone = QTimeZone::systemTimeZone());

} // namespace EntryID

// The entry's title trimmed, whole, or its locale-aware fallback title when
// blank.
QString displayTitle(const Entry& entry, const QString& localeId,
                     const QTimeZone& timeZone = QTimeZone::systemTimeZone());

} // namespace jg
