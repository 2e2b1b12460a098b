#pragma once

#include <memory>

namespace jg {

struct RecordingPanelInputs;

// The floating recording panel as the model's floating panels reach it:
// show it, hide it, and whether it is on screen. The panel's views install
// the host that draws it; until then the shared host shows nothing and is
// never open. GUI thread only.
class RecordingHUDHost {
public:
    virtual ~RecordingHUDHost() = default;

    // Shows the panel made from `inputs` unless it is showing already.
    virtual void show(const RecordingPanelInputs& inputs) = 0;
    // Takes the panel away when it is showing; nothing otherwise.
    virtual void hide() = 0;
    // The panel is on screen: from show() until hide() begins, so a panel
    // still fading out no longer counts.
    virtual bool isShowing() const = 0;

    // The installed host, else one that shows nothing.
    static RecordingHUDHost& shared();
    // Makes `host` the shared one; none puts the one that shows nothing back.
    static void install(std::shared_ptr<RecordingHUDHost> host);
};

} // namespace jg
