#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryFiles.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace jg {

namespace {

// Puts a downloaded file in place and consumes it.
void installDownloaded(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    if (LibraryFiles::place(source, destination, true, calls) == LibraryFiles::Placement::copied) {
        try {
            LibraryFiles::removeFileIfPresent(source);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: a downloaded file could not be removed after installing it: ") +
                error.errorDescription());
        }
    }
}

bool isConflictCopyName(const QString& name)
{
    return name.startsWith(QLatin1String("conflict-")) && name.endsWith(QLatin1String(".json"));
}

} // namespace

void EntryStore::installAudio(const QString& sourcePath, const QString& entryID, const QString& fileName)
{
    const std::lock_guard guard(m_lock);
    const QString destination = audioURL(entryID, fileName);
    PrivateFolder::create(entryFolderURL(entryID), fileSystem());
    installDownloaded(sourcePath, destination, fileSystem());
}

void EntryStore::installAttachment(const QString& sourcePath, const QString& entryID, const QString& fileName)
{
    const std::lock_guard guard(m_lock);
    const QString destination = attachmentURL(entryID, fileName);
    PrivateFolder::create(attachmentsFolderURL(entryID), fileSystem());
    installDownloaded(sourcePath, destination, fileSystem());
}

QStringList EntryStore::pruneAttachmentFiles(const QString& entryID, const QSet<QString>& keeping)
{
    const std::lock_guard guard(m_lock);
    const QString folder = attachmentsFolderURL(entryID);
    const QDir directory(folder);
    if (!directory.exists()) {
        return {};
    }
    const QStringList names = directory.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList removed;
    for (const QString& name : names) {
        if (keeping.contains(name) || name.startsWith(u'.')) {
            continue;
        }
        const QString path = StoragePath::containedURL(folder, name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            LibraryFiles::removeFolderIfPresent(path);
        } else {
            LibraryFiles::removeFileIfPresent(path);
        }
        removed.append(name);
    }
    if (removed.size() == names.size() && keeping.isEmpty()) {
        QDir().rmdir(folder);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

void EntryStore::removeAudio(const Entry& entry)
{
    const std::lock_guard guard(m_lock);
    removeAudioLocked(entry);
}

void EntryStore::removeAttachmentFiles(const QString& entryID)
{
    const std::lock_guard guard(m_lock);
    removeAttachmentFilesLocked(entryID);
}

QString EntryStore::compactStamp(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
}

QString EntryStore::writeConflictCopy(const Entry& entry, const QDateTime& stamp)
{
    const std::lock_guard guard(m_lock);
    const QString folder = entryFolderURL(entry.id);
    const QString base = QStringLiteral("conflict-") + compactStamp(stamp);
    QString name = base + QStringLiteral(".json");
    for (qint64 n = 2; QFileInfo::exists(folder + u'/' + name); ++n) {
        name = base + u'-' + QString::number(n) + QStringLiteral(".json");
    }
    const QString destination = StoragePath::containedURL(folder, name);
    DurableFile::write(JSONCoding::encoder().encode(entry.toJson()), destination, false, fileSystem());
    return destination;
}

QStringList EntryStore::conflictCopies(const QString& entryID) const
{
    QString folder;
    try {
        folder = entryFolderURL(entryID);
    } catch (const JournalError&) {
        return {};
    }
    QStringList copies;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (isConflictCopyName(name)) {
            copies.append(folder + u'/' + name);
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace jg
