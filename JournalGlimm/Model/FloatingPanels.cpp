#include "JournalGlimm/Model/FloatingPanels.h"

namespace jg {

namespace {

class NoFloatingPanels final : public FloatingPanels {
public:
    bool isRecordingPanelShowing() const override { return false; }
    void showRecordingPanel(const RecordingPanelInputs&) override {}
    void hideRecordingPanel() override {}
    void showReadyToast(const Toast&) override {}
    void dismissReadyToast() override {}
    bool isReadyToastShowing() const override { return false; }
};

} // namespace

FloatingPanels& FloatingPanels::none()
{
    static NoFloatingPanels panels;
    return panels;
}

} // namespace jg
