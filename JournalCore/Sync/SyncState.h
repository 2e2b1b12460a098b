#pragma once

#include "JournalCore/Sync/SyncedRecord.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace jg {

// Sync's memory of one library against one target, kept as the library's
// "sync-state.json": one record per entry id settled with the target. A
// default value is the state of a library that never synced.
struct SyncState {
    // Written into every new state; a loaded value is kept as it is.
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    // The target the records describe.
    std::optional<QString> targetID;
    QHash<QString, SyncedRecord> entries;
    // When the last run that visited every entry ended.
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const SyncState&) const = default;

    // The general JSON form, which the file's own coding (SyncStateFile)
    // matches byte for byte and value for value.
    QJsonObject toJson() const;
    // Strict: "schemaVersion" and "entries" are required, every record must
    // read (SyncedRecord::fromJson), and a wrongly typed known key fails the
    // whole state. Unknown keys are ignored.
    static SyncState fromJson(const QJsonObject& object, const QString& codingPath = QString());

    // The file's bytes as the shared encoder writes them, and the reverse
    // (throws JSONCodingError); both straight from and into the records.
    QByteArray encoded() const;
    static SyncState decode(const QByteArray& bytes);

    // A read-only look at a state file from anywhere in the application: the
    // file, else its ".bak" backup, whichever decodes first; nothing when
    // neither does. Never writes, never moves a file, never throws.
    static std::optional<SyncState> read(const QString& path);

    // The ids of the records first met on the target.
    QSet<QString> remoteFirstIDs() const;
    // As remoteFirstIDs(), but empty when both `target` and the state's own
    // target are known and differ: those records describe another target.
    QSet<QString> remoteFirstIDs(const std::optional<QString>& target) const;
};

} // namespace jg
