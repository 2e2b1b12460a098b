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

// MARK: - Publishing a list

void AppModel::reloadEntries()
{
    if (!m_store) {
        applyEntries({}, {});
    } else if (!isLoaded()) {
        // The load lists again once it has published.
        m_reloadAfterLoad = true;
    } else {
        applyEntries(m_store->listAll(false), {});
    }
    refreshOriginInfo();
}

AppModel::RowChanges AppModel::changedRowCount(const QList<Entry>& list) const
{
    const QList<Entry>& shown = entries();
    RowChanges changes;
    changes.samePositions = list.size() == shown.size();
    changes.unchanged.resize(list.size(), false);
    for (qsizetype position = 0; position < list.size(); ++position) {
        const Entry& entry = list.at(position);
        const std::optional<qsizetype> old = m_entryList->position(entry.id);
        if (!old) {
            ++changes.count;
            continue;
        }
        ++changes.matched;
        if (shown.at(*old) == entry) {
            changes.unchanged[position] = true;
        } else {
            ++changes.count;
        }
        changes.samePositions = changes.samePositions && *old == position;
    }
    changes.count += std::max<qsizetype>(0, shown.size() - changes.matched);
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
    const EntryList::Index index = inPlace ? m_entryList->index() : EntryList::positions(list);
    QStringList changedInPlace;
    for (qsizetype position = 0; inPlace && position < list.size(); ++position) {
        if (!changes.unchanged.at(position) &&
            list.at(position).createdAt == entries().at(position).createdAt) {
            changedInPlace.append(list.at(position).id);
        } else if (!changes.unchanged.at(position)) {
            changedInPlace.clear();
            break;
        }
    }
    SidebarEntryInfos infos =
        m_sidebar->rowInfos(list, changes.unchanged, entries().size() > changes.matched, index, reusing);
    const bool animated = changes.count <= largestAnimatedChange && !StyleEnvironment::reducesMotion();
    publishEntries(list, index, std::move(infos), animated, changedInPlace);
    dropMissingSelection();
}

void AppModel::publishEntries(const QList<Entry>& list, const QHash<QString, qsizetype>& index,
                              SidebarEntryInfos infos, bool animated, const QStringList& changedInPlace)
{
    // Only a list that differs comes here.
    m_entryList->publish(list, index);
    m_sidebar->setInfos(std::move(infos));
    m_sidebar->refresh(false, animated, changedInPlace);
}

void AppModel::dropMissingSelection()
{
    if (selectedID() && !entry(*selectedID())) {
        setSelectedID(std::nullopt);
    }
}

// MARK: - Replacing one entry

void AppModel::replace(const Entry& entry)
{
    // A background re-list that began before this change lists again.
    ++m_localChanges;
    const std::optional<qsizetype> position = m_entryList->position(entry.id);
    if (!entry.deleted) {
        if (!position) {
            reloadEntries();
            return;
        }
        const Entry& shown = entries().at(*position);
        if (shown == entry) {
            return;
        }
        const bool movedInTime = shown.createdAt != entry.createdAt;
        m_entryList->replaceAt(*position, entry);
        m_sidebar->updateInfo(entry);
        m_sidebar->refresh(false, false, movedInTime ? QStringList() : QStringList{entry.id});
        return;
    }
    if (m_entryList->remove(entry.id)) {
        m_sidebar->removeInfo(entry.id);
        m_sidebar->refresh(false);
    }
    if (selectedID() == entry.id) {
        setSelectedID(std::nullopt);
    }
}

} // namespace jg
