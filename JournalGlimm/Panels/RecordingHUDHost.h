#pragma once

#include <memory>

namespace jg {

class AppModel;

// What the model needs of the floating recording panel: show it, hide it,
// and whether it is open. The panel's views install the host that draws
// it; until then the shared host shows nothing and is never open. GUI
// thread only.
class RecordingHUDHost {
public:
    virtual ~RecordingHUDHost() = default;

    // Shows the panel for `model` unless it is showing already.
    virtual void show(AppModel& model) = 0;
    // Hides and closes the panel when it is showing; nothing otherwise.
    virtual void hide() = 0;
    // The panel exists: from show() until hide() has closed it.
    virtual bool isOpen() const = 0;

    // The installed host, else one that shows nothing.
    static RecordingHUDHost& shared();
    // Makes `host` the shared one; none puts the one that shows nothing back.
    static void install(std::shared_ptr<RecordingHUDHost> host);
};

} // namespace jg
