#include "JournalCore/Sync/SyncedRecord.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace jg {
namespace {

QDateTime at(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(1'741'940'130'000 + milliseconds, QTimeZone::utc());
}

SyncedRecord recordOfSize(qint64 size, std::optional<QString> etag, std::optional<QDateTime> modifiedAt)
{
    SyncedRecord record;
    record.revision = 2;
    record.updatedAt = at(0);
    record.remoteSize = size;
    record.remoteETag = std::move(etag);
    record.remoteModifiedAt = std::move(modifiedAt);
    return record;
}

TEST(SyncedRecordTest, DescribesTheListedEntryJsonBySizeThenTagElseTime)
{
    const struct {
        const char* name;
        SyncedRecord record;
        RemoteObject listed;
        bool describes;
    } cases[] = {
        {"same size and tag", recordOfSize(120, "t1", at(0)), {"k", 120, at(5), "t1"}, true},
        {"tag differs", recordOfSize(120, "t1", at(0)), {"k", 120, at(0), "t2"}, false},
        // A tag the listing does not repeat cannot be checked; the time is no stand-in.
        {"listing without tag", recordOfSize(120, "t1", at(0)), {"k", 120, at(0), std::nullopt}, false},
        {"size differs", recordOfSize(120, "t1", at(0)), {"k", 121, at(0), "t1"}, false},
        {"no tags, same millisecond", recordOfSize(120, std::nullopt, at(7)), {"k", 120, at(7), "t9"}, true},
        {"no tags, 1 ms apart",
         recordOfSize(120, std::nullopt, at(7)),
         {"k", 120, at(8), std::nullopt},
         false},
        {"no tags, listing without time", recordOfSize(120, std::nullopt, at(7)), {"k", 120, {}, {}}, false},
        {"no tags, record without time", recordOfSize(120, std::nullopt, {}), {"k", 120, {}, {}}, false},
        {"record without size",
         SyncedRecord{2, at(0), false, true, "t1", {}, at(0)},
         {"k", 0, at(0), "t1"},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.record.describesRemote(c.listed), c.describes) << c.name;
    }
}

TEST(SyncedRecordTest, OptionalFieldsAreLeftOutWhenAbsentAndReadBackAsAbsent)
{
    SyncedRecord plain;
    plain.revision = 4;
    plain.updatedAt = at(250);
    const QJsonObject json = plain.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"audioUploaded", "revision", "updatedAt"}));
    EXPECT_EQ(json.value("updatedAt").toString(), QStringLiteral("2025-03-14T08:15:30.250Z"));
    EXPECT_EQ(SyncedRecord::fromJson(json), plain);

    const SyncedRecord full{
        7, at(1), true, false, QStringLiteral("e"), 99, at(2), "remote", QStringList{"photo-1.jpg"}};
    EXPECT_EQ(SyncedRecord::fromJson(full.toJson()), full);
    EXPECT_TRUE(full.isRemoteFirst());
    EXPECT_FALSE(plain.isRemoteFirst());
}

TEST(SyncedRecordTest, MissingOrMistypedKnownKeysMakeTheRecordUnreadable)
{
    const QJsonObject good =
        SyncedRecord{3, at(0), false, true, "e", 10, at(0), "local", QStringList{}}.toJson();
    const struct {
        const char* key;
        QJsonValue value; // undefined: the key is removed
    } cases[] = {
        {"revision", QJsonValue::Undefined},
        {"updatedAt", QJsonValue::Undefined},
        {"audioUploaded", QJsonValue::Undefined},
        {"audioUploaded", QJsonValue::Null},
        {"revision", "3"},
        {"revision", 3.5},
        {"updatedAt", "yesterday"},
        {"deleted", "yes"},
        {"remoteSize", "10"},
        {"remoteETag", 12},
        {"firstSeen", false},
        {"attachmentsUploaded", QJsonArray{1}},
        {"remoteModifiedAt", 0},
    };
    for (const auto& c : cases) {
        QJsonObject broken = good;
        if (c.value.isUndefined()) {
            broken.remove(c.key);
        } else {
            broken.insert(c.key, c.value);
        }
        EXPECT_THROW(SyncedRecord::fromJson(broken), JSONCodingError) << c.key;
    }
    // Unknown keys and null optional values are no error.
    QJsonObject extended = good;
    extended.insert("comment", "kept by a newer version");
    extended.insert("remoteETag", QJsonValue::Null);
    EXPECT_EQ(SyncedRecord::fromJson(extended).remoteETag, std::nullopt);
}

} // namespace
} // namespace jg
