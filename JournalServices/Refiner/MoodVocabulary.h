#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

// The eight mood keys an entry's mood is stored as, and the rule that maps a
// free mood word (a synonym, an Indonesian word, a short phrase) to one of
// them. Every feature that shows, filters or writes moods goes through here.
namespace MoodVocabulary {

// "calm", "happy", "grateful", "sad", "anxious", "tired", "angry", "neutral":
// the order in which moods are listed everywhere.
const QStringList& keys();

// Lower-cased and trimmed, the text is its key when it is one; otherwise the
// first stem of the synonym table found anywhere in it decides. Groups are
// tested in table order (angry, anxious, sad, tired, grateful, happy, calm,
// neutral), so a text naming several moods takes the earliest group, and
// "unhappy" is sad. There is no word-boundary or negation handling: "not
// happy" is happy. Nothing for no text, a blank text or no stem found.
// Safe from any thread.
std::optional<QString> normalize(const std::optional<QString>& text);

} // namespace MoodVocabulary

} // namespace jg
