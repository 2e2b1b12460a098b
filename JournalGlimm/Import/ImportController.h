#pragma once

#include "JournalGlimm/Foundation/SheetController.h"

namespace jg {

class AppModel;
enum class ImportFormat;

// The import sheet and its runs.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for (SheetController).
class ImportController final : public SheetController {
    Q_OBJECT

public:
    using SheetController::SheetController;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Starts importing an export of `format`: asks for it, then shows the sheet.
    void request(ImportFormat format)
    {
        Q_UNUSED(format);
        setPresented(true);
    }
};

} // namespace jg
