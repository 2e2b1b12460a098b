/*
 * Answers the desktop notification calls on a private bus and records what was sent, so a test can
 * inspect it. Server handles the bus messages and works on the owner's state under m_mutex, where
 * the test's setters have left the capabilities, the failure switch and the number of replies to
 * hold. Held replies are kept complete with their connection until releaseHeldServerInformation()
 * sends them, which lets a test play a slow server.
 */
#include "FakeNotificationService.h"

#include "LogRecorder.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace jg::test {

namespace {

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// QtDBus delivers a map inside a message as a QDBusArgument that is still to be unpacked, which
// toMap() alone would not do. A value that is no map at all ends up as an empty one.
QVariantMap hintsOf(const QVariant& argument)
{
    if (argument.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(argument.value<QDBusArgument>());
    }
    return argument.toMap();
}

} // namespace

// The object at /org/freedesktop/Notifications, answering on the fake's thread.
class FakeNotificationService::Server : public QDBusVirtualObject {
public:
    explicit Server(FakeNotificationService& owner) : m_owner(owner) {}

    // The arguments described for Notify must match the signature that handleMessage() compares
    // with: "susssasa{sv}i" in, "u" out.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Only messages that name the notifications interface are handled; others are left to
        // QtDBus.
        if (message.interface() != notificationsInterface) {
            return false;
        }
        if (message.member() == QStringLiteral("GetCapabilities")) {
            QStringList capabilities;
            {
                std::lock_guard lock(m_owner.m_mutex);
                capabilities = m_owner.m_capabilities;
            }
            connection.send(message.createReply(QVariant(capabilities)));
            return true;
        }
        if (message.member() == QStringLiteral("GetServerInformation")) {
            answerServerInformation(message, connection);
            return true;
        }
        // The signature stands for exactly eight arguments, which makes at(0) to at(7) valid
        // below. A Notify with other types falls through to the unknown-method error.
        if (message.member() == QStringLiteral("Notify") &&
            message.signature() == QStringLiteral("susssasa{sv}i")) {
            const QList<QVariant> arguments = message.arguments();
            Notification notification{arguments.at(0).toString(), arguments.at(1).toUInt(),
                                      arguments.at(2).toString(), arguments.at(3).toString(),
                                      arguments.at(4).toString(), arguments.at(5).toStringList(),
                                      hintsOf(arguments.at(6)),   arguments.at(7).toInt()};
            uint id = 0;
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_notifications.append(notification);
                // The id is the list's size after the append, so the first notification gets 1 and
                // none gets 0. A call that asks to replace an earlier notification is also
                // recorded as a new entry with a new id.
                id = uint(m_owner.m_notifications.size());
            }
            connection.send(message.createReply(QVariant(id)));
            return true;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("unknown method")));
        return true;
    }

private:
    void answerServerInformation(const QDBusMessage& message, const QDBusConnection& connection)
    {
        std::lock_guard lock(m_owner.m_mutex);
        // Counts each call on arrival, whether it is then answered, failed or held.
        ++m_owner.m_serverInformationCalls;
        // The reply is built before the decision to hold it, so a later
        // setServerInformationFails() does not change replies already held.
        const QDBusMessage reply =
            m_owner.m_serverInformationFails
                ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                           QStringLiteral("the server information is not available"))
                : message.createReply(QList<QVariant>{QStringLiteral("fake"),
                                                      QStringLiteral("journal-glimm-tests"),
                                                      QStringLiteral("1.0"), QStringLiteral("1.2")});
        // After holdServerInformation(2) the next two replies are kept, and the third goes out at
        // once.
        if (m_owner.m_heldServerInformation > 0) {
            --m_owner.m_heldServerInformation;
            m_owner.m_heldReplies.append({connection, reply});
            return;
        }
        connection.send(reply);
    }

    FakeNotificationService& m_owner;
};

FakeNotificationService::FakeNotificationService(const QString& busAddress)
    : m_bus(std::make_unique<FakeBusService>(busAddress, notificationsInterface, notificationsPath,
                                             new Server(*this)))
{
}

FakeNotificationService::~FakeNotificationService()
{
    // Server reaches back into this object's mutex and lists, so the service has to go while they
    // still exist.
    m_bus.reset();
}

void FakeNotificationService::setCapabilities(const QStringList& capabilities)
{
    std::lock_guard lock(m_mutex);
    m_capabilities = capabilities;
}

void FakeNotificationService::setServerInformationFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_serverInformationFails = fails;
}

void FakeNotificationService::holdServerInformation(int count)
{
    std::lock_guard lock(m_mutex);
    // Sets the number rather than adding to it. 0 lets later calls through but does not send what
    // is already held.
    m_heldServerInformation = count;
}

void FakeNotificationService::releaseHeldServerInformation()
{
    QList<std::pair<QDBusConnection, QDBusMessage>> held;
    {
        std::lock_guard lock(m_mutex);
        // The swap empties the list under the lock, so each reply is sent once and a second
        // release finds nothing. Sending happens after the unlock, in the order in which the calls
        // came.
        held.swap(m_heldReplies);
    }
    for (const auto& [connection, reply] : held) {
        QDBusConnection(connection).send(reply);
    }
}

int FakeNotificationService::serverInformationCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_serverInformationCalls;
}

QList<FakeNotificationService::Notification> FakeNotificationService::notifications() const
{
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

bool FakeNotificationService::waitForNotifications(int count, std::chrono::milliseconds timeout) const
{
    // The condition goes through notifications() and so takes the lock anew for each check. More
    // notifications than asked for also satisfy it.
    return processEventsUntil([&] { return notifications().size() >= count; }, timeout);
}

} // namespace jg::test
