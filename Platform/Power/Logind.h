#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <stdexcept>

namespace jg {

// logind's manager object on the system bus, shared by everything that talks
// to it: its power signals and inhibitor locks here, its session lookups in
// SessionSignals.
namespace login1 {
inline constexpr QLatin1StringView service{"org.freedesktop.login1"};
inline constexpr QLatin1StringView managerPath{"/org/freedesktop/login1"};
inline constexpr QLatin1StringView managerInterface{"org.freedesktop.login1.Manager"};
} // namespace login1

// The part of logind's manager (org.freedesktop.login1) that the application
// uses: the sleep and shut-down announcements and inhibitor locks. Each
// instance has a bus connection of its own. Signals reach the instance on the
// thread it lives on, so a monitor that must answer while the GUI thread is
// busy creates its Logind on a thread of its own.
class Logind : public QObject {
    Q_OBJECT

public:
    class Error : public std::runtime_error {
    public:
        Error(const QString& message, bool serviceMissing);
        // No bus, or no logind on it: nothing will ever be announced.
        bool serviceMissing() const { return m_serviceMissing; }
        QString message() const { return QString::fromUtf8(what()); }

    private:
        bool m_serviceMissing;
    };

    // Connects to the system bus when `busAddress` is empty, otherwise to the
    // bus at that address ("unix:path=…"; tests run a fake logind there).
    explicit Logind(const QString& busAddress = QString(), QObject* parent = nullptr);
    ~Logind() override;

    Logind(const Logind&) = delete;
    Logind& operator=(const Logind&) = delete;

    bool isConnected() const;
    // Why the connection could not be made; empty when connected.
    QString connectionError() const;

    // Subscribes to PrepareForSleep and PrepareForShutdown, which then arrive
    // as the signals below. Throws Error when there is no connection or the
    // subscription is refused.
    void watchPowerSignals();

    // Takes an inhibitor lock: `what` such as "sleep" or "idle:sleep", `mode`
    // "delay" or "block". The lock holds until the returned descriptor and
    // every copy of it are gone. Waits for logind's answer (a few seconds at
    // most), so it is never called on the GUI thread. Throws Error.
    QDBusUnixFileDescriptor inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);

signals:
    // `start` true: the system is about to sleep (or shut down); false: it
    // woke up again (or the shut-down was cancelled).
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);

private slots:
    void receivePrepareForSleep(bool start);
    void receivePrepareForShutdown(bool start);

private:
    QString m_connectionName;
    QDBusConnection m_connection;
};

} // namespace jg
