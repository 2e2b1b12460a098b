#include "Platform/Notifications/DoneNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLatin1StringView>
#include <QVariantMap>

namespace jg::DoneNotifier {

namespace {

constexpr QLatin1StringView applicationName{"Journal Glimm"};
// The service's own default; each server decides how long that is.
constexpr int serverDefaultTimeout = -1;

using Finished = std::function<void(bool delivered)>;

void report(const Finished& finished, bool delivered)
{
    if (finished) {
        finished(delivered);
    }
}

// Runs `next` on this thread when the call has been answered.
void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> next)
{
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [next = std::move(next)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         next(*answered);
                     });
}

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                          QString::fromLatin1(interface), method);
}

void sendNotification(QDBusConnection bus, const QString& title, const QString& body,
                      const QStringList& capabilities, const Finished& finished)
{
    QVariantMap hints;
    if (const QString desktopEntry = QGuiApplication::desktopFileName(); !desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    }
    QDBusMessage notify = serviceCall(QStringLiteral("Notify"));
    // replaces_id 0: every notification is a new one.
    notify << QString(applicationName) << uint(0) << QString() << title << bodyForService(body, capabilities)
           << QStringList() << hints << serverDefaultTimeout;
    whenAnswered(bus.asyncCall(notify),
                 [finished](const QDBusPendingCall& answer) { report(finished, !answer.isError()); });
}

} // namespace

bool isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(QString::fromLatin1(service));
    return owned.isValid() && owned.value();
}

Authorization authorization()
{
    return isAvailable() ? Authorization::authorized : Authorization::notDetermined;
}

void askServerInformation(std::function<void(bool answered)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answered(false);
        return;
    }
    whenAnswered(
        bus.asyncCall(serviceCall(QStringLiteral("GetServerInformation"))),
        [answered = std::move(answered)](const QDBusPendingCall& answer) { answered(!answer.isError()); });
}

void prepare() {}

void post(const QString& title, const QString& body, Finished finished)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        report(finished, false);
        return;
    }
    // Only a running service is used: a call to an unowned name could start
    // one through bus activation, which the availability rule leaves out.
    const QDBusPendingCall owned =
        bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), QString::fromLatin1(service));
    whenAnswered(owned, [bus, title, body, finished](const QDBusPendingCall& answer) {
        const QDBusPendingReply<bool> reply(answer);
        if (reply.isError() || !reply.value()) {
            report(finished, false);
            return;
        }
        // The capabilities are asked each time: the service may have been
        // replaced by another one since the last notification.
        whenAnswered(bus.asyncCall(serviceCall(QStringLiteral("GetCapabilities"))),
                     [bus, title, body, finished](const QDBusPendingCall& capabilitiesAnswer) {
                         const QDBusPendingReply<QStringList> capabilities(capabilitiesAnswer);
                         if (capabilities.isError()) {
                             report(finished, false);
                             return;
                         }
                         sendNotification(bus, title, body, capabilities.value(), finished);
                     });
    });
}

QString diagnose()
{
    if (!isAvailable()) {
        return QStringLiteral("notifications unavailable (no notification service)");
    }
    // There is never a question to ask, so no request part: the state is read
    // before and after all the same, as the line's readers expect both.
    const int before = int(authorization());
    const int after = int(authorization());
    return QStringLiteral("status before=%1 status after=%2").arg(before).arg(after);
}

QString bodyForService(const QString& body, const QStringList& capabilities)
{
    if (!capabilities.contains(QStringLiteral("body-markup"))) {
        return body;
    }
    // A title is the user's own text: with markup on, "<a href=…>" would
    // become a link and "&lt;" a different text.
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar character : body) {
        switch (character.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

} // namespace jg::DoneNotifier
