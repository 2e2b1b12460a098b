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
// listed sizes are those of the plaintext (stored size less 38). Objects
// stored without the format's magic download unchanged.
//
// The journal key is asked for afresh at the start of every transfer, before
// the wrapped target is contacted, so a new key takes effect with the next
// operation; listings and removals need no key. Each transfer seals or opens
// through its own temporary file, "gl-gle1-<UUID>", which is removed whatever
// the outcome. Immutable after construction; safe to use from several threads
// at once.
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

    // `level` is written into every sealed file. The temporary files go to
    // `temporaryDirectory`, by default the private scratch folder: they hold
    // plaintext.
    EncryptingSyncProvider(std::shared_ptr<SyncProvider> base, quint8 level,
                           std::optional<QString> temporaryDirectory, KeySource journalKey);

    QString displayName() const override;
    // The wrapped listing in its order, each size turned into the plaintext's.
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;
    // Fetches the object, opens it when it is sealed and only then replaces
    // the destination, so a failure leaves it as it was. A format failure is
    // JournalError::sync "Could not decrypt <key>: <reason>", naming the key
    // version the file was written with when it differs from the one held.
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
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
    void remove(const QString& key, std::stop_token stop) override;

    // The plaintext size of a stored object: 38 less when it can hold the
    // format's overhead, else the stored size itself.
    static qint64 plaintextSize(qint64 storedSize);

private:
    class LoadedKey;
    class TemporaryFile;

    QString temporaryDirectory() const;

    std::shared_ptr<SyncProvider> m_base;
    quint8 m_level;
    std::optional<QString> m_temporaryDirectory;
    KeySource m_journalKey;
};

} // namespace jg
