/*
 * Reads desktop settings from the portal over D-Bus and reports their changes, all by Qt signals.
 * The constructor opens a session-bus connection of its own and subscribes to changes. read
 * returns at once; its outcome arrives later as valueRead or readFailed, so receivers must be
 * connected and an event loop must run. Values from reads and changes alike are unwrapped before
 * they are emitted.
 */
#include "Platform/Appearance/SettingsPortal.h"

#include "JournalCore/Support/Log.h"

#include <atomic>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLatin1StringView>

namespace jg {

namespace {

constexpr QLatin1StringView service{"org.freedesktop.portal.Desktop"};
constexpr QLatin1StringView path{"/org/freedesktop/portal/desktop"};
constexpr QLatin1StringView settingsInterface{"org.freedesktop.portal.Settings"};

// Read answers with the value inside a variant inside the reply's variant;
// some portal versions add one more level. Unwrap every level.
QVariant unwrapped(QVariant value)
{
    // A value nested twice, variant(variant(1)), comes out as 1; a value that is not a
    // QDBusVariant passes unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

QString describe(const QDBusError& error)
{
    if (!error.isValid()) {
        return QStringLiteral("no answer");
    }
    return error.message().isEmpty() ? error.name() : error.name() + QStringLiteral(": ") + error.message();
}

QString uniqueConnectionName()
{
    // Qt shares a connection among users of the same name. A number per object keeps them apart,
    // so one object's destructor cannot close another's connection; the counter is atomic so that
    // threads cannot draw the same number.
    static std::atomic<int> counter{0};
    return QStringLiteral("jg-settings-portal-%1").arg(++counter);
}

} // namespace

SettingsPortal::SettingsPortal(QObject* parent)
    : QObject(parent), m_connectionName(uniqueConnectionName()),
      m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    // The slot's QDBusVariant argument is matched by its type's name, which
    // is only known once the type was registered.
    qRegisterMetaType<QDBusVariant>();
    // A failed subscription is only logged: changes then go unreported, but read can still work.
    if (m_connection.isConnected() &&
        !m_connection.connect(service, path, settingsInterface, QStringLiteral("SettingChanged"), this,
                              SLOT(receiveSettingChanged(QString, QString, QDBusVariant)))) {
        jg::log(QStringLiteral("portal: cannot follow the desktop settings (%1)")
                    .arg(describe(m_connection.lastError())));
    }
}

SettingsPortal::~SettingsPortal()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void SettingsPortal::read(const QString& group, const QString& key)
{
    if (!m_connection.isConnected()) {
        // Queued, so the caller sees the answer the same way as a real one.
        QMetaObject::invokeMethod(
            this,
            [this, group, key, error = describe(m_connection.lastError())] {
                emit readFailed(group, key, QStringLiteral("no session bus (") + error + QLatin1Char(')'));
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    // This object is both the watcher's parent and the connection's context, so if it is destroyed
    // before the answer comes, the lambda does not run.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* done) {
                // Deletion is deferred because the watcher is still emitting its own signal.
                done->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *done;
                // Also true when the answer's type is not the expected variant, so reply.value()
                // below is read only from a well-formed reply.
                if (reply.isError()) {
                    emit readFailed(group, key, describe(reply.error()));
                    return;
                }
                emit valueRead(group, key, unwrapped(QVariant::fromValue(reply.value())));
            });
}

void SettingsPortal::receiveSettingChanged(const QString& group, const QString& key,
                                           const QDBusVariant& value)
{
    emit settingChanged(group, key, unwrapped(value.variant()));
}

} // namespace jg
