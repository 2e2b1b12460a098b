#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Account/AccountNotice.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

class QObject;

namespace jg {

class EntryStore;

// What the entry page asks of the application model: the edits, actions and
// filters that reach past the page (the library, the pipeline, the sidebar,
// the main window's confirmations), and the few reads and changes the model
// alone answers. The page reads its entry and the state owners itself.
struct EntryPageActions {
    // Edits of one entry, each stored at once.
    std::function<void(const QString& id, const QString& title)> updateTitle;
    // Saves the editor's text only over the stored texts it started from.
    std::function<BodySave(const QString& id, const QString& text, const Transcript& loaded)> updateBody;
    std::function<void(const QString& id, const QString& tag)> addTag;
    std::function<void(const QString& id, const QString& tag)> removeTag;
    std::function<void(const QString& id)> removeLastTag;
    std::function<void(const QString& id, const std::optional<QString>& code)> setLanguage;

    // Actions on one entry.
    std::function<void(const QString& id)> copyMarkdown;
    std::function<void(const QString& id)> exportEntry;
    std::function<void(const QString& id)> showInFinder;
    std::function<void(const QString& id)> requestDelete;
    std::function<void(const QString& id, RerunMode mode)> requestRerun;
    std::function<void(const QString& id)> retranscribeInEntryLanguage;
    // Puts back what the offered re-run undo holds.
    std::function<void()> undoRerun;
    // A new run of the entry through the pipeline.
    std::function<void(const QString& id)> process;

    // Where the page sends the user.
    std::function<void(const QString& tag)> filterByTag;
    std::function<void(const QString& mood)> filterByMood;
    std::function<void(PlanBlock block)> openPlanFix;
    std::function<void()> openSettings;

    // The account and the keys, as the account notice reads them.
    std::function<AccountNotice::Inputs()> accountNoticeInputs;

    // The entry's audio file, only while it exists on disk.
    std::function<std::optional<QString>(const Entry& entry)> audioURL;
    // Whether sync is on and has recorded the entry's current revision.
    std::function<bool(const Entry& entry)> isSynced;
    // The open library; none while no library is open.
    std::function<std::shared_ptr<EntryStore>()> store;

    // Calls `handler` while `context` lives whenever the entry text size
    // changes.
    std::function<void(QObject* context, std::function<void()> handler)> followBodyFontSize;
    // Calls `handler` while `context` lives whenever the account or a key
    // changes.
    std::function<void(QObject* context, std::function<void()> handler)> followAccountNoticeInputs;
    // Calls `handler` while `context` lives before the model reads an
    // entry's stored text, so unsaved edits of it are written first; the
    // handler runs before the model goes on.
    std::function<void(QObject* context, std::function<void(const QString& id)> handler)> followEditsDue;
};

} // namespace jg
