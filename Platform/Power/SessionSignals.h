#pragma once

#include <memory>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace jg {

class Logind;

// The desktop session's notices the app lock acts on: the system going to
// sleep (logind's PrepareForSleep), our session's screen being locked or
// unlocked (logind's session Lock and Unlock, or a screen saver's
// ActiveChanged on the session bus: org.freedesktop.ScreenSaver and
// org.gnome.ScreenSaver), and the user switching to another session and back
// (the session's Active property). Lives on the GUI thread; signals arrive
// there.
class SessionSignals : public QObject {
    Q_OBJECT

public:
    // Empty addresses: the system bus and the session bus; otherwise the bus
    // at that address ("unix:path=…"; tests run fakes there).
    struct Buses {
        QString system;
        QString session;
    };

    explicit SessionSignals(Buses buses = {}, QObject* parent = nullptr);
    ~SessionSignals() override;

    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // Subscribes once to every notice. A bus that cannot be reached logs one
    // line and leaves its notices off; the rest still work.
    void watch();
    // The subscriptions asked for, whether or not a bus answers them.
    int subscriptionCount() const { return m_subscriptions; }
    // logind has named our session; its notices are acted on from now on.
    bool knowsOwnSession() const { return !m_sessionPath.isEmpty(); }

signals:
    void willSleep();
    void screenLocked();
    void screenUnlocked();
    // Another session took the seat, or ours came back.
    void sessionResigned();
    void sessionBecameActive();
    // The session's screen locker came up (true) or went (false): logind's
    // LockedHint, read once our session is known and then as it changes.
    void lockedHintChanged(bool locked);
    // A screen saver blanked or locked the screen (true), or stopped.
    void screenSaverActiveChanged(bool active);

private slots:
    void receiveSleep(bool start);
    void receiveSessionLock(const QDBusMessage& message);
    void receiveSessionUnlock(const QDBusMessage& message);
    void receiveSessionProperties(const QDBusMessage& message);
    void receiveScreenSaver(bool active);

private:
    void watchLogind();
    void watchScreenSavers();
    void askForOwnSession();
    void readLockedHint();
    bool isOwnSession(const QDBusMessage& message) const;

    Buses m_buses;
    std::unique_ptr<Logind> m_logind;
    QString m_systemName;
    QString m_sessionName;
    // Our session's object path, once logind has named it; until then
    // session notices are ignored, since they may be another session's.
    QString m_sessionPath;
    int m_subscriptions = 0;
    bool m_watching = false;
};

} // namespace jg
