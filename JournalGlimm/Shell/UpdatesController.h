#pragma once

#include <QObject>

namespace jg {

class AppModel;

// Software updates.
// Made with the model and started by AppModel::start(); nothing of the
// feature is here yet.
class UpdatesController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Whether a check for updates can run now; never until the updater exists.
    bool canCheckForUpdates() const { return false; }
    // Checks for updates at the user's request.
    void checkForUpdates() {}

signals:
    void canCheckForUpdatesChanged();
};

} // namespace jg
