#include "JournalCore/Sync/SyncState.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

SyncedRecord record(qint64 revision, std::optional<QString> firstSeen = std::nullopt)
{
    SyncedRecord record;
    record.revision = revision;
    record.updatedAt = march14(8, 15, 30, 250);
    record.deleted = false;
    record.firstSeen = std::move(firstSeen);
    return record;
}

SyncState stateWithOrigins(std::optional<QString> targetID)
{
    SyncState state;
    state.targetID = std::move(targetID);
    state.entries.insert("2025-03-14_081530_aaa", record(1, "remote"));
    state.entries.insert("2025-03-14_081531_bbb", record(1, "local"));
    state.entries.insert("2025-03-14_081532_ccc", record(1));
    return state;
}

TEST(SyncStateTest, FileKeepsItsSchemaVersionAndWritesOnlyPresentKeys)
{
    const QByteArray file = R"({
        "schemaVersion": 7,
        "entries": {
            "2025-03-14_081530_aaa": {"revision": 3, "updatedAt": "2025-03-14T08:15:30Z", "audioUploaded": true}
        },
        "futureKey": [1, 2]
    })";
    const SyncState state = SyncState::decode(file);
    EXPECT_EQ(state.schemaVersion, 7);
    EXPECT_EQ(state.targetID, std::nullopt);
    EXPECT_EQ(state.lastSyncAt, std::nullopt);
    const SyncedRecord& read = state.entries.value("2025-03-14_081530_aaa");
    EXPECT_EQ(read.revision, 3);
    EXPECT_EQ(read.updatedAt, march14(8, 15, 30));
    EXPECT_EQ(read.deleted, std::nullopt);
    EXPECT_EQ(read.firstSeen, std::nullopt);
    EXPECT_EQ(read.attachmentsUploaded, std::nullopt);

    const QByteArray written = state.encoded();
    EXPECT_EQ(written, R"({
    "entries": {
        "2025-03-14_081530_aaa": {
            "audioUploaded": true,
            "revision": 3,
            "updatedAt": "2025-03-14T08:15:30.000Z"
        }
    },
    "schemaVersion": 7
}
)");
    EXPECT_EQ(SyncState::decode(written), state);

    SyncState empty;
    empty.lastSyncAt = march14(9);
    EXPECT_TRUE(SyncState::decode(empty.encoded()).entries.isEmpty());
    EXPECT_TRUE(JSONCoding::sharedDecoder().decodeObject(empty.encoded()).value("entries").isObject());
}

TEST(SyncStateTest, UnreadableFilesOfEveryKindAreRefusedWhole)
{
    const char* files[] = {
        "",
        "{\"schemaVersion\": 1, \"entries\": {",                               // truncated
        "schemaVersion = 1",                                                   // not JSON
        R"({"schemaVersion": NaN, "entries": {}})",                            // NaN
        R"({"schemaVersion": 1e400, "entries": {}})",                          // infinite
        R"({"schemaVersion": "1", "entries": {}})",                            // wrong type
        R"({"entries": {}})",                                                  // required key
        R"({"schemaVersion": 1})",                                             // required key
        R"({"schemaVersion": 1, "entries": []})",                              // wrong type
        R"({"schemaVersion": 1, "entries": {"2025-03-14_081530_aaa": null}})", // null record
        R"({"schemaVersion": 1, "entries": {}, "lastSyncAt": "soon"})",        // bad date
        R"({"schemaVersion": 1, "entries": {}, "targetID": 4})",               // wrong type
        R"({"schemaVersion": 1, "entries": {"x": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z"}}})",
        "[]",
    };
    for (const char* file : files) {
        EXPECT_THROW(SyncState::decode(file), JSONCodingError) << file;
    }
}

TEST(SyncStateTest, ReadTakesTheFileElseItsBackupAndNeverWrites)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("sync-state.json");
    const SyncState good = stateWithOrigins("target");
    SyncState older = good;
    older.entries.remove("2025-03-14_081532_ccc");

    EXPECT_EQ(SyncState::read(path), std::nullopt);

    writeFile(DurableFile::backupURL(path), older.encoded());
    EXPECT_EQ(SyncState::read(path), older);

    writeFile(path, good.encoded());
    EXPECT_EQ(SyncState::read(path), good);

    // A bad primary gives the backup, and both files stay exactly as they were.
    writeFile(path, R"({"schemaVersion": 1, "entries": {"x": {"revision": 1}}})");
    EXPECT_EQ(SyncState::read(path), older);
    EXPECT_EQ(readFile(path), R"({"schemaVersion": 1, "entries": {"x": {"revision": 1}}})");
    EXPECT_EQ(namesIn(folder.path()), (QStringList{"sync-state.json", "sync-state.json.bak"}));

    writeFile(DurableFile::backupURL(path), "{");
    EXPECT_EQ(SyncState::read(path), std::nullopt);
}

TEST(SyncStateTest, RemoteFirstIDsBelongToTheStatesOwnTarget)
{
    const QSet<QString> remoteFirst{"2025-03-14_081530_aaa"};
    const struct {
        const char* name;
        std::optional<QString> stateTarget;
        std::optional<QString> askedTarget;
        QSet<QString> ids;
    } cases[] = {
        {"no target asked", QStringLiteral("cloud:1"), std::nullopt, remoteFirst},
        {"the state's own target", QStringLiteral("cloud:1"), QStringLiteral("cloud:1"), remoteFirst},
        {"another target", QStringLiteral("cloud:1"), QStringLiteral("folder:/x"), {}},
        {"state without target", std::nullopt, QStringLiteral("folder:/x"), remoteFirst},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateWithOrigins(c.stateTarget).remoteFirstIDs(c.askedTarget), c.ids) << c.name;
    }
    EXPECT_EQ(stateWithOrigins(std::nullopt).remoteFirstIDs(), remoteFirst);
}

} // namespace
} // namespace jg
