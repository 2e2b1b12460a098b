#pragma once

#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Search/SearchSnippet.h"
#include "JournalGlimm/Foundation/SerialQueue.h"
#include "JournalGlimm/Sidebar/SidebarRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <stop_token>

namespace jg {

// Answers sidebar searches off the GUI thread. One worker thread runs one
// `prepare` or request at a time, in the order they were given, over one
// search index that follows the model's entry-list generation; matching and
// passage cutting fan out over the active cores for large journals.
class SidebarSearchService {
public:
    using Delivery = std::function<void(std::optional<SidebarResult>)>;

    // Made on the thread that is to receive results (the GUI thread).
    // `activeCores` sizes the fan-out.
    explicit SidebarSearchService(int activeCores = ParallelChunks::activeCoreCount());
    // Waits for the request running now; requests still queued end unanswered.
    ~SidebarSearchService();

    SidebarSearchService(const SidebarSearchService&) = delete;
    SidebarSearchService& operator=(const SidebarSearchService&) = delete;

    // Queues bringing the index up to these entries, if `generation` is newer
    // than the one it holds, so the first search finds it built. `indexed`,
    // when given, is called on the service's thread once the index holds
    // them (or a newer generation).
    void prepare(QList<Entry> entries, qint64 generation, std::function<void()> indexed = {});

    // Queues the request; `deliver` is then called on the thread that made the
    // service with the result, or with nothing when `stop` was requested
    // before it was complete. A stopped request still leaves the index up to
    // date.
    void submit(std::shared_ptr<const SidebarRequest> request, std::stop_token stop, Delivery deliver);

    // The same, waiting for the answer (for tools and measurements).
    std::optional<SidebarResult> results(const SidebarRequest& request, std::stop_token stop = {});

    // The entry-list generation the index holds, -1 before the first; waits
    // for what is queued.
    qint64 indexedGeneration();

    int activeCores() const { return m_chunks.activeCores(); }

    // The index brought up to these entries (as prepare() does) once what is
    // queued before has run, for another reader of the journal's folded
    // texts, such as Ask's retrieval, so that nothing folds the journal a
    // second time. Blocks: call it on a worker thread. The index it points to
    // never changes; a newer generation already indexed is returned as it is.
    std::shared_ptr<const EntrySearch::Index> indexFor(QList<Entry> entries, qint64 generation);

private:
    void bringIndexUpTo(const QList<Entry>& entries, qint64 generation);
    std::optional<SidebarResult> answer(const SidebarRequest& request, const std::stop_token& stop);
    // The rows of one run of candidates (the index's documents with a query,
    // the request's entries without), found on one thread. Rows are slots,
    // made only when read.
    struct Part {
        // The first candidate of the run, which names the part in the source.
        qsizetype key = 0;
        QList<SidebarRowSlot> rowSlots;
        // The rows' sections when `rowSlots` are newest first; nothing when
        // they are not.
        std::optional<QList<SidebarSection>> sections;
        bool stopped = false;
        // Time spent matching documents.
        double matchMilliseconds = 0;
        // With a query, the index positions that hold it, before the filter.
        QList<qsizetype> hits;
    };
    // The candidates of a search with a query: every index position, or the
    // hits of an earlier query that this one refines.
    struct Candidates {
        const QList<qsizetype>* positions = nullptr;

        qsizetype at(qsizetype i) const { return positions ? (*positions)[i] : i; }
    };
    // Finds each index position's info among these infos (null for none) and
    // the document's folded text when it was made from that info's entry.
    void positionInfos(const SidebarEntryInfos& infos);
    // The rows of candidates [from, to): those that hold the query (when
    // given), have an info and pass the filter, in order, and their sections
    // as rows of the source's part `from`.
    Part rowsOf(const SidebarRequest& request, const EntrySearch::Query* query, Candidates candidates,
                qsizetype from, qsizetype to, const std::shared_ptr<const SidebarRowSource>& source,
                const std::stop_token& stop) const;

    // Results are posted to this object, so they arrive on its thread and are
    // dropped with it.
    QObject m_receiver;
    std::atomic<bool> m_closing{false};
    ParallelChunks m_chunks;
    // Touched only on the worker thread.
    EntrySearch::Index m_index;
    // A copy of m_index for other readers, made when one asks after a change
    // (its documents are shared, not copied). A search's rows hold it too,
    // since they cut their passages from its folded texts when read.
    std::shared_ptr<const EntrySearch::Index> m_sharedIndex;
    qint64 m_indexedGeneration = -1;
    // The infos of the last request, each index position's info in them and
    // the position's folded text when it was made from that info's entry, so
    // that a keystroke finds its rows and passages without a look-up or a
    // comparison of texts per hit. Requests share the model's infos until
    // they change, and the index changes only with the generation, so the
    // tables are made once per change of either.
    SidebarEntryInfos m_positionedInfos;
    //
    // A hit reads only its position's entry here, in the order of the
    // positions, so that a query that hits most of the journal walks memory
    // in order instead of visiting every info.
    struct PositionRow {
        // The document's folded text as the matcher searches it, and where
        // its bytes start, so that a block's texts are asked for without
        // first reading each document.
        const EntrySearch::Folded* indexed = nullptr;
        const char* text = nullptr;
        const SidebarEntryInfo* info = nullptr;
        // `indexed` when it was made from the info's entry, else null.
        const EntrySearch::Folded* folded = nullptr;
        std::optional<SidebarRowPlace> place;
    };
    QList<PositionRow> m_rowAtPosition;
    bool m_infoAtPositionIsCurrent = false;
    // The last search with a query that ran to its end: its tokens, the
    // generation of the index it searched and the positions that held it.
    // A keystroke that refines it looks only among those positions.
    struct LastHits {
        QStringList tokens;
        qint64 generation = -1;
        QList<qsizetype> positions;
    };
    std::optional<LastHits> m_lastHits;
    // Declared last, so its thread has ended before anything it uses goes.
    SerialQueue m_queue;
};

} // namespace jg
