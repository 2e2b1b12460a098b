#pragma once

#include <optional>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace jg {

// What sync last agreed with the target about one entry.
struct SyncedRecord {
    static constexpr const char* firstSeenLocal = "local";
    static constexpr const char* firstSeenRemote = "remote";

    qint64 revision = 0;
    QDateTime updatedAt;
    bool audioUploaded = false;
    std::optional<bool> deleted;
    std::optional<QString> remoteETag;
    std::optional<qint64> remoteSize;
    std::optional<QDateTime> remoteModifiedAt;
    std::optional<QString> firstSeen;
    std::optional<QStringList> attachmentsUploaded;

    bool operator==(const SyncedRecord&) const = default;
};

// The whole memory of sync for one library and one target. A default value
// is the state of a library that never synced.
struct SyncState {
    qint64 schemaVersion = 1;
    std::optional<QString> targetID;
    QHash<QString, SyncedRecord> entries;
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const SyncState&) const = default;
};

} // namespace jg
