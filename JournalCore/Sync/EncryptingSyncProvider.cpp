#include "JournalCore/Sync/EncryptingSyncProvider.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <QFile>

namespace jg {

namespace {

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

// At most the first `count` bytes of a file; nothing when it cannot be read.
std::optional<QByteArray> readPrefix(const QString& path, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(count);
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

// The key version in the header of the stored bytes; nothing when they
// cannot be read or their header does not parse.
std::optional<quint32> storedKeyVersion(const std::optional<QByteArray>& storedStart)
{
    if (!storedStart) {
        return std::nullopt;
    }
    // The parser asks for a whole file's least length; zeros stand in for
    // the tag it does not read.
    const QByteArray header = QByteArrayView(*storedStart)
                                  .first(std::min<qsizetype>(storedStart->size(), CloudCrypto::headerSize))
                                  .toByteArray() +
                              QByteArray(CloudCrypto::tagSize, '\0');
    try {
        return CloudCrypto::header(header).keyVersion;
    } catch (const CloudCryptoError&) {
        return std::nullopt;
    }
}

// `storedStart` is at least the header of what was stored, when it could be
// read. A wrong key and a file written under another key version look alike
// to the cipher; the header tells them apart for the user, and says whether
// the bytes are damaged: a file of this key's version that does not open was
// cut short or altered, while one of another version is whole and waits for
// its key. A version or level this build does not know was written by a
// later one, and is not damage either.
[[noreturn]] void throwDecryptionError(const CloudCryptoError& error, const QString& key,
                                       quint32 localKeyVersion, const std::optional<QByteArray>& storedStart)
{
    QString reason = error.errorDescription();
    bool damaged = false;
    switch (error.kind()) {
    case CloudCryptoError::Kind::truncated:
    case CloudCryptoError::Kind::notEncrypted:
        damaged = true;
        break;
    case CloudCryptoError::Kind::authenticationFailed:
        if (const std::optional<quint32> stored = storedKeyVersion(storedStart);
            stored && *stored != localKeyVersion) {
            reason += QStringLiteral(" (written with journal key version ") + QString::number(*stored) +
                      QStringLiteral("; this Mac has version ") + QString::number(localKeyVersion) + u')';
        } else {
            damaged = true;
        }
        break;
    case CloudCryptoError::Kind::unsupportedVersion:
    case CloudCryptoError::Kind::unsupportedLevel:
    case CloudCryptoError::Kind::tooLarge:
    case CloudCryptoError::Kind::invalidJournalKey:
        break;
    }
    const JournalError shown =
        JournalError::sync(QStringLiteral("Could not decrypt ") + key + QStringLiteral(": ") + reason);
    if (damaged) {
        SyncProviders::throwDamaged(shown);
    }
    throw shown;
}

} // namespace

// The journal key for one transfer, wiped when the transfer ends. A key the
// source still shares with its own copy is left to that copy's owner.
class EncryptingSyncProvider::LoadedKey {
public:
    explicit LoadedKey(const KeySource& source) : m_key(source())
    {
        if (m_key.key.size() != CloudCrypto::journalKeySize) {
            wipe();
            throw JournalError::sync(CloudCryptoError::invalidJournalKey().errorDescription());
        }
    }
    ~LoadedKey() { wipe(); }
    LoadedKey(const LoadedKey&) = delete;
    LoadedKey& operator=(const LoadedKey&) = delete;

    const QByteArray& key() const { return m_key.key; }
    quint32 version() const { return m_key.keyVersion; }

private:
    void wipe()
    {
        if (m_key.key.isDetached()) {
            OPENSSL_cleanse(m_key.key.data(), size_t(m_key.key.size()));
        }
        m_key.key.clear();
    }

    JournalKey m_key;
};

// One transfer's sealed bytes on their way: a private scratch file, removed
// when the transfer ends whatever its outcome. One that a killed process
// left is removed by the launch's sweep of the scratch folder.
class EncryptingSyncProvider::TemporaryFile {
public:
    TemporaryFile() : m_path(PrivateScratch::createFile(temporaryPrefix, QString())) {}
    ~TemporaryFile() { QFile::remove(m_path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

EncryptingSyncProvider::EncryptingSyncProvider(std::shared_ptr<SyncProvider> base, quint8 level,
                                               KeySource journalKey)
    : m_base(std::move(base)), m_level(level), m_journalKey(std::move(journalKey))
{
}

QString EncryptingSyncProvider::displayName() const
{
    return m_base->displayName();
}

QList<RemoteObject> EncryptingSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    QList<RemoteObject> objects = m_base->listRemote(prefix, std::move(stop));
    for (RemoteObject& object : objects) {
        object.byteSize = plaintextSize(object.byteSize);
    }
    return objects;
}

void EncryptingSyncProvider::download(const QString& key, const QString& destinationPath,
                                      std::stop_token stop)
{
    throwIfStopped(stop);
    const LoadedKey journalKey(m_journalKey);
    const TemporaryFile stored;
    m_base->download(key, stored.path(), stop);
    CrashPoint::reached("sync.sealed-fetched");
    throwIfStopped(stop);
    try {
        CloudCrypto::openFile(stored.path(), destinationPath, journalKey.key(), key, false);
    } catch (const CloudCryptoError& error) {
        throwDecryptionError(error, key, journalKey.version(),
                             readPrefix(stored.path(), CloudCrypto::headerSize));
    }
}

std::optional<QByteArray> EncryptingSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                                std::stop_token stop)
{
    throwIfStopped(stop);
    const LoadedKey journalKey(m_journalKey);
    const qint64 maxSealedBytes = std::min(maxBytes, CloudCrypto::maxPlaintextSize) + CloudCrypto::overhead;
    const std::optional<QByteArray> sealed = m_base->downloadBytes(key, maxSealedBytes, stop);
    if (!sealed) {
        return std::nullopt;
    }
    throwIfStopped(stop);
    try {
        if (!CloudCrypto::isEncrypted(*sealed)) {
            throw CloudCryptoError::notEncrypted();
        }
        QByteArray plaintext = CloudCrypto::open(*sealed, journalKey.key(), key);
        if (plaintext.size() > maxBytes) {
            return std::nullopt;
        }
        return plaintext;
    } catch (const CloudCryptoError& error) {
        throwDecryptionError(error, key, journalKey.version(), *sealed);
    }
}

void EncryptingSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                    std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> EncryptingSyncProvider::uploadReportingObject(const QString& key,
                                                                          const QString& sourcePath,
                                                                          const QString& contentType,
                                                                          std::stop_token stop)
{
    return sealedUpload(key, sourcePath, stop, [&](const QString& sealedPath) {
        return SyncProviders::uploadReportingObject(*m_base, key, sealedPath, contentType, stop);
    });
}

std::optional<RemoteObject>
EncryptingSyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                          const QString& contentType,
                                          const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    return sealedUpload(key, sourcePath, stop, [&](const QString& sealedPath) {
        return m_base->uploadIfUnchanged(key, sealedPath, contentType, storedForm(key, expected, stop), stop);
    });
}

std::optional<RemoteObject> EncryptingSyncProvider::sealedUpload(const QString& key,
                                                                 const QString& sourcePath,
                                                                 const std::stop_token& stop,
                                                                 const StoreSealed& store)
{
    throwIfStopped(stop);
    const LoadedKey journalKey(m_journalKey);
    const TemporaryFile sealed;
    try {
        CloudCrypto::sealFile(sourcePath, sealed.path(), journalKey.key(), journalKey.version(), key,
                              m_level);
    } catch (const CloudCryptoError& error) {
        throw JournalError::sync(QStringLiteral("Could not encrypt ") + key + QStringLiteral(": ") +
                                 error.errorDescription());
    }
    CrashPoint::reached("sync.sealed-written");
    throwIfStopped(stop);
    std::optional<RemoteObject> object = store(sealed.path());
    if (object) {
        object->byteSize = plaintextSize(object->byteSize);
    }
    return object;
}

std::optional<RemoteObject> EncryptingSyncProvider::storedForm(const QString& key,
                                                               const std::optional<RemoteObject>& expected,
                                                               std::stop_token stop)
{
    if (!expected) {
        return std::nullopt;
    }
    std::optional<RemoteObject> stored = expected;
    if (expected->byteSize >= CloudCrypto::overhead) {
        // Listed at this size, the stored object can only be a sealed one.
        stored->byteSize = expected->byteSize + CloudCrypto::overhead;
        return stored;
    }
    // A small listed size is either a sealed object's plaintext or a short
    // object stored without the format: the wrapped target tells which.
    const std::optional<RemoteObject> found = SyncProviders::lookUp(*m_base, key, std::move(stop));
    stored->byteSize = found && plaintextSize(found->byteSize) == expected->byteSize
                           ? found->byteSize
                           : expected->byteSize + CloudCrypto::overhead;
    return stored;
}

void EncryptingSyncProvider::remove(const QString& key, std::stop_token stop)
{
    m_base->remove(key, std::move(stop));
}

bool EncryptingSyncProvider::holdsWritesUntilFlushed() const
{
    return m_base->holdsWritesUntilFlushed();
}

void EncryptingSyncProvider::flushWrites()
{
    m_base->flushWrites();
}

void EncryptingSyncProvider::keepAside(const QString& key, const QString& asideKey, std::stop_token stop)
{
    throwIfStopped(stop);
    const TemporaryFile stored;
    m_base->download(key, stored.path(), stop);
    throwIfStopped(stop);
    // A seal names the key it was made for, so stored bytes sealed once
    // more would open under the aside key only as the seal of another key.
    // Bytes that open are kept as they read, sealed for the aside key, and
    // read back the same; bytes that open under no key (cut short, altered,
    // without the seal) are sealed as they are stored, for the cloud takes
    // sealed files of the current key version only.
    std::optional<QByteArray> resealed;
    if (const std::optional<QByteArray> bytes = readPrefix(stored.path(), CloudCrypto::maxObjectSize)) {
        const LoadedKey journalKey(m_journalKey);
        try {
            resealed = CloudCrypto::seal(CloudCrypto::open(*bytes, journalKey.key(), key), journalKey.key(),
                                         journalKey.version(), asideKey, m_level);
        } catch (const CloudCryptoError&) {
            resealed.reset();
        }
    }
    if (!resealed) {
        upload(asideKey, stored.path(), SyncProviders::keptAsideContentType, std::move(stop));
        return;
    }
    const TemporaryFile sealed;
    QFile file(sealed.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*resealed) != resealed->size() ||
        !file.flush()) {
        throw JournalError::sync(QStringLiteral("Could not keep ") + key + QStringLiteral(" aside"));
    }
    file.close();
    m_base->upload(asideKey, sealed.path(), SyncProviders::keptAsideContentType, std::move(stop));
}

qint64 EncryptingSyncProvider::plaintextSize(qint64 storedSize)
{
    return storedSize >= CloudCrypto::overhead ? storedSize - CloudCrypto::overhead : storedSize;
}

} // namespace jg
