/*
 * Seeds a library, a target and the record of their last agreement, runs one sync, and checks what
 * both sides hold afterwards when at least one of them has deleted the entry. The helpers derive
 * every version from one agreed entry, so the cases differ in revision, time offset and which side
 * was edited or deleted. The agreement is stored before the run because it is what lets the engine
 * tell a changed side from an unchanged one. The checks then cover the report, the target's
 * objects, the library's files, the conflict copies and the saved record.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/RecordingSyncProvider.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString tombstoneEntryID = QStringLiteral("2025-03-14_081530_k3m9x");
// Later versions are placed by seconds from this moment, so offsets of 10 and 20 mean 09:00:10 and
// 09:00:20.
const QDateTime agreedAt = march14(9);

// The entry as both sides held it at the last agreement: revision 1, with
// a recording and a photo.
Entry agreedEntry()
{
    Entry entry = sampleEntry(tombstoneEntryID, march14(8));
    entry.updatedAt = agreedAt;
    // The size 5 fits the five bytes of "voice", and the photo's size below fits the five of
    // "photo"; the tests store exactly these bytes.
    entry.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    entry.attachments = {AttachmentInfo{"p.jpg", "photo", 5, std::nullopt, std::nullopt, std::nullopt,
                                        march14(8), std::nullopt}};
    return entry;
}

// Revision and time are set independently, so an edit can be later in time and still lower in
// revision than the deletion it meets. The entry is taken by value, which leaves the caller's
// version untouched.
Entry edited(Entry entry, qint64 revision, int secondsLater, const QString& text)
{
    entry.revision = revision;
    entry.updatedAt = agreedAt.addSecs(secondsLater);
    entry.transcript.raw = text;
    return entry;
}

// Drops the references to the media but keeps the texts, as a library does with its own deletion.
// The redacted form for the target is made separately with redactedTombstone.
Entry deleted(Entry entry, qint64 revision, int secondsLater)
{
    entry.deleted = true;
    entry.revision = revision;
    entry.updatedAt = agreedAt.addSecs(secondsLater);
    entry.audio.reset();
    entry.attachments.clear();
    return entry;
}

// The record of the last agreement on revision 1.
void writeAgreement(const test::SyncTestBed& bed)
{
    // The media fields stay at their defaults, so the agreement says nothing about an uploaded
    // recording or photo.
    SyncedRecord record;
    record.revision = 1;
    record.updatedAt = agreedAt;
    record.deleted = false;
    SyncState state;
    // The tests that build their own engine pass this same id, which ties the stored state to
    // their target.
    state.targetID = "target";
    state.entries.insert(tombstoneEntryID, record);
    writeFile(bed.statePath(), state.encoded());
}

void putLocalMedia(const test::SyncTestBed& bed, const QByteArray& audio, const QByteArray& photo)
{
    writeFile(bed.store->audioURL(tombstoneEntryID, "audio.m4a"), audio);
    writeFile(bed.store->attachmentURL(tombstoneEntryID, "p.jpg"), photo);
}

void putRemoteMedia(const test::SyncTestBed& bed, const QByteArray& audio, const QByteArray& photo)
{
    bed.provider->put(SyncEngine::remoteKey(tombstoneEntryID, "audio.m4a"), audio);
    bed.provider->put(SyncEngine::remoteKey(tombstoneEntryID, "attachments/p.jpg"), photo);
}

// Precondition: the target holds a plain, unsealed entry.json, because the bytes are dereferenced
// and decoded without a check.
Entry remoteEntryOf(const test::SyncTestBed& bed)
{
    return JSONCoding::decode<Entry>(
        *bed.provider->bytes(SyncEngine::remoteKey(tombstoneEntryID, "entry.json")));
}

} // namespace

// Both sides moved from revision 1 to 2, and the edit is ten seconds later than the deletion, yet
// the deletion wins: neither time nor revision decides here. The library starts without media
// files, so those in the conflict copy have to be fetched from the target before they are removed
// there.
TEST(SyncEngineTombstoneTest, LocalDeletionOfAnEntryEditedRemotelyWinsAndKeepsTheEditWithItsMediaLocally)
{
    test::SyncTestBed bed;
    writeAgreement(bed);
    bed.store->save(deleted(agreedEntry(), 2, 10));
    bed.putRemote(edited(agreedEntry(), 2, 20, "Edited there"));
    putRemoteMedia(bed, "voice", "photo");

    EXPECT_EQ(bed.engine()->sync(), (SyncReport{0, 0, 1, 1, {}, 0}));
    // Published naming the agreed version and the edit it decided over.
    Entry published = remoteEntryOf(bed);
    EXPECT_EQ(published.ancestry.size(), 2);
    EXPECT_FALSE(published.versionVector.isEmpty());
    // These two fields are checked above and then emptied, because the redacted tombstone they are
    // compared with has neither.
    published.ancestry.clear();
    published.versionVector = {};
    EXPECT_EQ(published, SyncEngine::redactedTombstone(bed.store->load(tombstoneEntryID)));
    // The recording and the photo are gone from the target, leaving just the tombstone and its
    // Markdown.
    EXPECT_EQ(bed.provider->keys(), (QStringList{SyncEngine::remoteKey(tombstoneEntryID, "entry.json"),
                                                 SyncEngine::remoteKey(tombstoneEntryID, "entry.md")}));
    const QStringList copies = bed.store->conflictCopies(tombstoneEntryID);
    // Asserted rather than expected, since constFirst() below needs a non-empty list.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(copies.constFirst())).transcript.raw, "Edited there");
    const QString media = EntryStore::conflictCopyMediaFolder(copies.constFirst());
    EXPECT_EQ(readFile(media + "/audio.m4a"), "voice");
    EXPECT_EQ(readFile(media + "/attachments/p.jpg"), "photo");
}

// The mirror case: the edit is again the later one, at 20 seconds against 10, and again loses to
// the deletion. Here the media of the conflict copy are already in the library.
TEST(SyncEngineTombstoneTest, RemoteDeletionOfAnEntryEditedLocallyWinsAndKeepsTheEditWithItsMedia)
{
    test::SyncTestBed bed;
    // The recorder wraps the bed's target and is handed to the engine alone, so the seeding done
    // through the bed does not show up among the recorded writes.
    const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
    writeAgreement(bed);
    bed.store->save(edited(agreedEntry(), 2, 20, "Edited here"));
    putLocalMedia(bed, "voice", "photo");
    const Entry tombstone = SyncEngine::redactedTombstone(deleted(agreedEntry(), 3, 10));
    bed.putRemote(tombstone);
    putRemoteMedia(bed, "voice", "photo");

    // The fixed clock of 12:00 gives the conflict copy its name, checked below as
    // 20250314T120000000Z.
    SyncEngine engine(bed.store, recorder, std::nullopt, QStringLiteral("target"),
                      [] { return march14(12); });
    EXPECT_EQ(engine.sync(), (SyncReport{0, 0, 1, 1, {}, 0}));
    // The library's tombstone keeps its texts; the target's is not rewritten.
    const Entry local = bed.store->load(tombstoneEntryID);
    EXPECT_TRUE(local.deleted);
    EXPECT_EQ(local.transcript.raw, "Edited here");
    // The revision is taken over from the tombstone, 3 instead of the edit's 2, while the texts
    // remain the library's own.
    EXPECT_EQ(local.revision, 3);
    EXPECT_FALSE(QFileInfo::exists(bed.store->audioURL(tombstoneEntryID, "audio.m4a")));
    // The whole folder goes, as it held nothing but the named photo; a foreign file in it would
    // have kept it.
    EXPECT_FALSE(QFileInfo::exists(bed.store->attachmentsFolderURL(tombstoneEntryID)));
    EXPECT_EQ(recorder->writes(),
              (QStringList{"remove " + SyncEngine::remoteKey(tombstoneEntryID, "audio.m4a"),
                           "remove " + SyncEngine::remoteKey(tombstoneEntryID, "attachments/p.jpg")}));
    EXPECT_EQ(remoteEntryOf(bed), tombstone);

    const QStringList copies = bed.store->conflictCopies(tombstoneEntryID);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.constFirst().endsWith("conflict-20250314T120000000Z.json"));
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(copies.constFirst())).transcript.raw, "Edited here");
    const QString media = EntryStore::conflictCopyMediaFolder(copies.constFirst());
    EXPECT_EQ(readFile(media + "/audio.m4a"), "voice");
    EXPECT_EQ(readFile(media + "/attachments/p.jpg"), "photo");
}

namespace {

// One starting position of the two sides and the outcome expected from a single run. The report
// and the list of writes are separate because media can be removed from the target without
// anything being counted.
struct TombstoneCase {
    const char* name;
    Entry local;
    Entry remote;
    bool writesAllowed;
    SyncReport report;
    // The target's calls that change it; "" when none.
    QStringList writes;
    // The version the record and both sides end with.
    qint64 revision;
};

} // namespace

// In none of these cases does a deletion meet an unseen edit, so the later version is simply taken
// and no conflict copy may appear.
TEST(SyncEngineTombstoneTest, DeletionsSettleToTheLaterTombstoneAndRemoveOnlyWhatARecordNamed)
{
    const Entry live = agreedEntry();
    // Serves as a prefix: the expected calls are formed by appending file names to it.
    const QString folder = SyncEngine::remoteKey(tombstoneEntryID, QString());
    const QStringList removals{"remove " + folder + "audio.m4a", "remove " + folder + "attachments/p.jpg"};
    // The order matters: entry.md goes up before entry.json, and the removals follow both, so the
    // media disappear only after the tombstone is in place.
    const QStringList publish{"upload " + folder + "entry.md", "upload " + folder + "entry.json"};
    Entry typed = live;
    // A typed entry names no recording but still names the photo. The stray audio.m4a in the
    // library therefore stays, while the one on the target is removed all the same.
    typed.source = EntrySource::text;
    typed.audio.reset();
    const TombstoneCase cases[] = {
        {"remote deletion of an unchanged typed entry", typed, deleted(typed, 2, 10), true, {0, 0, 0, 1, {}, 0},
         removals, 2},
        {"remote deletion of an unchanged entry",
         live,
         deleted(live, 2, 10),
         true,
         {0, 0, 0, 1, {}, 0},
         removals,
         2},
        {"two identical tombstones", deleted(live, 2, 10), deleted(live, 2, 10), true, {}, removals, 2},
        {"two tombstones, only the local one changed",
         deleted(live, 3, 20),
         deleted(live, 1, 0),
         true,
         {},
         publish + removals,
         3},
        {"two tombstones, the remote one later",
         deleted(live, 2, 10),
         deleted(live, 3, 20),
         true,
         {},
         removals,
         3},
        {"two identical tombstones while writes are refused",
         deleted(live, 2, 10),
         deleted(live, 2, 10),
         false,
         {0, 0, 0, 0, {}, 1},
         {},
         2},
    };
    for (const TombstoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
        writeAgreement(bed);
        bed.store->save(c.local);
        putLocalMedia(bed, "voice", "photo");
        // A person's own file beside the photos, which no record names.
        writeFile(bed.store->attachmentURL(tombstoneEntryID, "notes.txt"), "mine");
        // A target holds tombstones in redacted form, so a deleted remote version is redacted
        // before it is stored; a live one would go in as it is.
        bed.putRemote(c.remote.deleted ? SyncEngine::redactedTombstone(c.remote) : c.remote);
        putRemoteMedia(bed, "voice", "photo");
        // Switched after the seeding, so that it is the engine's run that meets the refusal.
        bed.provider->setAllowsWrites(c.writesAllowed);

        SyncEngine engine(bed.store, recorder, std::nullopt, QStringLiteral("target"));
        // A deletion is counted when the library's live entry becomes a tombstone. Where both
        // sides are tombstones already, the report stays empty even if one of them is replaced.
        EXPECT_EQ(engine.sync(), c.report);
        EXPECT_EQ(recorder->writes(), c.writes);
        EXPECT_TRUE(bed.store->conflictCopies(tombstoneEntryID).isEmpty());

        const Entry local = bed.store->load(tombstoneEntryID);
        EXPECT_TRUE(local.deleted);
        // Both sides must meet at one revision: with 3 here and 1 there the target is raised to 3,
        // and with 2 here and 3 there the library is.
        EXPECT_EQ(local.revision, c.revision);
        EXPECT_EQ(remoteEntryOf(bed).revision, c.revision);
        // The live record named the recording and the photo, so they go
        // with it; beside a tombstone no record names them, and nothing the
        // journal noted wrote them, so they are someone else's and stay.
        const bool audioNamed = c.local.audio.has_value();
        const bool photoNamed = !c.local.attachments.isEmpty();
        EXPECT_EQ(QFileInfo::exists(bed.store->audioURL(tombstoneEntryID, "audio.m4a")), !audioNamed);
        EXPECT_EQ(QFileInfo::exists(bed.store->attachmentURL(tombstoneEntryID, "p.jpg")), !photoNamed);
        EXPECT_EQ(readFile(bed.store->attachmentURL(tombstoneEntryID, "notes.txt")), "mine");
        const SyncedRecord record = engine.loadState().entries.value(tombstoneEntryID);
        EXPECT_EQ(record.revision, c.revision);
        EXPECT_EQ(record.deleted, true);
        // Holds for the refused run too: the record settles on the deletion although the remote
        // media could not be removed.
        EXPECT_FALSE(record.audioUploaded);
        // Refused, the remote media stay for a later run.
        const QStringList media = bed.provider->keys().filter(QRegularExpression("audio|attachments"));
        EXPECT_EQ(media.size(), c.writesAllowed ? 0 : 2);
    }
}

} // namespace jg
