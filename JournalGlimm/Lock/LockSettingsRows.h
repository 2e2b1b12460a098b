#pragma once

#include <QWidget>

class QLabel;

namespace jg {

class AppLock;
class AppModel;
class AppSettings;
class HomeText;
class SettingsDivider;
class SettingsMenuPicker;
class SettingsRow;
class ToggleSwitch;

// The app lock's rows of the General settings tab: the switch that turns
// the lock on; while it is on, how long an idle journal waits before it
// locks and whether sleep, screen lock and user switch lock it too; and a
// caption on how the journal unlocks here. The rows read and write the three
// lock settings and nothing else: the lock reads them at each decision. The
// whole group takes no input while the journal is locked.
class LockSettingsRows final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 10;
    static constexpr int captionSpacing = 4;

    explicit LockSettingsRows(AppModel& model, QWidget* parent = nullptr);
    LockSettingsRows(AppSettings& settings, AppLock& lock, QWidget* parent = nullptr);

    // Puts the rows in the General tab's lock slot, for every settings
    // window made from now on.
    static void contributeToGeneralTab();

    ToggleSwitch* lockSwitch() const { return m_lockSwitch; }
    SettingsRow* afterRow() const { return m_afterRow; }
    SettingsMenuPicker* afterPicker() const { return m_afterPicker; }
    SettingsRow* sleepRow() const { return m_sleepRow; }
    ToggleSwitch* sleepSwitch() const { return m_sleepSwitch; }
    QLabel* caption() const { return m_caption; }
    // Why the lock was not turned on; hidden while there is no reason.
    HomeText* refusal() const { return m_refusal; }

    // Re-reads the settings and the lock.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshChoices();

    AppSettings& m_settings;
    AppLock& m_lock;
    ToggleSwitch* m_lockSwitch;
    SettingsDivider* m_divider;
    SettingsMenuPicker* m_afterPicker;
    SettingsRow* m_afterRow;
    ToggleSwitch* m_sleepSwitch;
    SettingsRow* m_sleepRow;
    QLabel* m_caption;
    HomeText* m_refusal;
};

} // namespace jg
