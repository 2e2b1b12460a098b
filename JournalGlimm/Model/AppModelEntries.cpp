// The published entry list and the sidebar computed from it.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarRequest.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <chrono>
#include <QTimeZone>
#include <utility>

namespace jg {

namespace {

// Typing waits this long for the next keystroke before searching.
constexpr double searchDebounceSeconds = 0.13;
// A publication that changes more rows than this is shown at once: an
// animation over a whole new list only blurs it.
constexpr qsizetype largestAnimatedChange = 10;
// Up to this many rows changed in place are replaced where they are shown;
// more are faster to build again with the whole list.
constexpr qsizetype largestPatchedChange = 64;

double millisecondsSince(ModelClock::Instant start, ModelClock::Instant now)
{
    return std::chrono::duration<double, std::milli>(now - start).count();
}

} // namespace

// MARK: - Looking entries up

std::optional<Entry> AppModel::entry(const QString& id) const
{
    const auto position = m_indexByID.constFind(id);
    if (position == m_indexByID.cend() || *position < 0 || *position >= m_entries.size()) {
        return std::nullopt;
    }
    const Entry& found = m_entries.at(*position);
    if (found.id != id) {
        return std::nullopt;
    }
    return found;
}

QStringList AppModel::allTags() const
{
    QHash<QString, qint64> uses;
    for (const Entry& entry : m_entries) {
        for (const QString& tag : entry.tags) {
            ++uses[tag];
        }
    }
    QStringList tags = uses.keys();
    std::sort(tags.begin(), tags.end(), [&uses](const QString& a, const QString& b) {
        const qint64 usesOfA = uses.value(a);
        const qint64 usesOfB = uses.value(b);
        return usesOfA != usesOfB ? usesOfA > usesOfB : a < b;
    });
    return tags;
}

// MARK: - Publishing a list

void AppModel::reloadEntries()
{
    if (!m_store) {
        applyEntries({}, {});
    } else if (!m_isLoaded) {
        // The load lists again once it has published.
        m_reloadAfterLoad = true;
    } else {
        applyEntries(m_store->listAll(false), {});
    }
    refreshOriginInfo();
}

AppModel::RowChanges AppModel::changedRowCount(const QList<Entry>& list) const
{
    RowChanges changes;
    changes.samePositions = list.size() == m_entries.size();
    changes.unchanged.resize(list.size(), false);
    for (qsizetype position = 0; position < list.size(); ++position) {
        const Entry& entry = list.at(position);
        const auto old = m_indexByID.constFind(entry.id);
        if (old == m_indexByID.cend() || *old < 0 || *old >= m_entries.size() ||
            m_entries.at(*old).id != entry.id) {
            ++changes.count;
            continue;
        }
        ++changes.matched;
        if (m_entries.at(*old) == entry) {
            changes.unchanged[position] = true;
        } else {
            ++changes.count;
        }
        changes.samePositions = changes.samePositions && *old == position;
    }
    changes.count += std::max<qsizetype>(0, m_entries.size() - changes.matched);
    return changes;
}

void AppModel::applyEntries(const QList<Entry>& list, const SidebarEntryInfos& reusing)
{
    const RowChanges changes = changedRowCount(list);
    if (changes.count == 0 && changes.samePositions) {
        dropMissingSelection();
        return;
    }
    // Every id in its old place: the index stands, and the rows that changed
    // without moving in time can be replaced where the sidebar shows them.
    const bool inPlace = changes.samePositions && changes.matched == list.size();
    const QHash<QString, qsizetype> index = inPlace ? m_indexByID : positions(list);
    QStringList changedInPlace;
    for (qsizetype position = 0; inPlace && position < list.size(); ++position) {
        if (!changes.unchanged.at(position) &&
            list.at(position).createdAt == m_entries.at(position).createdAt) {
            changedInPlace.append(list.at(position).id);
        } else if (!changes.unchanged.at(position)) {
            changedInPlace.clear();
            break;
        }
    }
    SidebarEntryInfos infos = rowInfos(list, changes, index, reusing);
    const bool animated = changes.count <= largestAnimatedChange && !StyleEnvironment::reducesMotion();
    publishEntries(list, index, std::move(infos), animated, changedInPlace);
    dropMissingSelection();
}

// The row info of every entry of `list`: one built beforehand (`reusing`) for
// an equal entry, else the one the model holds for an equal entry, else a
// new one. The model's own infos are updated where they differ rather than
// copied: a list with one change builds one row.
SidebarEntryInfos AppModel::rowInfos(const QList<Entry>& list, const RowChanges& changes,
                                     const QHash<QString, qsizetype>& index, const SidebarEntryInfos& reusing)
{
    SidebarEntryInfos infos = std::exchange(m_entryInfos, {});
    for (qsizetype position = 0; position < list.size(); ++position) {
        const Entry& entry = list.at(position);
        if (const auto made = reusing.constFind(entry.id); made != reusing.cend() && made->entry == entry) {
            infos.insert(entry.id, *made);
            continue;
        }
        // The model's info of an entry is made from the entry it lists, so
        // an unchanged entry keeps it without comparing again.
        if (changes.unchanged.at(position)) {
            continue;
        }
        if (const auto held = infos.constFind(entry.id); held != infos.cend() && held->entry == entry) {
            continue;
        }
        infos.insert(entry.id, rowInfo(entry));
    }
    // Entries no longer listed, or ids a list repeats, leave infos behind.
    if (m_entries.size() > changes.matched || index.size() != list.size()) {
        infos.removeIf([&index](const auto& held) { return !index.contains(held.key()); });
    }
    return infos;
}

void AppModel::publishEntries(const QList<Entry>& list, const QHash<QString, qsizetype>& index,
                              SidebarEntryInfos infos, bool animated, const QStringList& changedInPlace)
{
    // Only a list that differs comes here: comparing ten thousand entries
    // again to find that out would be wasted.
    m_entries = list;
    emit entriesChanged();
    m_indexByID = index;
    m_entryInfos = std::move(infos);
    ++m_entriesGeneration;
    refreshSidebar(false, animated, changedInPlace);
}

QHash<QString, qsizetype> AppModel::positions(const QList<Entry>& entries)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(entries.size());
    for (qsizetype position = 0; position < entries.size(); ++position) {
        positions.insert(entries.at(position).id, position);
    }
    return positions;
}

void AppModel::dropMissingSelection()
{
    if (m_selectedID && !entry(*m_selectedID)) {
        setSelectedID(std::nullopt);
    }
}

SidebarEntryInfo AppModel::rowInfo(const Entry& entry) const
{
    return SidebarEntryInfo(entry, QTimeZone::systemTimeZone(), L10n::localeId());
}

// MARK: - Replacing one entry

void AppModel::replace(const Entry& entry)
{
    // A background re-list that began before this change lists again.
    ++m_localChanges;
    const auto position = m_indexByID.constFind(entry.id);
    const bool listed = position != m_indexByID.cend() && *position >= 0 && *position < m_entries.size() &&
                        m_entries.at(*position).id == entry.id;
    if (!entry.deleted) {
        if (!listed) {
            reloadEntries();
            return;
        }
        if (m_entries.at(*position) == entry) {
            return;
        }
        const bool movedInTime = m_entries.at(*position).createdAt != entry.createdAt;
        // A change in place: it tells without comparing the whole list.
        m_entries[*position] = entry;
        emit entriesChanged();
        m_entryInfos.insert(entry.id, rowInfo(entry));
        ++m_entriesGeneration;
        refreshSidebar(false, false, movedInTime ? QStringList() : QStringList{entry.id});
        return;
    }
    if (position != m_indexByID.cend()) {
        if (m_entries.removeIf([&entry](const Entry& kept) { return kept.id == entry.id; }) > 0) {
            emit entriesChanged();
        }
        m_indexByID = positions(m_entries);
        m_entryInfos.remove(entry.id);
        ++m_entriesGeneration;
        refreshSidebar(false);
    }
    if (m_selectedID == entry.id) {
        setSelectedID(std::nullopt);
    }
}

// MARK: - The sidebar

void AppModel::refreshSidebar(bool debounce, bool animated, const QStringList& changedInPlace)
{
    // Whatever runs now is stale from here on, published or not.
    m_sidebarTask.cancel();
    ++m_sidebarGeneration;
    if (!m_isLoaded) {
        return;
    }
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    if (EntrySearch::tokenize(m_searchText).isEmpty() && !m_activeFilter) {
        // The whole list comes from the rows already built: quick enough to
        // show at once, and clearing the search must not flash stale rows.
        publishSidebar(unfilteredSidebar(timeZone, changedInPlace), animated);
        return;
    }
    auto request = std::make_shared<SidebarRequest>();
    request->entries = m_entries;
    request->infos = m_entryInfos;
    request->generation = m_entriesGeneration;
    request->query = m_searchText;
    request->filter = m_activeFilter;
    request->timeZone = timeZone;
    request->localeId = L10n::localeId();
    request->remoteFirst = m_remoteFirstIDs;
    searchSidebar(std::move(request), m_sidebarGeneration, debounce, animated, m_sidebarTask.restart());
}

// The whole list shown now, with a few entries changed in place, is the
// same sections with those entries' rows replaced.
SidebarResult AppModel::unfilteredSidebar(const QTimeZone& timeZone, const QStringList& changedInPlace) const
{
    const bool showsWholeList = !m_sidebarIsFiltered && m_sidebarOrderedIDs.size() == m_entries.size();
    if (!changedInPlace.isEmpty() && changedInPlace.size() <= largestPatchedChange && showsWholeList) {
        std::optional<QList<SidebarSection>> sections = m_sidebarSections;
        for (qsizetype i = 0; sections && i < changedInPlace.size(); ++i) {
            const auto info = m_entryInfos.constFind(changedInPlace.at(i));
            sections = info != m_entryInfos.cend() ? SidebarBuilder::withRowReplaced(*sections, *info)
                                                   : std::nullopt;
        }
        if (sections) {
            SidebarResult result;
            result.sections = std::move(*sections);
            result.orderedIDs = m_sidebarOrderedIDs;
            return result;
        }
    }
    return SidebarBuilder::unfiltered(m_entries, m_entryInfos, timeZone, L10n::localeId());
}

QCoro::Task<> AppModel::searchSidebar(std::shared_ptr<const SidebarRequest> request, qint64 generation,
                                      bool debounce, bool animated, std::stop_token stop)
{
    const QPointer<AppModel> self(this);
    if (debounce) {
        // The sleep keeps the clock alive, not the model: check it after.
        co_await m_clock->sleep(searchDebounceSeconds, stop);
        if (!self || stop.stop_requested()) {
            co_return;
        }
    }
    const bool logTiming = m_launchOptions.logSearchTiming;
    // The matching runs on the service's thread; its answer comes back to
    // this thread through the event loop, where a newer refresh, a newer
    // library or a closed model makes it stale.
    m_searchService->submit(
        std::move(request), stop,
        [self, generation, animated, stop, logTiming](std::optional<SidebarResult> result) {
            if (!result || !self || stop.stop_requested() || generation != self->m_sidebarGeneration) {
                return;
            }
            self->m_sidebarTask.finished(stop);
            self->publishSidebar(*result, animated);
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

void AppModel::publishSidebar(const SidebarResult& result, bool animated)
{
    m_sidebarOrderedIDs = result.orderedIDs;
    bool changed = assign(m_sidebarSections, result.sections, &AppModel::sidebarSectionsChanged);
    changed |=
        assign(m_sidebarResultCount, qint64(result.orderedIDs.size()), &AppModel::sidebarResultCountChanged);
    changed |= assign(m_sidebarIsFiltered, result.filtered, &AppModel::sidebarIsFilteredChanged);
    if (changed) {
        emit sidebarPublished(animated);
    }
}

} // namespace jg
