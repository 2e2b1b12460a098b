#pragma once

#include "JournalCore/Entries/VersionVector.h"
#include "JournalCore/Sync/SyncProvider.h"

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace jg {

// What sync last agreed with the target about one entry: the version both
// sides held, which of its files are known to be on the target, what the
// target's listing said about its entry.json, and where the entry was first
// met. Only the sync engine writes records, after a transfer succeeded.
struct SyncedRecord {
    static constexpr QLatin1String firstSeenLocal{"local"};
    static constexpr QLatin1String firstSeenRemote{"remote"};

    qint64 revision = 0;
    QDateTime updatedAt;
    bool audioUploaded = false;
    // Present in every record this system writes; a record without it never
    // stands in for the remote version.
    std::optional<bool> deleted;
    std::optional<QString> remoteETag;
    std::optional<qint64> remoteSize;
    std::optional<QDateTime> remoteModifiedAt;
    std::optional<QString> firstSeen;
    std::optional<QStringList> attachmentsUploaded;
    // The agreed version's vector (VersionVector), when it has one: what
    // tells whether the target's version was made after it.
    std::optional<VersionVector> versionVector;

    bool operator==(const SyncedRecord&) const = default;

    // Absent optional fields are left out, never written as null.
    QJsonObject toJson() const;
    // Strict: "revision", "updatedAt" and "audioUploaded" are required, and a
    // value of the wrong type under any known key is an error (the record's
    // file is then unreadable as a whole). Unknown keys are ignored.
    static SyncedRecord fromJson(const QJsonObject& object, const QString& codingPath = QString());

    // The entry came from the target rather than from this library.
    bool isRemoteFirst() const { return firstSeen == firstSeenRemote; }

    // Whether the record still describes the listed remote entry.json
    // `object`, so that fetching it again would bring nothing new: the same
    // size, and the same entity tag when the record has one (a listing
    // without a tag then never matches), else the same modification time.
    bool describesRemote(const RemoteObject& object) const;
};

} // namespace jg
