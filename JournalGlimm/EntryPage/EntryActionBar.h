#pragma once

#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <optional>
#include <QString>
#include <QWidget>

class QMenu;

namespace jg {

class ActionBarButton;

// The quiet row under the entry's card, at its trailing end: "Copy", which
// puts the entry on the clipboard as Markdown and reads "Copied" for the 2 s
// the model keeps the flash, and "More" with export, show in the file
// manager, the re-runs and delete. Every action is an operation of the
// model; the confirmations are the main window's.
class EntryActionBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 4;

    EntryActionBar(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);

    ActionBarButton* copyButton() const { return m_copy; }
    ActionBarButton* moreButton() const { return m_more; }
    // The More menu as it stands for the entry now; the caller owns it.
    QMenu* makeMoreMenu(QWidget* parent) const;

    // Re-reads the copied flash.
    void refresh();

private:
    void openMoreMenu();

    EntryPageSources m_sources;
    QString m_entryID;
    ActionBarButton* m_copy;
    ActionBarButton* m_more;
    // Whether the bar showed "Copied" at its last refresh; none before the first.
    std::optional<bool> m_copied;
};

} // namespace jg
