#pragma once

#include <optional>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace jg {

class AppModel;
class JournalThisController;
class MiddleElidedLabel;
class SettingsRow;
class ToggleSwitch;

// The Voice Memos watch's rows of the General settings tab: the switch;
// while it is on, the watched folder with "Change…", the caption, and any
// problem of the watch in the record colour, with "Show Folder" when the
// folder may not be read. The caption stands once: under the switch while
// the watch is off, under the folder row while it is on. Everything shown is
// read from the controller on each refresh.
class JournalThisSettingsRows final : public QWidget {
    Q_OBJECT

public:
    static constexpr int groupSpacing = 4;
    static constexpr int folderSpacing = 8;
    // A screenshot run asks the page to show its bottom this long after the
    // rows are first shown.
    static constexpr int screenshotScrollDelayMs = 1000;

    explicit JournalThisSettingsRows(AppModel& model, QWidget* parent = nullptr);
    explicit JournalThisSettingsRows(JournalThisController& controller, QWidget* parent = nullptr);

    // Puts the rows in the General tab's slot for them, for every settings
    // window made from now on.
    static void contributeToGeneralTab();

    // The folder as the row shows it: without a trailing "/", the home
    // folder as "~".
    static QString displayPath(const QString& path, const QString& home = QDir::homePath());
    // Whether a screenshot run asked for the scroll: the variable
    // GL_SCROLL_TO_JOURNAL_THIS is exactly "1".
    static bool screenshotScrollWanted(const std::optional<QByteArray>& value);

    // Re-reads everything the rows show.
    void refresh();

    // For this process's first showing; read once from the environment.
    bool scrollsOnFirstShow() const { return m_scrollsOnFirstShow; }
    void setScrollsOnFirstShow(bool scrolls) { m_scrollsOnFirstShow = scrolls; }
    bool scrollPending() const { return m_scrollPending; }

    ToggleSwitch* enabledSwitch() const { return m_switch; }
    SettingsRow* folderRow() const { return m_folderRow; }
    MiddleElidedLabel* folderLabel() const { return m_folder; }
    QPushButton* changeButton() const { return m_change; }
    QLabel* caption() const { return m_caption; }
    QLabel* problem() const { return m_problem; }
    QPushButton* showFolderButton() const { return m_showFolder; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    void scrollPageToBottom();

    JournalThisController& m_controller;
    ToggleSwitch* m_switch;
    QVBoxLayout* m_switchGroup;
    QWidget* m_folderGroup;
    QVBoxLayout* m_folderColumn;
    SettingsRow* m_folderRow;
    MiddleElidedLabel* m_folder;
    QPushButton* m_change;
    QLabel* m_caption;
    QLabel* m_problem;
    QPushButton* m_showFolder;
    bool m_scrollsOnFirstShow;
    bool m_shownBefore = false;
    bool m_scrollPending = false;
};

} // namespace jg
