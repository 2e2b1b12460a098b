#pragma once

#include "JournalGlimm/Foundation/SheetController.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QString>

namespace jg {

class AppModel;

// The tag manager: renaming, merging and deleting tags.
// Made with the model and started by AppModel::start(); so far it only
// holds whether its sheet is asked for (SheetController).
class TagManagerController final : public SheetController {
    Q_OBJECT

public:
    using SheetController::SheetController;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // "1 entry" or "%d entries"; find and replace counts with it too.
    static QString entriesText(int count)
    {
        return count == 1 ? L10n::string(QStringLiteral("1 entry"))
                          : L10n::format(QStringLiteral("%d entries"), count);
    }
};

} // namespace jg
