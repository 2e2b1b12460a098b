#include "JournalGlimm/Panels/RecordingHUD.h"

#include "JournalGlimm/Model/RecordingPanelInputs.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/HUDView.h"
#include "JournalGlimm/Panels/ReadyToastHost.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

namespace jg {

RecordingHUD::RecordingHUD(FloatingPanel::MainWindowLookup mainWindow) : m_mainWindow(std::move(mainWindow))
{
}

RecordingHUD::~RecordingHUD()
{
    delete m_panel;
}

void RecordingHUD::show(const RecordingPanelInputs& inputs)
{
    if (m_panel) {
        return;
    }
    // A toast in the same corner fades out while the panel comes in.
    ReadyToastHost::shared().dismiss();
    auto* view = new HUDView(inputs.recording, inputs.clock, inputs.actions);
    auto* panel = new FloatingPanel(view, view->size(), FloatingPanel::screenFor(m_mainWindow));
    // The scheme preferred now stays with this panel until it goes.
    StyleEnvironment::setColorScheme(panel, inputs.colorScheme);
    panel->present(slideIn, inSeconds);
    m_panel = panel;
}

void RecordingHUD::hide()
{
    if (!m_panel) {
        return;
    }
    FloatingPanel* leaving = m_panel;
    m_panel = nullptr;
    leaving->retire(QPoint(0, 0), outSeconds);
}

} // namespace jg
