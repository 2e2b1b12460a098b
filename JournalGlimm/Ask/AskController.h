#pragma once

#include "JournalGlimm/Foundation/SheetController.h"

namespace jg {

class AppModel;

// Questions answered from the journal, with citations.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for (SheetController).
class AskController final : public SheetController {
    Q_OBJECT

public:
    using SheetController::SheetController;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Shows the Ask sheet.
    void open() { setPresented(true); }
};

} // namespace jg
