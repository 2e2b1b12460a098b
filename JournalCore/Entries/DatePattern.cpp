#include "JournalCore/Entries/DatePattern.h"

#include "JournalCore/Entries/ICUText.h"

#include <memory>
#include <mutex>
#include <QHash>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <utility>

namespace jg {

namespace {

// True when a date pattern uses the day-period field "a" outside quoted text.
bool usesDayPeriod(const QString& pattern)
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

// The locale's best pattern for a skeleton, or nothing when ICU has none.
QString generatedPattern(const QString& skeleton, const QString& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(ICUText::locale(localeId), status));
    if (U_FAILURE(status)) {
        return {};
    }
    const icu::UnicodeString pattern = generator->getBestPattern(ICUText::toUnicode(skeleton), status);
    return U_SUCCESS(status) ? ICUText::fromUnicode(pattern) : QString();
}

// generatedPattern() remembered for the process: a pattern generator loads
// the locale's whole date data, which costs far more than formatting, and
// views ask for the same few skeletons whenever they are built (a calendar
// month builds dozens of day cells).
QString bestPattern(const QString& skeleton, const QString& localeId)
{
    static std::mutex lock;
    static QHash<QString, QString> known;
    const QString key = skeleton + QChar(0x1f) + localeId;
    {
        const std::lock_guard guard(lock);
        if (const auto found = known.constFind(key); found != known.constEnd()) {
            return *found;
        }
    }
    // Generated outside the lock: two threads may both build the first one,
    // and both get the same answer.
    const QString pattern = generatedPattern(skeleton, localeId);
    constexpr qsizetype mostKept = 64;
    const std::lock_guard guard(lock);
    if (known.size() >= mostKept) {
        known.clear();
    }
    known.insert(key, pattern);
    return pattern;
}

// A formatter on the Gregorian calendar throughout (like the days Qt
// counts, whatever calendar the locale would choose), or nothing when ICU
// refuses the pattern. Building one costs far more than formatting with it
// and a sidebar formats thousands of times, so each thread keeps the ones it
// built; per thread, because a formatter changes its calendar as it works.
icu::SimpleDateFormat* formatterFor(const QString& pattern, const QString& localeId)
{
    constexpr qsizetype mostKept = 32;
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> kept;
    const QString key = pattern + QChar(0x1f) + localeId;
    if (const auto found = kept.constFind(key); found != kept.constEnd()) {
        return found->get();
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = ICUText::locale(localeId);
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    calendar->setGregorianChange(U_DATE_MIN, status);
    auto formatter = std::make_shared<icu::SimpleDateFormat>(ICUText::toUnicode(pattern), locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    formatter->adoptCalendar(calendar.release());
    if (kept.size() >= mostKept) {
        kept.clear();
    }
    kept.insert(key, formatter);
    return formatter.get();
}

} // namespace

DatePattern::DatePattern(QString pattern, QString localeId)
    : m_pattern(std::move(pattern)), m_localeId(std::move(localeId))
{
}

DatePattern DatePattern::bestFor(const QString& skeleton, const QString& localeId)
{
    const QString pattern = bestPattern(skeleton, localeId);
    return DatePattern(pattern.isEmpty() ? skeleton : pattern, localeId);
}

DatePattern DatePattern::clock(const QString& localeId)
{
    const QString hourFormat = bestPattern(QStringLiteral("j"), localeId);
    return DatePattern(usesDayPeriod(hourFormat) ? QStringLiteral("h:mm a") : QStringLiteral("HH:mm"),
                       localeId);
}

// The formatter counts in a fixed-offset zone holding the zone's offset at that
// instant, so that any zone Qt knows (fixed offsets included) formats exactly
// as Qt counts its days, whatever ICU's own zone data says, and an offset
// field ("ZZZZZ") shows that offset. The zone is replaced only when the offset
// changes, which in one zone is rare.
QString DatePattern::format(const QDateTime& date, const QTimeZone& timeZone) const
{
    if (!date.isValid()) {
        return {};
    }
    const QTimeZone zone = timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone();
    const int32_t offsetMilliseconds = 1000 * zone.offsetFromUtc(date);

    icu::SimpleDateFormat* formatter = formatterFor(m_pattern, m_localeId);
    if (formatter == nullptr) {
        return {};
    }
    if (formatter->getTimeZone().getRawOffset() != offsetMilliseconds) {
        formatter->adoptTimeZone(new icu::SimpleTimeZone(offsetMilliseconds, icu::UnicodeString(u"Fixed")));
    }
    icu::UnicodeString text;
    formatter->format(double(date.toMSecsSinceEpoch()), text);
    return ICUText::fromUnicode(text);
}

} // namespace jg
