#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <optional>
#include <QString>

namespace jg {

struct RecordingPanelInputs;

// The windows the model floats beside the main window: the recording panel
// and the "Entry ready" toast. The application installs the ones that draw
// them; a model without any shows nothing and its panel is never open, as in
// headless runs. GUI thread only.
class FloatingPanels {
public:
    struct Toast {
        QString title;
        QString body;
        // The companion drawn beside the text; none when it is hidden.
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration = DecorationLevel::playful;
        // Runs when the user opens the entry from the toast.
        std::function<void()> onOpen;
    };

    virtual ~FloatingPanels() = default;

    // The recording panel is on screen: from showing it until its hiding
    // begins, so a panel still fading out no longer counts.
    virtual bool isRecordingPanelShowing() const = 0;
    // Shows the recording panel made from `inputs` unless it is showing
    // already.
    virtual void showRecordingPanel(const RecordingPanelInputs& inputs) = 0;
    // Takes the recording panel away when it is showing; nothing otherwise.
    virtual void hideRecordingPanel() = 0;
    // Replaces any toast with this one; it dismisses itself after a while.
    virtual void showReadyToast(const Toast& toast) = 0;
    // Takes the toast away, if one is showing.
    virtual void dismissReadyToast() = 0;
    // A toast is on screen.
    virtual bool isReadyToastShowing() const = 0;

    // The panels of a model that has none installed: nothing shows.
    static FloatingPanels& none();
};

} // namespace jg
