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

// For this many of a query's first tokens the matcher notes where each
// first occurs, which places a row's passage; later words are searched for.
constexpr qsizetype hitSlots = 4;

// How many rows ahead of the one being made its texts are asked for.
constexpr size_t textsAhead = 4;

// The parts of an info that making its row reads.
void prefetchInfo(const SidebarEntryInfo* info)
{
    if (info) {
        __builtin_prefetch(&info->entry.id);
        __builtin_prefetch(&info->entry.title);
        __builtin_prefetch(&info->entry.transcript);
        __builtin_prefetch(&info->row);
        __builtin_prefetch(&info->row.status);
        __builtin_prefetch(&info->day);
    }
}

// The texts a row copies (their counts are written) and the start of the
// text a passage is first looked for in.
void prefetchTexts(const SidebarEntryInfo* info)
{
    if (!info) {
        return;
    }
    const auto text = [](const QString& shared) {
        __builtin_prefetch(shared.constData(), 1);
    };
    const auto optionalText = [&](const std::optional<QString>& shared) {
        if (shared) {
            text(*shared);
        }
    };
    text(info->entry.id);
    text(info->row.title);
    text(info->row.length);
    optionalText(info->row.time);
    optionalText(info->row.client);
    optionalText(info->row.moodKey);
    optionalText(info->row.status);
    __builtin_prefetch(info->entry.transcript.tidy ? info->entry.transcript.tidy->bytes().constData()
                                                   : info->entry.transcript.raw.bytes().constData());
}

// Appends the passages of the rows, in their order, taking them from the rows.
void takePassages(QList<SidebarSection>& sections, QList<std::optional<QString>>& into)
{
    for (SidebarSection& section : sections) {
        for (SidebarDay& day : section.days) {
            for (RowModel& row : day.rows) {
                into.append(std::move(row.snippet));
            }
        }
    }
}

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

    // Hits, rows, passages and each run's sections are made on every core;
    // only joining the runs is left to this thread. With a query the
    // candidates are the index's documents; without one, every entry of the
    // request in its order.
    const EntrySearch::Query query(request.query);
    const bool hasQuery = query.hasTokens();
    const QStringList tokens = query.tokens();
    std::optional<SearchSnippet> snippet;
    Candidates candidates;
    if (hasQuery) {
        snippet.emplace(request.query, passageLength);
        positionInfos(request.infos);
        // A keystroke that lengthens the last word or adds one looks only
        // among the last hits; the hits are taken before the filter, so a
        // changed filter does not matter, while a newer index does.
        if (m_lastHits && m_lastHits->generation == m_indexedGeneration &&
            EntrySearch::refines(tokens, m_lastHits->tokens)) {
            candidates.positions = &m_lastHits->positions;
        }
    }
    const qsizetype count = hasQuery ? (candidates.positions ? candidates.positions->size() : m_index.count())
                                     : request.entries.size();
    QList<Part> parts = m_chunks.map<Part>(
        count, hasQuery ? minimumMatchChunk : minimumRowChunk, [&](qsizetype from, qsizetype to) {
            return QList<Part>{rowsOf(request, hasQuery ? &query : nullptr, snippet ? &*snippet : nullptr,
                                      candidates, from, to, stop)};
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
        rows += part.infos.size();
        matching = std::max(matching, part.matchMilliseconds);
        if (part.infos.isEmpty()) {
            continue;
        }
        newestFirst = newestFirst && part.sections &&
                      (!previous || part.infos.constFirst()->entry.createdAt <= previous->entry.createdAt);
        previous = part.infos.constLast();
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
    result.orderedIDs.reserve(rows);
    for (Part& part : parts) {
        result.orderedIDs.append(std::move(part.ids));
    }
    if (newestFirst) {
        QList<QList<SidebarSection>> sections;
        sections.reserve(parts.size());
        for (Part& part : parts) {
            if (part.sections) {
                sections.append(std::move(*part.sections));
            }
        }
        result.sections = SidebarBuilder::joined(std::move(sections));
    } else {
        // Rows out of order are sorted as a whole.
        QList<const SidebarEntryInfo*> infos;
        QList<std::optional<QString>> snippets;
        infos.reserve(rows);
        snippets.reserve(hasQuery ? rows : 0);
        for (Part& part : parts) {
            infos.append(part.infos);
            if (!hasQuery) {
                continue;
            }
            if (!part.sections) {
                snippets.append(std::move(part.snippets));
                continue;
            }
            takePassages(*part.sections, snippets);
        }
        auto sections =
            SidebarBuilder::sections(infos, std::move(snippets), request.timeZone, request.localeId, stop);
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
    m_infoAtPosition.clear();
    m_foldedAtPosition.clear();
    m_infoAtPosition.reserve(m_index.count());
    m_foldedAtPosition.reserve(m_index.count());
    for (qsizetype position = 0; position < m_index.count(); ++position) {
        const auto found = m_positionedInfos.constFind(m_index.ids()[position]);
        const SidebarEntryInfo* info = found == m_positionedInfos.cend() ? nullptr : &*found;
        m_infoAtPosition.append(info);
        m_foldedAtPosition.append(info ? m_index.folded(position, info->entry) : nullptr);
    }
    m_infoAtPositionIsCurrent = true;
}

SidebarSearchService::Part SidebarSearchService::rowsOf(const SidebarRequest& request,
                                                        const EntrySearch::Query* query,
                                                        const SearchSnippet* snippet, Candidates candidates,
                                                        qsizetype from, qsizetype to,
                                                        const std::stop_token& stop) const
{
    Part part;
    // Room for every candidate at once: a list grown hit by hit is copied
    // again and again, into memory the system must first hand over, which
    // cost a common word more than its rows.
    part.infos.reserve(to - from);
    part.ids.reserve(to - from);
    if (query) {
        part.hits.reserve(to - from);
    }
    // Rows in order go straight into sections while their infos are at hand;
    // from the first row out of order on, the part's rows are left to be
    // sorted with the others, and the passages are kept beside them.
    SidebarBuilder::InOrderSections inOrder(request.timeZone, request.localeId);
    bool isInOrder = true;
    const QStringList tokens = query ? query->tokens() : QStringList();
    const auto keep = [&](const SidebarEntryInfo* info, const EntrySearch::Folded* folded,
                          const qsizetype* firstHits) {
        if (!info || (request.filter &&
                      !request.filter->keeps(info->entry, info->moodFilterKey, request.remoteFirst))) {
            return;
        }
        part.infos.append(info);
        part.ids.append(info->entry.id);
        std::optional<QString> passage;
        if (snippet) {
            // The hits the matcher found place the passage when the folded
            // text it searched is the entry's own.
            passage = folded ? snippet->passage(info->entry, *folded, tokens, firstHits, hitSlots)
                             : snippet->passage(info->entry);
        }
        if (isInOrder && inOrder.isNewerThanLast(*info)) {
            isInOrder = false;
            if (snippet) {
                takePassages(inOrder.sections(), part.snippets);
            }
        }
        if (isInOrder) {
            inOrder.append(*info, std::move(passage));
        } else if (snippet) {
            part.snippets.append(std::move(passage));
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
                keep(info == request.infos.cend() ? nullptr : &*info, nullptr, nullptr);
            }
            continue;
        }
        // A block is matched and then its hits made into rows, so that a
        // hit's text is still in the processor's cache when its passage is
        // cut from it.
        std::array<qsizetype, rowBlock> hits{};
        std::array<std::array<qsizetype, hitSlots>, rowBlock> firstHits{};
        size_t found = 0;
        const Clock::time_point matchStarted = Clock::now();
        // The block's texts are asked for together, so that their first
        // bytes arrive from memory at once rather than one text after another.
        for (qsizetype i = start; i < end; ++i) {
            __builtin_prefetch(m_index.folded(candidates.at(i)).text.constData());
        }
        for (qsizetype i = start; i < end; ++i) {
            const qsizetype position = candidates.at(i);
            if (query->isMatchedBy(m_index.folded(position), firstHits[found].data(), hitSlots)) {
                hits[found++] = position;
                part.hits.append(position);
            }
        }
        part.matchMilliseconds += millisecondsBetween(matchStarted, Clock::now());
        // A row touches its info and the heap blocks of the texts it shares
        // with it, most of them long out of the cache: the infos of the
        // block's hits are asked for at once, then each row's texts a few
        // rows ahead, so that their arrivals overlap rather than queue.
        for (size_t k = 0; k < found; ++k) {
            prefetchInfo(m_infoAtPosition[hits[k]]);
        }
        for (size_t k = 0; k < found; ++k) {
            if (k + textsAhead < found) {
                const qsizetype ahead = hits[k + textsAhead];
                prefetchTexts(m_infoAtPosition[ahead]);
                // Where the passage maps its hit back to the text.
                if (const EntrySearch::Folded* folded = m_foldedAtPosition[ahead]) {
                    __builtin_prefetch(folded->runs.constData());
                }
            }
            keep(m_infoAtPosition[hits[k]], m_foldedAtPosition[hits[k]], firstHits[k].data());
        }
    }
    if (isInOrder) {
        part.sections = std::move(inOrder.sections());
    }
    return part;
}

} // namespace jg
