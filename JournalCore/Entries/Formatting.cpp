#include "JournalCore/Entries/Formatting.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"

#include <cmath>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace jg {

namespace {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Canonical form maps "id-ID" to "id_ID" and the legacy "in" to "id".
icu::Locale icuLocale(const QString& localeId)
{
    return icu::Locale::createCanonical(localeId.toUtf8().constData());
}

QTimeZone usableTimeZone(const QTimeZone& timeZone)
{
    return timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone();
}

// Formats the wall-clock reading of `date` in `timeZone` with a fixed pattern.
// The instant is shifted by the zone's offset at that instant and formatted in
// GMT, so that any zone Qt knows (fixed offsets included) formats exactly as
// Qt counts its days, whatever ICU's own zone data says. The patterns used
// here carry no zone field, so the shift is invisible in the text.
QString formatWallClock(const QDateTime& date, const QTimeZone& timeZone, const QString& localeId,
                        const QString& pattern)
{
    if (!date.isValid()) {
        return {};
    }
    const QTimeZone zone = usableTimeZone(timeZone);
    const double shifted = double(date.toMSecsSinceEpoch()) + 1000.0 * zone.offsetFromUtc(date);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(localeId);
    // Gregorian throughout, like the days Qt counts, whatever calendar the
    // locale would choose by default.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    calendar->setGregorianChange(U_DATE_MIN, status);
    icu::SimpleDateFormat formatter(toUnicode(pattern), locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    formatter.adoptCalendar(calendar.release());
    icu::UnicodeString text;
    formatter.format(shifted, text);
    return fromUnicode(text);
}

QString twoDigits(double value)
{
    return QStringLiteral("%1").arg(int(value), 2, 10, QLatin1Char('0'));
}

// True when a date pattern uses the day-period field "a" outside quoted text.
bool patternUsesDayPeriod(const QString& pattern)
{
    bool quoted = false;
    for (const QChar character : pattern) {
        if (character == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && character == QLatin1Char('a')) {
            return true;
        }
    }
    return false;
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
    if (!(total > 0)) {
        total = 0;
    }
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

    const bool sameYear = day.year() == referenceDay.year();
    struct Patterns {
        const char* sameYear;
        const char* otherYear;
    };
    const Patterns patterns =
        indonesian ? Patterns{"EEEE, d MMM", "EEEE, d MMM yyyy"} : Patterns{"EEE d MMM", "EEE d MMM yyyy"};
    return formatWallClock(date, zone, localeId,
                           QString::fromLatin1(sameYear ? patterns.sameYear : patterns.otherYear));
}

QString MonthLabel::label(const QDateTime& date, const QTimeZone& calendarTimeZone, const QString& localeId)
{
    return formatWallClock(date, calendarTimeZone, localeId, QStringLiteral("LLLL yyyy"));
}

QString ClockTime::string(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeId), status));
    QString hourFormat;
    if (U_SUCCESS(status)) {
        hourFormat = fromUnicode(generator->getBestPattern(icu::UnicodeString(u"j"), status));
    }
    const QString pattern =
        patternUsesDayPeriod(hourFormat) ? QStringLiteral("h:mm a") : QStringLiteral("HH:mm");
    return formatWallClock(date, timeZone, localeId, pattern);
}

QString EntryID::fallbackTitle(const Entry& entry, const QString& localeId, const QTimeZone& timeZone)
{
    // The word rule is shared with the title without a locale; only an entry
    // with no words at all differs, showing its time of day.
    if (!entry.displayText().trimmed().isEmpty()) {
        return fallbackTitle(entry);
    }
    return ClockTime::string(entry.createdAt, localeId, timeZone);
}

QString displayTitle(const Entry& entry, const QString& localeId, const QTimeZone& timeZone)
{
    const QString title = entry.title.trimmed();
    return title.isEmpty() ? EntryID::fallbackTitle(entry, localeId, timeZone) : title;
}

} // namespace jg
