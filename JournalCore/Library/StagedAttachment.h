#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Library/AttachmentImage.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>

namespace jg {

// A file the user gave an entry, made ready to be stored: decoded, converted
// where its kind asks for it, and hashed, all before the store takes its lock,
// so a large photo never holds up other store operations. A converted copy
// lives in a private working folder ("JournalGlimmAttach-<UUID>" in the
// scratch folder, never the shared temporary folder: it is a copy of the
// user's photo), removed with everything in it when the staged file goes.
class StagedAttachment final {
public:
    static constexpr QLatin1String workingFolderPrefix{"JournalGlimmAttach-"};

    // Throws JournalError::storage: "File not found: " + name, the refusals
    // of AttachmentImage::prepare, and a working folder that cannot be made.
    static StagedAttachment stage(const QString& sourcePath, const QString& kind);

    StagedAttachment(StagedAttachment&&) noexcept = default;
    StagedAttachment& operator=(StagedAttachment&&) noexcept = default;
    ~StagedAttachment();

    // Copies the file into the attachments folder `folder` (created
    // user-only when missing) under `fileName` (with the JPEG extension when
    // converted), or under the next free generated name (carrying
    // `librarySuffix` when given: AttachmentName::next); flushes it to disk
    // and returns its record for `entry`, stamped `now`. The name must be
    // free both in the entry's records and on disk ("An attachment named …
    // already exists"). Throws JournalError::storage; nothing is left in the
    // folder then. `beforePlacing`, when given, is called with the chosen
    // name before anything is written under it; throwing stops the copy.
    AttachmentInfo copyInto(const QString& folder, const Entry& entry, const std::optional<QString>& fileName,
                            const QDateTime& now, const FileSystemCalls& calls,
                            const QString& librarySuffix = QString(),
                            const std::function<void(const QString& name)>& beforePlacing = {}) const;

private:
    StagedAttachment() = default;

    LockedScratchFolder m_working;
    AttachmentImage::Prepared m_prepared;
    QString m_kind;
    QString m_digest;
    qint64 m_byteSize = 0;
};

} // namespace jg
