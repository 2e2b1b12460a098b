/*
 * Talks to logind over a D-Bus connection of its own: relays its sleep and shutdown signals as Qt
 * signals and takes inhibitor locks. Failures of either are thrown as Error, with a flag that
 * tells a missing service from one that refused or answered badly. Signals arrive only after
 * watchPowerSignals(); inhibit() works without it.
 */
#include "Platform/Power/Logind.h"

#include <atomic>
#include <QDBusError>
#include <QDBusMessage>
#include <QLatin1StringView>

namespace jg {

namespace {

// logind answers an inhibit request at once; a longer wait means it hangs,
// and the caller is better off without the lock than stuck.
constexpr int inhibitTimeoutMilliseconds = 5000;

QString logindConnectionName()
{
    // Qt finds connections by name and hands out the existing one when a name is taken. Numbering
    // them, jg-logind-1, then jg-logind-2, keeps one object's destructor from disconnecting
    // another's name.
    static std::atomic<int> counter{0};
    return QStringLiteral("jg-logind-%1").arg(++counter);
}

QDBusConnection openConnection(const QString& name, const QString& busAddress)
{
    if (busAddress.isEmpty()) {
        return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    }
    return QDBusConnection::connectToBus(busAddress, name);
}

bool meansServiceMissing(const QDBusError& error)
{
    // QDBusError has no type for this error, so it is matched by name; the switch would send it to
    // the default.
    if (error.name() == QLatin1StringView("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return true;
    }
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
        return true;
    // A timeout or a denied request ends here: it does not show that logind is missing.
    default:
        return false;
    }
}

QString logindDescribe(const QDBusError& error)
{
    const QString message = error.message();
    if (message.isEmpty()) {
        return error.name();
    }
    // With both parts the text is "name: message"; with one missing, the other stands alone,
    // without the colon.
    return error.name().isEmpty() ? message : error.name() + QStringLiteral(": ") + message;
}

} // namespace

Logind::Error::Error(const QString& message, bool serviceMissing)
    : std::runtime_error(message.toStdString()), m_serviceMissing(serviceMissing)
{
}

Logind::Logind(const QString& busAddress, QObject* parent)
    : QObject(parent), m_connectionName(logindConnectionName()),
      m_connection(openConnection(m_connectionName, busAddress))
{
}

Logind::~Logind()
{
    // The connection's private part lives until the last handle is gone;
    // this only takes the name off Qt's list of open connections.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool Logind::isConnected() const
{
    return m_connection.isConnected();
}

QString Logind::connectionError() const
{
    if (m_connection.isConnected()) {
        return QString();
    }
    const QDBusError error = m_connection.lastError();
    return error.isValid() ? logindDescribe(error) : QStringLiteral("no bus connection");
}

void Logind::watchPowerSignals()
{
    if (!m_connection.isConnected()) {
        throw Error(connectionError(), true);
    }
    // SLOT() names the slot as text, so a change to its name or its bool parameter must be made
    // here too; the compiler does not notice a mismatch.
    const bool sleepWatched =
        m_connection.connect(login1::service, login1::managerPath, login1::managerInterface,
                             QStringLiteral("PrepareForSleep"), this, SLOT(receivePrepareForSleep(bool)));
    const bool shutdownWatched = m_connection.connect(
        login1::service, login1::managerPath, login1::managerInterface, QStringLiteral("PrepareForShutdown"),
        this, SLOT(receivePrepareForShutdown(bool)));
    // Both subscriptions are needed, so one refusal fails the whole call. The service counts as
    // missing only if the connection itself is gone.
    if (!sleepWatched || !shutdownWatched) {
        const QDBusError error = m_connection.lastError();
        throw Error(error.isValid() ? logindDescribe(error)
                                    : QStringLiteral("the bus refused the subscription"),
                    !m_connection.isConnected());
    }
}

QDBusUnixFileDescriptor Logind::inhibit(const QString& what, const QString& who, const QString& why,
                                        const QString& mode)
{
    if (!m_connection.isConnected()) {
        throw Error(connectionError(), true);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(login1::service, login1::managerPath,
                                                       login1::managerInterface, QStringLiteral("Inhibit"));
    call << what << who << why << mode;
    // Blocks the calling thread, for up to 5 seconds when no answer comes.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, inhibitTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(reply);
        throw Error(logindDescribe(error), meansServiceMissing(error));
    }
    // The size is tested first because first() must not be called on an empty list.
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.size() != 1 || !arguments.first().canConvert<QDBusUnixFileDescriptor>()) {
        throw Error(QStringLiteral("logind answered Inhibit without a file descriptor"), false);
    }
    QDBusUnixFileDescriptor descriptor = arguments.first().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        throw Error(QStringLiteral("logind answered Inhibit with an invalid file descriptor"), false);
    }
    // The lock lasts while the descriptor is open. Copies share it and the last one closes it, so
    // the caller must keep one for as long as the lock is wanted.
    return descriptor;
}

void Logind::receivePrepareForSleep(bool start)
{
    emit prepareForSleep(start);
}

void Logind::receivePrepareForShutdown(bool start)
{
    emit prepareForShutdown(start);
}

} // namespace jg
