#include "JournalCore/Sync/SyncedRecord.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncTime.h"

namespace jg {

QJsonObject SyncedRecord::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("revision"), revision);
    writer.setDate(QStringLiteral("updatedAt"), updatedAt);
    writer.set(QStringLiteral("audioUploaded"), audioUploaded);
    writer.setIfPresent(QStringLiteral("deleted"), deleted);
    writer.setIfPresent(QStringLiteral("remoteETag"), remoteETag);
    writer.setIfPresent(QStringLiteral("remoteSize"), remoteSize);
    writer.setDateIfPresent(QStringLiteral("remoteModifiedAt"), remoteModifiedAt);
    writer.setIfPresent(QStringLiteral("firstSeen"), firstSeen);
    if (attachmentsUploaded) {
        writer.set(QStringLiteral("attachmentsUploaded"), *attachmentsUploaded);
    }
    if (versionVector) {
        writer.set(QStringLiteral("versionVector"), versionVector->toJson());
    }
    return writer.object();
}

SyncedRecord SyncedRecord::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    SyncedRecord record;
    record.revision = reader.requiredInt(QStringLiteral("revision"));
    record.updatedAt = reader.requiredDate(QStringLiteral("updatedAt"));
    record.audioUploaded = reader.requiredBool(QStringLiteral("audioUploaded"));
    record.deleted = reader.optionalBool(QStringLiteral("deleted"));
    record.remoteETag = reader.optionalString(QStringLiteral("remoteETag"));
    record.remoteSize = reader.optionalInt(QStringLiteral("remoteSize"));
    record.remoteModifiedAt = reader.optionalDate(QStringLiteral("remoteModifiedAt"));
    record.firstSeen = reader.optionalString(QStringLiteral("firstSeen"));
    record.attachmentsUploaded = reader.optionalStringList(QStringLiteral("attachmentsUploaded"));
    record.versionVector = reader.optionalRecord<VersionVector>(QStringLiteral("versionVector"));
    return record;
}

bool SyncedRecord::describesRemote(const RemoteObject& object) const
{
    if (!remoteSize || *remoteSize != object.byteSize) {
        return false;
    }
    if (remoteETag) {
        return object.etag == remoteETag;
    }
    return remoteModifiedAt && object.modifiedAt && SyncTime::same(*remoteModifiedAt, *object.modifiedAt);
}

} // namespace jg
