#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

namespace jg {

// A sync target that makes the target it wraps hold only files sealed in the
// encrypted-file format (CloudCrypto), while callers above it see plain files:
// every upload is sealed under its object key, every download opened, and
// listed sizes are those of the plaintext (stored size less 38). An object
// stored without the format's header is refused like one that fails to open:
// nothing this wrapper writes is ever unsealed, so such an object was put
// there by someone without the key, and taking it in would let them write
// into the journal.
//
// The journal key is asked for afresh at the start of every transfer, before
// the wrapped target is contacted, so a new key takes effect with the next
// operation; listings and removals need no key. Each file transfer seals or
// opens through its own private scratch file, "gl-gle1-<UUID>", which holds
// only sealed bytes and is removed whatever the outcome; downloadBytes()
// opens in memory, so a small object's plaintext never touches the disk.
// Immutable after construction; safe to use from several threads at once.
class EncryptingSyncProvider : public SyncUploadReporting {
public:
    // The journal key (32 bytes) and the version the service gave it.
    struct JournalKey {
        QByteArray key;
        quint32 keyVersion = 0;
    };
    // Returns the current key or throws; called from any thread. Its error
    // reaches the caller of the transfer unchanged.
    using KeySource = std::function<JournalKey()>;

    static constexpr QLatin1StringView temporaryPrefix{"gl-gle1-"};

    // `level` is written into every sealed file.
    EncryptingSyncProvider(std::shared_ptr<SyncProvider> base, quint8 level, KeySource journalKey);

    QString displayName() const override;
    // The wrapped listing in its order, each size turned into the plaintext's.
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    // Fetches the object, opens it when it is sealed and only then replaces
    // the destination, so a failure leaves it as it was. A format failure is
    // JournalError::sync "Could not decrypt <key>: <reason>", naming the key
    // version the file was written with when it differs from the one held.
    // When the stored bytes themselves are damaged (cut short, altered, or
    // without the seal) rather than written under another key version or a
    // later format, DamagedContent is nested in that error.
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    // The plaintext of an object of at most `maxBytes`, opened in memory;
    // nothing when it is larger. Failures as download().
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;
    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;
    // Seals the source and stores it under the key with the same content type
    // (it describes the plaintext). A format failure is JournalError::sync
    // "Could not encrypt <key>: <reason>" and nothing reaches the target.
    // Returns the wrapped target's object with the plaintext size, or nothing
    // when that target does not report.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;
    // Seals as uploadReportingObject() does and passes the condition on to
    // the wrapped target, with the expected object's size as stored there.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    void remove(const QString& key, std::stop_token stop) override;
    bool holdsWritesUntilFlushed() const override;
    void flushWrites() override;
    // The wrapped target's bytes kept under `asideKey`, so that opening the
    // copy gives what opening the original gave: the plaintext of a stored
    // object that opens, sealed anew for `asideKey`; the stored bytes
    // themselves, sealed, when they open under no key.
    void keepAside(const QString& key, const QString& asideKey, std::stop_token stop) override;

    // The plaintext size of a stored object: 38 less when it can hold the
    // format's overhead, else the stored size itself.
    static qint64 plaintextSize(qint64 storedSize);

private:
    class LoadedKey;
    class TemporaryFile;

    // Stores the sealed file (its path given) in the wrapped target and
    // returns what that reports.
    using StoreSealed = std::function<std::optional<RemoteObject>(const QString& sealedPath)>;
    // Seals the source under `key` into a scratch file, has `store` put it
    // in place, and gives the reported object the plaintext size.
    std::optional<RemoteObject> sealedUpload(const QString& key, const QString& sourcePath,
                                             const std::stop_token& stop, const StoreSealed& store);
    // The listed (plaintext) object `expected` as the wrapped target stores it.
    std::optional<RemoteObject> storedForm(const QString& key, const std::optional<RemoteObject>& expected,
                                           std::stop_token stop);

    std::shared_ptr<SyncProvider> m_base;
    quint8 m_level;
    KeySource m_journalKey;
};

} // namespace jg
