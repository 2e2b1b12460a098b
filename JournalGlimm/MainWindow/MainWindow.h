#pragma once

#include <QMainWindow>
#include <QSize>
#include <QStringList>

namespace jg {

class AppModel;
class SidebarView;

// The main window: the sidebar of entries beside the selected page. Each
// time it is shown it tells the model it is the main window, how to bring it
// back, and starts the model.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1040, 680};
    static constexpr int sidebarMinimumWidth = 260;
    static constexpr int sidebarWidth = 280;
    static constexpr int sidebarMaximumWidth = 320;

    // `launchArguments`: the whole command line as given, for the options
    // that views read themselves.
    explicit MainWindow(AppModel& model, QStringList launchArguments = {}, QWidget* parent = nullptr);

    // Where the sidebar and the selected page are placed.
    QWidget* sidebarPlace() const { return m_sidebarPlace; }
    QWidget* detailPlace() const { return m_detailPlace; }
    SidebarView* sidebar() const { return m_sidebar; }

    // Shows the window (again, after it was closed), un-minimised, raised
    // and active.
    void bringToFront();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& m_model;
    QWidget* m_sidebarPlace;
    QWidget* m_detailPlace;
    SidebarView* m_sidebar;
};

} // namespace jg
