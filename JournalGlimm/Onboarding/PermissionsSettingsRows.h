#pragma once

#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Style/SymbolLabel.h"

#include <functional>
#include <optional>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace jg {

class AppModel;
class ModelClock;
class PermissionRowView;
class SettingsRow;

// The Permissions block of the General settings tab: a header and one row
// per permission of the controller, each preceded by a divider. The block
// refreshes the controller whenever it comes on screen, so the states are
// current when the user looks at them, and redraws on every state change.
class PermissionsSettingsRows final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr int headerSpacing = 2;
    // A screenshot run asks for the block to be scrolled into view this long
    // after it is made, with this margin above and below.
    static constexpr double scrollDelaySeconds = 1.2;
    static constexpr int scrollMargin = 12;
    // The page id the block carries.
    static constexpr const char* viewId = "permissions";

    explicit PermissionsSettingsRows(AppModel& model, QWidget* parent = nullptr);
    PermissionsSettingsRows(PermissionsController& controller, ModelClock& clock, QWidget* parent = nullptr);
    ~PermissionsSettingsRows() override;

    // Puts the block in the General tab's slot for it, for every settings
    // window made from now on.
    static void contributeToGeneralTab();

    // Whether the block scrolls itself into view: GL_SCROLL_TO_PERMISSIONS is
    // exactly "1", read once per process.
    static bool scrollWanted(const std::optional<QByteArray>& value);
    static bool scrollRequested();
    // Replaces the environment's answer for blocks made from now on (tests).
    static void setScrollRequestedForTesting(std::optional<bool> requested);

    // Re-reads the rows from the controller.
    void refresh();

    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    QList<PermissionRowView*> rowViews() const { return m_rows; }
    // How many times the block asked its page to show it.
    int scrollsRequested() const { return m_scrollsRequested; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The header's note for these rows.
    static QString subtitleText(const QList<PermissionRow>& rows);
    void scheduleRefresh();
    void scrollIntoView();

    PermissionsController& m_controller;
    ModelClock& m_clock;
    QLabel* m_title;
    QLabel* m_subtitle;
    QVBoxLayout* m_rowsColumn;
    QList<PermissionRowView*> m_rows;
    bool m_refreshPending = false;
    std::optional<quint64> m_scrollWake;
    int m_scrollsRequested = 0;
};

// The state word of a row with its tone's mark: a checkmark in sage for a
// good state, the word alone in the soft ink for a neutral one, a warning
// triangle in the record colour for a problem. Always at its ideal size.
class PermissionStateLabel final : public SymbolLabel {
    Q_OBJECT

public:
    static constexpr double symbolSide = 11;
    static constexpr double symbolGap = 4;

    PermissionStateLabel(const QString& text, PermissionRow::Tone tone, QWidget* parent = nullptr);

    PermissionRow::Tone tone() const { return m_tone; }

private:
    PermissionRow::Tone m_tone;
};

// One permission: the settings row of its title with the state and, when the
// row has one, a small button for its action, then the caption, wrapping.
class PermissionRowView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 4;
    static constexpr int controlSpacing = 10;

    using Perform = std::function<void(const PermissionRow::Action&)>;
    // The button is left out when its link has no program to open it.
    PermissionRowView(const PermissionRow& row, Perform perform, QWidget* parent = nullptr);

    const PermissionRow& row() const { return m_row; }
    SettingsRow* settingsRow() const { return m_settingsRow; }
    PermissionStateLabel* stateLabel() const { return m_state; }
    // Null when the row shows no button.
    QPushButton* button() const { return m_button; }
    // Null when the row has no caption.
    QLabel* caption() const { return m_caption; }

private:
    PermissionRow m_row;
    SettingsRow* m_settingsRow;
    PermissionStateLabel* m_state;
    QPushButton* m_button = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace jg
