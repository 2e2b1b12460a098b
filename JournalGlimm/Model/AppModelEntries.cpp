// The published entry list, whose changes the sidebar follows.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <utility>

namespace jg {

namespace {

// A publication that changes more rows than this is shown at once: an
// animation over a whole new list only blurs it.
constexpr qsizetype largestAnimatedChange = 10;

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
    SidebarEntryInfos infos =
        m_sidebar->rowInfos(list, changes.unchanged, m_entries.size() > changes.matched, index, reusing);
    const bool animated = changes.count <= largestAnimatedChange && !StyleEnvironment::reducesMotion();
    publishEntries(list, index, std::move(infos), animated, changedInPlace);
    dropMissingSelection();
}

void AppModel::publishEntries(const QList<Entry>& list, const QHash<QString, qsizetype>& index,
                              SidebarEntryInfos infos, bool animated, const QStringList& changedInPlace)
{
    // Only a list that differs comes here: comparing ten thousand entries
    // again to find that out would be wasted.
    m_entries = list;
    emit entriesChanged();
    m_indexByID = index;
    m_sidebar->setInfos(std::move(infos));
    ++m_entriesGeneration;
    m_sidebar->refresh(false, animated, changedInPlace);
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
        m_sidebar->updateInfo(entry);
        ++m_entriesGeneration;
        m_sidebar->refresh(false, false, movedInTime ? QStringList() : QStringList{entry.id});
        return;
    }
    if (position != m_indexByID.cend()) {
        if (m_entries.removeIf([&entry](const Entry& kept) { return kept.id == entry.id; }) > 0) {
            emit entriesChanged();
        }
        m_indexByID = positions(m_entries);
        m_sidebar->removeInfo(entry.id);
        ++m_entriesGeneration;
        m_sidebar->refresh(false);
    }
    if (m_selectedID == entry.id) {
        setSelectedID(std::nullopt);
    }
}

} // namespace jg
