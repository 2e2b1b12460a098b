#include "JournalGlimm/Sidebar/SidebarState.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Model/ObservedProperty.h"
#include "JournalGlimm/Sidebar/SidebarRequest.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"

#include <algorithm>
#include <chrono>
#include <QPointer>
#include <QTimeZone>

namespace jg {

namespace {

// Typing waits this long for the next keystroke before searching.
constexpr double searchDebounceSeconds = 0.13;
// Up to this many rows changed in place are replaced where they are shown;
// more are faster to build again with the whole list.
constexpr qsizetype largestPatchedChange = 64;

double millisecondsSince(ModelClock::Instant start, ModelClock::Instant now)
{
    return std::chrono::duration<double, std::milli>(now - start).count();
}

} // namespace

SidebarState::SidebarState(std::shared_ptr<ModelClock> clock, bool logSearchTiming,
                           std::function<Listing()> listing, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_logSearchTiming(logSearchTiming),
      m_listing(std::move(listing)), m_searchService(std::make_shared<SidebarSearchService>())
{
}

SidebarState::~SidebarState() = default;

// MARK: - Change handlers, run after the new value is stored

void SidebarState::setSearchText(const QString& value)
{
    if (!ObservedProperty::assign(*this, m_searchText, value, &SidebarState::searchTextChanged)) {
        return;
    }
    m_lastSearchEditAt = m_clock->continuousNow();
    // Typing waits for a pause; clearing the field (or typing only blanks)
    // shows the whole list at once.
    refresh(!EntrySearch::tokenize(m_searchText).isEmpty());
}

void SidebarState::setActiveFilter(const std::optional<EntryFilter>& value)
{
    if (ObservedProperty::assign(*this, m_activeFilter, value, &SidebarState::activeFilterChanged)) {
        refresh(false);
    }
}

void SidebarState::setRemoteFirstIDs(const QSet<QString>& value)
{
    const bool changed =
        ObservedProperty::assign(*this, m_remoteFirstIDs, value, &SidebarState::remoteFirstIDsChanged);
    // Only an origin filter depends on where entries came from.
    if (changed && m_activeFilter && m_activeFilter->isOrigin()) {
        refresh(false);
    }
}

void SidebarState::setMonthExpanded(const QDateTime& month, bool expanded)
{
    m_monthExpanded.insert(month, expanded);
    emit monthExpandedChanged();
}

void SidebarState::raiseSidebarRevealRequest()
{
    ObservedProperty::raise(*this, m_revealRequest, &SidebarState::sidebarRevealRequestChanged);
}

// MARK: - Filters and order

void SidebarState::filterByTag(const QString& tag)
{
    setActiveFilter(EntryFilter::tag(tag));
    raiseSidebarRevealRequest();
}

void SidebarState::filterByMood(const QString& mood)
{
    const std::optional<QString> key = MoodText::filterKey(mood);
    if (!key) {
        return;
    }
    setActiveFilter(EntryFilter::mood(*key));
    raiseSidebarRevealRequest();
}

void SidebarState::filterBySource(EntrySource source)
{
    setActiveFilter(EntryFilter::source(source));
    raiseSidebarRevealRequest();
}

void SidebarState::filterByOrigin(EntryOrigin origin)
{
    setActiveFilter(EntryFilter::origin(origin));
    raiseSidebarRevealRequest();
}

QList<Entry> SidebarState::filteredEntries() const
{
    QList<Entry> found = EntrySearch::filter(m_listing().entries, m_searchText);
    if (m_activeFilter) {
        found.removeIf([this](const Entry& entry) {
            return !m_activeFilter->keeps(entry, MoodText::filterKey(entry.mood), m_remoteFirstIDs);
        });
    }
    return found;
}

std::optional<QString> SidebarState::adjacentID(const std::optional<QString>& selected, int offset) const
{
    if (m_orderedIDs.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype last = m_orderedIDs.size() - 1;
    const qsizetype current = selected ? m_orderedIDs.indexOf(*selected) : -1;
    qsizetype target = 0;
    if (current >= 0) {
        target = std::clamp<qsizetype>(current + offset, 0, last);
    } else {
        target = offset < 1 ? last : 0;
    }
    return m_orderedIDs.at(target);
}

// MARK: - Rows

SidebarEntryInfo SidebarState::rowInfo(const Entry& entry, const SidebarEntryInfo* previous)
{
    return SidebarEntryInfo(entry, QTimeZone::systemTimeZone(), L10n::localeId(), previous);
}

void SidebarState::updateInfo(const Entry& entry)
{
    const auto held = m_infos.constFind(entry.id);
    m_infos.insert(entry.id, rowInfo(entry, held == m_infos.cend() ? nullptr : &*held));
}

SidebarEntryInfos SidebarState::rowInfos(const QList<Entry>& list, const QList<bool>& unchanged,
                                         bool dropsEntries, const QHash<QString, qsizetype>& index,
                                         const SidebarEntryInfos& reusing)
{
    SidebarEntryInfos infos = std::exchange(m_infos, {});
    for (qsizetype position = 0; position < list.size(); ++position) {
        const Entry& entry = list.at(position);
        if (const auto made = reusing.constFind(entry.id); made != reusing.cend() && made->entry == entry) {
            infos.insert(entry.id, made);
            continue;
        }
        // The held info of an entry is made from the entry listed, so an
        // unchanged entry keeps it without comparing again.
        if (unchanged.at(position)) {
            continue;
        }
        const auto held = infos.constFind(entry.id);
        if (held == infos.cend()) {
            infos.insert(entry.id, rowInfo(entry));
        } else if (!(held->entry == entry)) {
            infos.insert(entry.id, rowInfo(entry, &*held));
        }
    }
    // Entries no longer listed, or ids a list repeats, leave infos behind.
    if (dropsEntries || index.size() != list.size()) {
        infos.removeIf([&index](const auto& held) { return !index.contains(held.key()); });
    }
    return infos;
}

// MARK: - Publishing

bool SidebarState::isNarrowed() const
{
    return !EntrySearch::tokenize(m_searchText).isEmpty() || m_activeFilter;
}

void SidebarState::refresh(bool debounce, bool animated, const QStringList& changedInPlace)
{
    // Whatever runs now is stale from here on, published or not.
    m_task.cancel();
    ++m_generation;
    const Listing listing = m_listing();
    if (!listing.isLoaded) {
        return;
    }
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    if (!isNarrowed()) {
        // The whole list comes from the rows already built: quick enough to
        // show at once, and clearing the search must not flash stale rows.
        publish(unfiltered(timeZone, changedInPlace), animated);
        return;
    }
    auto request = std::make_shared<SidebarRequest>();
    request->entries = listing.entries;
    request->infos = m_infos;
    request->generation = listing.generation;
    request->query = m_searchText;
    request->filter = m_activeFilter;
    request->timeZone = timeZone;
    request->localeId = L10n::localeId();
    request->remoteFirst = m_remoteFirstIDs;
    search(std::move(request), m_generation, debounce, animated, m_task.restart());
}

void SidebarState::cancelRefresh()
{
    m_task.cancel();
}

// The whole list shown now, with a few entries changed in place, is the
// same sections with those entries' rows replaced.
SidebarResult SidebarState::unfiltered(const QTimeZone& timeZone, const QStringList& changedInPlace) const
{
    const QList<Entry> entries = m_listing().entries;
    const bool showsWholeList = !m_isFiltered && m_orderedIDs.size() == entries.size();
    if (!changedInPlace.isEmpty() && changedInPlace.size() <= largestPatchedChange && showsWholeList) {
        std::optional<QList<SidebarSection>> sections = m_sections;
        for (qsizetype i = 0; sections && i < changedInPlace.size(); ++i) {
            const auto info = m_infos.constFind(changedInPlace.at(i));
            sections =
                info != m_infos.cend() ? SidebarBuilder::withRowReplaced(*sections, *info) : std::nullopt;
        }
        if (sections) {
            SidebarResult result;
            result.sections = std::move(*sections);
            result.orderedIDs = m_orderedIDs;
            return result;
        }
    }
    return SidebarBuilder::unfiltered(entries, m_infos, timeZone, L10n::localeId());
}

QCoro::Task<> SidebarState::search(std::shared_ptr<const SidebarRequest> request, qint64 generation,
                                   bool debounce, bool animated, std::stop_token stop)
{
    const QPointer<SidebarState> self(this);
    if (debounce) {
        // The sleep keeps the clock alive, not the state: check it after.
        co_await m_clock->sleep(searchDebounceSeconds, stop);
        if (!self || stop.stop_requested()) {
            co_return;
        }
    }
    const bool logTiming = m_logSearchTiming;
    // The matching runs on the service's thread; its answer comes back to
    // this thread through the event loop, where a newer refresh, a newer
    // library or a closed model makes it stale.
    m_searchService->submit(
        std::move(request), stop,
        [self, generation, animated, stop, logTiming](std::optional<SidebarResult> result) {
            if (!result || !self || stop.stop_requested() || generation != self->m_generation) {
                return;
            }
            self->m_task.finished(stop);
            self->publish(*result, animated);
            if (logTiming) {
                const double shownAfter =
                    self->m_lastSearchEditAt
                        ? millisecondsSince(*self->m_lastSearchEditAt, self->m_clock->continuousNow())
                        : 0.0;
                log(QStringLiteral("perf: sidebar search '%1' -> %2 rows: match %3 ms, rows+snippets+groups "
                                   "%4 ms (off the main thread); keystroke -> shown %5 ms")
                        .arg(result->query)
                        .arg(result->orderedIDs.size())
                        .arg(result->matchMilliseconds, 0, 'f', 2)
                        .arg(result->totalMilliseconds - result->matchMilliseconds, 0, 'f', 2)
                        .arg(shownAfter, 0, 'f', 0));
            }
        });
}

void SidebarState::publish(const SidebarResult& result, bool animated)
{
    m_orderedIDs = result.orderedIDs;
    bool changed =
        ObservedProperty::assign(*this, m_sections, result.sections, &SidebarState::sidebarSectionsChanged);
    changed |= ObservedProperty::assign(*this, m_resultCount, qint64(result.orderedIDs.size()),
                                        &SidebarState::sidebarResultCountChanged);
    changed |= ObservedProperty::assign(*this, m_isFiltered, result.filtered,
                                        &SidebarState::sidebarIsFilteredChanged);
    if (changed) {
        emit sidebarPublished(animated);
    }
}

void SidebarState::replaceSearchService()
{
    m_searchService = std::make_shared<SidebarSearchService>();
}

void SidebarState::prepareSearch(std::function<void(qsizetype)> indexed)
{
    const Listing listing = m_listing();
    std::function<void()> done;
    if (indexed) {
        done = [indexed = std::move(indexed), count = listing.entries.size()] {
            indexed(count);
        };
    }
    m_searchService->prepare(listing.entries, listing.generation, std::move(done));
}

} // namespace jg
