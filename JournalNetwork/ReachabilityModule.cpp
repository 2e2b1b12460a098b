// The reachability module: Qt Network's QNetworkInformation, handed out
// through the one entry point NetworkReachability finds
// (jg_reachability_calls).
#include "JournalCore/Modules/LoadableModule.h"
#include "Platform/Network/ReachabilityCalls.h"

#include <QNetworkInformation>

namespace jg {

namespace {

// Unknown counts as up, so a backend that cannot tell does not hold back network use;
// Disconnected, Local and Site count as down.
bool usable(QNetworkInformation::Reachability reachability)
{
    return reachability == QNetworkInformation::Reachability::Online ||
           reachability == QNetworkInformation::Reachability::Unknown;
}

class SystemReachabilityCalls final : public ReachabilityCalls {
public:
    // False when no backend can report reachability. The other calls use the instance without
    // checking it, so they need a start() that returned true.
    bool start() override
    {
        return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability) &&
               QNetworkInformation::instance() != nullptr;
    }

    bool isUp() const override { return usable(QNetworkInformation::instance()->reachability()); }

    // Reports changes only, so ask isUp() for the current state. The connection ends with
    // `context`. A move from Unknown to Online reports up again.
    void watch(QObject* context, std::function<void(bool up)> changed) override
    {
        QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context,
                         [changed = std::move(changed)](QNetworkInformation::Reachability reachability) {
                             changed(usable(reachability));
                         });
    }
};

} // namespace

} // namespace jg

extern "C" __attribute__((visibility("default"))) jg::ReachabilityCalls* jg_reachability_calls(int version)
{
    return jg::LoadableModule::moduleInterface<jg::ReachabilityCalls, jg::SystemReachabilityCalls>(version);
}
