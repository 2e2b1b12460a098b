#pragma once

#include <QString>
#include <QStringView>
#include <unicode/locid.h>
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

} // namespace ICUText

} // namespace jg
