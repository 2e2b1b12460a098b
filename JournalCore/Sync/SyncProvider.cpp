/*
 * Supplies the default behaviour of a sync target on top of the listing, upload and download a
 * concrete provider implements, plus helpers that work on any provider. In-memory reads and writes
 * pass through private scratch files, and a conditional write is imitated by looking at the key
 * before and after a plain upload. The helpers find optional abilities by dynamic cast and fall
 * back when a provider lacks them. Damage to stored bytes travels as an exception nested in the
 * error the user sees.
 */
#include "JournalCore/Sync/SyncProvider.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/RawValues.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QScopeGuard>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jg {

// Must agree with operator==, which tells an absent tag from an empty one. Hashing has_value()
// beside the value keeps those two apart, though value_or() turns both into the same text.
size_t qHash(const RemoteObject& object, size_t seed)
{
    return qHashMulti(seed, object.key, object.byteSize, object.modifiedAt.has_value(),
                      object.modifiedAt.value_or(QDateTime()), object.etag.has_value(),
                      object.etag.value_or(QString()));
}

RemoteObjectChanged::RemoteObjectChanged(QString key) : m_key(std::move(key)) {}

const char* RemoteObjectChanged::what() const noexcept
{
    return "the remote object changed since it was read";
}

bool SyncProvider::holdsWritesUntilFlushed() const
{
    return false;
}

// Empty to match holdsWritesUntilFlushed() returning false; a provider that overrides one has to
// override the other.
void SyncProvider::flushWrites() {}

std::optional<RemoteObject> SyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                            const QString& contentType,
                                                            const std::optional<RemoteObject>& expected,
                                                            std::stop_token stop)
{
    // `stop` is copied here, not moved, because the lambda still reads it by reference when the
    // upload starts. Those references stay valid since the write runs before this call returns.
    return SyncProviders::writeLookingBeforeAndAfter(*this, key, expected, stop, [&] {
        return SyncProviders::uploadReportingObject(*this, key, sourcePath, contentType, stop);
    });
}

namespace {

// Downloads `key` into a private scratch file, hands its path to `use` and
// removes the file again, whatever `use` does.
template <typename Use>
auto withDownloadedScratch(SyncProvider& provider, const QString& key, const std::stop_token& stop, Use&& use)
{
    const QString scratch = PrivateScratch::createFile(SyncProviders::downloadScratchPrefix, QString());
    // Set up before the download, so a partly written file is also removed when download() throws.
    const auto removeScratch = qScopeGuard([&scratch] { QFile::remove(scratch); });
    provider.download(key, scratch, stop);
    return use(scratch);
}

} // namespace

std::optional<RemoteObject> SyncProvider::uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes,
                                                                 const QString& contentType,
                                                                 const std::optional<RemoteObject>& expected,
                                                                 std::stop_token stop)
{
    // The guard is declared before `file`, so on every exit the QFile is destroyed, and thereby
    // closed, before the path is removed.
    const QString scratch = PrivateScratch::createFile(SyncProviders::uploadScratchPrefix, QString());
    const auto removeScratch = qScopeGuard([&scratch] { QFile::remove(scratch); });
    QFile file(scratch);
    // QFile buffers, so write() can accept all bytes and the disk still refuse them; flush()
    // brings that failure out before anything is uploaded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        throw JournalError::storage(QStringLiteral("Could not write ") + QFileInfo(key).fileName() +
                                    QStringLiteral(": ") + file.errorString());
    }
    file.close();
    // A virtual call, so a provider that overrides only uploadIfUnchanged() has its own
    // conditional write used for bytes as well.
    return uploadIfUnchanged(key, scratch, contentType, expected, std::move(stop));
}

std::optional<QByteArray> SyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                      std::stop_token stop)
{
    return withDownloadedScratch(*this, key, stop, [maxBytes](const QString& scratch) {
        return SyncProviders::readFileUpTo(scratch, maxBytes);
    });
}

void SyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    withDownloadedScratch(*this, key, stop, [&](const QString& scratch) {
        upload(asideKey, scratch, SyncProviders::keptAsideContentType, stop);
    });
}

namespace SyncProviderKinds {

namespace {
// Both directions of the conversion read this table, so a new kind needs a row here as well as an
// entry in allCases. The texts are what settings store; changing one orphans saved values.
constexpr RawValueRow<SyncProviderKind> rawValues[] = {
    {SyncProviderKind::off, "off"},
    {SyncProviderKind::folder, "folder"},
    {SyncProviderKind::s3, "s3"},
    {SyncProviderKind::cloud, "cloud"},
};
} // namespace

QString rawValue(SyncProviderKind kind)
{
    return rawValueIn(rawValues, kind);
}

std::optional<SyncProviderKind> fromRawValue(const QString& raw)
{
    return fromRawValueIn(rawValues, raw);
}

} // namespace SyncProviderKinds

namespace SyncProviders {

// std::throw_with_nested() nests whatever exception is being handled at that moment.
// DamagedContent is therefore thrown and caught first; outside the handler nothing would be nested
// and isDamagedContent() would answer false.
void throwDamaged(const JournalError& shown)
{
    try {
        throw DamagedContent();
    } catch (const DamagedContent&) {
        std::throw_with_nested(shown);
    }
}

bool isDamagedContent(const std::exception_ptr& error) noexcept
{
    if (!error) {
        return false;
    }
    // An exception_ptr can only be examined by rethrowing it. An error without a nested_exception
    // base lands in the outer catch-all and counts as not damaged. Only one level is opened, so
    // DamagedContent nested deeper is not found.
    try {
        std::rethrow_exception(error);
    } catch (const std::nested_exception& nested) {
        // rethrow_nested() ends the process when nothing was nested.
        if (!nested.nested_ptr()) {
            return false;
        }
        try {
            nested.rethrow_nested();
        } catch (const DamagedContent&) {
            return true;
        } catch (...) {
            return false;
        }
    } catch (...) {
    }
    return false;
}

// The answer holds only for the moment: the gate may close before the write starts, so callers
// still need isWriteRefusal() for the error.
bool writesAllowed(const SyncProvider& provider)
{
    const auto* gating = dynamic_cast<const SyncWriteGating*>(&provider);
    return !gating || gating->allowsWrites();
}

bool isWriteRefusal(const SyncProvider& provider, const std::exception_ptr& error) noexcept
{
    const auto* gating = dynamic_cast<const SyncWriteGating*>(&provider);
    return gating && error && gating->isWriteRefusal(error);
}

std::optional<QByteArray> readFileUpTo(const QString& path, qint64 maxBytes)
{
    const auto fail = [&path](const QString& reason) {
        return JournalError::storage(QStringLiteral("Could not read ") + QFileInfo(path).fileName() +
                                     QStringLiteral(": ") + reason);
    };
    // O_NONBLOCK: a pipe put in the file's place must not hold the reader.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw fail(qt_error_string(errno));
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the very file being read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        throw fail(qt_error_string(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw fail(QStringLiteral("not a regular file"));
    }
    // Refuses by the announced size before a buffer of that size is allocated.
    if (qint64(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    // The size may change while the file is read: the limit holds for what
    // is read, not for what was announced.
    QByteArray bytes(qint64(info.st_size) + 1, Qt::Uninitialized);
    // The spare byte lets an unchanged file end without growing the buffer: 100 bytes get a
    // 101-byte buffer, the first read may fill 100, and the next has one byte of room and returns
    // 0.
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                return std::nullopt;
            }
            // Reached only when the file grew. Since `filled` is at most maxBytes here, the new
            // size is always larger, and it never passes maxBytes + 1, the byte that proves the
            // excess. With maxBytes 1000 and 101 bytes filled, the buffer becomes min(1001, 4298)
            // = 1001.
            bytes.resize(std::min(maxBytes + 1, filled * 2 + 4096));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fail(qt_error_string(errno));
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    if (filled > maxBytes) {
        return std::nullopt;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<RemoteObject> uploadReportingObject(SyncProvider& provider, const QString& key,
                                                  const QString& sourcePath, const QString& contentType,
                                                  std::stop_token stop)
{
    if (auto* reporting = dynamic_cast<SyncUploadReporting*>(&provider)) {
        return reporting->uploadReportingObject(key, sourcePath, contentType, std::move(stop));
    }
    provider.upload(key, sourcePath, contentType, std::move(stop));
    // Nothing here means the stored object is unknown, not that the upload failed; a failure
    // throws.
    return std::nullopt;
}

bool isSameObject(const std::optional<RemoteObject>& found, const std::optional<RemoteObject>& expected)
{
    if (!found || !expected) {
        return !found && !expected;
    }
    if (found->byteSize != expected->byteSize) {
        return false;
    }
    // Equal tags settle the matter even when the times differ. Time is consulted only if a side
    // lacks a tag, and if a side also lacks a time, equal size alone is accepted. This is looser
    // than RemoteObject's operator==.
    if (found->etag && expected->etag) {
        return *found->etag == *expected->etag;
    }
    if (found->modifiedAt && expected->modifiedAt) {
        return found->modifiedAt->toMSecsSinceEpoch() == expected->modifiedAt->toMSecsSinceEpoch();
    }
    return true;
}

std::optional<RemoteObject>
writeLookingBeforeAndAfter(SyncProvider& provider, const QString& key,
                           const std::optional<RemoteObject>& expected, std::stop_token stop,
                           const std::function<std::optional<RemoteObject>()>& write)
{
    if (!isSameObject(lookUp(provider, key, stop), expected)) {
        throw RemoteObjectChanged(key);
    }
    const std::optional<RemoteObject> stored = write();
    // Without a report there is nothing to compare with, so the second look is skipped and a
    // replacement goes unnoticed.
    if (!stored) {
        return stored;
    }
    // What another writer put there between the look and the write is gone
    // from the target, but not from its writer, whose own look afterwards
    // finds this write instead of its own and decides again. A reported
    // time may be this machine's rather than the target's: the entity tag
    // and the size tell the object.
    RemoteObject written = *stored;
    // Only the copy loses its time; the caller gets the object as reported. If there is no tag
    // either, the second look compares sizes alone.
    written.modifiedAt.reset();
    if (!isSameObject(lookUp(provider, key, std::move(stop)), written)) {
        throw RemoteObjectChanged(key);
    }
    return stored;
}

std::optional<RemoteObject> lookUp(SyncProvider& provider, const QString& key, std::stop_token stop)
{
    for (const RemoteObject& object : provider.listRemote(key, std::move(stop))) {
        // The listing matches by prefix, so asking for "a/b" may also bring "a/b.json" or "a/b/c";
        // only the exact key counts.
        if (object.key == key) {
            return object;
        }
    }
    return std::nullopt;
}

} // namespace SyncProviders

} // namespace jg
