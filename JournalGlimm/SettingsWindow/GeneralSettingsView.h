#pragma once

#include <array>
#include <functional>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace jg {

class AdvancedSettingsSection;
class AppModel;
class MiddleElidedLabel;
class SettingsMenuPicker;
class SettingsPage;
class SettingsSection;
class SettingsSegments;
class ToggleSwitch;

// The first tab of the Settings window: the Journal section (library
// folder, export, spoken language, tidying of typed entries), the App
// section (interface language, appearance, style, decoration, companion,
// tray icon, global shortcut and the rows other features contribute) and
// the Advanced section. Every control writes its setting at once; the page
// keeps nothing of its own.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

public:
    // The rows other features place in the App section, in this order.
    enum class ContributedRows { lock, journalThis, permissions };
    using RowsFactory = std::function<QWidget*(AppModel&)>;
    // A feature hands its rows in once, before a settings window is made;
    // a slot nobody filled shows no row and no divider.
    static void contributeRows(ContributedRows slot, RowsFactory factory);

    // `launchArguments`: the process's whole command line, for the relaunch.
    using Relaunch = std::function<void(const QStringList& arguments)>;

    // `launchArguments` are handed to `relaunch` by the app language row.
    GeneralSettingsView(AppModel& model, QStringList launchArguments, Relaunch relaunch = {},
                        QWidget* parent = nullptr);

    SettingsPage* page() const { return m_page; }
    SettingsSection* journalSection() const { return m_journal; }
    SettingsSection* appSection() const { return m_app; }
    AdvancedSettingsSection* advancedSection() const { return m_advanced; }
    MiddleElidedLabel* folderPath() const { return m_folderPath; }
    QToolButton* revealButton() const { return m_reveal; }
    QPushButton* changeButton() const { return m_change; }
    // Null while no custom folder is stored.
    QPushButton* useDefaultButton() const { return m_useDefault; }
    SettingsMenuPicker* spokenLanguage() const { return m_spokenLanguage; }
    SettingsMenuPicker* appearance() const { return m_appearance; }
    // The segments of the playful, calm and minimal levels, by that index.
    QAbstractButton* decorationSegment(int index) const;
    ToggleSwitch* hotkeySwitch() const { return m_hotkey; }
    // Shown only while the shortcut is on but could not be registered.
    QLabel* hotkeyWarning() const { return m_hotkeyWarning; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildJournal();
    QWidget* buildApp(const QStringList& launchArguments, const Relaunch& relaunch);
    QWidget* buildAdvanced();
    // The rows of their own types; null where a row is not part of the tab.
    QWidget* exportRow();
    QWidget* appLanguageRow(const QStringList& launchArguments, const Relaunch& relaunch);
    QWidget* styleRow();
    QWidget* companionPicker();
    QWidget* folderRow();
    QWidget* tidyRow();
    QWidget* hotkeyRows();
    void refreshFolder();
    void refreshUseDefault();
    void refreshRecorderState();
    void refreshSpokenLanguage();
    void refreshAppearance();
    void refreshDecoration();
    void refreshHotkey();
    void recolour();

    AppModel& m_model;
    SettingsPage* m_page;
    SettingsSection* m_journal = nullptr;
    SettingsSection* m_app = nullptr;
    AdvancedSettingsSection* m_advanced = nullptr;
    MiddleElidedLabel* m_folderPath = nullptr;
    QToolButton* m_reveal = nullptr;
    QPushButton* m_change = nullptr;
    QWidget* m_useDefaultLine = nullptr;
    QPushButton* m_useDefault = nullptr;
    SettingsMenuPicker* m_spokenLanguage = nullptr;
    SettingsMenuPicker* m_appearance = nullptr;
    SettingsSegments* m_decorationSegments = nullptr;
    ToggleSwitch* m_hotkey = nullptr;
    QLabel* m_hotkeyWarning = nullptr;
    // The two settings whose changes need more work, as last seen while
    // the tab showed.
    bool m_watching = false;
    int m_seenLanguage = -1;
    bool m_seenHotkey = false;
};

} // namespace jg
