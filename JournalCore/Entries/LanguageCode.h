#pragma once

#include <optional>
#include <QLocale>
#include <QString>

namespace jg {

// Languages travel through the system as two-letter codes ("en", "id").
// Codes arrive as three-letter service codes, region-qualified identifiers
// (en-US, pt_BR) or free text; these functions bring them into that one form.
namespace LanguageCode {

// Trimmed and lower-cased; the first piece before "-" or "_"; a three-letter
// code becomes its two-letter form when one is known; anything else passes
// through cleaned. Nothing for an absent or blank text.
std::optional<QString> normalized(const std::optional<QString>& code);

// The name of the language in the given locale ("English", "Inggris"), or the
// normalised code itself when the locale has no name for it.
std::optional<QString> displayName(const std::optional<QString>& code, const QLocale& locale);

} // namespace LanguageCode

// A cheap guess between English and Indonesian from common words, for texts
// that arrive without a language.
namespace LanguageGuess {

// "en", "id", or nothing when the text is short or the evidence is not clear.
std::optional<QString> guess(const QString& text);

} // namespace LanguageGuess

} // namespace jg
