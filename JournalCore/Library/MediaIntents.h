#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// What the store is about to do to media files of one entry folder: written
// down before the first of those files is written or the record stops naming
// it, and cleared once the record and the files agree again.
struct MediaIntent {
    QString entryID;
    // What was under way, for the log: "photo add", "photo removal",
    // "delete", "download", "photo rename".
    QString operation;
    // Relative to the entry folder: "audio.m4a", "attachments/image-2.jpg".
    QStringList files;

    bool operator==(const MediaIntent&) const = default;
    QJsonObject toJson() const;
    static MediaIntent fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// The notes of media writes under way, one small file each in the library's
// hidden folder "folderName". A note is on disk, flushed, before the write
// it speaks of begins, so whatever a kill cuts off is known to be the
// journal's own: the clean-up at a later opening removes exactly the noted
// files that no record names, and nothing else. A file without a note is a
// person's, whatever its name.
class MediaIntents final {
public:
    static constexpr QLatin1String folderName{".unfinished-media"};

    // `folder` is the notes folder, made user-only when first needed.
    MediaIntents(QString folder, const FileSystemCalls& calls);

    // One noted intent. While it lives, clean-ups in this process leave its
    // note alone (a store of this process may be in the middle of it); once
    // it is gone a note still on disk is a leftover like any other.
    class Note {
    public:
        Note() = default;
        ~Note();
        Note(Note&& other) noexcept;
        Note& operator=(Note&& other) noexcept;
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;

        // Removes the note: the record and the files agree again. A note that
        // cannot be removed is logged and settled by a later opening.
        void clear();
        const QString& path() const { return m_path; }

    private:
        friend class MediaIntents;
        explicit Note(QString path);
        void release();

        QString m_path;
    };

    // Writes the note durably and returns it. Throws JournalError::storage;
    // nothing is noted then, and the caller must not write the files.
    Note note(const MediaIntent& intent) const;

    // A note on disk that no work of this process holds.
    struct Pending {
        QString path;
        MediaIntent intent;
        qint64 notedAt = 0; // the note's modification time, ms since the epoch
    };
    // The unheld notes, in name order. A note that cannot be read is logged
    // and left where it is: it tells nothing to act on.
    QList<Pending> pending() const;
    // Removes a note whose files are settled.
    static void discard(const QString& path);

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
    const FileSystemCalls* m_calls;
};

} // namespace jg
