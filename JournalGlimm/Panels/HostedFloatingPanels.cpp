/*
 * Forwards the model's panel calls to two shared hosts and stores nothing itself, so whether a
 * panel is showing is always the host's own answer and not a flag that could fall out of step with
 * it.
 */
#include "JournalGlimm/Panels/HostedFloatingPanels.h"

#include "JournalGlimm/Panels/ReadyToastHost.h"
#include "JournalGlimm/Panels/RecordingHUDHost.h"

namespace jg {

bool HostedFloatingPanels::isRecordingPanelShowing() const
{
    return RecordingHUDHost::shared().isShowing();
}

void HostedFloatingPanels::showRecordingPanel(const RecordingPanelInputs& inputs)
{
    RecordingHUDHost::shared().show(inputs);
}

void HostedFloatingPanels::hideRecordingPanel()
{
    RecordingHUDHost::shared().hide();
}

void HostedFloatingPanels::showReadyToast(const Toast& toast)
{
    ReadyToastHost::shared().show(toast);
}

void HostedFloatingPanels::dismissReadyToast()
{
    ReadyToastHost::shared().dismiss();
}

bool HostedFloatingPanels::isReadyToastShowing() const
{
    return ReadyToastHost::shared().isShowing();
}

} // namespace jg
