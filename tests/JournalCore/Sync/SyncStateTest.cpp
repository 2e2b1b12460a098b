/*
 * Checks how the sync state is stored and read back, and above all that its direct reader and
 * writer behave like the general JSON path. Both paths get the same states or bytes, and the
 * outcomes are compared as text, failures included. An incremental writer, which reuses an earlier
 * rendering, is driven through a chain of changes and must give a fresh encoding's bytes after
 * each. Further tests cover the fallback to the backup file and the ids first seen on a given
 * target.
 */
#include "JournalCore/Sync/SyncState.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Sync/SyncStateFile.h"
#include "support/EntryStoreFixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// Sets `deleted` to false and not absent, so the key is written. The time carries 250 milliseconds
// to show whether fractions survive.
SyncedRecord record(qint64 revision, std::optional<QString> firstSeen = std::nullopt)
{
    SyncedRecord record;
    record.revision = revision;
    record.updatedAt = march14(8, 15, 30, 250);
    record.deleted = false;
    record.firstSeen = std::move(firstSeen);
    return record;
}

// Gives one record of each origin: first seen remotely, first seen locally, and unknown. Only the
// first, ending in "aaa", belongs in remoteFirstIDs().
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
    // Has a schema version other than 1, a date without milliseconds and an unknown key, three
    // things that reading and writing again treat differently.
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
    // value() returns a temporary; binding it to a const reference keeps it alive to the end of
    // the test.
    const SyncedRecord& read = state.entries.value("2025-03-14_081530_aaa");
    EXPECT_EQ(read.revision, 3);
    EXPECT_EQ(read.updatedAt, march14(8, 15, 30));
    EXPECT_EQ(read.deleted, std::nullopt);
    EXPECT_EQ(read.firstSeen, std::nullopt);
    EXPECT_EQ(read.attachmentsUploaded, std::nullopt);

    const QByteArray written = state.encoded();
    // The version stays 7, the date gains ".000", and the unknown key is dropped. Absent optional
    // fields are left out instead of written as null, keys are sorted, and the file ends with a
    // newline.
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
    // A state without records must still write an empty "entries" object, because the reader
    // refuses a file that lacks the key.
    EXPECT_TRUE(JSONCoding::sharedDecoder().decodeObject(empty.encoded()).value("entries").isObject());
}

TEST(SyncStateTest, UnreadableFilesOfEveryKindAreRefusedWhole)
{
    // Each text has a fault of its own. 1e400 is valid JSON but too large for a double, and the
    // record "x" lacks the required "audioUploaded". One bad record refuses the whole file, so no
    // state with silently missing entries comes out.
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
    // One record fewer makes the two states distinguishable, so each check shows which file was
    // read.
    older.entries.remove("2025-03-14_081532_ccc");

    EXPECT_EQ(SyncState::read(path), std::nullopt);

    writeFile(DurableFile::backupURL(path), older.encoded());
    // The backup is enough by itself when the main file does not exist.
    EXPECT_EQ(SyncState::read(path), older);

    writeFile(path, good.encoded());
    EXPECT_EQ(SyncState::read(path), good);

    // A bad primary gives the backup, and both files stay exactly as they were.
    writeFile(path, R"({"schemaVersion": 1, "entries": {"x": {"revision": 1}}})");
    // The main file is valid JSON here, but its record has no "updatedAt". A record that cannot be
    // decoded leads to the backup just as broken syntax does.
    EXPECT_EQ(SyncState::read(path), older);
    EXPECT_EQ(readFile(path), R"({"schemaVersion": 1, "entries": {"x": {"revision": 1}}})");
    // Also shows that no repaired or set-aside copy was created beside the two files.
    EXPECT_EQ(namesIn(folder.path()), (QStringList{"sync-state.json", "sync-state.json.bak"}));

    writeFile(DurableFile::backupURL(path), "{");
    // With both files unusable the result is empty, as if neither existed, and not an exception.
    EXPECT_EQ(SyncState::read(path), std::nullopt);
}

// The file as the general JSON path writes and reads it, which stored files
// and other clients were made with.
QByteArray generalEncoding(const SyncState& state)
{
    return JSONCoding::sharedEncoder().encode(state.toJson());
}

// Either the state or the failure's code, as text, for comparing outcomes.
QString outcome(const std::function<SyncState()>& decode)
{
    // Turns success and failure into one comparable text: a state as its general encoding, a
    // failure as its code and its path in the document. Two readers thus agree only if they also
    // blame the same place. Exceptions of another type pass through and fail the test.
    try {
        return QString::fromUtf8(generalEncoding(decode()));
    } catch (const JSONCodingError& error) {
        return QStringLiteral("error ") + error.codeName() + u' ' + error.codingPath();
    }
}

QString generalOutcome(const QByteArray& bytes)
{
    return outcome([&] { return SyncState::fromJson(JSONCoding::sharedDecoder().decodeObject(bytes)); });
}

QString directOutcome(const QByteArray& bytes)
{
    return outcome([&] { return SyncState::decode(bytes); });
}

TEST(SyncStateTest, FileIsWrittenByteForByteAsTheGeneralEncoderWritesItAndReadsBack)
{
    const QDateTime utcNoon = QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
    // Sets only what a record requires, so its optional keys must be missing from the output.
    SyncedRecord bare;
    bare.revision = 0;
    bare.updatedAt = utcNoon;
    // Fills the optional fields with values that are easy to get wrong: the largest and smallest
    // 64-bit numbers, and a tag with quotes and a slash that need the general encoder's escaping.
    SyncedRecord full = record(std::numeric_limits<qint64>::max(), "remote");
    full.audioUploaded = true;
    full.deleted = true;
    full.remoteETag = QStringLiteral("\"d41d8/cd98\"");
    full.remoteSize = std::numeric_limits<qint64>::min();
    full.remoteModifiedAt = utcNoon.addMSecs(999);
    // Deliberately unsorted, since a list must keep its order while object keys are sorted.
    full.attachmentsUploaded = QStringList{"b.jpg", "a photo.png", QString::fromUtf8("f\xc3\xb6to.heic")};
    full.versionVector = VersionVector();
    // The counts are added out of order, "6f…" before "0a…", so the output shows whether the
    // writer sorts them.
    full.versionVector->setCount(QStringLiteral("6f1c2d3e-0000-4000-8000-00000000000b"), 3);
    full.versionVector->setCount(QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a"),
                                 std::numeric_limits<qint64>::max());
    full.versionVector->setCount(QString::fromUtf8("\xc3\xa4/\""), 1);
    SyncedRecord emptyList = record(-3, "local");
    emptyList.attachmentsUploaded = QStringList{};
    // 2^53 + 1 is 9007199254740993, the first whole number a double cannot hold. Passing through
    // one would turn it into 9007199254740992.
    emptyList.remoteSize = (qint64(1) << 53) + 1;
    // A date before 1970 has a negative millisecond count, where a plain division and remainder
    // would give wrong clock times.
    emptyList.updatedAt = QDateTime(QDate(1850, 1, 2), QTime(3, 4, 5, 1), Qt::UTC);
    // The last millisecond that a four-digit year can express.
    emptyList.remoteModifiedAt = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);

    const QString controls = QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F) + "\b\f\n\r\t\"\\/";
    // A high half followed by "x", then a low half before a high one: no two of these form a valid
    // pair.
    const QString loneSurrogates = QString(QChar(0xD83D)) + "x" + QChar(0xDE00) + QChar(0xD800);
    // Enough records to be written in several runs at once.
    QHash<QString, SyncedRecord> many;
    const SyncedRecord kinds[] = {bare, full, emptyList};
    for (int index = 0; index < 10'000; ++index) {
        // The ids are padded to six digits and the three kinds alternate: index 7 gives
        // "2025-03-14_000007_many" with the `full` record, as 7 % 3 is 1.
        many.insert(QStringLiteral("2025-03-14_%1_many").arg(index, 6, 10, QChar(u'0')), kinds[index % 3]);
    }
    // The non-ASCII case separates two sort orders. U+1F600 begins with the UTF-16 unit D83D and
    // so sorts before U+FFFD, although its UTF-8 bytes (F0…) come after EF…. The writer must
    // follow the UTF-16 order, and the empty id comes first.
    const struct {
        const char* name;
        QHash<QString, SyncedRecord> entries;
        std::optional<QString> targetID;
        std::optional<QDateTime> lastSyncAt;
        qint64 schemaVersion;
    } cases[] = {
        {"no records at all", {}, std::nullopt, std::nullopt, 1},
        {"only required fields", {{"2025-03-14_081530_aaa", bare}}, "folder:/x", utcNoon, 1},
        {"every field, extreme numbers",
         {{"2025-03-14_081530_aaa", full}, {"2025-03-14_081531_bbb", emptyList}},
         "s3:bucket/prefix",
         utcNoon.addMSecs(1),
         -7},
        {"non-ASCII ids in code-unit order",
         {{QString::fromUtf8("2025-03-14_081530_\xc3\xa4"), bare},
          {QString::fromUtf8("\xef\xbf\xbd"), bare},
          {QString::fromUtf8("\xf0\x9f\x98\x80"), full},
          {QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"), emptyList},
          {QString(), bare}},
         QString::fromUtf8("cloud:\xe6\x97\xa5\xe6\x9c\xac"),
         std::nullopt,
         1},
        {"ten thousand records", many, "folder:/x", utcNoon, 1},
        {"escapes and lone surrogates",
         {{controls, full}, {loneSurrogates, bare}, {"2025/03\u2028", emptyList}},
         controls + loneSurrogates,
         utcNoon,
         1},
    };
    for (const auto& c : cases) {
        SyncState state;
        state.schemaVersion = c.schemaVersion;
        state.targetID = c.targetID;
        state.entries = c.entries;
        state.lastSyncAt = c.lastSyncAt;
        const QByteArray written = state.encoded();
        EXPECT_EQ(written, generalEncoding(state)) << c.name;
        // Compares the two readers with each other and not with the state, so it also holds for
        // text that cannot survive the trip through UTF-8.
        EXPECT_EQ(directOutcome(written), generalOutcome(written)) << c.name;
        // Unpaired surrogates have no UTF-8 form, so the file cannot give that id back and the
        // round trip is left out for this case.
        if (!c.entries.contains(loneSurrogates)) {
            EXPECT_EQ(SyncState::decode(written), state) << c.name;
        }
    }
}

TEST(SyncStateTest, FileWrittenFromAnEarlierRenderingIsTheFreshEncodingAfterEveryKindOfChange)
{
    const auto idAt = [](int index) {
        return QStringLiteral("2025-03-14_%1_many").arg(index, 6, 10, QChar(u'0'));
    };
    SyncState state;
    state.targetID = QStringLiteral("folder:/x");
    // Even numbers only, 3,000 records in all. The odd ids stay free, so later steps can insert
    // between existing neighbours.
    for (int index = 0; index < 6'000; index += 2) {
        state.entries.insert(idAt(index), record(index, index % 3 == 0 ? "remote" : "local"));
    }
    // The steps build on one another: each changes the state that the one before left, and the
    // same rendering is carried along. Their order therefore matters, as some steps touch ids that
    // earlier ones added.
    const struct {
        const char* name;
        std::function<void(SyncState&)> change;
    } steps[] = {
        {"only the time of the run's end",
         [](SyncState& s) {
             s.lastSyncAt = march14(9, 0, 0, 1);
         }},
        {"nothing at all",
         [](SyncState&) {
         }},
        {"one record in the middle",
         [&](SyncState& s) {
             // This id exists, so operator[] changes the record; with an unknown id it would
             // insert a new one.
             s.entries[idAt(3'000)].audioUploaded = true;
         }},
        {"a record's listing only",
         [&](SyncState& s) {
             // The revision stays the same here. A writer that judged a record unchanged by its
             // revision alone would reuse the old text.
             s.entries[idAt(2)].remoteModifiedAt = march14(9, 0, 0, 2);
         }},
        {"records added first, between and last",
         [&](SyncState& s) {
             // Sorts before "2025-03-14_000000_many", as "a" comes before "m", and so becomes the
             // very first record.
             s.entries.insert(QStringLiteral("2025-03-14_000000_aaa"), record(1, "remote"));
             s.entries.insert(idAt(1'001), record(1));
             s.entries.insert(idAt(9'999), record(1, "local"));
         }},
        {"a batch of records after the last, as a first upload adds them",
         [&](SyncState& s) {
             // Padded to "010000" and up, these ids follow "009999", so the whole batch lands at
             // the end.
             for (int index = 10'000; index < 10'050; ++index) {
                 s.entries.insert(idAt(index), record(index, "local"));
             }
         }},
        {"a batch of records scattered, one removed and one changed beside them",
         [&](SyncState& s) {
             // Adds 50 odd ids, 1, 121 and so on up to 5881, none of which is present yet.
             for (int index = 1; index < 6'000; index += 120) {
                 s.entries.insert(idAt(index), record(index));
             }
             // One of the ids that the previous batch added, so this step mixes insertions, a
             // removal and a change.
             s.entries.remove(idAt(10'010));
             s.entries[idAt(3'002)].revision = 99;
         }},
        {"the records read again from the file, one changed",
         [&](SyncState& s) {
             // The decoded records are new objects with the same values, so reuse cannot depend on
             // their being the same objects in memory.
             s = SyncStateFile::decode(s.encoded());
             s.entries[idAt(2)].revision = 7;
         }},
        {"records removed",
         [&](SyncState& s) {
             s.entries.remove(idAt(0));
             s.entries.remove(idAt(4'000));
         }},
        {"an id added as another is removed",
         [&](SyncState& s) {
             // The number of records stays the same, so a comparison of sizes would not notice
             // this change.
             s.entries.remove(idAt(1'001));
             s.entries.insert(idAt(1'003), record(2));
         }},
        {"every record, rendered on several threads",
         [](SyncState& s) {
             // Changes each of the 3,100 records present by now, which leaves no earlier text to
             // reuse.
             for (SyncedRecord& changed : s.entries) {
                 changed.attachmentsUploaded = QStringList{QStringLiteral("a.jpg")};
             }
         }},
        {"all of them removed",
         [](SyncState& s) {
             // The output must shrink to an empty "entries" object, with nothing left of the
             // earlier rendering.
             s.entries.clear();
         }},
    };
    SyncStateFile::RenderedRecords rendered;
    // `rendered` is still empty here, so this call renders the records from scratch and fills it
    // for the steps.
    EXPECT_EQ(SyncStateFile::encode(state, rendered), state.encoded()) << "the first rendering";
    for (const auto& step : steps) {
        step.change(state);
        // The expected bytes are encoded anew for each step, so an error kept in `rendered` shows
        // at the step that caused it.
        EXPECT_EQ(SyncStateFile::encode(state, rendered), state.encoded()) << step.name;
    }
}

TEST(SyncStateTest, FileIsReadExactlyAsTheGeneralReaderReadsIt)
{
    const QByteArray good = stateWithOrigins("target").encoded();
    // For a repeated key the last value decides in both directions: a bad record followed by a
    // good one is accepted, a good one followed by a bad one refused. 1e3 reads as 1000, while 1.5
    // is no whole number and 9223372036854775808 is one more than a 64-bit number can hold. Some
    // texts carry two faults, as with "b" and "a", so the readers must also agree on which to
    // report.
    const char* files[] = {
        // Accepted: byte order mark, unknown and null keys, integral numbers
        // in other spellings, escapes in keys, repeated keys (the last counts).
        "\xEF\xBB\xBF{\"schemaVersion\": 1, \"entries\": {}}",
        R"({"schemaVersion": 1.0, "targetID": null, "lastSyncAt": null, "entries": {"a": {"revision": 1e3,
            "updatedAt": "2025-03-14T08:15:30.1234Z", "audioUploaded": false, "deleted": null, "x": [{}],
            "attachmentsUploaded": null}}})",
        R"({"schemaVersion": 1, "entries": {"\u0061\ud83d\ude00": {"revision": 1, "updatedAt":
            "2025-03-14T09:15:30+01:00", "audioUploaded": true, "firstSeen": "remote"}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": "bad"}, "a": {"revision": 2,
            "updatedAt": "2025-03-14T08:15:30Z", "audioUploaded": true}}})",
        R"({"schemaVersion": 1, "entries": {"a": 4}, "entries": {}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "revision": 2, "updatedAt":
            "2025-03-14T08:15:30Z", "audioUploaded": true, "attachmentsUploaded": ["x"],
            "attachmentsUploaded": ["y", "z"]}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": {"b": 2.0, "a": 1, "a": 4}}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": null}}})",
        // Refused, each for its own reason.
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 2, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true}, "a": {"revision": "bad"}}})",
        R"({"schemaVersion": 1.5, "entries": {}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": {"b": 0}}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": {"b": 1.5, "a": "x"}}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": {"b": null}}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": {"": 1}}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "versionVector": [1]}}})",
        R"({"schemaVersion": 9223372036854775808, "entries": {}})",
        R"({"schemaVersion": 1, "entries": {"b": {"revision": 1}, "a": 4}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "attachmentsUploaded": ["x", 3]}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": true, "remoteModifiedAt": 5}}})",
        R"({"schemaVersion": 1, "entries": {"a": {"revision": 1, "updatedAt": "2025-03-14T08:15:30Z",
            "audioUploaded": 1}}})",
        R"({"schemaVersion": "1", "entries": {"a": {"revision": 1}}})",
        R"({"schemaVersion": 1, "entries": {}} {})",
        "{\"schemaVersion\": 1, \"entries\": {\"a\xff\": {}}}",
        R"([{"schemaVersion": 1, "entries": {}}])",
        "",
    };
    for (const char* file : files) {
        // No expected result is written down; the general reader's outcome is the measure, down to
        // the code and path of an error.
        EXPECT_EQ(directOutcome(file), generalOutcome(file)) << file;
    }
    // Every truncation of a good file is refused, as the general reader
    // refuses it.
    for (qsizetype length = 0; length < good.size(); ++length) {
        const QByteArray cut = good.left(length);
        ASSERT_EQ(directOutcome(cut), generalOutcome(cut)) << length;
    }
}

TEST(SyncStateTest, RemoteFirstIDsBelongToTheStatesOwnTarget)
{
    // The record first seen locally and the one of unknown origin must not appear in the answer.
    const QSet<QString> remoteFirst{"2025-03-14_081530_aaa"};
    // The target is compared only when both sides name one. An unnamed target on either side gives
    // the ids, and two different names give an empty set, because an origin noted for one target
    // says nothing about another.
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
    // Called without an argument, it answers as if no target had been asked for.
    EXPECT_EQ(stateWithOrigins(std::nullopt).remoteFirstIDs(), remoteFirst);
}

} // namespace
} // namespace jg
