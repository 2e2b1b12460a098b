#pragma once

#include <functional>

class QObject;

namespace jg {

// The system's reachability as Qt Network tells it. Qt Network and the
// Kerberos and proxy libraries it brings are not needed to start, so they
// live in a module of our own that NetworkReachability loads when it is
// first asked, after the window is up. Only Qt Core types cross this
// interface. GUI thread only.
class ReachabilityCalls {
public:
    // Raised for the version of this interface the module was built with;
    // the loader refuses a module of another version.
    static constexpr int interfaceVersion = 1;

    virtual ~ReachabilityCalls() = default;
    // Loads the system's backend; false when none can tell reachability.
    virtual bool start() = 0;
    // Whether the network can be used: a status the system cannot tell is
    // taken as up, and work that then fails waits through the pipeline's own
    // retry rules.
    virtual bool isUp() const = 0;
    // Calls `changed` with isUp() after each report of the system, on
    // `context`'s thread, for as long as `context` lives.
    virtual void watch(QObject* context, std::function<void(bool up)> changed) = 0;
};

} // namespace jg
