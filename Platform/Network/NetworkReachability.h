#pragma once

#include <memory>
#include <QObject>

namespace jg {

// Whether the network can be used, and word when that changes. GUI thread
// only, but for preload().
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
    // Loads the network module now, so that system() finds it ready: meant
    // for a worker thread, away from the frames of the GUI thread. A failure
    // is logged by the loader and tried again at the next call.
    static void preload();

signals:
    // After each report of the system, also when the status stayed the same.
    void changed(bool up);
};

} // namespace jg
