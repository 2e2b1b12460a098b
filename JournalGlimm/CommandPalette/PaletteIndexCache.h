#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace jg {

// The palette's index kept between openings. Each opening asks for the index
// over the entries of that moment; a document whose entry kept its id,
// revision and texts (and the calendar and locale their title and day were
// made in) is taken from the last index instead of being folded again, so
// only the first opening folds the journal. A later one over the very same
// list costs nothing; over a changed list it looks at each entry once and
// folds only what changed. The result always equals an index built afresh
// from the same entries.
//
// Thread-safe: one caller builds at a time, the others wait for it. It blocks,
// so call it on a worker.
class PaletteIndexCache {
public:
    explicit PaletteIndexCache(int activeCores = ParallelChunks::activeCoreCount());

    PaletteIndexCache(const PaletteIndexCache&) = delete;
    PaletteIndexCache& operator=(const PaletteIndexCache&) = delete;

    // The index over these entries (given in any order), as
    // CommandPaletteIndex(entries, calendar, localeId) builds it.
    CommandPaletteIndex indexFor(const QList<Entry>& entries, const CalendarContext& calendar,
                                 const QString& localeId);

    // How many documents the last indexFor() made anew (the others were kept).
    qsizetype lastMadeCount();

    // The one the palettes of this process share.
    static PaletteIndexCache& shared();

private:
    // Whether the entry still has every value its document and day were made
    // from; texts it shares with `kept` are not read.
    static bool isUnchanged(const Entry& kept, const Entry& entry);
    // The position in `m_entries` of the entry given at `position`, found at
    // the same position first, else by id; -1 for none.
    qsizetype keptPosition(const QList<Entry>& entries, qsizetype position);
    CommandPaletteIndex rebuild(const QList<Entry>& entries, const QList<qsizetype>& kept,
                                const CalendarContext& calendar, const QString& localeId);

    std::mutex m_mutex;
    ParallelChunks m_chunks;
    // All below under m_mutex. The entries the kept index was made from,
    // shared with the list given (holding them keeps their texts, so an entry
    // that still shares them is unchanged without reading them); for each,
    // the position of its document in the index (-1 for a deleted entry) and
    // the start of its day.
    QList<Entry> m_entries;
    QList<qsizetype> m_documentAt;
    QList<QDateTime> m_dayStartAt;
    // Positions in `m_entries` by id, made when an entry is not where it was.
    std::optional<QHash<QString, qsizetype>> m_positionOfID;
    CalendarContext m_calendar;
    QString m_localeId;
    std::optional<CommandPaletteIndex> m_index;
    qsizetype m_lastMadeCount = 0;
};

} // namespace jg
