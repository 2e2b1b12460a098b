/*
 * Plays logind by handing the caller of Inhibit the write end of a pipe and keeping the read end,
 * which hangs up once the last copy of the write end is closed. Manager receives the bus calls,
 * takeLock() records each lock and starts a watcher thread for it, and watchRelease() stamps the
 * time of release. The lock list, refusal, lookup counter and stop flag are shared between these
 * threads and the test under m_mutex, and m_changed wakes the waiting test when a lock is taken or
 * released.
 */
#include "FakeLogind.h"

#include <fcntl.h>
#include <poll.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <unistd.h>

namespace jg::test {

namespace {

const QString servicePath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

// The object at /org/freedesktop/login1, answering on the fake's thread.
class FakeLogind::Manager : public QDBusVirtualObject {
public:
    explicit Manager(FakeLogind& owner) : m_owner(owner) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.login1.Manager\">"
                              "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"h\" direction=\"out\"/></method>"
                              "<signal name=\"PrepareForSleep\"><arg type=\"b\"/></signal>"
                              "<method name=\"GetSession\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"o\" direction=\"out\"/></method>"
                              "<signal name=\"PrepareForShutdown\"><arg type=\"b\"/></signal>"
                              "</interface>");
    }

    // Returning true means the call has been answered here, with a result or an error; false
    // leaves the message to QtDBus.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.path() == servicePath && message.interface() == managerInterface &&
            message.member() == QStringLiteral("GetSession") && message.signature() == QStringLiteral("s")) {
            {
                // Counted before the reply goes out, so a caller that has its answer finds the
                // lookup already in sessionLookups().
                std::lock_guard lock(m_owner.m_mutex);
                ++m_owner.m_sessionLookups;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath()))));
            return true;
        }
        // The signature check also protects the code below, which reads four arguments by
        // position.
        if (message.path() != servicePath || message.interface() != managerInterface ||
            message.member() != QStringLiteral("Inhibit") || message.signature() != QStringLiteral("ssss")) {
            return false;
        }
        QString refusal;
        {
            std::lock_guard lock(m_owner.m_mutex);
            refusal = m_owner.m_refusal;
        }
        // A refused call never gets to takeLock(), so it adds nothing to locks().
        if (!refusal.isEmpty()) {
            connection.send(message.createErrorReply(refusal, QStringLiteral("refused by the test")));
            return true;
        }
        const QList<QVariant> arguments = message.arguments();
        const int kept = m_owner.takeLock(arguments.at(0).toString(), arguments.at(1).toString(),
                                          arguments.at(2).toString(), arguments.at(3).toString());
        // The descriptor object takes its own copy; ours is closed at once so
        // that only the caller holds the lock.
        const QDBusUnixFileDescriptor descriptor(kept);
        ::close(kept);
        connection.send(message.createReply(QVariant::fromValue(descriptor)));
        return true;
    }

private:
    FakeLogind& m_owner;
};

FakeLogind::FakeLogind(const QString& busAddress)
    : m_bus(std::make_unique<FakeBusService>(busAddress, QStringLiteral("org.freedesktop.login1"),
                                             servicePath, new Manager(*this), true))
{
}

// The order matters. The bus service goes first so that no further Inhibit can add a watcher while
// the loop runs over them. The flag then ends the watchers whose lock is still held, and the mutex
// is free again before join() because they need it to read the flag.
FakeLogind::~FakeLogind()
{
    m_bus.reset();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    for (std::thread& watcher : m_watchers) {
        watcher.join();
    }
}

void FakeLogind::refuseInhibit(const QString& errorName)
{
    std::lock_guard lock(m_mutex);
    m_refusal = errorName;
}

QList<FakeLogind::Lock> FakeLogind::locks() const
{
    std::lock_guard lock(m_mutex);
    return m_locks;
}

qsizetype FakeLogind::lockCount() const
{
    std::lock_guard lock(m_mutex);
    return m_locks.size();
}

// Entries stay in the list after their release, so locks already given back count too. False means
// the time ran out first.
bool FakeLogind::waitForLockCount(qsizetype count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_locks.size() >= count; });
}

// An index that does not exist yet is waited for as well: the size check keeps at() in range until
// that lock is taken.
bool FakeLogind::waitForRelease(qsizetype index, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(
        lock, timeout, [&] { return index < m_locks.size() && m_locks.at(index).releasedAt.has_value(); });
}

void FakeLogind::sendPrepareForSleep(bool start)
{
    send(QStringLiteral("PrepareForSleep"), start);
}

void FakeLogind::sendPrepareForShutdown(bool start)
{
    send(QStringLiteral("PrepareForShutdown"), start);
}

QString FakeLogind::sessionPath()
{
    return QStringLiteral("/org/freedesktop/login1/session/_31");
}

// Both signals go out without arguments; the path alone tells which session is meant.
void FakeLogind::sendSessionLock(bool lock, const QString& path)
{
    m_bus->sendSignal(path, sessionInterface, lock ? QStringLiteral("Lock") : QStringLiteral("Unlock"), {});
}

void FakeLogind::sendSessionActive(bool active, const QString& path)
{
    sendSessionProperty(QStringLiteral("Active"), active, path);
}

void FakeLogind::sendSessionLockedHint(bool locked, const QString& path)
{
    sendSessionProperty(QStringLiteral("LockedHint"), locked, path);
}

// PropertiesChanged carries the interface, a map of new values and a list of invalidated names.
// For sendSessionActive(true) the map is {"Active": true} and the list is empty, so a listener
// gets the value without asking for it.
void FakeLogind::sendSessionProperty(const QString& name, bool value, const QString& path)
{
    const QVariantMap changed{{name, value}};
    m_bus->sendSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), {sessionInterface, changed, QStringList()});
}

int FakeLogind::sessionLookups() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionLookups;
}

void FakeLogind::send(const QString& member, bool start)
{
    m_bus->sendSignal(managerInterface, member, {start});
}

int FakeLogind::takeLock(const QString& what, const QString& who, const QString& why, const QString& mode)
{
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps the ends out of programs started meanwhile: an inherited write end would
    // keep the pipe open and hide the release.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    qsizetype index = 0;
    {
        std::lock_guard lock(m_mutex);
        // The size before the append is the new lock's position, so the third lock gets index 2.
        // It stays valid because locks are never removed. The watcher gets the index rather than a
        // reference, as the list may move its entries when it grows.
        index = m_locks.size();
        m_locks.append(Lock{what, who, why, mode, Clock::now(), std::nullopt});
        m_watchers.emplace_back([this, index, readEnd = ends[0]] { watchRelease(index, readEnd); });
    }
    m_changed.notify_all();
    return ends[1];
}

void FakeLogind::watchRelease(qsizetype index, int readEnd)
{
    // The read end reports a hang-up once the last copy of the write end is closed.
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                break;
            }
        }
        // Nothing is written to the pipe, so the only event to expect is the hang-up, which poll()
        // reports without being asked for it. The wait of 20 ms limits how long a watcher takes to
        // notice m_stopping.
        pollfd descriptor{readEnd, POLLIN, 0};
        if (::poll(&descriptor, 1, 20) > 0 && (descriptor.revents & (POLLHUP | POLLERR)) != 0) {
            {
                // The time is stored under the lock before the notification, so a woken
                // waitForRelease() finds it set.
                std::lock_guard lock(m_mutex);
                m_locks[index].releasedAt = Clock::now();
            }
            m_changed.notify_all();
            break;
        }
    }
    ::close(readEnd);
}

} // namespace jg::test
