#pragma once

#include "JournalGlimm/Foundation/SheetController.h"

namespace jg {

class AppModel;

// Find and replace across the whole journal.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for (SheetController).
class FindReplaceController final : public SheetController {
    Q_OBJECT

public:
    using SheetController::SheetController;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Presents Replace in Journal.
    void open() { setPresented(true); }
};

} // namespace jg
