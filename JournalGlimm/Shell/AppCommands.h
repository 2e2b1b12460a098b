#pragma once

#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Shell/MenuItem.h"

#include <functional>
#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace jg {

class AppModel;

// The main window's menu bar: File, Edit, View, Entry and Help. Every item's
// title, enabling and presence is read again from the model whenever a menu
// opens and whenever a change the rules read is announced; nothing is kept
// between two readings. An item's action checks its rule once more before it
// acts, so a shortcut that arrives between a change and its announcement
// does nothing it should not.
//
// GUI thread only. The actions return at once; the recording toggle runs in
// a queued call so the menu closes before the recorder starts or stops.
class AppCommands final : public QObject {
    Q_OBJECT

public:
    // What the menus reach outside the model: the window's own commands and
    // operations of parts of the application that plug in here. An empty
    // member makes its item do nothing; an empty rule reads false.
    struct Targets {
        std::function<void()> toggleSidebar;
        std::function<bool()> sidebarShown;
        std::function<void()> openSettings;
        // Every quit goes through the application's one quit decision.
        std::function<void()> requestQuit;
        // Puts the focus in the sidebar's search field.
        std::function<void()> focusSearch;
        // Adds the Help menu's own items (help page, support mail, diagnostics, ...).
        std::function<void(QMenu& help)> addHelpItems;
    };

    using Item = MenuItem;

    // What the rules read, taken at one moment.
    struct State {
        RecorderStatus::State recorder = RecorderStatus::State::idle;
        bool hasLibrary = false;
        bool locked = false;
        bool composerOpen = false;
        bool hasSelectedEntry = false;
        bool selectedIsTyped = false;
        // Recorded, transcribing or refining without an account hold.
        bool selectedIsBusy = false;
        bool syncChosen = false;
        bool syncConfigured = false;
        bool syncing = false;
        bool journalExportRunning = false;
        bool lockEnabled = false;
        bool canFindInEntry = false;
        bool canCheckForUpdates = false;
        bool sidebarShown = true;
        // A text widget of the main window holds the keyboard focus.
        bool textHasFocus = false;

        bool operator==(const State&) const = default;
    };

    struct Look {
        QString title;
        bool enabled = false;
        bool visible = true;

        bool operator==(const Look&) const = default;
    };

    // Builds the menus into `bar`, the main window's menu bar.
    AppCommands(AppModel& model, QMenuBar& bar, Targets targets, QObject* parent = nullptr);
    ~AppCommands() override;

    // An item's title (looked up), enabling and presence in `state`.
    static Look look(Item item, const State& state);
    // The item's key; none for most.
    static QKeySequence shortcut(Item item) { return menuShortcut(item); }

    // The state as the model and the window show it now.
    State state() const;
    QAction* action(Item item) const { return m_actions.value(item); }
    // Reads every rule again.
    void refresh();

private:
    void build(QMenuBar& bar);
    QAction* add(QMenu& menu, Item item, std::function<void()> perform);
    QAction* addShared(QMenu& menu, Item item, std::function<void()> perform);
    QMenu* addSubmenu(QMenu& menu, Item item);
    void watch();
    void perform(Item item, const std::function<void()>& action);

    // The commands that act on text while a text widget holds the focus.
    void editText(const char* slot);
    void moveOrPass(int offset, const QKeySequence& textKeys);
    void deleteOrPass();
    void findEntries();
    void showAbout();
    QWidget* window() const;

    AppModel& m_model;
    QPointer<QMenuBar> m_bar;
    Targets m_targets;
    QMap<Item, QAction*> m_actions;
};

} // namespace jg
