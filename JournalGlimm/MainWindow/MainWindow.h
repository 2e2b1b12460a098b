#pragma once

#include <QMainWindow>
#include <QSize>

namespace jg {

class AppModel;

// The main window: the sidebar of entries beside the selected page. Each
// time it is shown it tells the model it is the main window, how to bring it
// back, and starts the model.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1040, 680};

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    // Where the sidebar and the selected page are placed.
    QWidget* sidebarPlace() const { return m_sidebarPlace; }
    QWidget* detailPlace() const { return m_detailPlace; }

    // Shows the window (again, after it was closed), un-minimised, raised
    // and active.
    void bringToFront();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& m_model;
    QWidget* m_sidebarPlace;
    QWidget* m_detailPlace;
};

} // namespace jg
