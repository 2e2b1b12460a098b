/*
 * Runs one sync between a library and a target for a table of starting states and checks what the
 * run decided. Each case seeds up to three things: the library's version, the target's version and
 * the record of their last agreement. The engine then works through a recording wrapper around the
 * target, so a case can check the report, both final versions, the conflict copies and the exact
 * calls made. Two further tests cover a target folder that has media but no entry.json, and an
 * entry.json that cannot be decoded; neither may change the library.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/RecordingSyncProvider.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString entryID = QStringLiteral("2025-03-14_081530_k3m9x");
const QDateTime base = march14(9);

// One side's version: its revision and its change time in milliseconds
// after `base`.
struct Side {
    // Revision and time are set separately so that they can disagree: Side{3, -1000} has the
    // higher revision but was changed one second before `base`.
    qint64 revision = 1;
    int milliseconds = 0;
    bool deleted = false;
    // Whether the side holds the text both sides agree on, rather than its
    // own ("local" or "remote").
    bool agreedText = false;
};

// The record of the last agreement.
struct Agreement {
    // A side counts as unchanged when it matches both the revision and the time. Agreement{2}
    // matches Side{2}, while Side{3, 1000} has moved on from it.
    qint64 revision = 1;
    int milliseconds = 0;
    // Whether the record says it holds no tombstone ("deleted" present).
    bool saysDeleted = true;
    // Whether the record still describes the listed entry.json.
    bool describesListing = false;
};

// Both sides start from the same sample, so they differ just in the four fields set here. Two
// sides with equal numbers and `agreedText` are therefore the same version, and without it they
// are two texts under one version number.
Entry sideEntry(const Side& side, const QString& title)
{
    Entry entry = sampleEntry(entryID, march14(8));
    entry.revision = side.revision;
    entry.updatedAt = base.addMSecs(side.milliseconds);
    entry.title = side.agreedText ? QStringLiteral("agreed") : title;
    entry.deleted = side.deleted;
    return entry;
}

struct DecisionCase {
    const char* name;
    std::optional<Side> local;
    std::optional<Side> remote;
    std::optional<Agreement> record;
    bool writesAllowed;
    // What the run counts, how many conflict copies it leaves, the title
    // the library and the target end with ("" when there is none, "gone"
    // for a tombstone), and the calls made for the entry after the listing.
    SyncReport report;
    qsizetype conflictCopies;
    QString localTitle;
    QString remoteTitle;
    QStringList calls;
};

// The error list is fixed as empty, so comparing a whole report with this also requires that the
// run had no errors.
SyncReport counted(qsizetype uploaded, qsizetype downloaded, qsizetype conflicts, qsizetype deleted,
                   qsizetype pending = 0)
{
    // The values are matched to the fields by position, and the counts share one type, so swapping
    // two of them would still compile and make the cases check the wrong count.
    return SyncReport{uploaded, downloaded, conflicts, deleted, {}, pending};
}

const QStringList fetch{"download entry.json"};
// The order is part of the expectation: entry.json goes last. A folder without it is not taken for
// an entry, so a first upload cut off before that point does not show up as a half-written one.
const QStringList publish{"upload entry.md", "upload entry.json"};
// Built from the two lists above, which must stay defined before it because initialization within
// a file runs from top to bottom.
const QStringList fetchThenPublish = fetch + publish;

// The tombstone flag is looked at before the title, so whatever title a deleted entry still
// carries does not affect the comparison.
QString titleOf(const std::optional<Entry>& entry)
{
    return !entry ? QString() : entry->deleted ? QStringLiteral("gone") : entry->title;
}

} // namespace

TEST(SyncEngineDecisionTest, EachCaseTakesItsActionCountsAndCallsOnlyWhatItNeeds)
{
    // In a conflict the later change time wins, then the higher revision, and on a full tie with
    // different texts the target's version. With Agreement{4, -1000}, Side{6} and Side{5} both
    // changed at the same instant, so local revision 6 wins, is published, and the remote text
    // becomes the conflict copy. If writes are refused, that same case ends as one pending entry
    // with no copy, since the winner could not go out.
    const DecisionCase cases[] = {
        {"only on the target", std::nullopt, Side{1}, std::nullopt, true, counted(0, 1, 0, 0), 0, "remote",
         "remote", fetch},
        {"only in the library", Side{1}, std::nullopt, std::nullopt, true, counted(1, 0, 0, 0), 0, "local",
         "local", publish},
        {"tombstone only on the target", std::nullopt, Side{2, 0, true}, std::nullopt, true,
         counted(0, 0, 0, 1), 0, "gone", "gone", fetch},
        {"tombstone only in the library", Side{2, 0, true}, std::nullopt, std::nullopt, true,
         counted(0, 0, 0, 1), 0, "gone", "gone", publish},
        {"state lost, identical versions", Side{2, 0, false, true}, Side{2, 0, false, true}, std::nullopt,
         true, counted(0, 0, 0, 0), 0, "agreed", "agreed", fetch},
        // One version number for two texts: two edits that clocks set apart
        // stamped at one instant. The target's stays; the library's is kept.
        {"state lost, identical versions of different texts", Side{2}, Side{2}, std::nullopt, true,
         counted(0, 1, 1, 0), 1, "remote", "remote", fetch},
        {"state lost, different versions", Side{3, 1000}, Side{2}, std::nullopt, true, counted(1, 0, 1, 0), 1,
         "local", "local", fetchThenPublish},
        {"both changed in one millisecond, local revision 6 of 5", Side{6}, Side{5}, Agreement{4, -1000},
         true, counted(1, 0, 1, 0), 1, "local", "local", fetchThenPublish},
        {"both changed in one millisecond, remote revision 6 of 5", Side{5}, Side{6}, Agreement{4, -1000},
         true, counted(0, 1, 1, 0), 1, "remote", "remote", fetch},
        {"both changed to equal revisions in one millisecond", Side{3, 0, false, true},
         Side{3, 0, false, true}, Agreement{2, -1000}, true, counted(0, 0, 0, 0), 0, "agreed", "agreed",
         fetch},
        {"both changed to equal revisions of different texts in one millisecond", Side{3}, Side{3},
         Agreement{2, -1000}, true, counted(0, 1, 1, 0), 1, "remote", "remote", fetch},
        {"in step, the listing described by the record",
         Side{2},
         Side{2},
         Agreement{2, 0, true, true},
         true,
         counted(0, 0, 0, 0),
         0,
         "local",
         "remote",
         {}},
        {"in step, but the record does not say deleted", Side{2}, Side{2}, Agreement{2, 0, false, true}, true,
         counted(0, 0, 0, 0), 0, "local", "remote", fetch},
        {"only the local side changed, later", Side{3, 1000}, Side{2}, Agreement{2, 0, true, true}, true,
         counted(1, 0, 0, 0), 0, "local", "local", publish},
        {"only the local side changed, yet earlier", Side{3, -1000}, Side{2}, Agreement{2, 0, true, true},
         true, counted(0, 1, 1, 0), 1, "remote", "remote", fetch},
        {"only the remote side changed, later", Side{2}, Side{3, 1000}, Agreement{2}, true,
         counted(0, 1, 0, 0), 0, "remote", "remote", fetch},
        {"only the remote side changed, yet earlier", Side{2}, Side{3, -1000}, Agreement{2}, true,
         counted(1, 0, 1, 0), 1, "local", "local", fetchThenPublish},
        {"local-wins conflict while writes are refused", Side{6}, Side{5}, Agreement{4, -1000}, false,
         counted(0, 0, 0, 0, 1), 0, "local", "remote", fetch},
        {"remote-wins conflict while writes are refused", Side{5}, Side{6}, Agreement{4, -1000}, false,
         counted(0, 1, 1, 0), 1, "remote", "remote", fetch},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library and target for each case, so no entry, record or conflict copy carries
        // over to the next one.
        test::SyncTestBed bed;
        const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
        if (c.local) {
            bed.store->save(sideEntry(*c.local, "local"));
        }
        if (c.remote) {
            const Entry remote = sideEntry(*c.remote, "remote");
            bed.putRemote(c.remote->deleted ? SyncEngine::redactedTombstone(remote) : remote);
        }
        if (c.record) {
            SyncedRecord record;
            record.revision = c.record->revision;
            record.updatedAt = base.addMSecs(c.record->milliseconds);
            // Left unset otherwise, which is not the same as false: the record then cannot tell
            // whether the agreed version was a tombstone, and the engine has to download
            // entry.json even though the listing matches.
            if (c.record->saysDeleted) {
                record.deleted = false;
            }
            bed.putRecord(entryID, record, c.record->describesListing);
        }
        bed.provider->setAllowsWrites(c.writesAllowed);

        // The fixed clock keeps the outcome independent of when the test is run.
        SyncEngine engine(bed.store, recorder, std::nullopt, QStringLiteral("target"),
                          [] { return march14(10); });
        EXPECT_EQ(engine.sync(), c.report);

        EXPECT_EQ(bed.store->conflictCopies(entryID).size(), c.conflictCopies);
        std::optional<Entry> local;
        if (bed.store->exists(entryID)) {
            local = bed.store->load(entryID);
        }
        EXPECT_EQ(titleOf(local), c.localTitle);
        std::optional<Entry> remote;
        // Read from the wrapped provider and not through the recorder, so this look at the target
        // does not end up among the calls compared below.
        if (const auto bytes = bed.provider->bytes(SyncEngine::remoteKey(entryID, "entry.json"))) {
            remote = JSONCoding::decode<Entry>(*bytes);
        }
        EXPECT_EQ(titleOf(remote), c.remoteTitle);
        // The first recorded call is the listing, which is the same for each case, so it is
        // dropped before comparing.
        EXPECT_EQ(recorder->calls(entryID).mid(1), c.calls);
        // A conflict copy holds the losing side's version.
        for (const QString& copy : bed.store->conflictCopies(entryID)) {
            const Entry kept = JSONCoding::decode<Entry>(readFile(copy));
            // The library ends with the winner's title, so a copy with that title would mean the
            // wrong side was kept. When "remote" wins, for example, the copy must hold "local".
            EXPECT_NE(kept.title, c.localTitle);
        }
    }
}

TEST(SyncEngineDecisionTest, RemoteFolderWithoutEntryJsonIsNoEntry)
{
    test::SyncTestBed bed;
    const auto recorder = std::make_shared<test::RecordingSyncProvider>(bed.provider);
    // Two media files are present but no entry.json, the state a first upload leaves if it stops
    // after its media.
    bed.provider->put(SyncEngine::remoteKey(entryID, "audio.m4a"), "voice");
    bed.provider->put(SyncEngine::remoteKey(entryID, "attachments/photo-1.jpg"), "photo");

    SyncEngine engine(bed.store, recorder, std::nullopt, QStringLiteral("target"));
    EXPECT_EQ(engine.sync(), SyncReport());
    // This compares the calls for the whole run, so it also rules out any attempt to download the
    // media or to write to the target.
    EXPECT_EQ(recorder->calls(), QStringList{"list entries/"});
    EXPECT_FALSE(bed.store->exists(entryID));
    // A record here would claim an agreement on an entry that neither side holds.
    EXPECT_FALSE(engine.loadState().entries.contains(entryID));
}

TEST(SyncEngineDecisionTest, RemoteEntryJsonThatDoesNotDecodeIsOneErrorLineAndLeavesTheEntry)
{
    test::SyncTestBed bed;
    // The saved entry is kept as `save` returned it, to compare with what the library loads after
    // the run.
    const Entry local = bed.store->save(sideEntry(Side{2}, "local"));
    // An entry, but with a source this version does not know: perhaps one
    // of a later version, so it is not written over, as a damaged one would be.
    QByteArray later = JSONCoding::encode(sideEntry(Side{3}, "remote"));
    // `replace` does nothing when the text is not found. Without this check, a change in the
    // JSON's spacing would leave a readable entry and the test would no longer reach the decoding
    // failure.
    ASSERT_TRUE(later.contains("\"source\": \"text\""));
    later.replace("\"source\": \"text\"", "\"source\": \"hologram\"");
    bed.provider->put(SyncEngine::remoteKey(entryID, "entry.json"), later);
    // The raw bytes are compared as well as the loaded entry, because a rewrite that decodes to an
    // equal entry would otherwise go unnoticed.
    const QByteArray before = readFile(bed.store->entryFileURL(entryID));

    const SyncReport report = bed.engine()->sync();
    // Must stop the test on failure, since the next check reads the first element of the list.
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(report.errors.constFirst().startsWith(entryID + ": "))
        << qPrintable(report.errors.constFirst());
    EXPECT_EQ(bed.store->load(entryID), local);
    EXPECT_EQ(readFile(bed.store->entryFileURL(entryID)), before);
    EXPECT_TRUE(bed.store->conflictCopies(entryID).isEmpty());
    // The target must keep the unknown version byte for byte, even though the library holds a
    // readable one it could have uploaded.
    EXPECT_EQ(bed.provider->bytes(SyncEngine::remoteKey(entryID, "entry.json")), later);
}

} // namespace jg
