#pragma once

#include <optional>
#include <QString>

namespace jg {

// The two texts of a mood: the key entries are filtered by, and the name
// shown for it in the interface language.
namespace MoodText {

// The canonical mood key when the trimmed text names one (in English or
// Indonesian), else the trimmed text in lower case; nothing for no text or a
// blank one. Uses no formatter, so it is safe on any thread.
std::optional<QString> filterKey(const std::optional<QString>& mood);

// The table's name of a canonical mood in any letter case or synonym ("Happy"
// in English); any other mood as written with each word capitalised in
// L10n::locale() ("rainy day" → "Rainy Day").
QString display(const QString& mood);

} // namespace MoodText

} // namespace jg
