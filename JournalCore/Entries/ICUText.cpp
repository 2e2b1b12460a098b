/*
 * Copies text between QString and ICU's UnicodeString, and changes case by converting, altering
 * the ICU copy in place and converting back. A separate helper sets a regex matcher's time limit
 * from the text's length.
 */
#include "JournalCore/Entries/ICUText.h"

#include <algorithm>
#include <limits>

namespace jg {

icu::UnicodeString ICUText::toUnicode(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString ICUText::fromUnicode(const icu::UnicodeString& text)
{
    // The length is passed because getBuffer() does not promise a terminating null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale ICUText::locale(const QString& localeId)
{
    return icu::Locale::createCanonical(localeId.toUtf8().constData());
}

QString ICUText::titleCased(const QString& text, const QString& localeId)
{
    icu::UnicodeString unicode = toUnicode(text);
    // No iterator given: ICU uses the locale's word-break iterator.
    unicode.toTitle(nullptr, locale(localeId));
    return fromUnicode(unicode);
}

QString ICUText::upperCased(const QString& text, const QString& localeId)
{
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toUpper(locale(localeId));
    return fromUnicode(unicode);
}

void ICUText::limitMatchTime(icu::RegexMatcher& matcher, int32_t length, UErrorCode& status)
{
    // ICU counts time in ticks of 10,000 steps.
    constexpr int32_t stepsPerCharacter = 50;
    constexpr int32_t stepsPerTick = 10'000;
    // Multiplied in 64 bits, since fifty times a long length can pass the int32_t range. 1,000,000
    // units give 5,000 ticks; below 20,000 units the minimum of 100 applies.
    const int32_t ticks = int32_t(std::clamp<qint64>(qint64(length) * stepsPerCharacter / stepsPerTick, 100,
                                                     std::numeric_limits<int32_t>::max()));
    matcher.setTimeLimit(ticks, status);
}

} // namespace jg
