/*
 * Readies a file for an entry and later puts it into the entry's attachments folder. The slow work
 * (preparing, hashing, measuring) happens in stage(), which keeps its results in the object;
 * copyInto() then only picks a name and copies. The prepared file may lie in the working folder
 * the object owns, so the object must live until copyInto() has returned.
 */
#include "JournalCore/Library/StagedAttachment.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>

namespace jg {

namespace {

QString lastPathComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString withoutExtension(const QString& name)
{
    // "photo.heic" gives "photo", while ".heic" (dot at 0) and "photo" (no dot, -1) come back
    // whole, so the result is empty only for an empty name.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

bool recordsNameIgnoringCase(const Entry& entry, const QString& name)
{
    return std::any_of(entry.attachments.cbegin(), entry.attachments.cend(),
                       [&](const AttachmentInfo& attachment) {
                           return attachment.fileName.compare(name, Qt::CaseInsensitive) == 0;
                       });
}

bool fileExistsIn(const QString& folder, const QString& name)
{
    // An invalid name counts as absent and the disk is not asked, so chooseName tests validity
    // separately.
    return AttachmentName::isValid(name) && QFileInfo::exists(QDir(folder).filePath(name));
}

// The stored name: the wanted one (with the JPEG extension when converted), or
// the next free generated one.
QString chooseName(const Entry& entry, const QString& folder, const std::optional<QString>& wanted,
                   const QString& kind, const AttachmentImage::Prepared& prepared,
                   const QString& librarySuffix)
{
    if (wanted) {
        // The checks below run on the final name, since the new extension can cause a clash: with
        // extension "jpg", a converted "a.heic" becomes "a.jpg" and is refused when the entry
        // records "A.JPG".
        const QString name =
            prepared.converted ? withoutExtension(*wanted) + u'.' + prepared.fileExtension : *wanted;
        if (!AttachmentName::isValid(name) || recordsNameIgnoringCase(entry, name) ||
            fileExistsIn(folder, name)) {
            throw JournalError::storage(QStringLiteral("An attachment named ") + name +
                                        QStringLiteral(" already exists"));
        }
        return name;
    }
    QStringList existing;
    for (const auto& attachment : entry.attachments) {
        existing.append(attachment.fileName);
    }
    // Records and disk are both consulted: a record can name a file that is gone, and a file can
    // lie there without a record.
    return AttachmentName::next(
        kind, prepared.fileExtension, existing,
        [&](const QString& candidate) { return fileExistsIn(folder, candidate); }, librarySuffix);
}

} // namespace

StagedAttachment StagedAttachment::stage(const QString& sourcePath, const QString& kind)
{
    if (!QFileInfo::exists(sourcePath)) {
        throw JournalError::storage(QStringLiteral("File not found: ") + lastPathComponent(sourcePath));
    }
    StagedAttachment staged;
    staged.m_working = LockedScratchFolder::create(workingFolderPrefix);
    CrashPoint::reached("store.attachment-working-folder");
    staged.m_prepared = AttachmentImage::prepare(sourcePath, kind, staged.m_working.path());
    staged.m_kind = kind;
    // Digest and size are taken from the prepared file, not from sourcePath, so that the record
    // describes the bytes copyInto() stores even after a conversion.
    staged.m_digest = FileDigest::sha256(staged.m_prepared.url);
    staged.m_byteSize = EntryStore::fileSize(staged.m_prepared.url);
    return staged;
}

StagedAttachment::~StagedAttachment()
{
    m_working.remove();
}

AttachmentInfo StagedAttachment::copyInto(const QString& folder, const Entry& entry,
                                          const std::optional<QString>& fileName, const QDateTime& now,
                                          const FileSystemCalls& calls, const QString& librarySuffix,
                                          const std::function<void(const QString& name)>& beforePlacing) const
{
    PrivateFolder::create(folder, calls);
    const QString name = chooseName(entry, folder, fileName, m_kind, m_prepared, librarySuffix);
    // Called after the name is settled and before the copy starts, so a caller can note the name
    // first. If it throws, the folder made above stays, but no file has been written.
    if (beforePlacing) {
        beforePlacing(name);
    }
    // Copied under a temporary name of our own, flushed and renamed into
    // place: a kill mid-copy leaves only that hidden name, which the store's
    // clean-up after a crash knows and removes, and never a torn photo. The
    // record saved next never names bytes a power loss could still take.
    LibraryFiles::place(m_prepared.url, StoragePath::containedURL(folder, name), false, calls);
    return AttachmentInfo{
        name, m_kind, m_byteSize, m_digest, m_prepared.width, m_prepared.height, now, m_prepared.contentType};
}

} // namespace jg
