#include "JournalGlimm/Shell/AppCommands.h"

#include "JournalCore/Import/ImportModel.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/EntryPage/EntryFindBar.h"
#include "JournalGlimm/Foundation/TextFocus.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Updates/UpdatesController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace jg {

namespace {

using Item = AppCommands::Item;
using RecorderState = RecorderStatus::State;

QString text(const char* english)
{
    return L10n::string(QString::fromUtf8(english));
}

bool isActive(RecorderState state)
{
    return state == RecorderState::recording || state == RecorderState::paused;
}

} // namespace

AppCommands::AppCommands(AppModel& model, QMenuBar& bar, Targets targets, QObject* parent)
    : QObject(parent), m_model(model), m_bar(&bar), m_targets(std::move(targets))
{
    build(bar);
    watch();
    refresh();
}

AppCommands::~AppCommands() = default;

// MARK: - Rules

AppCommands::Look AppCommands::look(Item item, const State& state)
{
    const bool active = isActive(state.recorder);
    const bool finishing = state.recorder == RecorderState::finishing;
    const bool noEntry = !state.hasSelectedEntry;
    const bool noLibrary = !state.hasLibrary;
    const bool locked = state.locked;
    switch (item) {
    case Item::newRecording:
        return {active ? text("Stop Recording") : text("New Recording"),
                !(finishing || (state.composerOpen && !active))};
    case Item::newWrittenEntry:
        return {text("New Written Entry…"), !(noLibrary || state.composerOpen || locked)};
    case Item::pauseRecording:
        return {state.recorder == RecorderState::paused ? text("Resume Recording") : text("Pause Recording"),
                active};
    case Item::importMenu:
        return {text("Import"), !(noLibrary || locked)};
    case Item::importDayOne:
        return {text("Day One Export…"), true};
    case Item::importAppleJournal:
        return {text("Apple Journal Export…"), true};
    case Item::exportEntry:
        return {text("Export…"), !(noEntry || locked)};
    case Item::exportJournal:
        return {text("Export Journal…"), !(noLibrary || state.journalExportRunning || locked)};
    case Item::syncNow:
        return {text("Sync now"), !(state.syncing || !state.syncConfigured), state.syncChosen};
    case Item::quit:
        return {text("Quit"), true};
    case Item::undo:
        return {text("Undo"), state.textHasFocus};
    case Item::redo:
        return {text("Redo"), state.textHasFocus};
    case Item::cut:
        return {text("Cut"), state.textHasFocus};
    case Item::copy:
        return {text("Copy"), state.textHasFocus};
    case Item::paste:
        return {text("Paste"), state.textHasFocus};
    case Item::selectAll:
        return {text("Select All"), state.textHasFocus};
    case Item::findEntries:
        return {text("Find Entries"), !locked};
    case Item::findInEntry:
        return {text("Find in Entry…"), state.canFindInEntry};
    case Item::findAndReplaceInEntry:
        return {text("Find and Replace in Entry…"), state.canFindInEntry};
    case Item::replaceInJournal:
        return {text("Replace in Journal…"), !(noLibrary || locked || state.composerOpen)};
    case Item::settings:
        return {text("Settings…"), true};
    case Item::toggleSidebar:
        return {state.sidebarShown ? text("Hide Sidebar") : text("Show Sidebar"), true};
    case Item::home:
        return {text("Home"), true};
    case Item::askYourJournal:
        return {text("Ask Your Journal…"), !(noLibrary || locked)};
    case Item::weeklyReflection:
        return {text("Weekly Reflection…"), !(noLibrary || locked)};
    case Item::jumpTo:
        return {text("Jump to…"), !(noLibrary || locked || state.composerOpen)};
    case Item::lockJournal:
        return {text("Lock Journal"), state.lockEnabled && !locked};
    case Item::biggerText:
        return {text("Bigger Text"), true};
    case Item::smallerText:
        return {text("Smaller Text"), true};
    case Item::addPhoto:
        return {text("Add Photo…"), !(noEntry || locked)};
    case Item::manageTags:
        return {text("Manage Tags…"), !(noLibrary || locked)};
    case Item::copyText:
        return {text("Copy Text"), !(noEntry || locked)};
    case Item::rerunMenu:
        return {text("Re-run AI"), !(noEntry || state.selectedIsBusy || locked)};
    case Item::retranscribe:
        return {text("Re-transcribe"), true, !state.selectedIsTyped};
    case Item::retidy:
        return {text("Re-tidy"), true};
    case Item::showInFinder:
        return {text("Show in Finder"), !(noEntry || locked)};
    case Item::previousEntry:
        return {text("Previous Entry"), !locked};
    case Item::nextEntry:
        return {text("Next Entry"), !locked};
    case Item::deleteEntry:
        return {text("Delete…"), !(noEntry || locked)};
    case Item::checkForUpdates:
        return {text("Check for Updates…"), state.canCheckForUpdates};
    case Item::about:
        return {text("About Journal Glimm"), true};
    }
    return {};
}

AppCommands::State AppCommands::state() const
{
    State state;
    state.recorder = m_model.recorderStatus().state();
    state.hasLibrary = m_model.store() != nullptr;
    state.locked = m_model.appLock().isLocked();
    state.composerOpen = m_model.showingComposer();
    if (const std::optional<QString>& id = m_model.selectedID()) {
        if (const std::optional<Entry> entry = m_model.entry(*id)) {
            state.hasSelectedEntry = true;
            state.selectedIsTyped = entry->isTyped();
            state.selectedIsBusy = AppModel::isBusy(*entry);
        }
    }
    const AppSettings& settings = m_model.settings();
    state.syncChosen = settings.syncKind() != SyncProviderKind::off;
    state.syncConfigured = settings.isSyncConfigured();
    state.syncing = m_model.isSyncing();
    const std::optional<JournalExportState>& exporting = m_model.journalExportState();
    state.journalExportRunning =
        exporting && std::holds_alternative<JournalExportState::Running>(exporting->value);
    state.lockEnabled = settings.lockEnabled();
    state.canFindInEntry = m_model.canFindInEntry();
    state.canCheckForUpdates = m_model.updates().canCheckForUpdates();
    state.sidebarShown = !m_targets.sidebarShown || m_targets.sidebarShown();
    state.textHasFocus = TextFocus::editable(window()) != nullptr;
    return state;
}

void AppCommands::refresh()
{
    const State now = state();
    for (auto found = m_actions.cbegin(); found != m_actions.cend(); ++found) {
        const Look shown = look(found.key(), now);
        QAction* action = found.value();
        action->setText(shown.title);
        action->setEnabled(shown.enabled);
        action->setVisible(shown.visible);
    }
}

// MARK: - Building

void AppCommands::build(QMenuBar& bar)
{
    AppModel& model = m_model;

    QMenu* file = bar.addMenu(text("File"));
    add(*file, Item::newRecording, [this] {
        // Queued, so the menu has closed before the recorder starts or stops.
        QMetaObject::invokeMethod(
            this, [this] { m_model.toggleRecording(); }, Qt::QueuedConnection);
    });
    add(*file, Item::newWrittenEntry, [&model] { model.openComposer(); });
    add(*file, Item::pauseRecording, [&model] { model.togglePause(); });
    file->addSeparator();
    QMenu* import = addSubmenu(*file, Item::importMenu);
    add(*import, Item::importDayOne, [&model] { model.importer().request(ImportFormat::dayOne); });
    add(*import, Item::importAppleJournal,
        [&model] { model.importer().request(ImportFormat::appleJournal); });
    add(*file, Item::exportEntry, [&model] { model.exportEntry(); });
    add(*file, Item::exportJournal, [&model] { model.chooseAndExportJournal(true); });
    add(*file, Item::syncNow, [&model] { model.requestSync(false); });
    file->addSeparator();
    add(*file, Item::quit, [this] {
        if (m_targets.requestQuit) {
            m_targets.requestQuit();
        }
    });

    QMenu* edit = bar.addMenu(text("Edit"));
    add(*edit, Item::undo, [this] { editText("undo"); });
    add(*edit, Item::redo, [this] { editText("redo"); });
    edit->addSeparator();
    add(*edit, Item::cut, [this] { editText("cut"); });
    add(*edit, Item::copy, [this] { editText("copy"); });
    add(*edit, Item::paste, [this] { editText("paste"); });
    add(*edit, Item::selectAll, [this] { editText("selectAll"); });
    edit->addSeparator();
    add(*edit, Item::findEntries, [this] { findEntries(); });
    addShared(*edit, Item::findInEntry, [&model] { model.findInEntry(false); });
    addShared(*edit, Item::findAndReplaceInEntry, [&model] { model.findInEntry(true); });
    add(*edit, Item::replaceInJournal, [&model] { model.findReplace().open(); });
    edit->addSeparator();
    add(*edit, Item::settings, [this] {
        if (m_targets.openSettings) {
            m_targets.openSettings();
        }
    });

    QMenu* view = bar.addMenu(text("View"));
    add(*view, Item::toggleSidebar, [this] {
        if (m_targets.toggleSidebar) {
            m_targets.toggleSidebar();
        }
    });
    view->addSeparator();
    add(*view, Item::home, [&model] {
        model.setSelectedID(std::nullopt);
        model.setShowingCalendar(false);
    });
    add(*view, Item::askYourJournal, [&model] { model.ask().open(); });
    add(*view, Item::weeklyReflection, [&model] { model.reflections().open(std::nullopt); });
    add(*view, Item::jumpTo, [&model] { model.setShowingCommandPalette(true); });
    add(*view, Item::lockJournal, [&model] { model.appLock().lock(AppLock::Trigger::manual); });
    view->addSeparator();
    add(*view, Item::biggerText, [&model] { model.adjustBodyFontSize(1.0); });
    add(*view, Item::smallerText, [&model] { model.adjustBodyFontSize(-1.0); });

    QMenu* entry = bar.addMenu(text("Entry"));
    add(*entry, Item::addPhoto, [&model] { model.attachments().requestAdd(); });
    add(*entry, Item::manageTags, [&model] { model.tagManager().setPresented(true); });
    entry->addSeparator();
    add(*entry, Item::copyText, [&model] { model.copyMarkdown(); });
    QMenu* rerun = addSubmenu(*entry, Item::rerunMenu);
    const auto rerunSelected = [&model](RerunMode mode) {
        if (const std::optional<QString> id = model.selectedID()) {
            model.requestRerun(*id, mode);
        }
    };
    add(*rerun, Item::retranscribe, [rerunSelected] { rerunSelected(RerunMode::transcribe); });
    add(*rerun, Item::retidy, [rerunSelected] { rerunSelected(RerunMode::tidy); });
    add(*entry, Item::showInFinder, [&model] { model.showInFinder(); });
    entry->addSeparator();
    add(*entry, Item::previousEntry, [this] { moveOrPass(-1, QKeySequence::MoveToStartOfDocument); });
    add(*entry, Item::nextEntry, [this] { moveOrPass(1, QKeySequence::MoveToEndOfDocument); });
    entry->addSeparator();
    add(*entry, Item::deleteEntry, [this] { deleteOrPass(); });

    QMenu* help = bar.addMenu(text("Help"));
    if (m_targets.addHelpItems) {
        m_targets.addHelpItems(*help);
        help->addSeparator();
    }
    add(*help, Item::checkForUpdates, [&model] { model.updates().checkForUpdates(); });
    add(*help, Item::about, [this] { showAbout(); });

    for (QMenu* menu : {file, edit, view, entry, help, import, rerun}) {
        connect(menu, &QMenu::aboutToShow, this, &AppCommands::refresh);
    }
}

QAction* AppCommands::add(QMenu& menu, Item item, std::function<void()> perform)
{
    QAction* action = menu.addAction(QString());
    action->setShortcut(shortcut(item));
    // Text commands keep their own meaning inside text widgets elsewhere too.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, item, perform = std::move(perform)] { this->perform(item, perform); });
    m_actions.insert(item, action);
    return action;
}

// The window may carry the command already (in-entry find comes with its
// own actions): the menu shows that one, as one shortcut must not name two.
QAction* AppCommands::addShared(QMenu& menu, Item item, std::function<void()> perform)
{
    QAction* existing = AppModel::menuItem(window(), shortcut(item));
    if (existing == nullptr) {
        return add(menu, item, std::move(perform));
    }
    menu.addAction(existing);
    m_actions.insert(item, existing);
    return existing;
}

QMenu* AppCommands::addSubmenu(QMenu& menu, Item item)
{
    QMenu* submenu = menu.addMenu(QString());
    m_actions.insert(item, submenu->menuAction());
    return submenu;
}

// The change signals of everything the rules read. Enabling must be right
// when a shortcut arrives, not only when a menu opens, so each refreshes at
// once.
void AppCommands::watch()
{
    AppModel& model = m_model;
    const auto follow = [this](const auto* sender, auto signal) {
        connect(sender, signal, this, &AppCommands::refresh);
    };
    follow(&model.recorderStatus(), &RecorderStatus::stateChanged);
    follow(&model, &AppModel::storeChanged);
    follow(&model, &AppModel::entriesChanged);
    follow(&model, &AppModel::selectedIDChanged);
    follow(&model, &AppModel::showingComposerChanged);
    follow(&model, &AppModel::showingCalendarChanged);
    follow(&model, &AppModel::isSyncingChanged);
    follow(&model, &AppModel::journalExportStateChanged);
    follow(&model.appLock(), &AppLock::isLockedChanged);
    follow(&model.updates(), &UpdatesController::canCheckForUpdatesChanged);
    follow(&model.findReplace(), &FindReplaceController::isPresentedChanged);
    follow(&model.settings(), &AppSettings::syncKindChanged);
    follow(&model.settings(), &AppSettings::syncConfigurationChanged);
    follow(&model.settings(), &AppSettings::lockEnabledChanged);
    connect(qApp, &QApplication::focusChanged, this, &AppCommands::refresh);
}

void AppCommands::perform(Item item, const std::function<void()>& action)
{
    const Look now = look(item, state());
    if (now.enabled && now.visible) {
        action();
    }
}

// MARK: - Text and selection

void AppCommands::editText(const char* slot)
{
    if (QWidget* target = TextFocus::editable(window())) {
        QMetaObject::invokeMethod(target, slot);
    }
}

// In a text widget the key keeps its text meaning (the caret goes to the
// start or end of the text); elsewhere it moves the sidebar's selection.
void AppCommands::moveOrPass(int offset, const QKeySequence& textKeys)
{
    if (TextFocus::widget(window()) != nullptr) {
        const QKeyCombination keys = textKeys[0];
        AppModel::sendKey(keys.key(), QString(), keys.keyboardModifiers(), window());
        return;
    }
    m_model.selectAdjacent(offset);
}

// Delete in a text widget deletes text, never the entry.
void AppCommands::deleteOrPass()
{
    if (TextFocus::widget(window()) != nullptr) {
        AppModel::sendKey(Qt::Key_Delete, QString(), Qt::NoModifier, window());
        return;
    }
    m_model.requestDelete();
}

// In an entry's text (or its find bar) the entry's own find bar opens;
// anywhere else the journal is searched.
void AppCommands::findEntries()
{
    const auto searchJournal = [this] {
        if (m_targets.focusSearch) {
            m_targets.focusSearch();
        }
    };
    if (EntryFindBar::editorHasFocus()) {
        if (!EntryFindBar::show(false)) {
            searchJournal();
        }
        return;
    }
    if (EntryFindBar::findBarHasFocus() && EntryFindBar::show(false)) {
        return;
    }
    searchJournal();
}

void AppCommands::showAbout()
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, text("About Journal Glimm"),
                                text("Journal Glimm") + u' ' + AccountController::appVersion(),
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QWidget* AppCommands::window() const
{
    return m_bar ? m_bar->window() : nullptr;
}

} // namespace jg
