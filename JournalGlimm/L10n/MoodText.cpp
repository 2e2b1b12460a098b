#include "JournalGlimm/L10n/MoodText.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

namespace jg {

std::optional<QString> MoodText::filterKey(const std::optional<QString>& mood)
{
    if (!mood) {
        return std::nullopt;
    }
    const QString trimmed = mood->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return MoodVocabulary::normalize(trimmed).value_or(trimmed.toLower());
}

QString MoodText::display(const QString& mood)
{
    if (const std::optional<QString> key = MoodVocabulary::normalize(mood)) {
        // The keys are ASCII, so capitalising in the POSIX locale is the
        // first letter in upper case: "happy" → "Happy", a table key.
        return L10n::string(key->left(1).toUpper() + key->mid(1));
    }
    return ICUText::titleCased(mood, L10n::localeId());
}

} // namespace jg
