#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;

namespace jg {

class AppModel;
class Restyler;

// The Settings window: the General, Sync and Account tabs over the page of
// the selected one. Which tab shows comes from the launch option, from
// requests made elsewhere (the account controller's requested tab, the
// Advanced section's reveal) and from the user's clicks. The tabs are the
// checkable actions of a tool bar, so commands and self-tests reach them by
// label. The whole content is built afresh when the style changes.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 560;
    static constexpr int fixedHeight = 470;

    // Restarts the application with the given process arguments; only the
    // shell can.
    using Relaunch = std::function<void(const QStringList& arguments)>;

    // `launchArguments`: the process's whole command line, for the row that
    // relaunches the application through `relaunch`.
    SettingsView(AppModel& model, QStringList launchArguments, Relaunch relaunch = {},
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    // Shows the one settings window of the process, made in `slot` on the
    // first call, and brings it to the front.
    static void present(std::unique_ptr<SettingsView>& slot, AppModel& model,
                        const QStringList& launchArguments, const Relaunch& relaunch = {});
    // The settings window is known by its object name (the app lock keeps
    // it apart from the main window that way).
    static bool isSettingsWindow(const QWidget* window);

    // The tag of the selected tab: "general", "sync", "account", or the
    // launch option's text when it named none of them (General shows then).
    QString tab() const { return m_tab; }
    QStringList tabLabels() const;
    QToolBar* tabBar() const { return m_tabBar; }
    // The content of the tab on show.
    QWidget* currentPage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildTabs();
    QWidget* buildGeneral();
    QWidget* buildSync();
    void select(const QString& name);
    // Shows General for a request to show the Advanced section on its tab
    // (AdvancedSettingsState::revealOnItsTab) not served yet.
    void followAdvancedReveal();
    void setTab(const QString& tag);
    void showTab();
    void paintIcons();
    void applyTint();

    AppModel& m_model;
    QStringList m_launchArguments;
    Relaunch m_relaunch;
    QString m_tab;
    bool m_appeared = false;
    // The Advanced section's tab request last served.
    qint64 m_revealServed = 0;
    QToolBar* m_tabBar;
    QActionGroup* m_tabGroup;
    Restyler* m_restyler;
    QStackedWidget* m_stack = nullptr;
};

} // namespace jg
