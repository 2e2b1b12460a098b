#pragma once

#include <memory>
#include <optional>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>

class QThread;

namespace jg::test {

// Why a test cannot use a private session bus (scripts/with-session-bus), or
// nothing when DBUS_SESSION_BUS_ADDRESS is one.
std::optional<QString> privateSessionBusUnavailable();

// The plumbing of a fake system service on a private bus: a connection of
// its own, an object at one path that answers calls on a thread of its own
// (so a test may block its GUI thread and still be served), and the
// service's well-known name.
class FakeBusService {
public:
    // Takes `object`; it is deleted after its thread has stopped. With
    // `subPaths` the object also answers for every path below its own.
    FakeBusService(const QString& busAddress, const QString& serviceName, const QString& objectPath,
                   QDBusVirtualObject* object, bool subPaths = false);
    // Leaves the bus first, so no call reaches the object while it goes.
    ~FakeBusService();

    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Empty when the service serves; otherwise why it could not.
    QString setUpError() const { return m_setUpError; }

    void sendSignal(const QString& interface, const QString& member, const QList<QVariant>& arguments);
    // The same from another path of the service.
    void sendSignal(const QString& path, const QString& interface, const QString& member,
                    const QList<QVariant>& arguments);

private:
    QString m_connectionName;
    QString m_objectPath;
    QString m_setUpError;
    QThread* m_thread = nullptr;
    std::unique_ptr<QDBusVirtualObject> m_object;
};

// The object of a service that only announces (a screen saver's signals):
// it answers no call.
class SilentBusObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return false; }
};

} // namespace jg::test
