#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QStringList>

namespace jg {

// What the Voice Memos watch has dealt with in one library: the folders it
// has looked at once, and every recording it left alone at that first look
// or imported, under the recording's key. Kept in
// "<library>/imports/voice-memos.json"; items are only ever added or
// re-pointed. A plain value: each scan and each finishing import reads its
// own copy, changes it and writes it back on the GUI thread in one go.
struct VoiceMemosIndex {
    static constexpr QLatin1String fileName{"voice-memos.json"};

    struct Item {
        // The entry the recording became; none for one left alone.
        std::optional<QString> entryID;
        // When the item was written, whole seconds, UTC.
        QDateTime at;

        QJsonObject toJson() const;
        static Item fromJson(const QJsonObject& object, const QString& codingPath = QString());

        bool operator==(const Item&) const = default;
    };

    // Carried through as read; 1 for an index made here.
    qint64 version = 1;
    // Paths of watched folders without a trailing slash, in the order added.
    QStringList baselinedFolders;
    // Recording key to item.
    QMap<QString, Item> files;

    // "name|size": the folder is not part of it, the size is, so the same
    // name grown or shrunk is another recording.
    static QString key(const QString& name, qint64 size);
    // "<library root>/imports/voice-memos.json".
    static QString url(const QString& libraryRoot);

    // The library's index; a fresh one (version 1, empty) when there is none
    // or it cannot be read. A file that is there but does not decode is moved
    // into "imports/.corrupt/" with one log line, so that it is kept rather
    // than silently replaced by the next write. Never throws.
    static VoiceMemosIndex read(const QString& libraryRoot,
                                const FileSystemCalls& calls = FileSystemCalls::posix());

    // Writes the index durably (no backup: a power loss leaves the old or the
    // new file, never an empty one). A failure is logged and leaves the
    // former file; returns whether the file was written.
    bool save(const QString& libraryRoot, const FileSystemCalls& calls = FileSystemCalls::posix()) const;

    // All three keys are required; dates must be "yyyy-MM-ddTHH:mm:ssZ"
    // exactly. Anything else throws JSONCodingError. Other keys are ignored.
    QJsonObject toJson() const;
    static VoiceMemosIndex fromJson(const QJsonObject& object, const QString& codingPath = QString());

    bool operator==(const VoiceMemosIndex&) const = default;
};

} // namespace jg
