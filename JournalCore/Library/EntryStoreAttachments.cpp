// The photo operations of EntryStore: adding a photo file with its record and
// removing one again.

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/StagedAttachment.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <QFile>

namespace jg {

Entry EntryStore::addAttachment(const QString& sourcePath, const QString& entryID,
                                const std::optional<QString>& fileName, const QString& kind,
                                const QDateTime& now)
{
    if (fileName && !AttachmentName::isValid(*fileName)) {
        throw JournalError::storage(QStringLiteral("Invalid attachment name: ") + *fileName);
    }
    if (!EntryID::isValid(entryID)) {
        throw JournalError::invalidEntryID(entryID);
    }

    // Decoded, converted and hashed before the lock.
    const StagedAttachment staged = StagedAttachment::stage(sourcePath, kind);
    const std::lock_guard lock(m_lock);
    Entry entry = loadLocked(entryID);
    if (entry.deleted) {
        throw JournalError::storage(QStringLiteral("The entry was deleted"));
    }
    // The name is noted before a byte is written under it: a kill before the
    // record names the photo leaves a file the next opening knows as ours.
    // A photo added to an existing entry carries this library's mark in a
    // generated name: another library may add one to the same entry before
    // the two meet. A new entry's photos are its creator's alone.
    MediaIntents::Note note;
    AttachmentInfo added;
    try {
        added = staged.copyInto(attachmentsFolderURL(entryID), entry, fileName, now, fileSystem(),
                                photoNameSuffix(), [&](const QString& name) {
                                    note = noteIntent(entryID, QStringLiteral("photo add"),
                                                      {QString(attachmentsFolderName) + u'/' + name});
                                });
    } catch (...) {
        // A copy that fails leaves nothing under the name.
        note.clear();
        throw;
    }
    const QString destination = attachmentURL(entryID, added.fileName);
    entry.attachments.append(added);
    entry.touch(now);
    Entry stored;
    try {
        stored = saveLocked(entry);
    } catch (...) {
        // Undone: the file goes, and with it the note. A file that stays is
        // left to the note.
        if (QFile::remove(destination) || !QFile::exists(destination)) {
            note.clear();
        }
        throw;
    }
    note.clear();
    return stored;
}

QString EntryStore::photoNameSuffix() const
{
    return m_libraryInfo.libraryId.toString(QUuid::Id128).left(8).toLower();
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
    entry.touch(now);
    // A recorded name that no longer makes a valid path (written by an older
    // or foreign client) has no file we may touch; the record still goes.
    std::optional<QString> url;
    try {
        url = attachmentURL(entryID, fileName);
    } catch (const JournalError&) {
    }
    // The record goes first, under a note of the file it stops naming: a
    // kill before the file is removed leaves a noted file that the next
    // opening removes, never a record naming a file that is gone.
    MediaIntents::Note note;
    if (url) {
        note = noteIntent(entryID, QStringLiteral("photo removal"),
                          {QString(attachmentsFolderName) + u'/' + fileName});
    }
    Entry stored;
    try {
        stored = saveLocked(entry);
    } catch (...) {
        note.clear();
        throw;
    }
    CrashPoint::reached("store.photo-unnamed");
    if (url) {
        try {
            LibraryFiles::removeFileIfPresent(*url);
            note.clear();
        } catch (const JournalError& error) {
            // The photo is gone from the entry; its file goes at a later opening.
            log(QStringLiteral("store: a removed photo's file is removed later: ") +
                error.errorDescription());
        }
    }
    return stored;
}

} // namespace jg
