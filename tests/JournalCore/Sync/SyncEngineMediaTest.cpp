/*
 * Runs whole syncs over one or two entries and checks where the bytes of photos and recordings end
 * up. Most tests put a version of the entry in the library and one on the target, add a record of
 * the last agreement, write the media on either side and then sync. Afterwards they compare the
 * files, the target's objects, the report and the stored state. The tables vary which side is
 * ahead and which bytes it holds; separate tests cover media checked by digest, conflict copies
 * and file names.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/RecordingSyncProvider.h"
#include "support/SyncPeers.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace jg {

using namespace EntryStoreFixtures;
using test::digestOf;

namespace {

const QString mediaEntryID = QStringLiteral("2025-03-14_081530_k3m9x");

// Which version the run settles on: the local one is published, the
// target's is taken in, or both sides already hold the same.
enum class Mode { upload, download, settled };

// The record carries a size but no digest, so a test that wants the bytes themselves checked sets
// sha256 afterwards.
AttachmentInfo photoRecord(const QString& name, qint64 byteSize)
{
    return AttachmentInfo{name,         "photo",      byteSize,   std::nullopt,
                          std::nullopt, std::nullopt, march14(8), std::nullopt};
}

// Lays out both versions of one entry for `mode`: the local entry in the
// library, the remote one on the target, and a record of the last
// agreement that makes the run upload, download or settle. Each version
// keeps the media records it was given.
void layOut(test::SyncTestBed& bed, Mode mode, Entry local, Entry remote)
{
    // The side that is ahead gets revision 2 at 9:00:01, while the other side and the record stay
    // at revision 1 at 9:00. In upload mode only the local version differs from the record, in
    // download mode only the remote one, and in settled mode neither does, so no case turns into a
    // conflict.
    const QDateTime agreed = march14(9);
    local.revision = mode == Mode::upload ? 2 : 1;
    local.updatedAt = mode == Mode::upload ? agreed.addSecs(1) : agreed;
    remote.revision = mode == Mode::download ? 2 : 1;
    remote.updatedAt = mode == Mode::download ? agreed.addSecs(1) : agreed;
    bed.store->save(local);
    bed.putRemote(remote);

    SyncedRecord record;
    record.revision = 1;
    record.updatedAt = agreed;
    record.deleted = false;
    bed.putRecord(mediaEntryID, record, mode != Mode::download);
}

// The bytes of a file, or nothing when it is not there.
std::optional<QByteArray> localBytes(const QString& path)
{
    // An empty optional means a missing file and an empty byte array an empty one, so the two
    // cannot be confused in a comparison.
    return QFileInfo(path).isFile() ? std::optional(readFile(path)) : std::nullopt;
}

// What each side holds before and after the run, where an empty optional means no file or object.
// The field counted says whether the record lists the photo as being on the target afterwards, and
// pending is the number the report must show.
struct PhotoCase {
    const char* name;
    Mode mode;
    std::optional<QByteArray> local;
    std::optional<QByteArray> remote;
    bool writesAllowed;
    std::optional<QByteArray> localAfter;
    std::optional<QByteArray> remoteAfter;
    bool counted;
    qsizetype pending;
};

} // namespace

// A copy of the recorded size replaces one of another size: with 3 bytes recorded, "abc" in the
// library overwrites "abcd" on the target. When neither fits, as with "ab" and "abcd", both stay
// as they are, since neither can be told to be the right one. In the download of "abc" over "xyz"
// both have 3 bytes and there is no digest, so the library keeps its file.
TEST(SyncEngineMediaTest, PhotosGoToTheSideWithoutThemAndSizesDecideOnlyWhenOneSideIsAdopted)
{
    // The photo was recorded with 3 bytes.
    const PhotoCase cases[] = {
        {"settled, only in the library", Mode::settled, "abc", std::nullopt, true, "abc", "abc", true, 0},
        {"settled, only on the target", Mode::settled, std::nullopt, "abc", true, "abc", "abc", true, 0},
        {"settled, on neither side", Mode::settled, std::nullopt, std::nullopt, true, std::nullopt,
         std::nullopt, false, 0},
        {"settled, the target's size is off", Mode::settled, "abc", "abcd", true, "abc", "abc", true, 0},
        {"settled, neither size matches", Mode::settled, "ab", "abcd", true, "ab", "abcd", true, 0},
        {"upload, the target's size is off", Mode::upload, "abc", "abcd", true, "abc", "abc", true, 0},
        {"upload, neither size matches", Mode::upload, "ab", "abcd", true, "ab", "abcd", true, 0},
        {"download, the library's size is off", Mode::download, "abcd", "abc", true, "abc", "abc", true, 0},
        {"download, changed to the same size", Mode::download, "xyz", "abc", true, "xyz", "abc", true, 0},
        {"download, missing on the target", Mode::download, "abc", std::nullopt, true, "abc", "abc", true, 0},
        {"settled, refused, not yet on the target", Mode::settled, "abc", std::nullopt, false, "abc",
         std::nullopt, false, 1},
        {"settled, refused, already on the target", Mode::settled, "abc", "abc", false, "abc", "abc", true,
         0},
    };
    for (const PhotoCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        Entry entry = sampleEntry(mediaEntryID, march14(8));
        entry.attachments = {photoRecord("p.jpg", 3)};
        // Both sides get the same photo record, so the outcome depends on the mode and the bytes
        // alone.
        layOut(bed, c.mode, entry, entry);
        const QString localPath = bed.store->attachmentURL(mediaEntryID, "p.jpg");
        const QString remoteKey = SyncEngine::remoteKey(mediaEntryID, "attachments/p.jpg");
        if (c.local) {
            writeFile(localPath, *c.local);
        }
        if (c.remote) {
            bed.provider->put(remoteKey, *c.remote);
        }
        // Writes are switched off after the target has been filled, so that the refusal meets the
        // run and not the setup.
        bed.provider->setAllowsWrites(c.writesAllowed);

        const SyncReport report = bed.engine()->sync();
        // A refused upload is no error: it shows up as pending, and the photo waits for a later
        // run.
        EXPECT_TRUE(report.errors.isEmpty()) << qPrintable(report.errors.join("; "));
        EXPECT_EQ(report.pending, c.pending);
        EXPECT_EQ(localBytes(localPath), c.localAfter);
        EXPECT_EQ(bed.provider->bytes(remoteKey), c.remoteAfter);
        const SyncedRecord record = bed.engine()->loadState().entries.value(mediaEntryID);
        // A photo that is not on the target leaves the list unset, not empty. One that was there
        // already is listed even when writes are refused.
        EXPECT_EQ(record.attachmentsUploaded, c.counted ? std::optional(QStringList{"p.jpg"}) : std::nullopt);
    }
}

// Media with a recorded digest are checked before the target's version is taken in. Until the
// right bytes are there, the entry, its file and the record all stay at the earlier version, so
// the entry never names media the library does not hold.
TEST(SyncEngineMediaTest, FetchedMediaThatDoNotHoldTheirRecordedBytesWaitForTheRightBytes)
{
    // The library holds the earlier version and its file; the target's
    // version names a file of the same name with other bytes, and the
    // object under that name holds neither.
    const QByteArray earlier = "the earlier file";
    const QByteArray recorded = "the file the target's version names";
    struct Case {
        const char* name;
        bool recording;
        QByteArray onTarget;
    };
    // The recorded file has 35 bytes. The x-filled object has the same length, so its digest alone
    // gives it away, while the cut one has 9 bytes and the empty one none.
    const Case cases[] = {
        {"photo of another digest", false, QByteArray(recorded.size(), 'x')},
        {"photo cut short", false, recorded.left(9)},
        {"empty photo", false, QByteArray()},
        {"recording of another digest", true, QByteArray(recorded.size(), 'x')},
        {"recording cut short", true, recorded.left(9)},
        {"empty recording", true, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        Entry local = sampleEntry(mediaEntryID, march14(8));
        Entry remote = local;
        // The differing text shows later which of the two versions the library holds.
        remote.transcript.raw = QStringLiteral("The target's version");
        const QString name = c.recording ? QStringLiteral("audio.m4a") : QStringLiteral("p.jpg");
        if (c.recording) {
            local.audio = AudioInfo{name, earlier.size(), digestOf(earlier)};
            remote.audio = AudioInfo{name, recorded.size(), digestOf(recorded)};
        } else {
            local.attachments = {photoRecord(name, earlier.size())};
            local.attachments[0].sha256 = digestOf(earlier);
            remote.attachments = {photoRecord(name, recorded.size())};
            remote.attachments[0].sha256 = digestOf(recorded);
        }
        layOut(bed, Mode::download, local, remote);
        const QString localPath = c.recording ? bed.store->audioURL(mediaEntryID, name)
                                              : bed.store->attachmentURL(mediaEntryID, name);
        writeFile(localPath, earlier);
        const QString remoteKey =
            SyncEngine::remoteKey(mediaEntryID, c.recording ? name : QStringLiteral("attachments/") + name);
        bed.provider->put(remoteKey, c.onTarget);

        test::LogRecorder log;
        // The last number is the pending count: the entry waits, with no error line and no
        // download counted.
        EXPECT_EQ(bed.engine()->sync(), (SyncReport{0, 0, 0, 0, {}, 1}));
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("sync: ") + mediaEntryID).size(), 1);
        // Still the earlier revision. Saving the entry before its media were checked would have
        // left revision 2 here beside the old file.
        EXPECT_EQ(bed.store->load(mediaEntryID).revision, 1);
        EXPECT_EQ(readFile(localPath), earlier);
        // The rejected download must not stay behind in the run's scratch folder.
        EXPECT_EQ(bed.runScratchNames(), QStringList());

        // Nothing but the object changes before the second run. That it now downloads shows that
        // the first run did not record the target's version as agreed.
        bed.provider->put(remoteKey, recorded);
        EXPECT_EQ(bed.engine()->sync(), (SyncReport{0, 1, 0, 0, {}, 0}));
        EXPECT_EQ(bed.store->load(mediaEntryID).transcript.raw, "The target's version");
        // The earlier file had the same name, so the checked bytes must replace it and not be
        // skipped because a file is already there.
        EXPECT_EQ(readFile(localPath), recorded);
    }
}

TEST(SyncEngineMediaTest, SettlingWithoutARecordFetchesAgainALibraryCopyThatHoldsOtherBytes)
{
    // Both sides hold the same version, and no record of this library says
    // they agreed; the library's copy of the photo has the recorded size
    // but another library's bytes.
    test::SyncTestBed bed;
    const QByteArray recorded = "the photo the version names";
    Entry entry = sampleEntry(mediaEntryID, march14(8));
    entry.attachments = {photoRecord("p.jpg", recorded.size())};
    entry.attachments[0].sha256 = digestOf(recorded);
    bed.store->save(entry);
    bed.putRemote(entry);
    const QString localPath = bed.store->attachmentURL(mediaEntryID, "p.jpg");
    const QString remoteKey = SyncEngine::remoteKey(mediaEntryID, "attachments/p.jpg");
    // The wrong bytes have exactly the recorded size, so a comparison by size would accept them
    // and only the digest tells them apart.
    writeFile(localPath, QByteArray(recorded.size(), 'm'));
    bed.provider->put(remoteKey, recorded);

    const SyncReport report = bed.engine()->sync();
    EXPECT_EQ(report.errors, QStringList());
    EXPECT_EQ(report.pending, 0);
    EXPECT_EQ(readFile(localPath), recorded);
    EXPECT_EQ(bed.provider->bytes(remoteKey), recorded);
    // An empty report from a second run shows that the first one left both sides and the record in
    // agreement, with nothing to repeat.
    EXPECT_EQ(bed.engine()->sync(), SyncReport());
}

TEST(SyncEngineMediaTest, ConflictCopyKeepsThePhotosItsVersionRecordsWhereverTheirBytesAre)
{
    // The losing version names a photo whose object or library file of that
    // name holds other bytes of its size; the recorded bytes are kept under
    // another name: in the library (a photo renamed on its way out) or on
    // the target (the winning version's name for it).
    const QByteArray recorded = "the losing version's photo";
    const QByteArray other(recorded.size(), 'x');
    struct Case {
        const char* name;
        bool localLoses;
    };
    // When the target's version loses, the recorded bytes are in the library under the winner's
    // name. When the library's version loses, its own lost-name.jpg holds other bytes, and the
    // recorded ones are on the target as kept-name.jpg.
    for (const Case& c :
         {Case{"the target's version loses", false}, Case{"the library's version loses", true}}) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        Entry losing = sampleEntry(mediaEntryID, march14(8));
        losing.transcript.raw = QStringLiteral("The losing version");
        losing.attachments = {photoRecord("lost-name.jpg", recorded.size())};
        losing.attachments[0].sha256 = digestOf(recorded);
        Entry winning = sampleEntry(mediaEntryID, march14(8));
        winning.transcript.raw = QStringLiteral("The winning version");
        winning.attachments = {photoRecord("kept-name.jpg", recorded.size())};
        winning.attachments[0].sha256 = digestOf(recorded);
        Entry local = c.localLoses ? losing : winning;
        Entry remote = c.localLoses ? winning : losing;
        // Both versions are at revision 2 while the record is at 1, so both sides have changed
        // since the agreement, which makes this a conflict. With equal revisions the time decides:
        // the loser is at 9:00:01 and the winner at 9:00:02.
        local.revision = 2;
        remote.revision = 2;
        local.updatedAt = march14(9).addSecs(c.localLoses ? 1 : 2);
        remote.updatedAt = march14(9).addSecs(c.localLoses ? 2 : 1);
        bed.store->save(local);
        bed.putRemote(remote);
        SyncedRecord record;
        record.revision = 1;
        record.updatedAt = march14(9);
        record.deleted = false;
        bed.putRecord(mediaEntryID, record, false);
        // The library's file lies under the name its own version uses, so it is lost-name.jpg with
        // other bytes or kept-name.jpg with the recorded ones.
        writeFile(bed.store->attachmentURL(mediaEntryID, local.attachments[0].fileName),
                  c.localLoses ? other : recorded);
        bed.provider->put(SyncEngine::remoteKey(mediaEntryID, "attachments/lost-name.jpg"), other);
        bed.provider->put(SyncEngine::remoteKey(mediaEntryID, "attachments/kept-name.jpg"), recorded);

        const SyncReport report = bed.engine()->sync();
        EXPECT_EQ(report.errors, QStringList());
        EXPECT_EQ(report.conflicts, 1);
        const QStringList copies = bed.store->conflictCopies(mediaEntryID);
        // The copy is opened by position below, so the test has to stop here if there is none.
        ASSERT_EQ(copies.size(), 1);
        // The photo is kept under the name the losing version gives it, whatever name its bytes
        // were found under, so that the copy's own record still leads to it.
        EXPECT_EQ(readFile(EntryStore::conflictCopyMediaFolder(copies.constFirst()) +
                           QStringLiteral("/attachments/lost-name.jpg")),
                  recorded);
        EXPECT_EQ(bed.store->load(mediaEntryID).transcript.raw, "The winning version");
    }
}

TEST(SyncEngineMediaTest, OnlyValidPhotoNamesTravelAndTheRecordListsThemSorted)
{
    test::SyncTestBed bed;
    // The recorder wraps the bed's provider: it notes the order of the writes, while the objects
    // still arrive where the test can read them.
    const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
    Entry entry = sampleEntry(mediaEntryID, march14(8));
    // These fail for a leading dot, two dots in a row, a space and a length of 129 characters.
    const QStringList invalid{".hidden.jpg", "two..dots.jpg", "with space.jpg", QString(125, u'x') + ".jpg"};
    for (const QString& name : QStringList{"b.jpg", "a.png"} + invalid) {
        entry.attachments.append(photoRecord(name, 5));
        // Files with invalid names are written too, so they stay behind because of their names and
        // not because their bytes are missing.
        writeFile(bed.store->attachmentsFolderURL(mediaEntryID) + u'/' + name, "bytes");
    }
    bed.store->save(entry);
    const QString plainID = QStringLiteral("2025-03-15_090000_abc");
    bed.store->save(sampleEntry(plainID, march14(9)));

    SyncEngine engine(bed.store, recorder, std::nullopt, QStringLiteral("target"));
    // Two entries are uploaded. The skipped photos raise neither an error nor the pending count,
    // so they do not hold the entry back.
    EXPECT_EQ(engine.sync(), (SyncReport{2, 0, 0, 0, {}, 0}));
    // Uploads follow the order of the entry's attachments, b.jpg before a.png, whereas the list in
    // the record is sorted.
    EXPECT_EQ(recorder->writes().filter("attachments/"),
              (QStringList{"upload " + SyncEngine::remoteKey(mediaEntryID, "attachments/b.jpg"),
                           "upload " + SyncEngine::remoteKey(mediaEntryID, "attachments/a.png")}));
    EXPECT_EQ(bed.provider->contentType(SyncEngine::remoteKey(mediaEntryID, "attachments/a.png")),
              "image/png");
    const SyncState state = engine.loadState();
    EXPECT_EQ(state.entries.value(mediaEntryID).attachmentsUploaded, (QStringList{"a.png", "b.jpg"}));
    // An entry without photos records no list at all.
    EXPECT_EQ(state.entries.value(plainID).attachmentsUploaded, std::nullopt);
}

namespace {

// The audio counterpart of PhotoCase. Here audioUploaded says whether the record notes a recording
// on the target after the run.
struct AudioCase {
    const char* name;
    Mode mode;
    bool recorded; // the entry has an audio record
    std::optional<QByteArray> local;
    std::optional<QByteArray> remote;
    std::optional<QByteArray> localAfter;
    std::optional<QByteArray> remoteAfter;
    bool audioUploaded;
};

} // namespace

// The recording is given a size of 4 bytes and no digest. Where both sides hold a file, neither is
// replaced, even when the sizes differ: "old!" stays in the library although the version taken in
// comes with "newer" on the target. A file travels only when one side lacks it and the entry names
// it.
TEST(SyncEngineMediaTest, AudioTravelsOnceToTheSideWithoutItAndIsNeverComparedBySize)
{
    const AudioCase cases[] = {
        {"settled, on both sides in different sizes", Mode::settled, true, "aaaa", "aaaaaa", "aaaa", "aaaaaa",
         true},
        {"settled, no audio record, audio.m4a listed", Mode::settled, false, std::nullopt, "aaaa",
         std::nullopt, "aaaa", true},
        {"settled, only on the target", Mode::settled, true, std::nullopt, "aaaa", "aaaa", "aaaa", true},
        {"settled, only in the library", Mode::settled, true, "aaaa", std::nullopt, "aaaa", "aaaa", true},
        {"settled, on neither side", Mode::settled, true, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, false},
        {"download, recorded but not on the target", Mode::download, true, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, false},
        {"download over a library file of another size", Mode::download, true, "old!", "newer", "old!",
         "newer", true},
        {"upload, missing in the library", Mode::upload, true, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, false},
        {"upload, only in the library", Mode::upload, true, "aaaa", std::nullopt, "aaaa", "aaaa", true},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SyncTestBed bed;
        Entry entry = sampleEntry(mediaEntryID, march14(8));
        // Without an audio record the target's audio.m4a is not fetched, since the entry does not
        // name it, yet being listed is enough for the state to note it as uploaded.
        if (c.recorded) {
            entry.audio = AudioInfo{"audio.m4a", 4, std::nullopt};
        }
        layOut(bed, c.mode, entry, entry);
        const QString localPath = bed.store->audioURL(mediaEntryID, "audio.m4a");
        const QString remoteKey = SyncEngine::remoteKey(mediaEntryID, "audio.m4a");
        if (c.local) {
            writeFile(localPath, *c.local);
        }
        if (c.remote) {
            bed.provider->put(remoteKey, *c.remote);
        }

        const SyncReport report = bed.engine()->sync();
        // A recording missing on both sides is no error either. The entry still settles, and
        // audioUploaded stays false.
        EXPECT_TRUE(report.errors.isEmpty()) << qPrintable(report.errors.join("; "));
        EXPECT_EQ(localBytes(localPath), c.localAfter);
        EXPECT_EQ(bed.provider->bytes(remoteKey), c.remoteAfter);
        EXPECT_EQ(bed.engine()->loadState().entries.value(mediaEntryID).audioUploaded, c.audioUploaded);
        // Both sides show the version settled on.
        const Entry published = JSONCoding::decode<Entry>(
            *bed.provider->bytes(SyncEngine::remoteKey(mediaEntryID, "entry.json")));
        // An upload or a download ends with revision 2 on both sides and a settled run with
        // revision 1, whatever became of the recording.
        EXPECT_EQ(bed.store->load(mediaEntryID).revision, published.revision);
    }
}

} // namespace jg
