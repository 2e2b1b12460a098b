/*
 * Puts a virtual object on a bus under a service name, serves it from a thread of its own and
 * takes it down again. The constructor connects, starts the thread, registers the object and
 * claims the name last; a step that fails leaves its reason in m_setUpError and ends the set-up.
 * Signals and the destructor get back to the same connection through its stored name.
 */
#include "FakeBusService.h"

#include <atomic>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

namespace jg::test {

std::optional<QString> privateSessionBusUnavailable()
{
    // Checked first, so a stated reason wins even when the other variable is 1.
    const QString unavailable = qEnvironmentVariable("JG_SESSION_BUS_UNAVAILABLE");
    if (!unavailable.isEmpty()) {
        return QStringLiteral("no private session bus: ") + unavailable;
    }
    if (qEnvironmentVariable("JG_PRIVATE_SESSION_BUS") != QStringLiteral("1")) {
        return QStringLiteral("needs a private session bus: run under scripts/with-session-bus");
    }
    return std::nullopt;
}

FakeBusService::FakeBusService(const QString& busAddress, const QString& serviceName,
                               const QString& objectPath, QDBusVirtualObject* object, bool subPaths)
    : m_objectPath(objectPath), m_object(object)
{
    // Qt looks connections up by name across the process, so each instance needs its own: the
    // first gets "fake-bus-service-1".
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("fake-bus-service-%1").arg(++counter);
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!connection.isConnected()) {
        m_setUpError = QStringLiteral("cannot reach the bus: ") + connection.lastError().message();
        return;
    }
    m_thread = new QThread;
    m_thread->setObjectName(serviceName);
    // Qt moves only an object without a parent, and only from the thread it currently lives in.
    m_object->moveToThread(m_thread);
    m_thread->start();
    if (!connection.registerVirtualObject(
            objectPath, m_object.get(), subPaths ? QDBusConnection::SubPath : QDBusConnection::SingleNode)) {
        m_setUpError = QStringLiteral("cannot register the object at ") + objectPath;
        return;
    }
    // Claimed after the object is registered, so a client that sees the name appear also finds the
    // object.
    if (!connection.registerService(serviceName)) {
        m_setUpError = QStringLiteral("cannot own ") + serviceName + QStringLiteral(": ") +
                       connection.lastError().message();
    }
}

FakeBusService::~FakeBusService()
{
    {
        QDBusConnection connection(m_connectionName);
        connection.unregisterObject(m_objectPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // Null when the connection failed; the object then never left its first thread and m_object
    // frees it.
    if (m_thread != nullptr) {
        m_thread->quit();
        m_thread->wait();
        // Deleted only after wait(), when its thread can no longer be running its code.
        m_object.reset();
        delete m_thread;
    }
}

void FakeBusService::sendSignal(const QString& interface, const QString& member,
                                const QList<QVariant>& arguments)
{
    sendSignal(m_objectPath, interface, member, arguments);
}

void FakeBusService::sendSignal(const QString& path, const QString& interface, const QString& member,
                                const QList<QVariant>& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
    signal.setArguments(arguments);
    QDBusConnection(m_connectionName).send(signal);
}

} // namespace jg::test
