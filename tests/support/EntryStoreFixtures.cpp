/*
 * Supplies store tests with fixed entries, small file helpers and file system calls that fail on
 * demand. FaultyFileSystemCalls keeps lists of registered faults; its overrides look there first,
 * and on a match they set errno and return -1 without touching the disk, as a failing system call
 * would. Without a match they pass on to the base class. Faults are tried in the order they were
 * registered, and the first match decides.
 */
#include "EntryStoreFixtures.h"

#include "JournalCore/Library/EntryStore.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <sys/stat.h>

namespace jg::EntryStoreFixtures {

QDateTime march14(int hour, int minute, int second, int millisecond)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

Entry sampleEntry(const QString& id, const QDateTime& createdAt)
{
    Entry entry;
    entry.id = id;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.revision = 1;
    entry.title = QStringLiteral("Morning walk");
    entry.source = EntrySource::text;
    entry.transcript.raw = QStringLiteral("Walked to the river and back.");
    entry.transcript.provider = QStringLiteral("typed");
    entry.tags = {QStringLiteral("walk")};
    entry.pipeline.stage = PipelineStage::done;
    entry.pipeline.updatedAt = createdAt;
    return entry;
}

Entry createOnMarch14(EntryStore& store, int hour)
{
    // Hour 8 becomes 80000 and is padded to "080000"; without the padding, hours before ten would
    // give a time of five digits.
    return store.create(sampleEntry(
        QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')), march14(hour)));
}

QStringList idsOf(const QList<Entry>& entries)
{
    QStringList ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries) {
        ids.append(entry.id);
    }
    return ids;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    // The path comes back whether or not the write succeeded, so a caller who must know has to
    // look at the file.
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file and an empty one look the same here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    // QDir::System adds broken links and special files, so leftovers of those kinds show up in a
    // comparison too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is kept as "?", so it stays in the map and differs from an
        // empty file.
        files.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

// Only files are visited, so empty folders are not recreated. QFile::copy does not overwrite, so a
// file already at the target gives false. The first failure ends the walk and leaves the earlier
// copies in place.
bool copyFilesUnder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = to + u'/' + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(path, copy)) {
            return false;
        }
        // A copy stamped with the time it was made would set its record and
        // rendering apart by however long the copying took, and the store's
        // tidy-up would then rewrite the rendering in some copies only.
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return false;
        }
        // utimensat expects the access time first and the modification time second; timespec keeps
        // the nanoseconds.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        if (::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) != 0) {
            return false;
        }
    }
    return true;
}

void FaultyFileSystemCalls::failRename(PathMatch match, int error, int times)
{
    m_renameFaults.append(RenameFault{std::move(match), error, times});
}

void FaultyFileSystemCalls::failOpen(const QString& suffix, int error)
{
    m_openFaults.append({suffix, error});
}

int FaultyFileSystemCalls::openFault(const QByteArray& path) const
{
    const QString name = QFile::decodeName(path);
    for (const auto& [suffix, error] : m_openFaults) {
        if (name.endsWith(suffix)) {
            return error;
        }
    }
    // Zero means no fault, so an error registered as 0 would let the real call go ahead.
    return 0;
}

int FaultyFileSystemCalls::open(const QByteArray& path, int flags, mode_t mode) const
{
    if (const int error = openFault(path)) {
        errno = error;
        return -1;
    }
    return FileSystemCalls::open(path, flags, mode);
}

int FaultyFileSystemCalls::openAt(int folder, const QByteArray& name, int flags, mode_t mode) const
{
    // Only `name` is compared, not the folder behind the descriptor, so a suffix with a folder
    // part matches only if `name` contains that part.
    if (const int error = openFault(name)) {
        errno = error;
        return -1;
    }
    return FileSystemCalls::openAt(folder, name, flags, mode);
}

int FaultyFileSystemCalls::injected(const QList<RenameFault>& faults, const QByteArray& from,
                                    const QByteArray& to)
{
    const QString fromName = QFile::decodeName(from);
    const QString toName = QFile::decodeName(to);
    for (const RenameFault& fault : faults) {
        // A count of 2 fails two matching calls and then stays at 0, where the fault is passed
        // over and later faults or the real call take their turn. A negative count is never
        // lowered, so it lasts. The count is mutable because the overrides are const.
        if (fault.remaining != 0 && fault.match(fromName, toName)) {
            if (fault.remaining > 0) {
                --fault.remaining;
            }
            return fault.error;
        }
    }
    return 0;
}

int FaultyFileSystemCalls::rename(const QByteArray& from, const QByteArray& to) const
{
    // Noted before the fault check, so that refused renames are listed as well.
    m_renames.append(QFileInfo(QFile::decodeName(from)).fileName() + QStringLiteral(" -> ") +
                     QFileInfo(QFile::decodeName(to)).fileName());
    if (const int error = injected(m_renameFaults, from, to); error != 0) {
        errno = error;
        return -1;
    }
    return FileSystemCalls::rename(from, to);
}

int FaultyFileSystemCalls::link(const QByteArray& from, const QByteArray& to) const
{
    if (const int error = injected(m_linkFaults, from, to); error != 0) {
        errno = error;
        return -1;
    }
    return FileSystemCalls::link(from, to);
}

void FaultyFileSystemCalls::failLink(PathMatch match, int error)
{
    // The -1 makes the fault permanent, since link faults share the countdown in injected.
    m_linkFaults.append(RenameFault{std::move(match), error, -1});
}

} // namespace jg::EntryStoreFixtures
