#include "JournalCore/Sync/SyncState.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Sync/SyncStateFile.h"

#include <algorithm>
#include <QFile>
#include <QStringList>

namespace jg {

QJsonObject SyncState::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("schemaVersion"), schemaVersion);
    writer.setIfPresent(QStringLiteral("targetID"), targetID);
    // In key order: each record then lands at the end of the object's sorted
    // storage, where a hash order would shift thousands of them each time.
    QStringList ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    QJsonObject records;
    for (const QString& id : ids) {
        records.insert(id, entries.value(id).toJson());
    }
    writer.set(QStringLiteral("entries"), records);
    writer.setDateIfPresent(QStringLiteral("lastSyncAt"), lastSyncAt);
    return writer.object();
}

SyncState SyncState::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    SyncState state;
    state.schemaVersion = reader.requiredInt(QStringLiteral("schemaVersion"));
    state.targetID = reader.optionalString(QStringLiteral("targetID"));
    const QString entriesPath = reader.pathOf(QStringLiteral("entries"));
    const JSONObjectReader records(reader.requiredObject(QStringLiteral("entries")), entriesPath);
    for (auto it = records.object().constBegin(); it != records.object().constEnd(); ++it) {
        // requiredRecord turns a record that is null or not an object into
        // an error instead of skipping it.
        state.entries.insert(it.key(), records.requiredRecord<SyncedRecord>(it.key()));
    }
    state.lastSyncAt = reader.optionalDate(QStringLiteral("lastSyncAt"));
    return state;
}

QByteArray SyncState::encoded() const
{
    return SyncStateFile::encode(*this);
}

SyncState SyncState::decode(const QByteArray& bytes)
{
    return SyncStateFile::decode(bytes);
}

std::optional<SyncState> SyncState::read(const QString& path)
{
    for (const QString& candidate : {path, DurableFile::backupURL(path)}) {
        QFile file(candidate);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        try {
            return decode(file.readAll());
        } catch (const std::exception&) {
            // An unreadable copy is no answer; the next one may be.
        }
    }
    return std::nullopt;
}

QSet<QString> SyncState::remoteFirstIDs() const
{
    QSet<QString> ids;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value().isRemoteFirst()) {
            ids.insert(it.key());
        }
    }
    return ids;
}

QSet<QString> SyncState::remoteFirstIDs(const std::optional<QString>& target) const
{
    if (target && targetID && *target != *targetID) {
        return {};
    }
    return remoteFirstIDs();
}

} // namespace jg
