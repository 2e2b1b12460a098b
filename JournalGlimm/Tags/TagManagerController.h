#pragma once

#include <QObject>

namespace jg {

class AppModel;

// The tag manager: renaming, merging and deleting tags.
// Made with the model and started by AppModel::start(); nothing of the
// feature is here yet.
class TagManagerController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }
};

} // namespace jg
