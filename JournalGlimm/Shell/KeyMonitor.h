#pragma once

#include <QObject>
#include <QPointer>

namespace jg {

class AppModel;

// The few keys the main window answers without a menu item: Space records,
// stops or plays, Escape leaves an entry, Ctrl+= enlarges the entry text and
// Ctrl+Z undoes a delete outside text fields. An event filter on the
// application sees every key press first and asks the model whether it takes
// it; a press not taken goes on to its widget, and a press that travels on to
// a parent widget is asked about again the same way. Installed on the
// application while it lives. GUI thread only.
class KeyMonitor final : public QObject {
public:
    // Installs itself on the application, if there is one; a child of `model`.
    explicit KeyMonitor(AppModel& model);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<AppModel> m_model;
};

} // namespace jg
