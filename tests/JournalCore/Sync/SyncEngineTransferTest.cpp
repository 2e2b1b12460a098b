/*
 * Runs the engine against a target whose calls are recorded, and checks which objects travel, in
 * what order, and what each side holds afterwards. The common path is to seed the library or the
 * target, sync, then compare the recorded calls, the stored bytes, the library's files and the
 * saved state. The first half covers uploads and received tombstones; the second gives the engine
 * remote entries it must refuse, with or without a sealing layer between it and the recorder. A
 * refused entry has to end as one error line under its own id, with neither side altered.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/RecordingSyncProvider.h"
#include "support/SyncEngineProbe.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

using namespace EntryStoreFixtures;
using Reporting = test::RecordingSyncProvider::Reporting;

namespace {

const QString transferEntryID = QStringLiteral("2025-03-14_081530_k3m9x");

// Each call builds a new engine, so what a second run knows about the first has to come from the
// saved state and not from memory.
std::unique_ptr<SyncEngine> engineOver(const test::SyncTestBed& bed,
                                       const std::shared_ptr<test::RecordingSyncProvider>& recorder)
{
    return std::make_unique<SyncEngine>(bed.store, recorder, std::nullopt, QStringLiteral("target"));
}

// Clears the media and redacts the rest, giving the form in which a target holds a deletion. The
// caller chooses revision and time, which the library is later expected to adopt.
Entry tombstoneOf(Entry entry, qint64 revision, const QDateTime& at)
{
    entry.deleted = true;
    entry.revision = revision;
    entry.updatedAt = at;
    entry.audio.reset();
    entry.attachments.clear();
    return SyncEngine::redactedTombstone(entry);
}

// Every file below the folder, by its path inside it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are included so that a leftover with a leading dot counts as a change too.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        files.append(QDir(folder).relativeFilePath(walk.next()));
    }
    // The iterator promises no order, and the callers compare whole lists.
    files.sort();
    return files;
}

} // namespace

// When the target's description of an upload is absent or has the wrong size, the engine cannot
// tie the listed object to what it sent. It records no description, downloads entry.json once in
// the next run, and from then on the listing is enough.
TEST(SyncEngineTransferTest, UploadThatTheTargetDoesNotDescribeIsFetchedOnceByTheNextRun)
{
    for (const Reporting reporting : {Reporting::nothing, Reporting::wrongSize}) {
        SCOPED_TRACE(reporting == Reporting::nothing ? "no object reported" : "another size reported");
        test::SyncTestBed bed;
        const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
        recorder->setReporting(reporting);
        bed.store->save(sampleEntry(transferEntryID, march14(9)));

        EXPECT_EQ(engineOver(bed, recorder)->sync(), (SyncReport{1, 0, 0, 0, {}, 0}));
        const SyncedRecord record = bed.engine()->loadState().entries.value(transferEntryID);
        // All three values stay unset together; keeping some of them would describe an object the
        // run could not confirm.
        EXPECT_EQ(record.remoteETag, std::nullopt);
        EXPECT_EQ(record.remoteSize, std::nullopt);
        EXPECT_EQ(record.remoteModifiedAt, std::nullopt);

        // Clearing before each run makes the expected list cover that run alone.
        recorder->clear();
        EXPECT_EQ(engineOver(bed, recorder)->sync(), SyncReport());
        EXPECT_EQ(recorder->calls(transferEntryID), (QStringList{"list entries/", "download entry.json"}));
        recorder->clear();
        EXPECT_EQ(engineOver(bed, recorder)->sync(), SyncReport());
        // The second run has stored what it learned, so the third makes no download.
        EXPECT_EQ(recorder->calls(transferEntryID), QStringList{"list entries/"});
    }
}

TEST(SyncEngineTransferTest, NewVersionGoesUpMarkdownFirstAndDropsUnlistedPhotosAfterItsEntryJson)
{
    test::SyncTestBed bed;
    const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
    Entry entry = sampleEntry(transferEntryID, march14(9));
    // The size 4 equals the four bytes of "kept", which both the local file and the remote objects
    // contain, so the comparison of bytes finds the photo already present and uploads nothing for
    // it.
    entry.attachments = {AttachmentInfo{"kept.jpg", "photo", 4, std::nullopt, std::nullopt, std::nullopt,
                                        march14(9), std::nullopt}};
    writeFile(bed.store->attachmentURL(transferEntryID, "kept.jpg"), "kept");
    bed.store->save(entry);
    // The version last agreed on named three photos; a fourth, named by no
    // record, may be another library's whose record is on its way.
    for (const char* name : {"zebra.jpg", "kept.jpg", "apple.jpg", "unnamed.jpg"}) {
        bed.provider->put(SyncEngine::remoteKey(transferEntryID, QStringLiteral("attachments/") + name),
                          "kept");
    }
    SyncedRecord agreed;
    // Revision 0 and the earlier time make the library's entry a newer version than the agreed
    // one, which is what triggers the upload.
    agreed.revision = 0;
    agreed.updatedAt = march14(8);
    agreed.deleted = false;
    // The photos to drop are those in this list that the entry no longer names: apple, kept and
    // zebra minus kept leaves apple and zebra. The object unnamed.jpg is not in the list and so is
    // left alone.
    agreed.attachmentsUploaded = QStringList{"apple.jpg", "kept.jpg", "zebra.jpg"};
    bed.putRecord(transferEntryID, agreed, false);

    // Removals come after entry.json so that a run stopped earlier never leaves a published record
    // naming photos that are already gone.
    EXPECT_EQ(engineOver(bed, recorder)->sync(), (SyncReport{1, 0, 0, 0, {}, 0}));
    // With no record naming it, the object under the photo's name is taken
    // for the photo once its bytes are compared.
    EXPECT_EQ(
        recorder->calls(transferEntryID),
        (QStringList{"list entries/", "download attachments/kept.jpg", "upload entry.md", "upload entry.json",
                     "remove attachments/apple.jpg", "remove attachments/zebra.jpg"}));
    EXPECT_EQ(bed.provider->keys(),
              (QStringList{SyncEngine::remoteKey(transferEntryID, "attachments/kept.jpg"),
                           SyncEngine::remoteKey(transferEntryID, "attachments/unnamed.jpg"),
                           SyncEngine::remoteKey(transferEntryID, "entry.json"),
                           SyncEngine::remoteKey(transferEntryID, "entry.md")}));
    EXPECT_EQ(bed.provider->contentType(SyncEngine::remoteKey(transferEntryID, "entry.md")), "text/markdown");
    EXPECT_EQ(bed.provider->contentType(SyncEngine::remoteKey(transferEntryID, "entry.json")),
              "application/json");
}

// Fills in the fields a tombstone must lose as well as those it keeps, so that a value carried
// over by mistake breaks the comparison.
TEST(SyncEngineTransferTest, RedactedTombstoneKeepsIdentityTimesAndSourceAndNothingElse)
{
    Entry entry = sampleEntry(transferEntryID, march14(8));
    entry.updatedAt = march14(9);
    entry.revision = 7;
    entry.deleted = true;
    entry.source = EntrySource::voice;
    entry.client = "mac";
    entry.duration = 42.5;
    entry.language = "id";
    entry.audio = AudioInfo{"audio.m4a", 10, "digest"};
    entry.attachments = {AttachmentInfo{"p.jpg", "photo", 4, std::nullopt, std::nullopt, std::nullopt,
                                        march14(8), std::nullopt}};
    entry.transcript = Transcript{"raw words", "tidy words", "scribe"};
    entry.summary = "A summary";
    entry.mood = "calm";
    // A failed stage with a retry count and an error text shows that the pipeline is rebuilt and
    // not copied: it ends as done, with no error and a count of 0, at the entry's updatedAt of
    // 09:00.
    entry.pipeline = PipelineState{PipelineStage::failed, PipelineStage::refining, 3, "boom", march14(8)};

    // Starts from a default entry, so each field not assigned below, such as title, language or
    // summary, has to be at its default in the result.
    Entry expected;
    expected.id = transferEntryID;
    expected.createdAt = march14(8);
    expected.updatedAt = march14(9);
    expected.revision = 7;
    expected.deleted = true;
    expected.source = EntrySource::voice;
    expected.client = "mac";
    expected.duration = 42.5;
    expected.pipeline = PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, march14(9)};
    EXPECT_EQ(SyncEngine::redactedTombstone(entry), expected);
}

// With no local version to protect, nothing is copied aside and the tombstone is stored in its
// redacted form, without texts. The photo file lying in the entry's folder belongs to no entry of
// the library and is removed.
TEST(SyncEngineTransferTest, ReceivedTombstoneForAnEntryTheLibraryLacksIsKeptAsReceivedWithoutPhotoFiles)
{
    test::SyncTestBed bed;
    const QString stray = writeFile(bed.store->attachmentURL(transferEntryID, "left.jpg"), "left");
    const Entry tombstone = tombstoneOf(sampleEntry(transferEntryID, march14(8)), 4, march14(9));
    bed.putRemote(tombstone);

    EXPECT_EQ(bed.engine()->sync(), (SyncReport{0, 0, 0, 1, {}, 0}));
    EXPECT_EQ(bed.store->load(transferEntryID), tombstone);
    EXPECT_FALSE(QFileInfo::exists(stray));
    const SyncedRecord record = bed.engine()->loadState().entries.value(transferEntryID);
    EXPECT_EQ(record.deleted, true);
    // The record must not claim uploaded photos, because this library has sent none.
    EXPECT_EQ(record.attachmentsUploaded, std::nullopt);
    EXPECT_EQ(record.firstSeen, "remote");
}

// Covers the gap between listing the library and handling an entry. The engine has to look at the
// library again at the entry's turn; trusting the listing would overwrite the new entry without
// keeping a copy.
TEST(SyncEngineTransferTest,
     ReceivedTombstoneIsAdoptedByAnEntryTheLibraryGainedDuringTheRunWhichIsKeptAsACopy)
{
    test::SyncTestBed bed;
    Entry mine = sampleEntry(transferEntryID, march14(8));
    mine.title = "Written here meanwhile";
    mine.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    mine.attachments = {AttachmentInfo{"p.jpg", "photo", 5, {}, {}, {}, march14(8), "image/jpeg"}};
    const QString audio = bed.store->audioURL(transferEntryID, "audio.m4a");
    const QString photos = bed.store->attachmentsFolderURL(transferEntryID);
    bed.putRemote(tombstoneOf(mine, 6, march14(10)));
    const auto engine = bed.engine();
    // The entry appears after the run listed the library, just before its turn.
    SyncEngineProbe::replaceEntryWork(*engine,
                                      [&](const std::optional<Entry>& local, SyncEngineProbe::EntryPass& pass,
                                          SyncState& state, SyncReport& report) {
                                          EXPECT_FALSE(local);
                                          bed.store->save(mine);
                                          writeFile(audio, "voice");
                                          writeFile(photos + "/p.jpg", "photo");
                                          SyncEngineProbe::syncEntry(*engine, local, pass, state, report);
                                      });

    // The entry the run did not know is a version the last sync never
    // agreed on: the deletion wins, and it is kept as a conflict copy with
    // its audio.
    EXPECT_EQ(engine->sync(), (SyncReport{0, 0, 1, 1, {}, 0}));
    const QStringList copies = bed.store->conflictCopies(transferEntryID);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(copies.constFirst())).title, "Written here meanwhile");
    EXPECT_EQ(readFile(EntryStore::conflictCopyMediaFolder(copies.constFirst()) + "/audio.m4a"), "voice");
    const Entry adopted = bed.store->load(transferEntryID);
    EXPECT_TRUE(adopted.deleted);
    // The result is a mixture: deletion, revision 6 and the time of 10:00 come from the tombstone,
    // while title and transcript remain those written here.
    EXPECT_EQ(adopted.title, "Written here meanwhile");
    EXPECT_EQ(adopted.transcript, mine.transcript);
    EXPECT_EQ(adopted.revision, 6);
    EXPECT_EQ(adopted.updatedAt, march14(10));
    EXPECT_FALSE(adopted.audio);
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_FALSE(QFileInfo::exists(photos));
}

// File names in a remote entry become paths in the library, so each must be a plain name inside
// the entry's folder and must not collide with the engine's own files. A breach fails that entry
// alone, and the other entry in the same run still arrives.
TEST(SyncEngineTransferTest, RemoteEntryNamingFilesOutsideItsFolderFailsAloneAndWritesNothing)
{
    const struct {
        const char* name;
        std::optional<QString> audio;
        std::optional<QString> photo;
        bool localEntry;
        const char* error;
    } cases[] = {
        {"audio leaving the folder", "../x.m4a", std::nullopt, false, "Invalid file name: ../x.m4a"},
        {"audio named as the record", "entry.json", std::nullopt, true, "Invalid file name: entry.json"},
        {"audio named as a conflict copy", "conflict-20250314T090000000Z.json", std::nullopt, false,
         "Invalid file name: conflict-20250314T090000000Z.json"},
        {"photo in a subfolder", std::nullopt, "a/b.jpg", true, "Invalid attachment name: a/b.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        Entry local = sampleEntry(transferEntryID, march14(8));
        if (c.localEntry) {
            // The value returned by save is kept, as that is the form the later load is compared
            // with.
            local = bed.store->save(local);
        }
        Entry hostile = sampleEntry(transferEntryID, march14(8));
        // Revision 5 at 11:00 is ahead of the local entry of 08:00, so the remote version would be
        // taken in if its names were acceptable.
        hostile.revision = 5;
        hostile.updatedAt = march14(11);
        if (c.audio) {
            // The stated size of 5 matches the five bytes stored, which leaves the name as the
            // reason for the failure and not a size mismatch.
            hostile.audio = AudioInfo{*c.audio, 5, std::nullopt};
            bed.provider->put(SyncEngine::remoteKey(transferEntryID, *c.audio), "evil!");
            bed.provider->put(SyncEngine::remoteKey(transferEntryID, "audio.m4a"), "evil!");
        }
        if (c.photo) {
            hostile.attachments = {AttachmentInfo{*c.photo, "photo", 5, std::nullopt, std::nullopt,
                                                  std::nullopt, march14(8), std::nullopt}};
            bed.provider->put(SyncEngine::remoteKey(transferEntryID, "attachments/" + *c.photo), "evil!");
        }
        bed.putRemote(hostile);
        // A sound second entry shows that the run goes on after the failure; it accounts for the
        // one download in the report.
        const QString otherID = QStringLiteral("2025-03-15_090000_abc");
        bed.putRemote(sampleEntry(otherID, march14(9)));
        const QStringList before = filesBelow(bed.store->rootURL());

        const SyncReport report = bed.engine()->sync();
        EXPECT_EQ(report.downloaded, 1);
        ASSERT_EQ(report.errors.size(), 1);
        EXPECT_EQ(report.errors.constFirst(), transferEntryID + ": Storage problem: " + c.error);
        QStringList after = filesBelow(bed.store->rootURL());
        // The state file, its backup and the other entry's files are the permitted changes.
        // Whatever else appears in the library makes the lists differ.
        after.removeAll("sync-state.json");
        after.removeAll("sync-state.json.bak");
        after.removeIf([&](const QString& file) { return file.contains(otherID); });
        EXPECT_EQ(after, before);
        if (c.localEntry) {
            EXPECT_EQ(bed.store->load(transferEntryID), local);
        }
    }
}

namespace {

// A sealing layer over the bed's target, with the target's own calls
// recorded below it.
std::shared_ptr<SyncProvider> sealedOver(const std::shared_ptr<SyncProvider>& target)
{
    // The engine talks to the sealing layer, which talks to the recorder, so recorded calls and
    // stored bytes are those of the sealed objects. The layer holds key version 1 made of 0x07
    // bytes; cases sealed with another key or version cannot be opened by it.
    return std::make_shared<EncryptingSyncProvider>(target, CloudCrypto::levelStandard, [] {
        return EncryptingSyncProvider::JournalKey{QByteArray(CloudCrypto::journalKeySize, '\x07'), 1};
    });
}

// The result remains valid JSON with one field of the wrong type, so it gets past the parser and
// fails in decoding. The input has to be a JSON object.
QByteArray withRevisionAsText(const QByteArray& entryJSON)
{
    QJsonObject object = QJsonDocument::fromJson(entryJSON).object();
    object.insert(QStringLiteral("revision"), QStringLiteral("three"));
    return QJsonDocument(object).toJson();
}

// A sealed file whose header names format version 2.
QByteArray laterFormat(QByteArray sealed)
{
    // The version is the single byte right after the magic, so it can be overwritten in place and
    // the rest of the file keeps its length.
    sealed[CloudCrypto::magic.size()] = 2;
    return sealed;
}

// A depth of 3 gives [[[]]]. The brackets always balance, so when 5000 levels are refused it is
// for the depth and not for a syntax error.
QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// What the target holds under an entry.json may be broken or planted: each
// such object is that entry's own error, and neither side changes.
TEST(SyncEngineTransferTest, RemoteEntryJsonThatCannotBeTakenInIsThatEntrysErrorAndChangesNothing)
{
    const QString key = SyncEngine::remoteKey(transferEntryID, "entry.json");
    const QByteArray plainEntry = JSONCoding::encode(sampleEntry(transferEntryID, march14(8)));
    // One byte above the limit, the smallest size that must be refused.
    const QByteArray tooLarge = QByteArray(SyncEngine::maxRemoteEntryBytes + 1, ' ');
    const struct {
        const char* name;
        QByteArray stored;
        bool sealedTarget;
        bool localEntry;
        // The start of the entry's error line, after "<id>: ".
        QString error;
        // False where the listed size is already enough to refuse the object, so that an oversized
        // entry.json is never downloaded.
        bool fetched;
    } cases[] = {
        {"larger than an entry can be", tooLarge, false, false,
         "Sync problem: The remote entry.json is larger than 16 MB", false},
        {"larger than an entry can be, sealed", CloudCrypto::seal(tooLarge, QByteArray(32, '\x07'), 1, key),
         true, false, "Sync problem: The remote entry.json is larger than 16 MB", false},
        {"not JSON, no local entry", "{\"id\": ", false, false, "dataCorrupted: The data is not valid JSON",
         true},
        {"nested too deeply, no local entry", nestedArrays(5000), false, false,
         "dataCorrupted: The data is not valid JSON", true},
        {"planted without the seal", plainEntry, true, false,
         "Sync problem: Could not decrypt " + key + ": The file is not encrypted (no GLE1 header)", true},
        // Whole, but under a key version this machine does not hold, or in
        // a form a later version may write: not damage the library's
        // version may replace.
        {"sealed under another key version over a local entry",
         CloudCrypto::seal(plainEntry, QByteArray(32, '\x08'), 2, key), true, true,
         "Sync problem: Could not decrypt " + key +
             ": The file could not be decrypted: wrong journal key, or the file was changed or moved"
             " (written with journal key version 2; this Mac has version 1)",
         true},
        {"sealed in a later format over a local entry",
         laterFormat(CloudCrypto::seal(plainEntry, QByteArray(32, '\x07'), 1, key)), true, true,
         "Sync problem: Could not decrypt " + key +
             ": Unsupported encrypted file version 2; update Journal Glimm",
         true},
        {"a field of another type over a local entry", withRevisionAsText(plainEntry), false, true,
         "typeMismatch", true},
        {"sealed for another key",
         CloudCrypto::seal(plainEntry, QByteArray(32, '\x07'), 1, "entries/other.json"), true, false,
         "Sync problem: Could not decrypt " + key +
             ": The file could not be decrypted: wrong journal key, or the file was changed or moved",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
        std::optional<Entry> local;
        if (c.localEntry) {
            Entry mine = sampleEntry(transferEntryID, march14(8));
            mine.title = "Mine";
            local = bed.store->save(mine);
        }
        bed.provider->put(key, c.stored);
        // Taken after the local entry is saved and before the run, so the comparison shows just
        // what the run itself did.
        const QStringList before = filesBelow(bed.store->rootURL());

        SyncEngine engine(bed.store, c.sealedTarget ? sealedOver(recorder) : recorder, std::nullopt,
                          QStringLiteral("target"));
        const SyncReport report = engine.sync();
        ASSERT_EQ(report.errors.size(), 1);
        // Compares the start of the line only, since the decoding errors may go on with details
        // after the given text.
        EXPECT_TRUE(report.errors.constFirst().startsWith(transferEntryID + ": " + c.error))
            << qPrintable(report.errors.constFirst());
        EXPECT_EQ(recorder->calls(transferEntryID).contains("download entry.json"), c.fetched);
        // Even where the library holds a good entry, it may not be written over the remote object,
        // which could be a valid version this machine cannot read.
        EXPECT_EQ(recorder->writes(), QStringList());
        EXPECT_EQ(bed.provider->bytes(key), c.stored);
        QStringList after = filesBelow(bed.store->rootURL());
        // The run may save its state; no other new file is accepted.
        after.removeAll("sync-state.json");
        EXPECT_EQ(after, before);
        if (local) {
            EXPECT_EQ(bed.store->load(transferEntryID), *local);
        }
        // No copy of what was fetched, plain or sealed, is left in scratch.
        QDirIterator scratch(bed.scratchFolder(), QDir::Files, QDirIterator::Subdirectories);
        // The message calls next() only when the check fails, and then there is a file for it to
        // name.
        EXPECT_FALSE(scratch.hasNext()) << qPrintable(scratch.next());
    }
}

// An upload cut off on a target that does not replace objects whole leaves
// an entry.json that is not JSON at all: the library that holds the entry
// writes it again, and the other library then takes it in.
TEST(SyncEngineTransferTest, RemoteEntryJsonCutOffIsWrittenAgainByTheLibraryThatHoldsTheEntry)
{
    // Both forms are invalid JSON: one has no bytes at all, the other stops inside an array. The
    // same kind of damage is an error when the library lacks the entry, because there is then
    // nothing to restore it from.
    for (const QByteArray& cutOff : {QByteArray(), QByteArray("{\n    \"attachments\": [\n")}) {
        SCOPED_TRACE(cutOff.isEmpty() ? "empty" : "cut off");
        test::SyncTestBed bed;
        const Entry local = bed.store->save(sampleEntry(transferEntryID, march14(8)));
        bed.provider->put(SyncEngine::remoteKey(transferEntryID, "entry.json"), cutOff);

        EXPECT_EQ(bed.engine()->sync(), (SyncReport{1, 0, 0, 0, {}, 0}));
        // As the library holds it, with the count of its first publication.
        Entry published = JSONCoding::decode<Entry>(
            *bed.provider->bytes(SyncEngine::remoteKey(transferEntryID, "entry.json")));
        // The first publication adds one count to the version vector, which the saved entry lacks;
        // it is emptied before the two are compared in full.
        EXPECT_EQ(published.versionVector.counts().size(), 1);
        published.versionVector = {};
        EXPECT_EQ(published, local);
        // A second run with nothing to do shows that the rewritten object is accepted as the
        // agreed version and is not uploaded again.
        EXPECT_EQ(bed.engine()->sync(), SyncReport());
    }
}

} // namespace jg
