#pragma once

#include "JournalGlimm/Model/FloatingPanels.h"

#include <memory>

namespace jg {

// The floating "Entry ready" toast as the model's floating panels reach it:
// show one, dismiss it. The toast's views install the host that draws it;
// until then the shared host shows nothing. GUI thread only.
class ReadyToastHost {
public:
    using Toast = FloatingPanels::Toast;

    virtual ~ReadyToastHost() = default;

    // Replaces any toast with this one; it dismisses itself after a while.
    virtual void show(const Toast& toast) = 0;
    // Takes the toast away, if one is showing.
    virtual void dismiss() = 0;
    // A toast is on screen.
    virtual bool isShowing() const = 0;

    // The installed host, else one that shows nothing.
    static ReadyToastHost& shared();
    // Makes `host` the shared one; none puts the one that shows nothing back.
    static void install(std::shared_ptr<ReadyToastHost> host);
};

} // namespace jg
