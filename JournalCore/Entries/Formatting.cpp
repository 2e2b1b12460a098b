/*
 * Turns durations, days, months, clock times and entry titles into display text. Dates are written
 * by DatePattern from a locale and a time zone; a day label first compares calendar days in the
 * zone and needs a pattern only when the day is neither today nor yesterday. A title falls back
 * from the entry's own to its words, then to its creation time. No state is kept between calls.
 */
#include "JournalCore/Entries/Formatting.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"

#include <cmath>

namespace jg {

namespace {

// An invalid zone gives way to the system's, so that the day comparison has a zone to convert to.
QTimeZone usableTimeZone(const QTimeZone& timeZone)
{
    return timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone();
}

QString twoDigits(double value)
{
    return QStringLiteral("%1").arg(int(value), 2, 10, QLatin1Char('0'));
}

} // namespace

QString DurationFormat::shortText(double seconds)
{
    if (!std::isfinite(seconds)) {
        return QStringLiteral("0:00");
    }
    // Whole seconds are kept in a double so that absurdly large values still
    // print their digits instead of overflowing an integer.
    double total = std::round(seconds);
    // Rounding has come first, so -0.3 arrives as negative zero and leaves as plain zero.
    if (!(total > 0)) {
        total = 0;
    }
    // 3725 leaves 125 here, so hours is 1, minutes 2 and seconds 5: "1:02:05". Taking the
    // remainder off before dividing keeps hours whole.
    const double secondsOfHour = std::fmod(total, 3600.0);
    const double hours = (total - secondsOfHour) / 3600.0;
    const double minutes = std::floor(secondsOfHour / 60.0);
    const double secondsOfMinute = secondsOfHour - 60.0 * minutes;

    if (hours < 1) {
        return QString::number(int(minutes)) + QLatin1Char(':') + twoDigits(secondsOfMinute);
    }
    return QString::number(hours, 'f', 0) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secondsOfMinute);
}

bool DayLabel::isIndonesian(const QString& localeId)
{
    const QString identifier = localeId.toLower();
    if (identifier == QLatin1String("id") || identifier == QLatin1String("in")) {
        return true;
    }
    // The separator belongs to the prefix, so a longer language code that begins with the same
    // letters does not match.
    for (const char* prefix : {"id_", "id-", "in_", "in-"}) {
        if (identifier.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

QString DayLabel::label(const QDateTime& date, const QDateTime& reference, const QTimeZone& calendarTimeZone,
                        const QString& localeId)
{
    if (!date.isValid() || !reference.isValid()) {
        return {};
    }
    const QTimeZone zone = usableTimeZone(calendarTimeZone);
    // Both instants move to one zone before their dates are taken: 23:30 UTC on 1 May is already 2
    // May at UTC+7.
    const QDate day = date.toTimeZone(zone).date();
    const QDate referenceDay = reference.toTimeZone(zone).date();
    const bool indonesian = isIndonesian(localeId);

    if (day == referenceDay) {
        return indonesian ? QStringLiteral("Hari ini") : QStringLiteral("Today");
    }
    const QDate dayBefore = referenceDay.addDays(-1);
    if (dayBefore.isValid() && day == dayBefore) {
        return indonesian ? QStringLiteral("Kemarin") : QStringLiteral("Yesterday");
    }

    // Calendar years are compared, not distance: 31 December 2023 seen from 2 January 2024 shows
    // its year.
    const bool sameYear = day.year() == referenceDay.year();
    struct Patterns {
        const char* sameYear;
        const char* otherYear;
    };
    const Patterns patterns =
        indonesian ? Patterns{"EEEE, d MMM", "EEEE, d MMM yyyy"} : Patterns{"EEE d MMM", "EEE d MMM yyyy"};
    return DatePattern(QString::fromLatin1(sameYear ? patterns.sameYear : patterns.otherYear), localeId)
        .format(date, zone);
}

QString MonthLabel::label(const QDateTime& date, const QTimeZone& calendarTimeZone, const QString& localeId)
{
    return DatePattern(QStringLiteral("LLLL yyyy"), localeId).format(date, calendarTimeZone);
}

QString ClockTime::string(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone)
{
    return DatePattern::clock(localeId).format(date, timeZone);
}

QString EntryID::fallbackTitle(const Entry& entry, const QString& localeId, const QTimeZone& timeZone)
{
    // The word rule is shared with the title without a locale; only an entry
    // with no words at all differs, showing its time of day.
    const QString title = wordsTitle(entry);
    return title.isEmpty() ? ClockTime::string(entry.createdAt, localeId, timeZone) : title;
}

QString displayTitle(const Entry& entry, const QString& localeId, const QTimeZone& timeZone)
{
    // A title of white space alone trims to empty and so counts as missing.
    const QString title = entry.title.trimmed();
    return title.isEmpty() ? EntryID::fallbackTitle(entry, localeId, timeZone) : title;
}

} // namespace jg
