#include "JournalGlimm/Sidebar/SidebarSearchService.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <QMetaObject>
#include <utility>

namespace jg {

namespace {

using Clock = std::chrono::steady_clock;

// Passages are cut to this many characters.
constexpr int passageLength = 50;
// Below twice these many candidates the rows are made on one thread: entries
// without a query, documents to match with one.
constexpr qsizetype minimumRowChunk = 64;
constexpr qsizetype minimumMatchChunk = 256;
// Candidates are taken this many at a time, between checks of the stop token.
constexpr qsizetype rowBlock = 64;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

SidebarSearchService::SidebarSearchService(int activeCores)
    : m_chunks(activeCores), m_queue(QStringLiteral("sidebar-search"), SerialQueue::Priority::interactive)
{
}

SidebarSearchService::~SidebarSearchService()
{
    m_closing = true;
    m_queue.stop();
}

void SidebarSearchService::prepare(QList<Entry> entries, qint64 generation, std::function<void()> indexed)
{
    m_queue.post([this, entries = std::move(entries), generation, indexed = std::move(indexed)] {
        if (m_closing) {
            return;
        }
        bringIndexUpTo(entries, generation);
        if (indexed) {
            indexed();
        }
    });
}

void SidebarSearchService::submit(std::shared_ptr<const SidebarRequest> request, std::stop_token stop,
                                  Delivery deliver)
{
    m_queue.post([this, request = std::move(request), stop = std::move(stop), deliver = std::move(deliver)] {
        if (m_closing) {
            return;
        }
        std::optional<SidebarResult> result = answer(*request, stop);
        QMetaObject::invokeMethod(
            &m_receiver, [deliver, result = std::move(result)] { deliver(result); }, Qt::QueuedConnection);
    });
}

std::optional<SidebarResult> SidebarSearchService::results(const SidebarRequest& request,
                                                           std::stop_token stop)
{
    std::optional<SidebarResult> result;
    m_queue.sync([&] { result = answer(request, stop); });
    return result;
}

qint64 SidebarSearchService::indexedGeneration()
{
    qint64 generation = -1;
    m_queue.sync([&] { generation = m_indexedGeneration; });
    return generation;
}

void SidebarSearchService::bringIndexUpTo(const QList<Entry>& entries, qint64 generation)
{
    // The generation only moves forward: an older or equal one leaves the
    // index alone even when its entries differ.
    if (m_indexedGeneration < generation) {
        // Let go of the shared copy first: when no reader holds it any more,
        // the index changes in place instead of copying its tables.
        m_sharedIndex.reset();
        m_index.update(entries, m_chunks);
        m_indexedGeneration = generation;
        m_infoAtPositionIsCurrent = false;
    }
}

std::shared_ptr<const EntrySearch::Index> SidebarSearchService::indexFor(QList<Entry> entries,
                                                                         qint64 generation)
{
    std::shared_ptr<const EntrySearch::Index> index;
    m_queue.sync([&] {
        bringIndexUpTo(entries, generation);
        if (!m_sharedIndex) {
            m_sharedIndex = std::make_shared<const EntrySearch::Index>(m_index);
        }
        index = m_sharedIndex;
    });
    return index;
}

std::optional<SidebarResult> SidebarSearchService::answer(const SidebarRequest& request,
                                                          const std::stop_token& stop)
{
    const Clock::time_point started = Clock::now();
    // Never interrupted half-way, so a stopped request still leaves the index
    // up to date for the next one.
    bringIndexUpTo(request.entries, request.generation);
    if (stop.stop_requested()) {
        return std::nullopt;
    }

    const Clock::time_point indexed = Clock::now();

    // Hits, row slots and each run's sections are found on every core; only
    // joining the sections where the runs meet is left to this thread. With a
    // query the candidates are the index's documents; without one, every
    // entry of the request in its order. Rows are made from the slots when read: a first letter
    // that hits the whole journal costs its hits, not its rows.
    const EntrySearch::Query query(request.query);
    const bool hasQuery = query.hasTokens();
    const QStringList tokens = query.tokens();
    auto source = std::make_shared<SidebarRowSource>();
    Candidates candidates;
    if (hasQuery) {
        positionInfos(request.infos);
        if (!m_sharedIndex) {
            m_sharedIndex = std::make_shared<const EntrySearch::Index>(m_index);
        }
        source->infos = m_positionedInfos;
        source->index = m_sharedIndex;
        source->snippet.emplace(request.query, passageLength);
        source->query = request.query;
        source->tokens = tokens;
        // A keystroke that lengthens the last word or adds one looks only
        // among the last hits; the hits are taken before the filter, so a
        // changed filter does not matter, while a newer index does.
        if (m_lastHits && m_lastHits->generation == m_indexedGeneration &&
            EntrySearch::refines(tokens, m_lastHits->tokens)) {
            candidates.positions = &m_lastHits->positions;
        }
    } else {
        source->infos = request.infos;
    }
    const qsizetype count = hasQuery ? (candidates.positions ? candidates.positions->size() : m_index.count())
                                     : request.entries.size();
    QList<Part> parts = m_chunks.map<Part>(count, hasQuery ? minimumMatchChunk : minimumRowChunk,
                                           [&](qsizetype from, qsizetype to) {
                                               return QList<Part>{rowsOf(request, hasQuery ? &query : nullptr,
                                                                         candidates, from, to, source, stop)};
                                           });
    double matching = 0;
    SidebarResult result;
    bool newestFirst = true;
    qsizetype rows = 0;
    const SidebarEntryInfo* previous = nullptr;
    for (const Part& part : parts) {
        if (part.stopped) {
            return std::nullopt;
        }
        rows += part.rowSlots.size();
        matching = std::max(matching, part.matchMilliseconds);
        if (part.rowSlots.isEmpty()) {
            continue;
        }
        newestFirst =
            newestFirst && part.sections &&
            (!previous || part.rowSlots.constFirst().info->entry.createdAt <= previous->entry.createdAt);
        previous = part.rowSlots.constLast().info;
    }
    if (hasQuery) {
        LastHits hits{tokens, m_indexedGeneration, {}};
        qsizetype hitCount = 0;
        for (const Part& part : parts) {
            hitCount += part.hits.size();
        }
        hits.positions.reserve(hitCount);
        for (const Part& part : parts) {
            hits.positions.append(part.hits);
        }
        m_lastHits = std::move(hits);
    }
    // The parts' slots, each where its part found them, are what the
    // sections' rows point into.
    source->parts.reserve(size_t(parts.size()));
    for (Part& part : parts) {
        source->addPart(part.key, std::move(part.rowSlots));
    }
    if (newestFirst) {
        for (Part& part : parts) {
            if (part.sections) {
                SidebarBuilder::appendSections(result.sections, std::move(*part.sections));
            }
        }
        // The ids are read from the slots when asked for, not copied per hit.
        result.orderedIDs = SidebarOrderedIDs(source);
    } else {
        // The ids keep the order the rows were found in; the rows out of
        // order are then sorted as a whole.
        QStringList ids;
        ids.reserve(rows);
        for (qsizetype position = 0; position < rows; ++position) {
            ids.append(source->slotAt(position).info->entry.id);
        }
        result.orderedIDs = std::move(ids);
        auto sections = SidebarBuilder::sections(source, request.timeZone, request.localeId, stop);
        if (!sections) {
            return std::nullopt;
        }
        result.sections = std::move(*sections);
    }
    result.filtered = true;
    result.query = request.query;
    // The index's update and the matching on the core that matched longest.
    result.matchMilliseconds = millisecondsBetween(started, indexed) + matching;
    result.totalMilliseconds = millisecondsBetween(started, Clock::now());
    return result;
}

void SidebarSearchService::positionInfos(const SidebarEntryInfos& infos)
{
    if (m_infoAtPositionIsCurrent && infos.isSharedWith(m_positionedInfos)) {
        return;
    }
    m_positionedInfos = infos;
    m_rowAtPosition.clear();
    m_rowAtPosition.reserve(m_index.count());
    for (qsizetype position = 0; position < m_index.count(); ++position) {
        const auto found = m_positionedInfos.constFind(m_index.ids()[position]);
        PositionRow& row = m_rowAtPosition.emplaceBack();
        row.indexed = &m_index.folded(position);
        row.text = row.indexed->text.constData();
        if (found == m_positionedInfos.cend()) {
            continue;
        }
        row.info = &*found;
        row.folded = m_index.folded(position, row.info->entry);
        row.place = SidebarRowPlace::of(*row.info);
    }
    m_infoAtPositionIsCurrent = true;
}

SidebarSearchService::Part SidebarSearchService::rowsOf(const SidebarRequest& request,
                                                        const EntrySearch::Query* query,
                                                        Candidates candidates, qsizetype from, qsizetype to,
                                                        const std::shared_ptr<const SidebarRowSource>& source,
                                                        const std::stop_token& stop) const
{
    Part part;
    part.key = from;
    // Room for every candidate at once: a list grown hit by hit is copied
    // again and again, into memory the system must first hand over, which
    // cost a common word more than its rows.
    part.rowSlots.reserve(to - from);
    if (query) {
        part.hits.reserve(to - from);
    }
    // Slots in order are grouped into days while their infos are at hand;
    // from the first one out of order on, the part's slots are left to be
    // sorted with the others.
    SidebarBuilder::DayRuns days;
    bool isInOrder = true;
    const auto keep = [&](const SidebarRowSlot& slot, const std::optional<SidebarRowPlace>& place) {
        const SidebarEntryInfo* info = slot.info;
        if (!info || (request.filter &&
                      !request.filter->keeps(info->entry, info->moodFilterKey, request.remoteFirst))) {
            return;
        }
        part.rowSlots.append(slot);
        isInOrder = isInOrder && !days.isNewerThanLast(*info, place);
        if (isInOrder) {
            days.append(*info, place);
        }
    };
    for (qsizetype start = from; start < to; start += rowBlock) {
        if (stop.stop_requested()) {
            part.stopped = true;
            return part;
        }
        const qsizetype end = std::min(to, start + rowBlock);
        if (!query) {
            for (qsizetype i = start; i < end; ++i) {
                const auto info = request.infos.constFind(request.entries[i].id);
                if (info != request.infos.cend()) {
                    keep(SidebarRowSlot{&*info, nullptr, {}}, std::nullopt);
                }
            }
            continue;
        }
        // A block is matched and then its hits kept.
        std::array<qsizetype, rowBlock> hits{};
        std::array<std::array<qsizetype, SidebarRowSlot::hitSlots>, rowBlock> firstHits{};
        size_t found = 0;
        const Clock::time_point matchStarted = Clock::now();
        // The block's texts are asked for together, so that their first
        // bytes arrive from memory at once rather than one text after another.
        for (qsizetype i = start; i < end; ++i) {
            const PositionRow& row = m_rowAtPosition[candidates.at(i)];
            __builtin_prefetch(row.indexed);
            __builtin_prefetch(row.text);
        }
        for (qsizetype i = start; i < end; ++i) {
            const qsizetype position = candidates.at(i);
            if (query->holdsBytesOf(*m_rowAtPosition[position].indexed, firstHits[found].data(),
                                    SidebarRowSlot::hitSlots)) {
                hits[found++] = position;
                part.hits.append(position);
            }
        }
        part.matchMilliseconds += millisecondsBetween(matchStarted, Clock::now());
        for (size_t k = 0; k < found; ++k) {
            const PositionRow& row = m_rowAtPosition[hits[k]];
            keep(SidebarRowSlot{row.info, row.folded, firstHits[k]}, row.place);
        }
    }
    if (isInOrder) {
        part.sections = days.sections(source, from, request.timeZone, request.localeId);
    }
    return part;
}

} // namespace jg
