#include "JournalServices/Account/AccountCache.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalServices/Account/AccountFiles.h"

#include <exception>
#include <QFile>
#include <unistd.h>

namespace jg {

namespace {

// An account with thousands of devices stays far below this; anything larger
// is not a cache this application wrote.
constexpr qint64 maxCacheBytes = 1024 * 1024;

const QString cacheVersionKey = QStringLiteral("version");
const QString cacheAccountKey = QStringLiteral("account");
const QString cacheSessionsKey = QStringLiteral("sessions");
const QString cacheFetchedAtKey = QStringLiteral("fetchedAt");

} // namespace

AccountCache AccountCache::fromSnapshot(const AccountSnapshot& snapshot)
{
    return AccountCache{currentVersion, snapshot.account, snapshot.sessions, snapshot.fetchedAt};
}

AccountSnapshot AccountCache::snapshot() const
{
    return AccountSnapshot{account, sessions, fetchedAt};
}

QJsonObject AccountCache::toJson() const
{
    // The snapshot's own writing, so the two keep the same keys and rules.
    QJsonObject object = snapshot().toJson();
    object.insert(cacheVersionKey, version);
    return object;
}

AccountCache AccountCache::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    AccountCache cache = fromSnapshot(AccountSnapshot::fromJson(object, codingPath));
    cache.version = reader.requiredInt(cacheVersionKey);
    return cache;
}

QString AccountCache::url(const QString& library)
{
    return AccountFiles::url(library, fileName);
}

std::optional<AccountSnapshot> AccountCache::load(const QString& path)
{
    const std::optional<QByteArray> bytes = AccountFiles::readSmallFile(path, maxCacheBytes);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return JSONCoding::decode<AccountCache>(*bytes).snapshot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AccountCache::save(const AccountSnapshot& snapshot, const QString& path, const FileSystemCalls& calls)
{
    const QByteArray data = JSONCoding::encoder().encode(fromSnapshot(snapshot).toJson());
    AccountFiles::writePrivately(data, path, calls);
}

void AccountCache::remove(const QString& path)
{
    // unlink, not a recursive removal: a folder standing in the file's place
    // is someone else's and stays.
    ::unlink(QFile::encodeName(path).constData());
}

void AccountCache::putBack(const std::optional<QByteArray>& bytes, const QString& path)
{
    if (!bytes) {
        remove(path);
        return;
    }
    try {
        AccountFiles::writePrivately(*bytes, path);
    } catch (...) {
        // Whoever puts it back has nothing more to try.
    }
}

} // namespace jg
