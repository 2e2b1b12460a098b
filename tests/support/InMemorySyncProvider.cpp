/*
 * Plays a remote store for sync tests, with objects held in a map behind one mutex. Provider
 * uploads and removals first check the stop token and then the write gate, while put() skips both
 * so a test can plant objects even when writes are refused. Both ways of writing end in store(),
 * which stamps the time and the etag. Downloads and listings check the token but not the gate.
 */
#include "support/InMemorySyncProvider.h"

#include "JournalCore/Support/JournalError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace jg {

namespace {

// The refusal a closed gate throws; recognised by type, not by wording.
class WritesRefused : public std::exception {
public:
    const char* what() const noexcept override { return "writes are refused for now"; }
};

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

} // namespace

InMemorySyncProvider::InMemorySyncProvider(Clock clock) : m_clock(std::move(clock))
{
    // store() calls the clock without testing it, so an empty one is replaced here with the
    // current UTC time.
    if (!m_clock) {
        m_clock = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
}

QList<RemoteObject> InMemorySyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    throwIfStopped(stop);
    const std::lock_guard lock(m_mutex);
    QList<RemoteObject> rows;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        // An empty prefix matches every key and so lists the whole store.
        if (it.key().startsWith(prefix)) {
            rows.append(row(it.key(), it.value()));
        }
    }
    return rows;
}

void InMemorySyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    throwIfStopped(stop);
    // bytes() returns a copy and frees the lock, so writing the file does not hold up other calls.
    const auto stored = bytes(key);
    if (!stored) {
        throw JournalError::sync(QStringLiteral("No object stored under ") + key);
    }
    // QSaveFile replaces the destination only on commit, so a failed write leaves an earlier file
    // there as it was.
    QSaveFile file(destinationPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(*stored) != stored->size() || !file.commit()) {
        throw JournalError::storage(QStringLiteral("Could not write ") + destinationPath);
    }
}

void InMemorySyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                  std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

void InMemorySyncProvider::remove(const QString& key, std::stop_token stop)
{
    throwIfStopped(stop);
    checkWritable();
    const std::lock_guard lock(m_mutex);
    // Removing a key that is not stored is no error.
    m_objects.remove(key);
}

std::optional<RemoteObject> InMemorySyncProvider::uploadReportingObject(const QString& key,
                                                                        const QString& sourcePath,
                                                                        const QString& contentType,
                                                                        std::stop_token stop)
{
    // The stop is tested before the gate, so a stopped upload reports cancellation even while
    // writes are refused. It is not tested again once the file is being read.
    throwIfStopped(stop);
    checkWritable();
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw JournalError::storage(QStringLiteral("Could not read ") + sourcePath);
    }
    return store(key, file.readAll(), contentType);
}

// Rethrowing is the way to learn the type behind an exception pointer. `error` must hold an
// exception, since rethrowing a null pointer is undefined. The catch-all keeps the noexcept
// promise.
bool InMemorySyncProvider::isWriteRefusal(const std::exception_ptr& error) const noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const WritesRefused&) {
        return true;
    } catch (...) {
        return false;
    }
}

void InMemorySyncProvider::put(const QString& key, const QByteArray& bytes, const QString& contentType)
{
    store(key, bytes, contentType);
}

std::optional<QByteArray> InMemorySyncProvider::bytes(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_objects.constFind(key);
    return it == m_objects.cend() ? std::nullopt : std::optional(it->bytes);
}

std::optional<QString> InMemorySyncProvider::contentType(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_objects.constFind(key);
    return it == m_objects.cend() ? std::nullopt : std::optional(it->contentType);
}

QStringList InMemorySyncProvider::keys() const
{
    const std::lock_guard lock(m_mutex);
    QStringList keys = m_objects.keys();
    // Sorting gives tests an order they can compare against, whatever order the objects were added
    // in.
    keys.sort();
    return keys;
}

void InMemorySyncProvider::checkWritable() const
{
    if (!allowsWrites()) {
        throw WritesRefused();
    }
}

RemoteObject InMemorySyncProvider::store(const QString& key, const QByteArray& bytes,
                                         const QString& contentType)
{
    // The etag is the MD5 of the content in hex, so the same bytes give the same etag under any
    // key or at any time.
    const QString etag =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const Stored stored{bytes, contentType, m_clock(), etag};
    const std::lock_guard lock(m_mutex);
    // Inserting under an existing key replaces its bytes, content type, time and etag together.
    m_objects.insert(key, stored);
    return row(key, stored);
}

RemoteObject InMemorySyncProvider::row(const QString& key, const Stored& stored)
{
    return {key, stored.bytes.size(), stored.modifiedAt, stored.etag};
}

} // namespace jg
