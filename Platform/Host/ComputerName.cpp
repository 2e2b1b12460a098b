/*
 * Finds a display name for the computer by asking hostnamed over D-Bus and falling back to the
 * local host name, then to a fixed word. The current() overloads join the two sources, and
 * choose() alone decides between them, without any bus.
 */
#include "Platform/Host/ComputerName.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

namespace jg {

namespace {

// hostnamed starts on demand; a second is plenty for it to answer, and the
// sign-in that waits for the name must not hang on a bus that never does.
constexpr std::chrono::milliseconds systemBusTimeout{2000};

} // namespace

QString ComputerName::current()
{
    return current(QDBusConnection::systemBus(), systemBusTimeout);
}

QString ComputerName::current(const QDBusConnection& bus, std::chrono::milliseconds timeout)
{
    return choose(prettyHostname(bus, timeout), QSysInfo::machineHostName());
}

std::optional<QString> ComputerName::prettyHostname(const QDBusConnection& bus,
                                                    std::chrono::milliseconds timeout)
{
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(path),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Get takes an interface name and then a property; hostnamed's interface has the same name as
    // its service, so one constant serves for both.
    call << QString::fromLatin1(service) << QStringLiteral("PrettyHostname");
    // A timeout comes back as an error message, which the type check below turns into no name.
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Get wraps the value in a variant; a reply of another type unwraps to an empty string and so
    // also counts as no name.
    const QString name = reply.arguments().constFirst().value<QDBusVariant>().variant().toString().trimmed();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

QString ComputerName::choose(const std::optional<QString>& prettyName, const QString& machineHostName)
{
    if (prettyName && !prettyName->trimmed().isEmpty()) {
        return prettyName->trimmed();
    }
    if (!machineHostName.trimmed().isEmpty()) {
        return machineHostName.trimmed();
    }
    return QString::fromLatin1(fallback);
}

} // namespace jg
