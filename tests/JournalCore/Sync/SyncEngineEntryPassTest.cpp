/*
 * Checks the steps a sync run takes for one entry: comparing versions, splitting the target's
 * listing, fetching the remote entry.json, adopting a deletion and recording what was agreed. Most
 * tests call these steps directly through SyncEngineProbe, with an EntryPass holding what one step
 * learned, such as the fetched entry and its version, for the steps after it. One test runs a
 * whole sync with the work per entry replaced, to see how a thrown error reaches the report. The
 * record test keeps one SyncState across its calls, because a later record depends on the earlier
 * one.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncRunScratch.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncEngineProbe.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace jg {

using namespace EntryStoreFixtures;
using EntryPass = SyncEngineProbe::EntryPass;
using Version = SyncEngine::Version;

namespace {

const QString passEntryID = QStringLiteral("2025-03-14_081530_k3m9x");

// The deleted flag has to be set even when it is false: a record that leaves it unset yields no
// Version at all.
SyncedRecord recordOf(qint64 revision, const QDateTime& updatedAt)
{
    SyncedRecord record;
    record.revision = revision;
    record.updatedAt = updatedAt;
    record.deleted = false;
    return record;
}

// MARK: - Versions

TEST(SyncEngineEntryPassTest, VersionsCompareWithinTheSameMillisecondAndTiesGoToTheLocalSide)
{
    // The 250 ms matter for the state file check below, where a time cut to whole seconds would
    // make an untouched entry look changed.
    const QDateTime t = march14(8, 15, 30, 250);
    const SyncedRecord record = recordOf(5, t);
    // Each local version is compared with the record {5, t} for localChanged and with the remote
    // version for the other two results. Time is compared before revision, so {3, t + 1 s} beats
    // {9, t}. The deleted flag takes no part: a tombstone at {5, t} counts as unchanged and
    // identical.
    const struct {
        const char* name;
        Version local;
        Version remote;
        bool localChanged;
        bool localWins;
        bool identical;
    } cases[] = {
        {"equal", {5, t, false}, {5, t, false}, false, true, true},
        {"1 ms later locally", {5, t.addMSecs(1), false}, {5, t, false}, true, true, false},
        {"1 ms later remotely", {5, t, false}, {5, t.addMSecs(1), false}, false, false, false},
        {"same time, higher local revision", {6, t, false}, {5, t, false}, true, true, false},
        {"same time, higher remote revision", {5, t, false}, {6, t, false}, false, false, false},
        {"later time beats higher revision", {3, t.addSecs(1), false}, {9, t, false}, true, true, false},
        {"a tombstone of equal version", {5, t, true}, {5, t, false}, false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncEngine::changed(c.local, &record), c.localChanged) << c.name;
        EXPECT_EQ(SyncEngine::wins(c.local, c.remote), c.localWins) << c.name;
        EXPECT_EQ(SyncEngine::identical(c.local, c.remote), c.identical) << c.name;
    }
    // Without a record both sides changed.
    EXPECT_TRUE(SyncEngine::changed({5, t, false}, nullptr));

    // Times that went through the state file's text compare as the same.
    SyncState state;
    state.entries.insert(passEntryID, record);
    const SyncedRecord reread = SyncState::decode(state.encoded()).entries.value(passEntryID);
    EXPECT_FALSE(SyncEngine::changed({5, t, false}, &reread));

    EXPECT_EQ(Version::of(record), (Version{5, t, false}));
    // A record that does not say whether the entry was deleted cannot stand for a version, so the
    // result is empty rather than a guess of "not deleted".
    SyncedRecord undecided = record;
    undecided.deleted.reset();
    EXPECT_EQ(Version::of(undecided), std::nullopt);
}

// MARK: - Entry pass

TEST(SyncEngineEntryPassTest, PassSplitsTheListingIntoEntryJsonAudioAndPhotos)
{
    test::SyncTestBed bed;
    SyncRunScratch scratch;
    const RemoteObject json{SyncEngine::remoteKey(passEntryID, "entry.json"), 10, march14(8), "j"};
    const RemoteObject photo{SyncEngine::remoteKey(passEntryID, "attachments/photo-1.jpg"), 20, march14(8),
                             "p"};
    // The json object also stands in for the recording, although its own key ends in entry.json:
    // the listing is split by the names in the map. Photos come back without their "attachments/"
    // prefix.
    EntryPass pass(passEntryID, scratch,
                   {{"entry.json", json}, {"voice.m4a", json}, {"attachments/photo-1.jpg", photo}}, true, {});
    EXPECT_EQ(pass.remoteJSON, json);
    EXPECT_EQ(pass.remoteAttachments(), (SyncEngine::RemoteFiles{{"photo-1.jpg", photo}}));
    // Audio is looked for under the name it is written with.
    EXPECT_TRUE(pass.remoteHasAudio("voice.m4a"));
    EXPECT_FALSE(pass.remoteHasAudio("audio.m4a"));

    // An empty listing gives an empty optional and an empty map, so a pass for an entry the target
    // lacks needs no special handling here.
    EntryPass empty(passEntryID, scratch, {}, false, {});
    EXPECT_EQ(empty.remoteJSON, std::nullopt);
    EXPECT_TRUE(empty.remoteAttachments().isEmpty());
}

TEST(SyncEngineEntryPassTest, RemoteEntryIsFetchedOnceAndMustCarryTheFoldersID)
{
    test::SyncTestBed bed;
    const Entry remote = sampleEntry(passEntryID, march14(8));
    bed.putRemote(remote);
    const auto engine = bed.engine();
    SyncRunScratch scratch;
    // The listing is left empty on purpose: the fetch goes by the entry's key and does not need
    // entry.json to be listed.
    EntryPass pass(passEntryID, scratch, {}, false, {});

    EXPECT_EQ(SyncEngineProbe::remoteEntry(*engine, pass), remote);
    // Fetching also fills in remoteVersion, which later steps of the pass can read without
    // decoding the entry again.
    EXPECT_EQ(pass.remoteVersion, Version::of(remote));
    // Read into memory: no copy of it is written anywhere.
    EXPECT_FALSE(pass.scratchCreated());
    // Cached for the rest of the pass: the target is not asked again.
    bed.provider->remove(SyncEngine::remoteKey(passEntryID, "entry.json"), {});
    EXPECT_EQ(SyncEngineProbe::remoteEntry(*engine, pass), remote);
    // Cleaning up a pass that never made a scratch folder must not create one.
    pass.cleanUp();
    EXPECT_FALSE(pass.scratchCreated());

    // Another entry's entry.json under this id.
    Entry stranger = sampleEntry("2025-03-14_081530_other", march14(8));
    bed.provider->put(SyncEngine::remoteKey(passEntryID, "entry.json"), JSONCoding::encode(stranger));
    // A fresh pass is needed, since the first one would answer from its cache and never see the
    // replaced object.
    EntryPass second(passEntryID, scratch, {}, false, {});
    try {
        SyncEngineProbe::remoteEntry(*engine, second);
        ADD_FAILURE() << "a mismatched entry was accepted";
    } catch (const JournalError& error) {
        // The message names the id found inside the file, not the folder's, which tells whose
        // entry was misplaced.
        EXPECT_EQ(error.errorDescription(),
                  "Sync problem: Remote entry.json id mismatch (2025-03-14_081530_other)");
    }
    // The rejected entry is not kept in the pass, so no later step can pick it up as if it had
    // been accepted.
    EXPECT_EQ(second.remoteEntry, std::nullopt);
}

TEST(SyncEngineEntryPassTest, MismatchedRemoteEntryInARunIsOneErrorLineAndWritesNothing)
{
    test::SyncTestBed bed;
    bed.provider->put(SyncEngine::remoteKey(passEntryID, "entry.json"),
                      JSONCoding::encode(sampleEntry("2025-03-14_081530_other", march14(8))));
    const auto engine = bed.engine();
    // The replacement fetches first and records second. The fetch throws, so setRecord is not
    // reached; if the mismatch were let through, the state would gain an entry and the check on it
    // below would fail.
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>&, EntryPass& pass, SyncState& state, SyncReport&) {
            const Entry remote = SyncEngineProbe::remoteEntry(*engine, pass);
            SyncEngineProbe::setRecord(Version::of(remote), false, pass, state);
        });

    const SyncReport report = engine->sync();
    // The error thrown for one entry does not escape sync(). It becomes a single line, prefixed
    // with the id of the folder being synced.
    EXPECT_EQ(
        report.errors,
        QStringList{passEntryID + ": Sync problem: Remote entry.json id mismatch (2025-03-14_081530_other)"});
    EXPECT_TRUE(SyncState::read(bed.statePath())->entries.isEmpty());
    EXPECT_FALSE(bed.store->exists(passEntryID));
}

// MARK: - Adopting a remote deletion

TEST(SyncEngineEntryPassTest, AdoptedDeletionKeepsTheTextsAndRemovesTheRecordingAndPhotosItNamed)
{
    test::SyncTestBed bed;
    Entry local = sampleEntry(passEntryID, march14(8));
    local.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    local.attachments = {AttachmentInfo{"photo-1.jpg", "photo", 4, {}, {}, {}, march14(8), "image/jpeg"}};
    // The stored form returned by create() is the baseline for the comparison below, in case it
    // differs from what was passed in.
    local = bed.store->create(local);
    writeFile(bed.store->audioURL(local), "audio");
    writeFile(bed.store->attachmentURL(passEntryID, "photo-1.jpg"), "jpeg");

    // The deletion arrives as a bare version, revision 9 at 11:00, with no entry content.
    // Everything else in the tombstone therefore has to come from the local entry.
    const Entry stored = SyncEngineProbe::adoptRemoteVersion(*bed.engine(), local, {9, march14(11), true});

    Entry expected = local;
    expected.deleted = true;
    expected.revision = 9;
    expected.updatedAt = march14(11);
    expected.audio.reset();
    expected.attachments.clear();
    // The returned entry and the one loaded back must agree, so a caller may go on with the
    // returned value.
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(bed.store->load(passEntryID), expected);
    EXPECT_FALSE(QFileInfo::exists(bed.store->attachmentsFolderURL(passEntryID)));
    EXPECT_FALSE(QFileInfo::exists(bed.store->entryFolderURL(passEntryID) + "/audio.m4a"));
}

// MARK: - Records

TEST(SyncEngineEntryPassTest, RecordsCarryTheListingAndKeepWhereTheEntryWasFirstSeen)
{
    test::SyncTestBed bed;
    SyncRunScratch scratch;
    const RemoteObject listed{SyncEngine::remoteKey(passEntryID, "entry.json"), 321, march14(8, 0, 0, 5),
                              "tag"};
    SyncState state;

    // First met on the target.
    EntryPass downloaded(passEntryID, scratch, {{"entry.json", listed}}, false, {});
    // The false before the last argument says that the entry is not in the library yet, which
    // makes its origin "remote" when the first record is written.
    downloaded.attachmentsPresent = QStringList{"photo-1.jpg"};
    SyncEngineProbe::setRecord({2, march14(8), false}, true, downloaded, state);
    EXPECT_EQ(state.entries.value(passEntryID),
              (SyncedRecord{2, march14(8), true, false, "tag", 321, march14(8, 0, 0, 5), "remote",
                            QStringList{"photo-1.jpg"}}));

    // Later it exists locally, still remote-first; a tombstone lists no photos.
    EntryPass deleted(passEntryID, scratch, {}, true, {});
    // Photos are set here to show that the deleted flag, not an empty list, is what drops them
    // from the record.
    deleted.attachmentsPresent = QStringList{"photo-1.jpg"};
    SyncEngineProbe::setRecord({3, march14(9), true}, false, deleted, state);
    const SyncedRecord tombstone = state.entries.value(passEntryID);
    // The listing of this pass is empty, so the tag, size and time of the earlier record are
    // cleared, not carried over. The origin does carry over, although this pass finds the entry in
    // the library.
    EXPECT_EQ(tombstone, (SyncedRecord{3, march14(9), false, true, {}, {}, {}, "remote", std::nullopt}));
    EXPECT_FALSE(tombstone.toJson().contains("attachmentsUploaded"));
    EXPECT_FALSE(tombstone.toJson().contains("remoteETag"));

    // First met in the library; an old record without an origin keeps none.
    const QString other = QStringLiteral("2025-03-14_091530_loc");
    SyncEngineProbe::setRecord({1, march14(8), false}, false, EntryPass(other, scratch, {}, true, {}), state);
    EXPECT_EQ(state.entries.value(other).firstSeen, "local");
    state.entries[other].firstSeen.reset();
    // A new entry would get "remote" from this false. Because a record already exists, its missing
    // origin stays missing, which also keeps the id out of remoteFirstIDs().
    SyncEngineProbe::setRecord({2, march14(9), false}, false, EntryPass(other, scratch, {}, false, {}),
                               state);
    EXPECT_EQ(state.entries.value(other).firstSeen, std::nullopt);
    EXPECT_EQ(state.remoteFirstIDs(), QSet<QString>{passEntryID});
}

} // namespace
} // namespace jg
