#pragma once

#include "JournalGlimm/Foundation/SheetController.h"

#include <optional>
#include <QString>

namespace jg {

class AppModel;

// Weekly reflections written by the language model.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for (SheetController).
class ReflectionsController final : public SheetController {
    Q_OBJECT

public:
    using SheetController::SheetController;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Shows the reflections on `week` (none: the current reflection).
    void open(const std::optional<QString>& week)
    {
        Q_UNUSED(week);
        setPresented(true);
    }
};

} // namespace jg
