#pragma once

#include "JournalGlimm/Model/EntryStats.h"
#include "JournalGlimm/Model/ModelRecords.h"

#include <functional>
#include <optional>
#include <QString>

class QWidget;

namespace jg {

// What the sidebar asks of the application model: the operations of a row's
// menu and of the keyboard, this month's figures, and the window the sidebar
// sits in. The sidebar reads its state from the state owners themselves.
struct SidebarActions {
    // The entry as Markdown on the clipboard.
    std::function<void(const QString& id)> copyMarkdown;
    // The entry's folder in the file manager.
    std::function<void(const QString& id)> showInFinder;
    // A re-run the user asked for, without a language hint.
    std::function<void(const QString& id, RerunMode mode)> requestRerun;
    // Asks for the confirmation of deleting the entry (none: the selected one).
    std::function<void(const std::optional<QString>& id)> requestDelete;
    // This month's entries and their talk time.
    std::function<EntryStats()> monthStats;
    // Re-reads which entries first arrived from the sync target.
    std::function<void()> refreshOriginInfo;
    // The main window; none once the model is gone, as a scheduled click may
    // outlive it.
    std::function<QWidget*()> mainWindow;
};

} // namespace jg
