#pragma once

#include <memory>
#include <QObject>

namespace jg {

// Whether the network can be used, and word when that changes. GUI thread
// only.
class NetworkReachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The last status seen: up unless the system said otherwise.
    virtual bool isUp() const = 0;

    // The system's reachability (QNetworkInformation, from a module loaded
    // at the first call: ReachabilityCalls). Without the module or a backend
    // that can tell (no network manager on the bus), the network counts as
    // always up and no change is ever reported.
    static std::shared_ptr<NetworkReachability> system();

signals:
    // After each report of the system, also when the status stayed the same.
    void changed(bool up);
};

} // namespace jg
