#pragma once

#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "JournalCore/Sync/SyncProvider.h"

#include <functional>
#include <memory>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <sys/stat.h>

namespace jg {

// A plain folder as the remote side of sync, typically one that a file-syncing
// service mirrors to other machines. Each key ("entries/<id>/entry.json") is a
// relative path inside the folder; every write lands through a hidden
// temporary file beside its target and one rename, so a reader of the folder
// finds the previous file or the complete new one, never a torn one.
//
// The folder is shared with other machines and programs, so what lies in it is
// outside input: hidden names, placeholders of files not downloaded yet,
// symbolic links and anything but regular files are never listed, a key whose
// path runs through a symbolic link is refused, and removal unlinks one
// regular file at most. The provider holds only its root and looks at the
// folder afresh on every call; it is safe to call from several threads.
// Failures throw JournalError::sync; a stop request throws
// JournalError::cancelled() before the next file or transfer.
class FolderSyncProvider : public SyncUploadReporting {
public:
    using Clock = std::function<QDateTime()>;

    // The prefix of the temporary files that placement leaves beside a
    // target while it writes: ".gl-tmp-<UUID>-<name>". The scratch sweep
    // knows it too: downloads land in the private scratch folder this way.
    static constexpr QLatin1StringView temporaryPrefix = ScratchSweep::placementTemporaryPrefix;
    // A writer keeps its temporary file only for the moments between its
    // last byte and its rename; one left untouched this long belongs to a
    // writer that was killed, and a listing removes it.
    static constexpr qint64 staleTemporarySeconds = 60;
    // The hidden file at the root that conditional writers lock around their
    // look at a file and its replacement.
    static constexpr QLatin1StringView lockFileName{".gl-sync.lock"};

    // `root` is stored cleaned of "." and ".." and doubled slashes; nothing is
    // checked until the first call. `calls` must outlive the provider. `now`
    // (the current UTC time by default) ages temporary files.
    explicit FolderSyncProvider(const QString& root, const FileSystemCalls& calls = FileSystemCalls::posix(),
                                Clock now = {});

    const QString& root() const { return m_root; }

    QString displayName() const override;

    // Every regular file whose key begins with `prefix` (leading "/" ignored),
    // sorted by key in UTF-16 code-unit order. A prefix whose folder does not
    // exist lists nothing; a missing root fails with "The sync folder is not
    // available: <root>". A folder that cannot be read fails the listing,
    // rather than passing its files off as deleted. Temporary files of
    // writers that are gone (unchanged for staleTemporarySeconds) are removed
    // from the folders walked; nothing else would ever see them.
    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token stop) override;

    // Copies the file under `key` to `destinationPath` (folders created, an
    // existing file replaced). "Not found in the sync folder: <key>" when
    // nothing is there; "Not a file in the sync folder: <key>" when a folder
    // or anything but a regular file is.
    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override;
    // Reads the file under `key` directly, with the failures of download().
    std::optional<QByteArray> downloadBytes(const QString& key, qint64 maxBytes,
                                            std::stop_token stop) override;

    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override;

    // Copies the local file under `key` (folders created) and returns the
    // placed file's row exactly as a later listing reports it; size 0 and no
    // time when the placed file cannot be looked at. The content type is
    // ignored: the folder stores bytes only.
    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString& contentType,
                                                      std::stop_token stop) override;

    // The folder's own compare-and-replace: the bytes are staged beside the
    // target first; then, holding the root's lock file, a new file goes in
    // by a rename that never replaces (another writer's file that appeared
    // meanwhile stays), and an existing one is replaced only while its size
    // and modification time are still those expected. RemoteObjectChanged
    // otherwise, with the target untouched. Writers that do not take the
    // lock (another program, a file-syncing service) are not held off, nor
    // is anyone on a file system that cannot lock: there the check runs
    // without the lock. A new file and its folder are not flushed one by
    // one: flushWrites() makes them durable. A file that replaces another
    // is flushed before its rename, so that the one it replaces is never
    // lost to a torn copy.
    std::optional<RemoteObject> uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                  const QString& contentType,
                                                  const std::optional<RemoteObject>& expected,
                                                  std::stop_token stop) override;
    // The same for bytes in memory, written straight into the temporary
    // file beside the target.
    std::optional<RemoteObject> uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes,
                                                       const QString& contentType,
                                                       const std::optional<RemoteObject>& expected,
                                                       std::stop_token stop) override;

    // Unlinks the regular file (or other non-folder) under `key`; nothing
    // there counts as removed. A folder under the key is never deleted:
    // "Could not delete <key>: it is a folder". Like a conditional upload,
    // durable only once flushWrites() returns.
    void remove(const QString& key, std::stop_token stop) override;

    // Flushes the file system of the root once (syncfs) when conditional
    // uploads or removals were made since the last call: one flush for a
    // whole batch of entries costs far less than one per file and folder.
    // The folders that conditional uploads found or made are looked at
    // afresh after it.
    // The root is opened before the first of those writes, so a write-back
    // failure of any of them is reported here: "Could not flush the sync
    // folder to disk: <reason>".
    void flushWrites() override;
    // True: see flushWrites().
    bool holdsWritesUntilFlushed() const override;

    // The path of `key` inside the root. Throws "Invalid sync key: <key>" for
    // an empty key, one starting with "/", one with an empty, ".", ".." or
    // hidden component, and one whose components that exist on disk include
    // a symbolic link.
    QString fileURL(const QString& key) const;

    // Put a copy of the file at `from` (atomicCopy), or that file itself
    // (atomicMove; the source is gone afterwards), at the path `to`: missing
    // folders are created, the bytes go to ".gl-tmp-<UUID>-<name>" beside
    // `to` (a move on one file system renames the source directly), are
    // flushed to disk, one rename replaces any existing file, and the folder
    // is flushed. Only a regular file is taken. On failure `to` is unchanged,
    // no temporary file is left, and JournalError::sync says "Could not copy
    // <name>: <reason>" or "Could not move <name> into place (errno N)"
    // (<name> is the last component of `to`). Callable from any thread.
    static void atomicCopy(const QString& from, const QString& to,
                           const FileSystemCalls& calls = FileSystemCalls::posix());
    static void atomicMove(const QString& from, const QString& to,
                           const FileSystemCalls& calls = FileSystemCalls::posix());

private:
    // Fills the new temporary file at its path with the calls given, leaving
    // its status in the stat; returns 0 or the errno of the failure.
    using TemporaryFiller = std::function<int(const QString&, const FileSystemCalls&, struct stat&)>;

    // The path of the regular file under `key`, or the download failures.
    QString existingFile(const QString& key) const;
    // The path of `key` for a write, its folders made: fileURL()'s refusals,
    // with the folders that earlier writes of this batch found or made
    // taken as they were.
    QString pathForWrite(const QString& key) const;
    std::optional<RemoteObject> placeIfUnchanged(const QString& key, const TemporaryFiller& fill,
                                                 const std::optional<RemoteObject>& expected,
                                                 std::stop_token stop);

    class DeferredFlushes;
    class KnownFolders;

    QString m_root;
    const FileSystemCalls* m_calls;
    Clock m_now;
    // Shared, so that the provider stays copyable and every copy flushes
    // what any of them wrote.
    std::shared_ptr<DeferredFlushes> m_deferred;
    std::shared_ptr<KnownFolders> m_knownFolders;
};

} // namespace jg
