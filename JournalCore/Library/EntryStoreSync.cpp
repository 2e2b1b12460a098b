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

QString EntryStore::writeConflictCopy(const Entry& entry, const QDateTime& stamp,
                                      const ConflictCopyMedia& media)
{
    const std::lock_guard guard(m_lock);
    const QString folder = entryFolderURL(entry.id);
    // Every name is checked before anything is written.
    const QString audioName = entry.audio ? entry.audio->fileName : QString(defaultAudioFileName);
    if (media.audioPath) {
        audioURL(entry.id, audioName);
    }
    for (auto it = media.attachmentPaths.cbegin(); it != media.attachmentPaths.cend(); ++it) {
        attachmentURL(entry.id, it.key());
    }

    const QString base = QStringLiteral("conflict-") + compactStamp(stamp);
    QString name = base;
    for (qint64 n = 2; LibraryFiles::pathExists(folder + u'/' + name + QStringLiteral(".json")) ||
                       LibraryFiles::pathExists(folder + u'/' + name + QStringLiteral(".media"));
         ++n) {
        name = base + u'-' + QString::number(n);
    }
    const QString destination = StoragePath::containedURL(folder, name + QStringLiteral(".json"));
    const QString mediaFolder = conflictCopyMediaFolder(destination);

    // The media before the record that names them, so that a copy never
    // names files it lost; a failure leaves no half-filled media folder.
    try {
        const auto keep = [&](const QString& source, const QString& subfolder, const QString& fileName) {
            if (!LibraryFiles::pathExists(source)) {
                return;
            }
            const QString into = subfolder.isEmpty() ? mediaFolder : mediaFolder + u'/' + subfolder;
            PrivateFolder::create(into, fileSystem());
            LibraryFiles::linkOrCopy(source, StoragePath::containedURL(into, fileName), fileSystem());
        };
        if (media.audioPath) {
            keep(*media.audioPath, QString(), audioName);
        }
        for (auto it = media.attachmentPaths.cbegin(); it != media.attachmentPaths.cend(); ++it) {
            keep(it.value(), QString(attachmentsFolderName), it.key());
        }
        DurableFile::write(JSONCoding::encoder().encode(entry.toJson()), destination, false, fileSystem());
    } catch (...) {
        try {
            LibraryFiles::removeFolderIfPresent(mediaFolder);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: the media of an unfinished conflict copy stay behind: ") +
                error.errorDescription());
        }
        throw;
    }
    return destination;
}

QString EntryStore::conflictCopyMediaFolder(const QString& copyPath)
{
    return (copyPath.endsWith(QLatin1String(".json")) ? copyPath.chopped(5) : copyPath) +
           QStringLiteral(".media");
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
