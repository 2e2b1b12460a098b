#include "Platform/Network/NetworkReachability.h"

#include "JournalCore/Support/Log.h"

#include <QNetworkInformation>

namespace jg {

namespace {

// A status the system cannot tell is taken as up: work that then fails
// waits through the pipeline's own retry rules.
bool usable(QNetworkInformation::Reachability reachability)
{
    return reachability == QNetworkInformation::Reachability::Online ||
           reachability == QNetworkInformation::Reachability::Unknown;
}

class SystemReachability final : public NetworkReachability {
public:
    explicit SystemReachability(QNetworkInformation* information) : m_information(information)
    {
        connect(
            information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { emit changed(usable(reachability)); });
    }

    bool isUp() const override { return usable(m_information->reachability()); }

private:
    QNetworkInformation* m_information;
};

class AlwaysUpReachability final : public NetworkReachability {
public:
    bool isUp() const override { return true; }
};

} // namespace

std::shared_ptr<NetworkReachability> NetworkReachability::system()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (QNetworkInformation* information = QNetworkInformation::instance()) {
            return std::make_shared<SystemReachability>(information);
        }
    }
    log(QStringLiteral("network: no reachability backend; the network counts as always up"));
    return std::make_shared<AlwaysUpReachability>();
}

} // namespace jg
