#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalGlimm/CommandPalette/CommandPaletteContext.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

struct Entry;

namespace CommandPalette {

// The palette's answer to what is typed, as groups of rows in display
// order. An empty query gives the five newest entries and every action. Any
// other is read at once as a day or month, a tag, a mood, words of entries
// and an action, and the groups are ordered by how well each reading fits:
// an action named exactly first, then a day, tag or mood named exactly,
// then entries, then what the query only begins. `tags` are the tags to
// offer (the index's own when empty); dates are read and written in the
// index's calendar and `localeId`. Pure: safe on any thread. A stop request
// gives an empty list.
QList<CommandPaletteGroup> results(const QString& query, const CommandPaletteIndex& index,
                                   const QStringList& tags, const QDateTime& now, const QString& localeId,
                                   const CommandPaletteContext& context, std::stop_token stop = {});

// The same over entries, for the rows shown while the full index is still
// being built: for an empty query only the five newest are indexed.
QList<CommandPaletteGroup> results(const QString& query, const QList<Entry>& entries, const QStringList& tags,
                                   const QDateTime& now, const QString& localeId,
                                   const CommandPaletteContext& context, const CalendarContext& calendar,
                                   std::stop_token stop = {});

} // namespace CommandPalette

} // namespace jg
