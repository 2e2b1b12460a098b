#pragma once

#include "JournalGlimm/SelfTest/FakeCloudRequest.h"

#include <map>
#include <memory>
#include <mutex>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

class QObject;
class QThread;

namespace jg {

// A stand-in for the managed cloud service, so the cloud self-test can run
// the application's real sync against it: the object API under
// "/api/v1/cloud" on 127.0.0.1, one request per connection, object bodies
// kept as files under `root`, one journal key, two switches that make it
// refuse writes, and counters that show what the client did.
//
// The listener and its connections live on a thread of their own and handle
// one request at a time. `mutex` guards everything below it; it is never held
// across socket or file work, and the scenario takes it (through the hooks,
// or `state()`) to read counters and set switches.
class FakeCloudWorker {
public:
    static constexpr const char* basePath = "/api/v1/cloud";
    static constexpr qint64 defaultUploadLimit = 268435456;

    // Fixed for a server's life; the tests' wrapper may change them.
    struct Limits {
        qint64 uploadBytes = defaultUploadLimit;
        qint64 quotaBytes = 21474836480;
        int pageSize = 25;
    };

    struct Meta {
        qint64 size = 0;
        QString etag; // 32 lower-case hexadecimal digits
        QDateTime modifiedAt;

        bool operator==(const Meta&) const = default;
    };

    // What `mutex` guards, as the scenario reads and sets it.
    struct State {
        std::map<QString, Meta> meta;
        bool full = false;
        bool readOnlyMode = false;
        QByteArray key;
        quint32 keyNumber = 1;
        qint64 requests = 0;
        qint64 pages = 0;
        qint64 writes = 0;
        qint64 rejected = 0;
        qint64 wrongKey = 0;
        qint64 keyChangedRefusals = 0;
    };

    // Makes `root` (and missing parents) and draws the key. Throws
    // JournalError::storage when the folder cannot be made, or "No random
    // bytes" when the random generator fails.
    explicit FakeCloudWorker(const QString& root);
    FakeCloudWorker(const QString& root, Limits limits);
    ~FakeCloudWorker();
    FakeCloudWorker(const FakeCloudWorker&) = delete;
    FakeCloudWorker& operator=(const FakeCloudWorker&) = delete;

    // Listens on 127.0.0.1 at `port` (0: any free port) and returns the port
    // it listens on; throws JournalError::network with the listener's error.
    quint16 start(quint16 port = 0);
    // Closes the listener and every open connection; object files stay.
    void stop();

    const QString& root() const { return m_root; }
    // "gl-cloud-" and a new lower-case UUID: the only bearer token taken.
    const QString& token() const { return m_token; }

    // Runs `change` on the guarded state under the lock.
    template <typename Change> auto withState(Change&& change)
    {
        std::lock_guard lock(m_mutex);
        return change(m_state);
    }
    State state() const;

    // The router: every complete request, answered as a whole reply.
    QByteArray handle(const FakeCloudRequest& request);

    // Not empty, no leading, trailing or doubled slash, no ".." piece, under
    // "entries/" or "reflections/".
    static bool isValidKey(const QString& key);
    // The first 16 bytes of the SHA-256 digest in lower-case hexadecimal.
    static QString entityTag(const QByteArray& body);

    // "k" and the key number.
    QString keyID() const;
    qint64 bytesUsed() const;
    // The stored bodies read from their files; an unreadable file is left out.
    QMap<QString, QByteArray> snapshot() const;
    // Forgets every object and moves to a new key, one number up.
    void wipeAndReplaceKey();

    // Hooks for the tests' wrapper, which plays services with other keys,
    // quotas and seeded objects.
    void useKey(const QByteArray& key, quint32 number);
    void setLimits(const Limits& limits);
    // Stores `body` under `key` as it is, past every check.
    void storeObject(const QString& key, const QByteArray& body);

private:
    class Listener;

    QByteArray reply(int status, const QByteArray& body, const QString& contentType = {},
                     const QList<QPair<QString, QString>>& extra = {});
    QByteArray error(int status, const QString& code, const QString& message);
    QByteArray json(int status, const QJsonObject& object, const QList<QPair<QString, QString>>& extra = {});
    QByteArray keyReply();
    QByteArray usageReply();
    QByteArray list(const QString& prefix, const std::optional<QString>& cursor);
    QByteArray get(const QString& key);
    QByteArray put(const QString& key, const QByteArray& body);
    QByteArray remove(const QString& key);
    QByteArray objectRoute(const QString& method, const QString& encodedKey, const QByteArray& body);
    QString filePath(const QString& key) const;
    void writeObject(const QString& key, const QByteArray& body);
    qint64 bytesUsedLocked() const;

    const QString m_root;
    const QString m_token;

    mutable std::mutex m_mutex;
    Limits m_limits;
    State m_state;

    // Last: stopped before the state it answers from goes away.
    std::unique_ptr<Listener> m_listener;
};

} // namespace jg
