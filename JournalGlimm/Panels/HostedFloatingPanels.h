#pragma once

#include "JournalGlimm/Model/FloatingPanels.h"

namespace jg {

// The model's floating panels as the installed hosts draw them: the
// recording panel through RecordingHUDHost, the toast through
// ReadyToastHost. Whatever host is installed at the moment of a call is the
// one asked, so a host replaced later (a test's stand-in) is reached too.
class HostedFloatingPanels final : public FloatingPanels {
public:
    bool isRecordingPanelShowing() const override;
    void showRecordingPanel(const RecordingPanelInputs& inputs) override;
    void hideRecordingPanel() override;
    void showReadyToast(const Toast& toast) override;
    void dismissReadyToast() override;
    bool isReadyToastShowing() const override;
};

} // namespace jg
