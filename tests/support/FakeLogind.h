#pragma once

#include "FakeBusService.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <QList>
#include <QString>
#include <thread>
#include <vector>

namespace jg::test {

// logind's manager on a private bus: answers Inhibit with one end of a pipe
// and watches the other end, so a test sees when (and whether) the caller
// released its lock; sends PrepareForSleep and PrepareForShutdown on demand.
// It also has one session, which GetSession names for any id, and sends
// that session's Lock, Unlock, Active and LockedHint changes on demand.
// Calls are answered on a thread of the fake's own, so a test may block its
// GUI thread and still be served.
class FakeLogind {
public:
    using Clock = std::chrono::steady_clock;

    struct Lock {
        QString what;
        QString who;
        QString why;
        QString mode;
        Clock::time_point takenAt;
        std::optional<Clock::time_point> releasedAt;
    };

    // Connects to the bus at `busAddress` and owns org.freedesktop.login1 there.
    explicit FakeLogind(const QString& busAddress);
    ~FakeLogind();

    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Empty when the fake serves; otherwise why it could not.
    QString setUpError() const { return m_bus->setUpError(); }

    // From now on Inhibit fails with this D-Bus error name (empty: answer again).
    void refuseInhibit(const QString& errorName);

    QList<Lock> locks() const;
    qsizetype lockCount() const;
    // Waits until at least `count` locks were handed out.
    bool waitForLockCount(qsizetype count, std::chrono::milliseconds timeout) const;
    // Waits until lock number `index` (from 0) is released by every holder.
    bool waitForRelease(qsizetype index, std::chrono::milliseconds timeout) const;

    void sendPrepareForSleep(bool start);
    void sendPrepareForShutdown(bool start);

    // The path of the fake's one session.
    static QString sessionPath();
    // Lock (true) or Unlock (false) of the session at `path`.
    void sendSessionLock(bool lock, const QString& path = sessionPath());
    // A PropertiesChanged of the session's Active property.
    void sendSessionActive(bool active, const QString& path = sessionPath());
    // A PropertiesChanged of the session's LockedHint property.
    void sendSessionLockedHint(bool locked, const QString& path = sessionPath());
    // GetSession calls answered so far.
    int sessionLookups() const;

private:
    class Manager;
    friend class Manager;

    // On the fake's thread: a new lock; returns the end the caller keeps.
    int takeLock(const QString& what, const QString& who, const QString& why, const QString& mode);
    void watchRelease(qsizetype index, int readEnd);
    void send(const QString& member, bool start);
    void sendSessionProperty(const QString& name, bool value, const QString& path);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QList<Lock> m_locks;
    QString m_refusal;
    int m_sessionLookups = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_watchers;
    // Last, so the service answers only once everything it touches exists.
    std::unique_ptr<FakeBusService> m_bus;
};

} // namespace jg::test
