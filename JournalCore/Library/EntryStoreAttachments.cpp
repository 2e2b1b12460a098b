// The photo operations of EntryStore: adding a photo file with its record and
// removing one again.

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sys/stat.h>

namespace jg {

namespace {

QString lastPathComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

// The private folder one add prepares its file in. Each add has its own (a new
// UUID in the name), so adds may run side by side; it lives in the per-user
// scratch folder, never in the shared temporary folder, because it may hold a
// converted copy of the user's photo. Removed with everything in it when the
// add ends, whatever happened; a failed removal is ignored.
class WorkingFolder {
public:
    WorkingFolder()
        : m_path(QDir(PrivateScratch::folder())
                     .filePath(QStringLiteral("JournalGlimmAttach-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces)))
    {
        if (::mkdir(QFile::encodeName(m_path).constData(), 0700) != 0) {
            throw JournalError::storage(QStringLiteral("Could not create the folder ") + m_path +
                                        QStringLiteral(": ") + qt_error_string(errno));
        }
    }
    ~WorkingFolder() { QDir(m_path).removeRecursively(); }

    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

bool recordsNameIgnoringCase(const Entry& entry, const QString& name)
{
    return std::any_of(entry.attachments.cbegin(), entry.attachments.cend(),
                       [&](const AttachmentInfo& attachment) {
                           return attachment.fileName.compare(name, Qt::CaseInsensitive) == 0;
                       });
}

bool fileExistsIn(const QString& folder, const QString& name)
{
    return AttachmentName::isValid(name) && QFileInfo::exists(QDir(folder).filePath(name));
}

// The stored name: the wanted one (with the JPEG extension when converted), or
// the next free generated one.
QString chooseName(const Entry& entry, const QString& folder, const std::optional<QString>& wanted,
                   const QString& kind, const AttachmentImage::Prepared& prepared)
{
    if (wanted) {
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
    return AttachmentName::next(kind, prepared.fileExtension, existing,
                                [&](const QString& candidate) { return fileExistsIn(folder, candidate); });
}

// Copies the prepared file into place and flushes it to disk, so the record
// saved next never names a photo whose bytes a power loss could still take.
void copyDurably(const QString& source, const QString& destination, const FileSystemCalls& calls)
{
    QFile file(source);
    if (!file.copy(destination)) {
        throw JournalError::storage(QStringLiteral("Could not copy ") + lastPathComponent(source) +
                                    QStringLiteral(" to ") + destination + QStringLiteral(": ") +
                                    file.errorString());
    }
    const QByteArray encoded = QFile::encodeName(destination);
    const int descriptor = calls.open(encoded, O_RDONLY | O_CLOEXEC, 0);
    const int error = descriptor < 0 ? errno : (calls.fsync(descriptor) != 0 ? errno : 0);
    if (descriptor >= 0) {
        calls.close(descriptor);
    }
    if (error != 0) {
        QFile::remove(destination);
        throw JournalError::storage(QStringLiteral("Could not flush ") + destination + QStringLiteral(": ") +
                                    qt_error_string(error));
    }
}

} // namespace

Entry EntryStore::addAttachment(const QString& sourcePath, const QString& entryID,
                                const std::optional<QString>& fileName, const QString& kind,
                                const QDateTime& now)
{
    if (!QFileInfo::exists(sourcePath)) {
        throw JournalError::storage(QStringLiteral("File not found: ") + lastPathComponent(sourcePath));
    }
    if (fileName && !AttachmentName::isValid(*fileName)) {
        throw JournalError::storage(QStringLiteral("Invalid attachment name: ") + *fileName);
    }
    if (!EntryID::isValid(entryID)) {
        throw JournalError::invalidEntryID(entryID);
    }

    // Decoding, converting and hashing happen before the lock, so a large
    // photo does not hold up other store operations.
    const WorkingFolder working;
    const AttachmentImage::Prepared prepared = AttachmentImage::prepare(sourcePath, kind, working.path());
    const QString digest = FileDigest::sha256(prepared.url);
    const qint64 byteSize = fileSize(prepared.url);

    const std::lock_guard lock(m_lock);
    Entry entry = loadLocked(entryID);
    if (entry.deleted) {
        throw JournalError::storage(QStringLiteral("The entry was deleted"));
    }
    const QString folder = attachmentsFolderURL(entryID);
    PrivateFolder::create(folder, fileSystem());
    const QString name = chooseName(entry, folder, fileName, kind, prepared);
    const QString destination = attachmentURL(entryID, name);
    copyDurably(prepared.url, destination, fileSystem());

    entry.attachments.append(AttachmentInfo{name, kind, byteSize, digest, prepared.width, prepared.height,
                                            now, prepared.contentType});
    entry.touch(now);
    try {
        return saveLocked(entry);
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
}

Entry EntryStore::removeAttachment(const QString& entryID, const QString& fileName, const QDateTime& now)
{
    const std::lock_guard lock(m_lock);
    Entry entry = loadLocked(entryID);
    const auto found =
        std::find_if(entry.attachments.begin(), entry.attachments.end(),
                     [&](const AttachmentInfo& attachment) { return attachment.fileName == fileName; });
    if (found == entry.attachments.end()) {
        throw JournalError::storage(QStringLiteral("No attachment named ") + fileName);
    }
    entry.attachments.erase(found);

    // A recorded name that no longer makes a valid path (written by an older
    // or foreign client) has no file we may touch; the record still goes.
    std::optional<QString> url;
    try {
        url = attachmentURL(entryID, fileName);
    } catch (const JournalError&) {
    }
    if (url && QFileInfo(*url).exists()) {
        QFile file(*url);
        if (!file.remove()) {
            throw JournalError::storage(QStringLiteral("Could not remove ") + fileName +
                                        QStringLiteral(": ") + file.errorString());
        }
    }

    entry.touch(now);
    return saveLocked(entry);
}

} // namespace jg
