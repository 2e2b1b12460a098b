#include "JournalCore/Sync/FolderSyncProvider.h"

#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace jg {

namespace {

QString describe(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Nothing is at the path: it is gone, or a component on the way is a file.
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// A folder could not be opened without following a link because it is gone,
// is no folder, or is a link: either way nothing in it is listed.
bool isNotAPlainFolder(int error)
{
    return isMissing(error) || error == ELOOP;
}

void throwIfFolderSyncStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

[[noreturn]] void throwUnreadable()
{
    throw JournalError::sync(QStringLiteral("Could not read the sync folder"));
}

// A key's components when each is a plain visible name: no empty piece (so
// no leading, doubled or trailing "/"), nothing starting with "." (so no ".",
// ".." or hidden name) and no NUL, which would cut the path short.
std::optional<QStringList> keyComponents(const QString& key)
{
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const QStringList pieces = key.split(u'/');
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.startsWith(u'.') || piece.contains(QChar(0))) {
            return std::nullopt;
        }
    }
    return pieces;
}

// The row of one file, from lstat() data. Listing and upload both build rows
// here, so the engine can recognise an object it placed itself.
RemoteObject objectOf(const QString& key, const struct stat& info)
{
    const qint64 milliseconds = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
    return RemoteObject{key, qint64(info.st_size), QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC),
                        std::nullopt};
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The walk of a listing. Folders are opened relative to their parent and
// never through a symbolic link, so no link, and no link swapped in while the
// walk runs, leads it outside the root.
class FolderWalk {
public:
    // Temporary files last changed before `staleBefore` (milliseconds since
    // 1970) are removed on the way.
    FolderWalk(const QString& prefix, qint64 staleBefore, std::stop_token stop)
        : m_prefix(prefix), m_staleBefore(staleBefore), m_stop(std::move(stop))
    {
    }

    // Lists the folder open at `folder` (taking the descriptor), whose files
    // have keys starting with `keyBase` ("" or ending in "/").
    void walk(int folder, const QString& keyBase)
    {
        std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(folder));
        if (!directory) {
            ::close(folder);
            throwUnreadable();
        }
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(directory.get());
            if (item == nullptr) {
                if (errno != 0) {
                    throwUnreadable();
                }
                return;
            }
            throwIfFolderSyncStopped(m_stop);
            visit(::dirfd(directory.get()), item->d_name, keyBase);
        }
    }

    QList<RemoteObject> takeFound() { return std::move(m_found); }
    int removedTemporaries() const { return m_removedTemporaries; }

private:
    void visit(int folder, const char* nativeName, const QString& keyBase)
    {
        const QString name = QFile::decodeName(nativeName);
        if (name.startsWith(FolderSyncProvider::temporaryPrefix)) {
            removeIfStale(folder, nativeName);
            return;
        }
        // Hidden names cover "." and "..", the temporary files of writers and
        // trash folders; ".icloud" files stand for ones not downloaded yet.
        // A name that does not survive decoding could not be asked for by key.
        if (name.startsWith(u'.') || name.endsWith(QLatin1String(".icloud")) ||
            QFile::encodeName(name) != QByteArrayView(nativeName)) {
            return;
        }
        struct stat info {};
        if (::fstatat(folder, nativeName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return; // gone since it was read, or unreadable: not listed
        }
        const QString key = keyBase + name;
        if (S_ISREG(info.st_mode)) {
            if (key.startsWith(m_prefix)) {
                m_found.append(objectOf(key, info));
            }
            return;
        }
        if (!S_ISDIR(info.st_mode) || !mayHoldMatches(key + u'/')) {
            return;
        }
        const int child = ::openat(folder, nativeName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            // Removed or replaced by something else since fstatat.
            if (isNotAPlainFolder(errno)) {
                return;
            }
            throwUnreadable();
        }
        walk(child, key + u'/');
    }

    // Whether a folder whose keys start with `folderKey` can hold a key
    // beginning with the prefix: the prefix "entries/A" reaches into
    // "entries/AB/" but not into "entries/B/".
    bool mayHoldMatches(const QString& folderKey) const
    {
        return folderKey.startsWith(m_prefix) || m_prefix.startsWith(folderKey);
    }

    // A writer killed between its copy and its rename leaves its temporary
    // file for good, hidden from every listing. A live writer keeps changing
    // its file until the rename, so only one untouched for a while goes.
    void removeIfStale(int folder, const char* nativeName)
    {
        struct stat info {};
        if (::fstatat(folder, nativeName, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            return;
        }
        const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
        if (modified < m_staleBefore && ::unlinkat(folder, nativeName, 0) == 0) {
            ++m_removedTemporaries;
        }
    }

    QString m_prefix;
    qint64 m_staleBefore;
    std::stop_token m_stop;
    QList<RemoteObject> m_found;
    int m_removedTemporaries = 0;
};

// Opens the folder `components` below the open folder `root` one step at a
// time, without following links. Takes `root`; returns the descriptor, or
// nothing when any step is missing or is not a folder.
std::optional<int> openBelow(int root, const QStringList& components)
{
    int folder = root;
    for (const QString& component : components) {
        const int next = ::openat(folder, QFile::encodeName(component).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(folder);
        if (next < 0) {
            if (isNotAPlainFolder(error)) {
                return std::nullopt;
            }
            throwUnreadable();
        }
        folder = next;
    }
    return folder;
}

[[noreturn]] void throwCopyFailure(const QString& name, int error)
{
    throw JournalError::sync(QStringLiteral("Could not copy ") + name + QStringLiteral(": ") +
                             describe(error));
}

[[noreturn]] void throwRenameFailure(const QString& name, int error)
{
    throw JournalError::sync(QStringLiteral("Could not move ") + name +
                             QStringLiteral(" into place (errno ") + QString::number(error) + u')');
}

// A fresh hidden name beside `target` for the bytes on their way there.
QString temporaryBeside(const QFileInfo& target)
{
    return target.path() + u'/' + FolderSyncProvider::temporaryPrefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'-' + target.fileName();
}

// The step behind atomicCopy and atomicMove.
LibraryFiles::Placement place(const QString& from, const QString& to, bool move, const FileSystemCalls& calls)
{
    const QFileInfo target(to);
    const QString name = target.fileName();
    const QString temporary = temporaryBeside(target);
    if (const auto failure = PrivateFolder::tryCreate(target.path(), calls)) {
        throwCopyFailure(name, failure->error);
    }
    const auto result = LibraryFiles::tryPlace(from, to, move, temporary, calls);
    const auto* failure = std::get_if<LibraryFiles::PlaceFailure>(&result);
    if (failure == nullptr) {
        return std::get<LibraryFiles::Placement>(result);
    }
    if (failure->step == LibraryFiles::PlaceFailure::Step::rename) {
        throwRenameFailure(name, failure->error);
    }
    throwCopyFailure(name, failure->error);
}

// The root's lock file, held exclusively for as long as the object lives:
// only around a look at a file and its replacement, never across a copy. A
// folder whose file system cannot lock (some network and user-space file
// systems) still takes writes, checked without the lock.
class TargetLock {
public:
    explicit TargetLock(const QString& root)
    {
        const QByteArray path = QFile::encodeName(root + u'/' + FolderSyncProvider::lockFileName);
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        int error = m_fd < 0 ? errno : 0;
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                ::close(m_fd);
                m_fd = -1;
            }
        }
        if (m_fd < 0) {
            log(QStringLiteral("sync: the sync folder cannot be locked; a write is checked without it: ") +
                describe(error));
        }
    }
    ~TargetLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

// The file calls of writes whose flushes wait for flushWrites(): every
// fsync() is skipped, and the first write since the last flush opens the
// root, whose syncfs() then reports any write-back failure since that open.
class FolderSyncProvider::DeferredFlushes : public UnflushedFileSystemCalls {
public:
    DeferredFlushes(const FileSystemCalls& calls, const QString& root)
        : UnflushedFileSystemCalls(calls), m_root(root)
    {
    }
    ~DeferredFlushes() override
    {
        if (m_fd >= 0) {
            m_calls.close(m_fd);
        }
    }
    DeferredFlushes(const DeferredFlushes&) = delete;
    DeferredFlushes& operator=(const DeferredFlushes&) = delete;

    // Before a write: from here on its failures are caught by flush().
    void begin() const
    {
        const std::lock_guard guard(m_lock);
        if (m_fd >= 0) {
            return;
        }
        m_fd = m_calls.openRetrying(QFile::encodeName(m_root), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (m_fd < 0) {
            const int error = errno;
            if (isMissing(error)) {
                throw JournalError::sync(QStringLiteral("The sync folder is not available: ") + m_root);
            }
            throwFlushFailure(error);
        }
    }

    void flush() const
    {
        const std::lock_guard guard(m_lock);
        if (m_fd < 0) {
            return;
        }
        const int error = m_calls.syncfs(m_fd) == 0 ? 0 : errno;
        m_calls.close(m_fd);
        m_fd = -1;
        if (error != 0) {
            throwFlushFailure(error);
        }
    }

private:
    [[noreturn]] static void throwFlushFailure(int error)
    {
        throw JournalError::sync(QStringLiteral("Could not flush the sync folder to disk: ") +
                                 describe(error));
    }

    QString m_root;
    mutable std::mutex m_lock;
    mutable int m_fd = -1;
};

// The folders below the root (and the root) that writes since the last
// flush found to be plain folders or made themselves, so that the writes of
// a batch look at each folder on their way once rather than once per file.
// Forgotten at every flush, so that a link swapped in for a folder later is
// refused again, and whenever a write finds a folder gone.
class FolderSyncProvider::KnownFolders {
public:
    bool contains(const QString& folder) const
    {
        const std::lock_guard guard(m_lock);
        return m_folders.contains(folder);
    }
    void insert(const QString& folder)
    {
        const std::lock_guard guard(m_lock);
        m_folders.insert(folder);
    }
    void clear()
    {
        const std::lock_guard guard(m_lock);
        m_folders.clear();
    }

private:
    mutable std::mutex m_lock;
    QSet<QString> m_folders;
};

FolderSyncProvider::FolderSyncProvider(const QString& root, const FileSystemCalls& calls, Clock now)
    : m_root(QDir::cleanPath(QFileInfo(root).absoluteFilePath())), m_calls(&calls), m_now(std::move(now)),
      m_deferred(std::make_shared<DeferredFlushes>(calls, m_root)),
      m_knownFolders(std::make_shared<KnownFolders>())
{
}

bool FolderSyncProvider::holdsWritesUntilFlushed() const
{
    return true;
}

void FolderSyncProvider::flushWrites()
{
    m_knownFolders->clear();
    m_deferred->flush();
}

QString FolderSyncProvider::displayName() const
{
    return QStringLiteral("Folder (iCloud Drive / Dropbox)");
}

QString FolderSyncProvider::fileURL(const QString& key) const
{
    const auto components = keyComponents(key);
    if (!components) {
        throw JournalError::sync(QStringLiteral("Invalid sync key: ") + key);
    }
    // The root itself may be a link (the user chose it); below it, a link
    // would let a key read, replace or delete a file outside the folder.
    QString path = m_root;
    bool onDisk = true;
    for (const QString& component : *components) {
        path += u'/' + component;
        struct stat info {};
        onDisk = onDisk && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
        if (onDisk && S_ISLNK(info.st_mode)) {
            throw JournalError::sync(QStringLiteral("Invalid sync key: ") + key);
        }
    }
    return path;
}

QList<RemoteObject> FolderSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    qsizetype leading = 0;
    while (leading < prefix.size() && prefix.at(leading) == u'/') {
        ++leading;
    }
    const QString trimmed = prefix.mid(leading);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString directoryPart = slash < 0 ? QString() : trimmed.left(slash);

    const int root = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        if (isMissing(errno)) {
            throw JournalError::sync(QStringLiteral("The sync folder is not available: ") + m_root);
        }
        throwUnreadable();
    }
    QStringList components;
    if (!directoryPart.isEmpty()) {
        // No visible file lies below a hidden, empty or climbing component.
        const auto valid = keyComponents(directoryPart);
        if (!valid) {
            ::close(root);
            return {};
        }
        components = *valid;
    }
    const auto start = openBelow(root, components);
    if (!start) {
        return {};
    }
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    FolderWalk walk(trimmed, now.addSecs(-staleTemporarySeconds).toMSecsSinceEpoch(), stop);
    walk.walk(*start, directoryPart.isEmpty() ? QString() : directoryPart + u'/');
    if (walk.removedTemporaries() > 0) {
        log(QStringLiteral("sync: removed %1 temporary files that writers left in the sync folder")
                .arg(walk.removedTemporaries()));
    }
    QList<RemoteObject> found = walk.takeFound();
    std::stable_sort(found.begin(), found.end(),
                     [](const RemoteObject& a, const RemoteObject& b) { return a.key < b.key; });
    return found;
}

QString FolderSyncProvider::existingFile(const QString& key) const
{
    const QString source = fileURL(key);
    struct stat info {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0) {
        if (isMissing(errno)) {
            throw JournalError::sync(QStringLiteral("Not found in the sync folder: ") + key);
        }
    } else if (!S_ISREG(info.st_mode)) {
        throw JournalError::sync(QStringLiteral("Not a file in the sync folder: ") + key);
    }
    return source;
}

void FolderSyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    atomicCopy(existingFile(key), destinationPath, *m_calls);
}

std::optional<QByteArray> FolderSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                            std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    const QString source = existingFile(key);
    try {
        return SyncProviders::readFileUpTo(source, maxBytes);
    } catch (const JournalError& error) {
        throw JournalError::sync(error.text());
    }
}

void FolderSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                                std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> FolderSyncProvider::uploadReportingObject(const QString& key,
                                                                      const QString& sourcePath,
                                                                      const QString&, std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    const QString target = fileURL(key);
    atomicCopy(sourcePath, target, *m_calls);
    struct stat info {};
    if (::lstat(QFile::encodeName(target).constData(), &info) != 0) {
        return RemoteObject{key, 0, std::nullopt, std::nullopt};
    }
    return objectOf(key, info);
}

QString FolderSyncProvider::pathForWrite(const QString& key) const
{
    const auto components = keyComponents(key);
    if (!components) {
        throw JournalError::sync(QStringLiteral("Invalid sync key: ") + key);
    }
    const QString name = components->last();
    if (!m_knownFolders->contains(m_root)) {
        // The root may be a link (the user chose it), and is made when missing.
        if (const auto failure = PrivateFolder::tryCreate(m_root, *m_deferred)) {
            throwCopyFailure(name, failure->error);
        }
        m_knownFolders->insert(m_root);
    }
    // Below the root, a link would let a key write outside the folder. A
    // missing folder is made; one that is there is looked at once.
    QString path = m_root;
    for (qsizetype index = 0; index + 1 < components->size(); ++index) {
        path += u'/' + components->at(index);
        if (m_knownFolders->contains(path)) {
            continue;
        }
        const QByteArray native = QFile::encodeName(path);
        if (m_calls->mkdir(native, PrivateFolder::mode) != 0) {
            const int error = errno;
            struct stat info {};
            if (error != EEXIST || ::lstat(native.constData(), &info) != 0) {
                throwCopyFailure(name, error);
            }
            if (S_ISLNK(info.st_mode)) {
                throw JournalError::sync(QStringLiteral("Invalid sync key: ") + key);
            }
            if (!S_ISDIR(info.st_mode)) {
                throwCopyFailure(name, ENOTDIR);
            }
        }
        m_knownFolders->insert(path);
    }
    return path + u'/' + name;
}

std::optional<RemoteObject> FolderSyncProvider::uploadIfUnchanged(const QString& key,
                                                                  const QString& sourcePath, const QString&,
                                                                  const std::optional<RemoteObject>& expected,
                                                                  std::stop_token stop)
{
    return placeIfUnchanged(
        key,
        [&sourcePath](const QString& temporary, const FileSystemCalls& calls, struct stat& written) {
            return LibraryFiles::copyFlushed(sourcePath, temporary, calls, &written);
        },
        expected, std::move(stop));
}

std::optional<RemoteObject>
FolderSyncProvider::uploadBytesIfUnchanged(const QString& key, const QByteArray& bytes, const QString&,
                                           const std::optional<RemoteObject>& expected, std::stop_token stop)
{
    return placeIfUnchanged(
        key,
        [&bytes](const QString& temporary, const FileSystemCalls& calls, struct stat& written) {
            return LibraryFiles::writeFlushed(bytes, temporary, calls, &written);
        },
        expected, std::move(stop));
}

std::optional<RemoteObject> FolderSyncProvider::placeIfUnchanged(const QString& key,
                                                                 const TemporaryFiller& fill,
                                                                 const std::optional<RemoteObject>& expected,
                                                                 std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    const DeferredFlushes& calls = *m_deferred;
    // A new file may be torn by a power cut until the next flush, and no
    // record names it before then; a file that others may be reading
    // already is replaced only by complete bytes.
    const FileSystemCalls& fillCalls = expected ? *m_calls : calls;
    QString target = pathForWrite(key);
    // After the folders, which may include the root itself.
    calls.begin();
    const QString name = FilePath::lastComponent(target);
    QString temporary = temporaryBeside(QFileInfo(target));
    struct stat written {};
    int error = fill(temporary, fillCalls, written);
    if (isMissing(error)) {
        // A folder that this batch found was removed since: look again.
        m_knownFolders->clear();
        target = pathForWrite(key);
        temporary = temporaryBeside(QFileInfo(target));
        error = fill(temporary, fillCalls, written);
    }
    if (error != 0) {
        throwCopyFailure(name, error);
    }
    // Left by a refusal or failure.
    auto removeTemporary = qScopeGuard([&temporary] { ::unlink(QFile::encodeName(temporary).constData()); });
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    // What another writer may have put under the key, when it refused.
    const auto objectFound = [&]() -> std::optional<RemoteObject> {
        struct stat info {};
        if (::lstat(nativeTarget.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode)) {
                throw JournalError::sync(QStringLiteral("Not a file in the sync folder: ") + key);
            }
            return objectOf(key, info);
        }
        if (const int lookError = errno; !isMissing(lookError)) {
            throw JournalError::sync(QStringLiteral("Could not read ") + key + QStringLiteral(": ") +
                                     describe(lookError));
        }
        return std::nullopt;
    };
    {
        const TargetLock lock(m_root);
        // A new file needs no look first: its rename never replaces, and
        // fails when anything is there.
        if (expected && !SyncProviders::isSameObject(objectFound(), expected)) {
            throw RemoteObjectChanged(key);
        }
        const int renamed = expected ? calls.rename(nativeTemporary, nativeTarget)
                                     : calls.renameNoReplace(nativeTemporary, nativeTarget);
        if (renamed != 0) {
            const int renameError = errno;
            if (renameError == EEXIST) {
                objectFound();
                throw RemoteObjectChanged(key);
            }
            throwRenameFailure(name, renameError);
        }
        removeTemporary.dismiss();
    }
    // The rename kept the temporary file's size and time: the row a listing
    // reports, unless another writer replaced the file since.
    return objectOf(key, written);
}

void FolderSyncProvider::remove(const QString& key, std::stop_token stop)
{
    throwIfFolderSyncStopped(stop);
    const QString path = fileURL(key);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 && isMissing(errno)) {
        return;
    }
    m_deferred->begin();
    // unlink() never removes a folder, even one swapped in since lstat().
    const bool folder = S_ISDIR(info.st_mode);
    if (folder || ::unlink(native.constData()) != 0) {
        if (!folder && isMissing(errno)) {
            return;
        }
        const QString reason = folder || errno == EISDIR ? QStringLiteral("it is a folder") : describe(errno);
        throw JournalError::sync(QStringLiteral("Could not delete ") + key + QStringLiteral(": ") + reason);
    }
}

void FolderSyncProvider::atomicCopy(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    place(from, to, false, calls);
}

void FolderSyncProvider::atomicMove(const QString& from, const QString& to, const FileSystemCalls& calls)
{
    if (place(from, to, true, calls) == LibraryFiles::Placement::copied) {
        // Copied across file systems: the new file is committed, so the
        // source can go now; one left behind wastes space but loses nothing.
        try {
            LibraryFiles::removeFileIfPresent(from);
        } catch (const JournalError& error) {
            log(QStringLiteral("sync: a moved file's source could not be removed: ") +
                error.errorDescription());
        }
    }
}

} // namespace jg
