#pragma once

#include <QString>
#include <QStringView>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace jg {

// The bridge between Qt's text and ICU's for the code that asks ICU for
// locale data, date patterns and word boundaries. Both sides are UTF-16, so
// nothing is re-encoded.
namespace ICUText {

icu::UnicodeString toUnicode(QStringView text);
QString fromUnicode(const icu::UnicodeString& text);

// The ICU locale of an identifier ("en_US", "id_ID", "id-ID", "id", "in").
// The canonical form maps "id-ID" to "id_ID" and the legacy "in" to "id".
icu::Locale locale(const QString& localeId);

// Each word with its first letter in upper case and the rest in lower case,
// by the locale's word boundaries and case rules ("rainy DAY" → "Rainy Day").
QString titleCased(const QString& text, const QString& localeId);

// The text in capitals by the locale's case rules (Turkish and Azeri dotted
// i, Lithuanian dots, the German sharp s as "SS").
QString upperCased(const QString& text, const QString& localeId);

// Bounds the work of `matcher` on a text of `length` UTF-16 units: a hostile
// text can make a pattern backtrack for hours, so the engine is stopped after
// about fifty steps per character (far more than real text needs) and the
// match then fails with U_REGEX_TIME_OUT.
void limitMatchTime(icu::RegexMatcher& matcher, int32_t length, UErrorCode& status);

} // namespace ICUText

} // namespace jg
