#include "JournalGlimm/Sidebar/SidebarSearchService.h"

#include "JournalCore/Search/SearchSnippet.h"

#include <chrono>
#include <QMetaObject>
#include <utility>

namespace jg {

namespace {

using Clock = std::chrono::steady_clock;

// Passages are cut to this many characters.
constexpr int passageLength = 50;
// Below twice these counts the work stays on one thread.
constexpr qsizetype minimumPassageChunk = 64;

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

    SidebarResult result;
    const QList<Candidate> kept = keptCandidates(request, hasQuery ? &positions : nullptr, result.orderedIDs);
    QList<const SidebarEntryInfo*> infos;
    infos.reserve(kept.size());
    for (const Candidate& candidate : kept) {
        infos.append(candidate.info);
    }

    QList<std::optional<QString>> snippets;
    if (hasQuery) {
        snippets = passages(kept, request.query);
        if (stop.stop_requested()) {
            return std::nullopt;
        }
    }
    auto sections = SidebarBuilder::sections(infos, snippets, request.timeZone, request.localeId, stop);
    if (!sections) {
        return std::nullopt;
    }
    result.sections = std::move(*sections);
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

QList<SidebarSearchService::Candidate> SidebarSearchService::keptCandidates(const SidebarRequest& request,
                                                                            const QList<qsizetype>* positions,
                                                                            QStringList& ids)
{
    const qsizetype count = positions ? positions->size() : request.entries.size();
    QList<Candidate> kept;
    kept.reserve(count);
    ids.reserve(count);
    const auto keep = [&](const SidebarEntryInfo* info, const EntrySearch::Folded* folded) {
        if (info && (!request.filter ||
                     request.filter->keeps(info->entry, info->moodFilterKey, request.remoteFirst))) {
            kept.append(Candidate{info, folded});
            ids.append(info->entry.id);
        }
    };
    if (positions) {
        const QList<const SidebarEntryInfo*>& infoAt = infosByPosition(request.infos);
        for (const qsizetype position : *positions) {
            const SidebarEntryInfo* info = infoAt[position];
            keep(info, info ? m_index.folded(position, info->entry) : nullptr);
        }
        return kept;
    }
    for (const Entry& entry : request.entries) {
        const auto info = request.infos.constFind(entry.id);
        keep(info == request.infos.cend() ? nullptr : &*info, nullptr);
    }
    return kept;
}

QList<std::optional<QString>> SidebarSearchService::passages(const QList<Candidate>& candidates,
                                                             const QString& query) const
{
    const SearchSnippet snippet(query, passageLength);
    return m_chunks.map<std::optional<QString>>(
        candidates.size(), minimumPassageChunk, [&](qsizetype from, qsizetype to) {
            QList<std::optional<QString>> part;
            part.reserve(to - from);
            for (qsizetype i = from; i < to; ++i) {
                part.append(snippet.passage(candidates[i].info->entry, candidates[i].folded));
            }
            return part;
        });
}

} // namespace jg
