#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The orders of the palette's lists. Every sort is stable: what compares
// equal keeps the order it came in, unless a tie rule says otherwise. Ties
// by text go by TextOrder (code points of the composed form), never by the
// locale's collation, so every machine lists the same.
namespace PaletteOrder {

// The entries the index is built from: deleted ones left out, newest first,
// equal creation times by the larger id first.
QList<Entry> indexOrder(const QList<Entry>& entries);
// Whether `a` comes before `b` in that order.
bool comesFirstInIndex(const Entry& a, const Entry& b);

// The rows shown while the index is still being built: the five newest
// entries that are not deleted, equal creation times in the order the
// journal gave them.
QList<Entry> newestFive(const QList<Entry>& entries);

// The tags of the index: most used first, equal counts by tag text
// ascending (so "Work" comes before "home").
QStringList tagOrder(const QHash<QString, int>& tagCounts);

struct RankedAction {
    CommandPalette::ActionSpec spec;
    CommandPalette::ActionSpec::Rank rank;

    bool operator==(const RankedAction&) const = default;
};
// The actions that match a non-empty query (as ActionSpec::rank takes it),
// best rank first, equal ranks in the order of `specs`.
QList<RankedAction> rankedActions(const QList<CommandPalette::ActionSpec>& specs, const QString& folded,
                                  const QStringList& tokens);

struct ScoredGroup {
    CommandPaletteGroup group;
    // Lower comes first.
    double score = 0;

    bool operator==(const ScoredGroup&) const = default;
};
// The groups of a non-empty query by score; equal scores keep the order in
// which they were made.
QList<CommandPaletteGroup> groupOrder(QList<ScoredGroup> groups);

} // namespace PaletteOrder

} // namespace jg
