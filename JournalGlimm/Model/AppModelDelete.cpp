// Deleting an entry in two steps: a confirmed delete marks the entry deleted
// and takes it out of the list while its files stay, so it can be undone for
// 10 s; then the delete is made final, its audio and photos removed, and the
// deletion may reach the sync target. At most one delete is undoable at a
// time.
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/Announcer.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"

namespace jg {

void AppModel::requestDelete(const std::optional<QString>& id)
{
    const std::optional<QString> target = id ? id : selectedID();
    if (target && entry(*target)) {
        setPendingDeleteID(target);
    }
}

void AppModel::confirmDelete()
{
    if (!m_pendingDeleteID || !m_store) {
        return;
    }
    const QString id = *m_pendingDeleteID;
    const std::optional<Entry> deleting = entry(id);
    if (!deleting) {
        return;
    }
    setPendingDeleteID(std::nullopt);
    finalizePendingDelete();
    if (selectedID() == id) {
        // The player lets go of the file before it is marked.
        m_player->unload();
    }
    const QDateTime now = m_clock->now();
    // Kept before the tombstone exists, so a leftover-delete pass running
    // now never finishes a delete the user can still undo.
    m_undoableDelete->set(id);
    Entry saved;
    try {
        saved = m_store->update(id, now, [](Entry& stored) { stored.deleted = true; });
    } catch (...) {
        m_undoableDelete->set(std::nullopt);
        reportEntryFailure(id, QStringLiteral("delete failed: "),
                           L10n::string(QStringLiteral("The entry could not be deleted.")),
                           std::current_exception());
        return;
    }
    replace(saved);
    setDeleteUndo(
        DeleteUndo{id, displayTitle(*deleting, L10n::localeId()), now.addSecs(DeleteUndo::undoSeconds)});
    Announcer::shared().announce(L10n::string(QStringLiteral("Entry deleted")));
    runAfter(&AppModel::m_deleteUndoTask, DeleteUndo::undoSeconds, [this] { finalizePendingDelete(); });
}

void AppModel::finalizePendingDelete()
{
    if (!m_deleteUndo) {
        return;
    }
    const QString id = m_deleteUndo->id;
    m_deleteUndoTask.cancel();
    setDeleteUndo(std::nullopt);
    if (!m_store) {
        return;
    }
    try {
        m_store->markDeleted(id, m_clock->now());
    } catch (...) {
        // The entry stays a tombstone with its files; the next launch
        // finishes it.
        log(QStringLiteral("delete failed: ") + ErrorDescription::of(std::current_exception()));
    }
    requestSync(false);
}

void AppModel::undoDelete()
{
    if (!m_deleteUndo || !m_store) {
        return;
    }
    const QString id = m_deleteUndo->id;
    m_deleteUndoTask.cancel();
    setDeleteUndo(std::nullopt);
    bool restored = false;
    try {
        m_store->update(id, m_clock->now(), [](Entry& stored) { stored.deleted = false; });
        restored = true;
    } catch (...) {
        reportEntryFailure(id, QStringLiteral("undo delete failed: "),
                           L10n::string(QStringLiteral("The entry could not be restored.")),
                           std::current_exception());
    }
    if (restored) {
        // Listed again rather than put back in place: the entry returns to
        // where its date puts it.
        reloadEntries();
        if (entry(id)) {
            setSelectedID(id);
        }
    }
    requestSync(false);
}

} // namespace jg
