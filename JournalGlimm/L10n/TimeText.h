#pragma once

#include "JournalCore/Entries/DatePattern.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

// The short texts of durations and dates that the interface shows, in the
// interface language and L10n::locale(). Durations are seconds.
namespace TimeText {

// The running clock of a recording: "00:59", "59:59", then "1:00:00" from one
// hour on; always ASCII digits, never looked up. Fractions are cut off; a
// negative, infinite or not-a-number value gives "00:00". Durations come from
// synced files, so anything beyond 100,000 hours shows as 100,000 hours.
QString clock(double seconds);

// A talk time in whole minutes ("1 min", at least one for any positive value,
// a half minute rounding up) or hours and minutes ("1 h 00 m"); "0 min" for
// zero, negative and non-finite values. Capped at 100,000 hours like clock().
QString talkTime(double seconds);

// A duration spelled out for a screen reader, in L10n::locale(): minutes and
// seconds below one hour ("2 minutes, 5 seconds"), hours, minutes and
// seconds from there ("1 hour, 0 minutes, 3 seconds"); leading zero units are
// dropped, inner ones kept. Fractions are cut off; negative and non-finite
// values count as 0. Falls back to clock() should the locale's data give
// nothing.
QString spokenDuration(double seconds);
// The same in a given locale ("en_US", "id_ID").
QString spokenDuration(double seconds, const QString& localeId);

// Weekday, day, month and year in the locale's order, " · ", then the time of
// day from timeFormatter(); in the system's time zone at the time of the call.
QString fullDate(const QDateTime& date);
// The same in a given locale and time zone.
QString fullDate(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone);

// The abbreviated date and the time of day in hours and minutes, arranged
// as the locale arranges them ("Jan 2, 2024, 3:04 PM", "2 Jan 2024, 15:04"),
// in L10n::locale() and the system's time zone at the time of the call.
QString dateAndTime(const QDateTime& date);
// The same in a given locale and time zone.
QString dateAndTime(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone);

// The shared formatters of L10n::locale(), made once: the time of day ("h:mm a"
// where the locale prefers a 12-hour clock, else "HH:mm"), the stand-alone
// month with the year, and the full weekday name.
const DatePattern& timeFormatter();
const DatePattern& monthYearFormatter();
const DatePattern& weekdayFormatter();

} // namespace TimeText

} // namespace jg
