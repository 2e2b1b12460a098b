#include "JournalGlimm/L10n/TimeText.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <vector>

namespace jg {

namespace {

// A duration a person could have talked, with a wide margin. Larger values
// only come from damaged or hostile entry files; converting them to an
// integer unclamped would overflow.
constexpr double longestSeconds = 100'000.0 * 3600.0;

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Weekday, day, month and year, arranged as the locale arranges them.
DatePattern fullDayPattern(const QString& localeId)
{
    return DatePattern::bestFor(QStringLiteral("EEEEdMMMMy"), localeId);
}

// The locale's own order and separators for a short month name, day, year,
// hour and minute, with its preferred hour cycle ("j").
DatePattern dateAndTimePattern(const QString& localeId)
{
    return DatePattern::bestFor(QStringLiteral("yMMMdjmm"), localeId);
}

QString joined(const QDateTime& date, const DatePattern& day, const DatePattern& time, const QTimeZone& zone)
{
    return day.format(date, zone) + QStringLiteral(" \u00B7 ") + time.format(date, zone);
}

} // namespace

QString TimeText::clock(double seconds)
{
    if (!std::isfinite(seconds)) {
        return QStringLiteral("00:00");
    }
    const auto whole = qint64(std::clamp(std::trunc(seconds), 0.0, longestSeconds));
    const qint64 minutes = whole % 3600 / 60;
    const QString minutesAndSeconds = twoDigits(minutes) + QLatin1Char(':') + twoDigits(whole % 60);
    if (whole < 3600) {
        return minutesAndSeconds;
    }
    return QString::number(whole / 3600) + QLatin1Char(':') + minutesAndSeconds;
}

QString TimeText::talkTime(double seconds)
{
    if (!(std::isfinite(seconds) && seconds > 0)) {
        return L10n::format(QStringLiteral("%d min"), 0);
    }
    // std::round takes halves away from zero: 90 seconds are 2 minutes.
    const auto minutes = qint64(std::max(1.0, std::round(std::min(seconds, longestSeconds) / 60.0)));
    if (minutes < 60) {
        return L10n::format(QStringLiteral("%d min"), minutes);
    }
    return L10n::format(QStringLiteral("%d h %02d m"), minutes / 60, minutes % 60);
}

QString TimeText::spokenDuration(double seconds)
{
    return spokenDuration(seconds, L10n::localeId());
}

QString TimeText::spokenDuration(double seconds, const QString& localeId)
{
    const auto whole =
        std::isfinite(seconds) ? qint64(std::clamp(std::trunc(seconds), 0.0, longestSeconds)) : 0;
    UErrorCode status = U_ZERO_ERROR;
    // Hours only from one hour on, so the value never reads "0 hours, …".
    struct Part {
        qint64 value;
        icu::MeasureUnit* (*unit)(UErrorCode&);
    };
    std::vector<Part> parts;
    if (whole >= 3600) {
        parts.push_back({whole / 3600, &icu::MeasureUnit::createHour});
    }
    parts.push_back({whole % 3600 / 60, &icu::MeasureUnit::createMinute});
    parts.push_back({whole % 60, &icu::MeasureUnit::createSecond});
    // The leading zero units go; the seconds always stay.
    while (parts.size() > 1 && parts.front().value == 0) {
        parts.erase(parts.begin());
    }

    std::vector<icu::Measure> measures;
    measures.reserve(parts.size());
    for (const Part& part : parts) {
        // Measure takes ownership of the unit.
        measures.emplace_back(icu::Formattable(int64_t(part.value)), part.unit(status), status);
    }
    const icu::MeasureFormat format(ICUText::locale(localeId), UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status) || text.isEmpty()) {
        return clock(seconds);
    }
    return ICUText::fromUnicode(text);
}

QString TimeText::fullDate(const QDateTime& date)
{
    static const DatePattern day = fullDayPattern(L10n::localeId());
    // The zone is asked at each call, so a change of the system's zone shows.
    return joined(date, day, timeFormatter(), QTimeZone::systemTimeZone());
}

QString TimeText::fullDate(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone)
{
    return joined(date, fullDayPattern(localeId), DatePattern::clock(localeId), timeZone);
}

QString TimeText::dateAndTime(const QDateTime& date)
{
    static const DatePattern pattern = dateAndTimePattern(L10n::localeId());
    return pattern.format(date, QTimeZone::systemTimeZone());
}

QString TimeText::dateAndTime(const QDateTime& date, const QString& localeId, const QTimeZone& timeZone)
{
    return dateAndTimePattern(localeId).format(date, timeZone);
}

const DatePattern& TimeText::timeFormatter()
{
    static const DatePattern formatter = DatePattern::clock(L10n::localeId());
    return formatter;
}

const DatePattern& TimeText::monthYearFormatter()
{
    static const DatePattern formatter = DatePattern::bestFor(QStringLiteral("LLLLyyyy"), L10n::localeId());
    return formatter;
}

const DatePattern& TimeText::weekdayFormatter()
{
    static const DatePattern formatter(QStringLiteral("EEEE"), L10n::localeId());
    return formatter;
}

} // namespace jg
