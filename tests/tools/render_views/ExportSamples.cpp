// The folder panel of a journal export with its message and choices.
#include "JournalGlimm/SettingsWindow/ExportPanelAccessory.h"
#include "JournalGlimm/SettingsWindow/ExportPanelOptions.h"
#include "RenderedViews.h"

#include <QFileDialog>

namespace jg::render {

std::unique_ptr<QWidget> makeExportPanelSample(const RenderContext&)
{
    QFileDialog* panel = ExportPanelAccessory::folderPanel(
        nullptr, std::make_shared<ExportPanelOptions>(ExportLayout::perMonth, true));
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setDirectory(QStringLiteral("/usr/share"));
    return std::unique_ptr<QWidget>(panel);
}

} // namespace jg::render
