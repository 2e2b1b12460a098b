#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace jg {

// The desktop's settings as the XDG desktop portal publishes them
// (org.freedesktop.portal.Settings on the session bus): the colour scheme,
// GNOME's animation switch and whatever else a desktop exposes there. Reads
// are asynchronous, so the GUI thread never waits for a portal that is slow to
// start; answers and changes arrive as signals on the instance's thread.
class SettingsPortal : public QObject {
    Q_OBJECT

public:
    // Uses the session bus; tests put a fake portal on a private one
    // (scripts/with-session-bus). Subscribes to changes at once, before any
    // read, so a change sent after an answer was read is never missed.
    explicit SettingsPortal(QObject* parent = nullptr);
    ~SettingsPortal() override;

    SettingsPortal(const SettingsPortal&) = delete;
    SettingsPortal& operator=(const SettingsPortal&) = delete;

    // Asks for one setting. Exactly one of valueRead or readFailed follows.
    void read(const QString& group, const QString& key);

signals:
    // The value unwrapped from the portal's variants ("color-scheme" is an
    // unsigned number, "enable-animations" a Boolean).
    void valueRead(const QString& group, const QString& key, const QVariant& value);
    // No bus, no portal, or a setting the desktop does not offer.
    void readFailed(const QString& group, const QString& key, const QString& error);
    void settingChanged(const QString& group, const QString& key, const QVariant& value);

private slots:
    void receiveSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QString m_connectionName;
    QDBusConnection m_connection;
};

} // namespace jg
