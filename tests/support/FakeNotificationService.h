#pragma once

#include "FakeBusService.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace jg::test {

// The desktop's notification service (org.freedesktop.Notifications) on a
// private bus: announces the capabilities the test sets, records every
// Notify and answers it with a new id, as a notification server does. Calls
// are answered on a thread of the fake's own.
class FakeNotificationService {
public:
    struct Notification {
        QString appName;
        uint replacesID = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Connects to the bus at `busAddress` and owns org.freedesktop.Notifications
    // there; announces "body" and "body-markup" until told otherwise.
    explicit FakeNotificationService(const QString& busAddress);
    ~FakeNotificationService();

    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    // Empty when the fake serves; otherwise why it could not.
    QString setUpError() const { return m_bus->setUpError(); }

    void setCapabilities(const QStringList& capabilities);
    // GetServerInformation answers with an error instead of the server's name.
    void setServerInformationFails(bool fails);
    // Keeps the answers to the next `count` GetServerInformation calls until
    // releaseHeldServerInformation(), as a slow server would.
    void holdServerInformation(int count);
    void releaseHeldServerInformation();
    int serverInformationCalls() const;

    QList<Notification> notifications() const;
    // Runs the GUI thread's events (where posts make their calls) until at
    // least `count` notifications arrived; false on time-out.
    bool waitForNotifications(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    class Server;
    friend class Server;

    mutable std::mutex m_mutex;
    QStringList m_capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    QList<Notification> m_notifications;
    bool m_serverInformationFails = false;
    int m_heldServerInformation = 0;
    int m_serverInformationCalls = 0;
    QList<std::pair<QDBusConnection, QDBusMessage>> m_heldReplies;
    // Last, so the service answers only once everything it touches exists.
    std::unique_ptr<FakeBusService> m_bus;
};

} // namespace jg::test
