/*
 * Turns the calls of a separately loaded module into a NetworkReachability. system() loads the
 * module, starts its backend and wraps it; when either step fails, the caller gets an object that
 * is always up instead of null. preload() and system() share one loader, so a module loaded early
 * is the one found later.
 */
#include "Platform/Network/NetworkReachability.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/Log.h"
#include "Platform/Network/ReachabilityCalls.h"

#ifndef JG_NETWORK_MODULE_NAME
#error "the build defines JG_NETWORK_MODULE_NAME"
#endif

namespace jg {

namespace {

class SystemReachability final : public NetworkReachability {
public:
    explicit SystemReachability(ReachabilityCalls& calls) : m_calls(calls)
    {
        // As the context, this object ends the reports when it dies, so the captured pointer is
        // not used afterwards.
        calls.watch(this, [this](bool up) { emit changed(up); });
    }

    bool isUp() const override { return m_calls.isUp(); }

private:
    ReachabilityCalls& m_calls;
};

class AlwaysUpReachability final : public NetworkReachability {
public:
    bool isUp() const override { return true; }
};

// The module's calls, loaded at the first question; none, logged, when the
// module cannot be loaded.
ReachabilityCalls* loadedCalls()
{
    static LoadableModule::Once once(QStringLiteral("network"), QStringLiteral(JG_NETWORK_MODULE_NAME),
                                     "jg_reachability_calls",
                                     &LoadableModule::callEntryPoint<ReachabilityCalls>);
    // An exception from the loader ends here as null, which system() takes as no backend.
    try {
        return static_cast<ReachabilityCalls*>(once.get());
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::shared_ptr<NetworkReachability> NetworkReachability::system()
{
    if (ReachabilityCalls* calls = loadedCalls(); calls && calls->start()) {
        return std::make_shared<SystemReachability>(*calls);
    }
    log(QStringLiteral("network: no reachability backend; the network counts as always up"));
    return std::make_shared<AlwaysUpReachability>();
}

void NetworkReachability::preload()
{
    loadedCalls();
}

} // namespace jg
