#pragma once

#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The palette's "Go to" rows: a day, a month, a tag filter or a mood
// filter, each with the count of its entries from the index. Pure functions
// of their arguments, run on the palette's background search.
namespace CommandPalette {

// Rows the query names exactly lead the results; rows it only begins follow.
struct GoToRows {
    QList<CommandPaletteItem> strong;
    QList<CommandPaletteItem> weak;

    bool operator==(const GoToRows&) const = default;
};

// The words a mood can be typed as: its key and its names in the interface
// language, English and Indonesian, folded, without repeats, sorted.
struct MoodWords {
    QString key;
    QStringList words;

    bool operator==(const MoodWords&) const = default;
};

// One per mood key, in the vocabulary's order; made once per process.
const QList<MoodWords>& moodWords();

// The row of a day (its start in the index's calendar): a jump to its
// earliest entry, or, when it has none, the calendar of its month under the
// day's own id.
CommandPaletteItem dayItem(const QDateTime& day, const CommandPaletteIndex& index, const QDateTime& now,
                           const QString& localeId);

// The row of a month (its first instant in the index's calendar).
CommandPaletteItem monthItem(const QDateTime& month, const CommandPaletteIndex& index,
                             const QString& localeId);

// The tags a query names: after "#", the tags the name equals or begins (five
// at most, all strong); otherwise for a lone word of two characters or more
// the tags it equals (strong) and, from three characters, up to three it
// begins (weak). `folded` is the trimmed query folded, `tokens` its words.
GoToRows tagItems(const QString& folded, const QStringList& tokens, const QStringList& tags,
                  const CommandPaletteIndex& index);

// The mood a query names in either language (strong, even with no entries),
// or the moods with entries that it begins (weak).
GoToRows moodItems(const QString& folded, const CommandPaletteIndex& index, const QString& localeId);

} // namespace CommandPalette

} // namespace jg
