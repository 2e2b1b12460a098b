#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

namespace jg {

// What the model needs of the floating "Entry ready" toast: show one,
// dismiss it. The toast's views install the host that draws it; until then
// the shared host shows nothing. GUI thread only.
class ReadyToastHost {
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

    virtual ~ReadyToastHost() = default;

    // Replaces any toast with this one; it dismisses itself after a while.
    virtual void show(const Toast& toast) = 0;
    // Takes the toast away, if one is showing.
    virtual void dismiss() = 0;

    // The installed host, else one that shows nothing.
    static ReadyToastHost& shared();
    // Makes `host` the shared one; none puts the one that shows nothing back.
    static void install(std::shared_ptr<ReadyToastHost> host);
};

} // namespace jg
