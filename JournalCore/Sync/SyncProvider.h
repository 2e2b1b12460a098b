#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <stop_token>

namespace jg {

class JournalError;

// One stored object of a sync target, as a listing reports it.
struct RemoteObject {
    // Full key relative to the target's root, "/" between levels.
    QString key;
    qint64 byteSize = 0;
    // When the object was last written, if the target says.
    std::optional<QDateTime> modifiedAt;
    // The target's content tag, if it reports one.
    std::optional<QString> etag;

    // The sync engine compares rows to recognise objects whose state it has
    // recorded: an absent time or tag equals only an absent one.
    bool operator==(const RemoteObject&) const = default;
};

size_t qHash(const RemoteObject& object, size_t seed = 0);

// Thrown by SyncProvider::uploadIfUnchanged() when the key no longer holds
// what the writer last saw there: another writer got in first. It is no
// failure of the target; the writer looks again and decides anew.
class RemoteObjectChanged : public std::exception {
public:
    explicit RemoteObjectChanged(QString key);

    // The key that changed.
    const QString& key() const { return m_key; }
    const char* what() const noexcept override;

private:
    QString m_key;
};

// The kind of sync target chosen in the settings, stored as its raw text.
enum class SyncProviderKind { off, folder, s3, cloud };

namespace SyncProviderKinds {
QString rawValue(SyncProviderKind kind);
// Exact, case-sensitive: "S3" is no kind.
std::optional<SyncProviderKind> fromRawValue(const QString& raw);
inline constexpr SyncProviderKind allCases[] = {SyncProviderKind::off, SyncProviderKind::folder,
                                                SyncProviderKind::s3, SyncProviderKind::cloud};
} // namespace SyncProviderKinds

// A sync target seen as a flat space of text keys, each holding the bytes of
// one file. The sync engine and every wrapper (encryption, write gate, error
// monitor) work against this alone. The operations other than displayName()
// block: call them on a worker thread. They throw on failure (normally a
// JournalError) and stop early with JournalError::cancelled() once `stop` is
// requested. Providers are shared by the engine's jobs, so implementations
// must be safe to call from several threads.
class SyncProvider {
public:
    virtual ~SyncProvider() = default;

    // A fixed name of the target's kind, for display. Never fails.
    virtual QString displayName() const = 0;

    // Every stored object whose key begins with `prefix`, at any depth below
    // it, with its full key. No order is promised.
    virtual QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) = 0;

    // Writes the content stored under `key` into the local file
    // `destinationPath`. Fails when nothing is stored under the key.
    virtual void download(const QString& key, const QString& destinationPath, std::stop_token stop) = 0;

    // The content stored under `key` in memory, for small objects read whole
    // (an entry's record): nothing when it holds more than `maxBytes`. No
    // more than `maxBytes` + 1 bytes are taken in, so a huge or endless
    // object costs neither memory nor disk. The default downloads into a
    // private scratch file ("sync-download-<UUID>") that is removed before it
    // returns; providers that can stop at the limit themselves override it.
    virtual std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                                    std::stop_token stop);

    // Stores the content of the local file `sourcePath` under `key`;
    // `contentType` is a media type such as "application/json".
    virtual void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                        std::stop_token stop) = 0;

    // Removes what is stored under `key`. Removing a key that holds nothing
    // succeeds.
    virtual void remove(const QString& key, std::stop_token stop) = 0;

    // Stores what is stored under `key`, byte for byte as the target holds
    // it, under `asideKey` as well: a damaged object is kept there before a
    // good version replaces it, since its bytes are not read as content. The
    // default downloads into a private scratch file ("sync-download-<UUID>")
    // and uploads that; a wrapper passes the call to the target it wraps, so
    // that no layer that changes content on its way takes part. Encryption
    // is the exception: a seal names its key, so it keeps what a read of
    // the object gives back (EncryptingSyncProvider::keepAside).
    virtual void keepAside(const QString& key, const QString& asideKey, std::stop_token stop);

    // Uploads as SyncProviders::uploadReportingObject() does, but never over
    // a version the caller has not seen: `expected` is the object the caller
    // last saw under the key (as listed, or as its own upload reported it),
    // or nothing when it saw the key empty. When the key holds anything else
    // the call throws RemoteObjectChanged. Targets that can refuse such a
    // write (a conditional request, a checked rename) write nothing then.
    // This default serves targets that cannot: it looks at the key just
    // before the write and refuses when it changed, and after the write it
    // confirms the key holds what was written, throwing RemoteObjectChanged
    // when another writer replaced it meanwhile; that writer's own
    // confirmation then finds its version gone and decides again.
    virtual std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                          const QString& contentType,
                                                          const std::optional<RemoteObject>& expected,
                                                          std::stop_token stop);

    // Stores `bytes` under `key` exactly as uploadIfUnchanged() stores a
    // file, with the same refusals. The default writes them into a private
    // scratch file ("sync-upload-<UUID>") that is removed before it returns;
    // a target that can take bytes from memory overrides it, and so does a
    // wrapper over such a target.
    virtual std::optional<RemoteObject> uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes,
                                                               const QString& contentType,
                                                               const std::optional<RemoteObject>& expected,
                                                               std::stop_token stop);

    // Whether conditional uploads and removals become durable only at the
    // next flushWrites() rather than when they return. A caller that
    // publishes a record naming other files then flushes those files before
    // it writes the record. False by default.
    virtual bool holdsWritesUntilFlushed() const;

    // Makes every write and removal made through this provider so far
    // durable on the target, so that the caller may record them as done.
    // Targets whose writes are durable once they return (the default)
    // have nothing to do; one that defers its flushes does them here, and
    // throws when it cannot, in which case none of them may be counted on.
    virtual void flushWrites();

protected:
    SyncProvider() = default;
    SyncProvider(const SyncProvider&) = default;
    SyncProvider& operator=(const SyncProvider&) = default;
};

// A provider that can say what it stored. The refinements derive virtually so
// that one provider (or wrapper) may offer both.
class SyncUploadReporting : public virtual SyncProvider {
public:
    // Uploads exactly like upload() and returns the object now stored under
    // the key, or nothing when the provider cannot tell. A wrapper whose inner
    // provider does not report returns nothing after a plain upload.
    virtual std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                              const QString& contentType,
                                                              std::stop_token stop) = 0;
};

// A provider that may refuse writes (uploads and removals) for a while.
class SyncWriteGating : public virtual SyncProvider {
public:
    // True while uploads and removals are accepted. Read from any thread while
    // the gate may be opening or closing elsewhere.
    virtual bool allowsWrites() const = 0;

    // Whether `error` (as caught from a write of this provider) is its refusal
    // to write rather than a failure of the write.
    virtual bool isWriteRefusal(const std::exception_ptr& error) const noexcept = 0;
};

// What a provider nests (std::throw_with_nested) in the error of a read when
// the object under the key is there but its bytes are damaged: cut short,
// altered, or not in the form the target keeps them in. The transfer itself
// worked, and writing a good version under the key mends the object.
class DamagedContent : public std::exception {
public:
    const char* what() const noexcept override { return "the stored content is damaged"; }
};

// How a consumer treats the optional refinements of any provider.
namespace SyncProviders {

// False only when the provider gates writes and refuses them now; the caller
// then leaves its local change pending instead of writing.
bool writesAllowed(const SyncProvider& provider);

// True when the provider gates writes and `error` is its refusal: the change
// stays pending and the sync does not count as failed.
bool isWriteRefusal(const SyncProvider& provider, const std::exception_ptr& error) noexcept;

// Throws `shown` (the error the user reads) with DamagedContent nested in it.
[[noreturn]] void throwDamaged(const JournalError& shown);

// Whether a caught error says that the stored bytes are damaged
// (DamagedContent nested in it) rather than that the read failed.
bool isDamagedContent(const std::exception_ptr& error) noexcept;

// The prefix of the default downloadBytes()'s scratch files.
inline constexpr QLatin1StringView downloadScratchPrefix{"sync-download-"};
// The prefix of the default uploadBytesIfUnchanged()'s scratch files.
inline constexpr QLatin1StringView uploadScratchPrefix{"sync-upload-"};

// The media type of a copy kept aside: its bytes are not read as content.
inline constexpr QLatin1StringView keptAsideContentType{"application/octet-stream"};

// The bytes of the regular file at `path` when it holds at most `maxBytes`,
// nothing when it holds more; reads at most `maxBytes` + 1 bytes. Never
// follows a symbolic link at the last step and never waits on a pipe.
// Throws JournalError::storage "Could not read <name>: <reason>".
std::optional<QByteArray> readFileUpTo(const QString& path, qint64 maxBytes);

// Uploads through uploadReportingObject() when the provider reports, else
// through a plain upload() and returns nothing.
std::optional<RemoteObject> uploadReportingObject(SyncProvider& provider, const QString& key,
                                                  const QString& sourcePath, const QString& contentType,
                                                  std::stop_token stop);

// Whether a fresh look at a key (`found`, nothing when the key is empty)
// still shows the object `expected` (nothing: the key was empty): the same
// size and, where both sides tell, the same entity tag, else the same
// modification time to the millisecond.
bool isSameObject(const std::optional<RemoteObject>& found, const std::optional<RemoteObject>& expected);

// For a target that cannot refuse a write: refuses when `key` no longer holds
// `expected`, else makes the `write` (which returns what it stored, if it
// can tell) and then confirms the key holds that; RemoteObjectChanged when
// the look before or after finds another object.
std::optional<RemoteObject>
writeLookingBeforeAndAfter(SyncProvider& provider, const QString& key,
                           const std::optional<RemoteObject>& expected, std::stop_token stop,
                           const std::function<std::optional<RemoteObject>()>& write);

// The object stored under exactly `key`, by a listing of it; nothing when the
// key holds none.
std::optional<RemoteObject> lookUp(SyncProvider& provider, const QString& key, std::stop_token stop);

} // namespace SyncProviders

} // namespace jg
