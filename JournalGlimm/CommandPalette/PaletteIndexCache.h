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
#include <QStringList>

namespace jg {

// The palette's index kept between openings. Each opening asks for the index
// over the entries of that moment; a document whose entry kept its id,
// revision and texts (and the calendar and locale their title and day were
// made in) is taken from the last index instead of being folded again, so
// only the first opening folds the journal, and a later one looks at each
// entry once and folds only what changed. The result always equals an index
// built afresh from the same entries.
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
    // What an entry's document and day are made from.
    struct Source {
        qint64 revision = 0;
        QDateTime createdAt;
        QString title;
        PipelineStage stage = PipelineStage::recorded;
        std::optional<QString> tidy;
        QString raw;
        std::optional<QString> summary;
        QStringList tags;
        std::optional<QString> mood;
        EntrySource source = EntrySource::voice;

        static Source of(const Entry& entry);
        // Whether the entry still has these values; texts it shares are not
        // read.
        bool describes(const Entry& entry) const;
    };
    struct Kept {
        Source source;
        QDateTime dayStart;
        // Where its document is in the kept index.
        qsizetype position = 0;
        // The pass that last met this entry: a repeated id is noticed, and
        // what a pass did not meet has left the journal.
        quint64 seenInPass = 0;
    };

    // Whether every live entry is kept as it is, each once, and nothing else is.
    bool keepsExactly(const QList<const Entry*>& live);
    CommandPaletteIndex rebuild(QList<const Entry*> live, const CalendarContext& calendar,
                                const QString& localeId);

    std::mutex m_mutex;
    ParallelChunks m_chunks;
    // Keyed by entry id; all below under m_mutex.
    QHash<QString, Kept> m_kept;
    CalendarContext m_calendar;
    QString m_localeId;
    std::optional<CommandPaletteIndex> m_index;
    quint64 m_pass = 0;
    qsizetype m_lastMadeCount = 0;
};

} // namespace jg
