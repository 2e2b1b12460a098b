#include "Platform/Power/SessionSignals.h"

#include "JournalCore/Support/Log.h"
#include "Platform/Power/Logind.h"

#include <atomic>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLatin1StringView>
#include <QVariantMap>

namespace jg {

namespace {

constexpr QLatin1StringView sessionInterface{"org.freedesktop.login1.Session"};
constexpr QLatin1StringView propertiesInterface{"org.freedesktop.DBus.Properties"};

struct ScreenSaver {
    QLatin1StringView service;
    QLatin1StringView interface;
};

// Desktops announce their screen lock under one of these names; a desktop
// that offers both only repeats a notice the lock already acted on.
constexpr ScreenSaver screenSavers[] = {
    {QLatin1StringView("org.freedesktop.ScreenSaver"), QLatin1StringView("org.freedesktop.ScreenSaver")},
    {QLatin1StringView("org.gnome.ScreenSaver"), QLatin1StringView("org.gnome.ScreenSaver")},
};

QString uniqueConnectionName(const char* kind)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("jg-session-%1-%2").arg(QLatin1StringView(kind)).arg(++counter);
}

QDBusConnection openConnection(const QString& name, const QString& address, QDBusConnection::BusType type)
{
    return address.isEmpty() ? QDBusConnection::connectToBus(type, name)
                             : QDBusConnection::connectToBus(address, name);
}

QString describeBusError(const QDBusError& error)
{
    if (!error.isValid()) {
        return QStringLiteral("no bus connection");
    }
    return error.message().isEmpty() ? error.name() : error.name() + QStringLiteral(": ") + error.message();
}

} // namespace

SessionSignals::SessionSignals(Buses buses, QObject* parent) : QObject(parent), m_buses(std::move(buses)) {}

SessionSignals::~SessionSignals()
{
    // The connections' private parts live until the last handle is gone;
    // this only takes the names off Qt's list of open connections.
    if (!m_systemName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_systemName);
    }
    if (!m_sessionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_sessionName);
    }
}

void SessionSignals::watch()
{
    if (m_watching) {
        return;
    }
    m_watching = true;
    watchLogind();
    watchScreenSavers();
}

// MARK: - logind

void SessionSignals::watchLogind()
{
    m_logind = std::make_unique<Logind>(m_buses.system);
    connect(m_logind.get(), &Logind::prepareForSleep, this, &SessionSignals::receiveSleep);
    // PrepareForSleep, and the session's Lock, Unlock and property changes.
    m_subscriptions += 4;
    try {
        m_logind->watchPowerSignals();
    } catch (const Logind::Error& error) {
        log(QStringLiteral("session: logind's sleep, session and screen-lock notices are off (") +
            error.message() + QStringLiteral(")"));
        return;
    }
    m_systemName = uniqueConnectionName("system");
    QDBusConnection bus = openConnection(m_systemName, m_buses.system, QDBusConnection::SystemBus);
    // Sessions are subscribed to by interface, whatever their path: which
    // path is ours is known only once logind answers, and notices of other
    // sessions are dropped on arrival.
    bus.connect(login1::service, QString(), sessionInterface, QStringLiteral("Lock"), this,
                SLOT(receiveSessionLock(QDBusMessage)));
    bus.connect(login1::service, QString(), sessionInterface, QStringLiteral("Unlock"), this,
                SLOT(receiveSessionUnlock(QDBusMessage)));
    bus.connect(login1::service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"),
                QStringList{sessionInterface}, QString(), this, SLOT(receiveSessionProperties(QDBusMessage)));
    askForOwnSession();
}

void SessionSignals::askForOwnSession()
{
    QDBusConnection bus(m_systemName);
    QDBusMessage call = QDBusMessage::createMethodCall(
        login1::service, login1::managerPath, login1::managerInterface, QStringLiteral("GetSession"));
    // "auto": the caller's own session, or the user's graphical one when
    // the program was started outside a session.
    call << QStringLiteral("auto");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *answered;
        if (reply.isError()) {
            log(QStringLiteral("session: logind did not name our session (") +
                describeBusError(reply.error()) +
                QStringLiteral("); session lock and switch notices are off"));
            return;
        }
        m_sessionPath = reply.value().path();
        readLockedHint();
    });
}

void SessionSignals::readLockedHint()
{
    QDBusConnection bus(m_systemName);
    QDBusMessage call = QDBusMessage::createMethodCall(login1::service, m_sessionPath, propertiesInterface,
                                                       QStringLiteral("Get"));
    call << QString(sessionInterface) << QStringLiteral("LockedHint");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        // An older logind has no such property: the screen then counts as
        // unlocked until a change says otherwise.
        const QDBusPendingReply<QDBusVariant> reply = *answered;
        if (!reply.isError() && reply.value().variant().toBool()) {
            emit lockedHintChanged(true);
        }
    });
}

bool SessionSignals::isOwnSession(const QDBusMessage& message) const
{
    return !m_sessionPath.isEmpty() && message.path() == m_sessionPath;
}

void SessionSignals::receiveSleep(bool start)
{
    if (start) {
        emit willSleep();
    }
}

void SessionSignals::receiveSessionLock(const QDBusMessage& message)
{
    if (isOwnSession(message)) {
        emit screenLocked();
    }
}

void SessionSignals::receiveSessionUnlock(const QDBusMessage& message)
{
    if (isOwnSession(message)) {
        emit screenUnlocked();
    }
}

void SessionSignals::receiveSessionProperties(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!isOwnSession(message) || arguments.size() < 2) {
        return;
    }
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    if (const auto locked = changed.constFind(QStringLiteral("LockedHint")); locked != changed.constEnd()) {
        emit lockedHintChanged(locked->toBool());
    }
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active == changed.constEnd()) {
        return;
    }
    if (active->toBool()) {
        emit sessionBecameActive();
    } else {
        emit sessionResigned();
    }
}

// MARK: - Screen savers

void SessionSignals::watchScreenSavers()
{
    m_subscriptions += int(std::size(screenSavers));
    m_sessionName = uniqueConnectionName("user");
    QDBusConnection bus = openConnection(m_sessionName, m_buses.session, QDBusConnection::SessionBus);
    if (!bus.isConnected()) {
        log(QStringLiteral("session: screen saver notices are off (") + describeBusError(bus.lastError()) +
            QStringLiteral(")"));
        return;
    }
    for (const ScreenSaver& saver : screenSavers) {
        // Desktops differ in the path they announce from; any path of the
        // service counts.
        bus.connect(saver.service, QString(), saver.interface, QStringLiteral("ActiveChanged"), this,
                    SLOT(receiveScreenSaver(bool)));
    }
}

void SessionSignals::receiveScreenSaver(bool active)
{
    emit screenSaverActiveChanged(active);
    if (active) {
        emit screenLocked();
    } else {
        emit screenUnlocked();
    }
}

} // namespace jg
