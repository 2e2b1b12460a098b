#include "JournalGlimm/Sidebar/SidebarSearchService.h"

#include <chrono>
#include <QMetaObject>
#include <utility>

namespace jg {

namespace {

using Clock = std::chrono::steady_clock;

// Passages are cut to this many characters.
constexpr int passageLength = 50;
// Below twice this many candidates the rows are made on one thread.
constexpr qsizetype minimumRowChunk = 64;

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

void SidebarSearchService::prepare(QList<Entry> entries, qint64 generation)
{
    m_queue.post([this, entries = std::move(entries), generation] {
        if (!m_closing) {
            bringIndexUpTo(entries, generation);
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
        m_index.update(entries);
        m_indexedGeneration = generation;
        m_infoAtPositionIsCurrent = false;
    }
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

    const bool hasQuery = !EntrySearch::tokenize(request.query).isEmpty();
    // With a query the candidates are index positions; without one, every
    // entry of the request in its order.
    QList<qsizetype> positions;
    if (hasQuery) {
        positions = m_index.matchingPositions(request.query, m_chunks);
    }
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    const Clock::time_point matched = Clock::now();

    // Rows, passages and each run's sections are made on every core; only
    // joining the runs is left to this thread.
    std::optional<SearchSnippet> snippet;
    if (hasQuery) {
        snippet.emplace(request.query, passageLength);
        infosByPosition(request.infos);
    }
    const qsizetype count = hasQuery ? positions.size() : request.entries.size();
    QList<Part> parts = m_chunks.map<Part>(count, minimumRowChunk, [&](qsizetype from, qsizetype to) {
        return QList<Part>{
            rowsOf(request, hasQuery ? &positions : nullptr, snippet ? &*snippet : nullptr, from, to, stop)};
    });
    SidebarResult result;
    bool newestFirst = true;
    qsizetype rows = 0;
    const SidebarEntryInfo* previous = nullptr;
    for (const Part& part : parts) {
        if (part.stopped) {
            return std::nullopt;
        }
        rows += part.infos.size();
        if (part.infos.isEmpty()) {
            continue;
        }
        newestFirst = newestFirst && part.sections &&
                      (!previous || part.infos.constFirst()->entry.createdAt <= previous->entry.createdAt);
        previous = part.infos.constLast();
    }
    result.orderedIDs.reserve(rows);
    for (const Part& part : parts) {
        result.orderedIDs.append(part.ids);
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
            snippets.append(std::move(part.snippets));
        }
        auto sections = SidebarBuilder::sections(infos, snippets, request.timeZone, request.localeId, stop);
        if (!sections) {
            return std::nullopt;
        }
        result.sections = std::move(*sections);
    }
    result.filtered = true;
    result.query = request.query;
    result.matchMilliseconds = millisecondsBetween(started, matched);
    result.totalMilliseconds = millisecondsBetween(started, Clock::now());
    return result;
}

const QList<const SidebarEntryInfo*>& SidebarSearchService::infosByPosition(const SidebarEntryInfos& infos)
{
    if (!m_infoAtPositionIsCurrent || !infos.isSharedWith(m_positionedInfos)) {
        m_positionedInfos = infos;
        m_infoAtPosition.clear();
        m_infoAtPosition.reserve(m_index.count());
        for (const QString& id : m_index.ids()) {
            const auto info = m_positionedInfos.constFind(id);
            m_infoAtPosition.append(info == m_positionedInfos.cend() ? nullptr : &*info);
        }
        m_infoAtPositionIsCurrent = true;
    }
    return m_infoAtPosition;
}

SidebarSearchService::Part SidebarSearchService::rowsOf(const SidebarRequest& request,
                                                        const QList<qsizetype>* positions,
                                                        const SearchSnippet* snippet, qsizetype from,
                                                        qsizetype to, const std::stop_token& stop) const
{
    Part part;
    part.infos.reserve(to - from);
    part.ids.reserve(to - from);
    if (snippet) {
        part.snippets.reserve(to - from);
    }
    for (qsizetype i = from; i < to; ++i) {
        if ((i - from) % 512 == 511 && stop.stop_requested()) {
            part.stopped = true;
            return part;
        }
        const SidebarEntryInfo* info = nullptr;
        const EntrySearch::Folded* folded = nullptr;
        if (positions) {
            const qsizetype position = (*positions)[i];
            info = m_infoAtPosition[position];
            folded = info ? m_index.folded(position, info->entry) : nullptr;
        } else if (const auto found = request.infos.constFind(request.entries[i].id);
                   found != request.infos.cend()) {
            info = &*found;
        }
        if (!info || (request.filter &&
                      !request.filter->keeps(info->entry, info->moodFilterKey, request.remoteFirst))) {
            continue;
        }
        part.infos.append(info);
        part.ids.append(info->entry.id);
        if (snippet) {
            part.snippets.append(snippet->passage(info->entry, folded));
        }
    }
    if (SidebarBuilder::isNewestFirst(part.infos)) {
        part.sections =
            SidebarBuilder::sections(part.infos, part.snippets, request.timeZone, request.localeId, stop);
        part.stopped = !part.sections;
    }
    return part;
}

} // namespace jg
