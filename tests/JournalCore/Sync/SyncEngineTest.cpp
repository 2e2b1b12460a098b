/*
 * Tests a sync engine's run from the target's listing to the saved state file: grouping objects by
 * entry, loading and saving records, reporting progress and errors, and ending on failure or
 * cancellation. Most run tests swap the per-entry work for a lambda through SyncEngineProbe, so
 * the engine's loop runs without real transfers. The test bed supplies the store, the target and
 * the state path, while FaultyFileSystemCalls logs renames and can fail them, which shows when the
 * state file was written. The swap must come before sync(), and locals that a lambda captures by
 * reference must outlive the run.
 */
#include "JournalCore/Sync/SyncEngine.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/FileModes.h"
#include "support/SyncEngineProbe.h"
#include "support/SyncTestBed.h"

#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <thread>

namespace jg {

using namespace EntryStoreFixtures;
using EntryPass = SyncEngineProbe::EntryPass;

namespace {

// Padding to six digits makes text order equal number order, so idAt(70), "2025-01-01_000070_abc",
// sorts before idAt(100). The tests rely on this when they read a progress count as the number of
// an entry.
QString idAt(int number)
{
    return QStringLiteral("2025-01-01_%1_abc").arg(number, 6, 10, QChar(u'0'));
}

// Numbering starts at 1 while the list starts at 0: ids.at(0) is idAt(1). A count of 0 gives an
// empty list.
QStringList idsUpTo(int count)
{
    QStringList ids;
    for (int number = 1; number <= count; ++number) {
        ids.append(idAt(number));
    }
    return ids;
}

// Lists `count` entries on the target; the run visits them in this order.
QStringList listOnTarget(const test::SyncTestBed& bed, int count)
{
    const QStringList ids = idsUpTo(count);
    for (const QString& id : ids) {
        // An empty JSON object is enough as content, because the tests that use this helper
        // replace the per-entry work and do not decode the entry.
        bed.provider->put(SyncEngine::remoteKey(id, "entry.json"), "{}");
    }
    return ids;
}

// The version that settled entries are recorded with. A test that needs a changed record copies it
// and raises the revision of the copy.
const SyncEngine::Version settled{1, march14(9), false};

// Per-entry work that settles the chosen ids and leaves the others alone.
SyncEngineProbe::EntryWork settling(QSet<QString> ids)
{
    // The set is moved into the closure, so the returned work stays valid after the caller's
    // argument is gone. An id outside the set gets no record, which leaves the state unchanged for
    // that entry.
    return
        [ids = std::move(ids)](const std::optional<Entry>&, EntryPass& pass, SyncState& state, SyncReport&) {
            if (ids.contains(pass.id)) {
                SyncEngineProbe::setRecord(settled, false, pass, state);
            }
        };
}

QSet<QString> setOf(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Attempts to put a new state file in place, failed ones included.
qsizetype stateFileWrites(const FaultyFileSystemCalls& calls)
{
    // The arrow is part of the suffix so that a rename counts by its destination and by the whole
    // file name. A destination whose name merely ends in the state file's name does not match.
    const QString suffix = QStringLiteral("-> ") + SyncEngine::stateFileName;
    qsizetype writes = 0;
    for (const QString& rename : calls.renames()) {
        writes += rename.endsWith(suffix) ? 1 : 0;
    }
    return writes;
}

// Runs the engine and tells after which visited entry ("end" for the end of
// the run) it tried to write the state file.
QStringList stateWritesOfRun(SyncEngine& engine, const FaultyFileSystemCalls& calls,
                             SyncReport* report = nullptr)
{
    // Each mark is found by comparing the rename count at a progress call with the count at the
    // call before. A save made after the 50th entry's work but before its progress call is marked
    // "50".
    QStringList writes;
    // Starting from 0 assumes that `calls` has logged no state file write yet. An earlier one
    // would show up as a mark at the run's opening progress call, "0".
    qsizetype seen = 0;
    const auto count = [&] {
        return stateFileWrites(calls);
    };
    const SyncReport result = engine.sync([&](const SyncProgress& progress) {
        // Several writes between two progress calls would give one mark, so the list tells when
        // writes happened and not how many there were.
        if (count() > seen) {
            writes.append(QString::number(progress.completed));
            seen = count();
        }
    });
    // Catches a write after the last progress call. A run over 500 changed entries therefore
    // yields both "500" and "end".
    if (count() > seen) {
        writes.append(QStringLiteral("end"));
    }
    if (report) {
        *report = result;
    }
    return writes;
}

// Gives false both when the call returns normally and when it throws a JournalError of another
// kind. Exceptions of other types pass through to the test.
bool isCancelled(const std::function<void()>& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error.kind() == JournalError::Kind::cancelled;
    }
    return false;
}

} // namespace

// MARK: - Grouping the target's listing

TEST(SyncEngineTest, GroupingKeepsEntryFilesAndPhotosAndSkipsEveryOtherShapeSilently)
{
    const QString id = QStringLiteral("2025-03-14_081530_k3m9x");
    const QString folder = QStringLiteral("entries/2025/") + id + u'/';
    const QString photoOnly = QStringLiteral("2025-03-15_090000_ph0t0");
    const QString longName = QString(125, u'a') + QStringLiteral(".jpg"); // 129 characters
    const QList<RemoteObject> listing = {
        {folder + "entry.json", 10, march14(8), "a"},
        {folder + "audio.m4a", 20, march14(8), "b"},
        {folder + "attachments/photo-1.jpg", 30, march14(8), "c"},
        {folder + "entry.json", 11, march14(9), "d"}, // a later listing of one key replaces the earlier
        {"entries/2025/" + photoOnly + "/attachments/image-1.png", 40, march14(8), "e"},
        {folder + "entry.md", 12, march14(8), "f"}, // the first id again, after another
        {folder + "damaged/entry.20250314T080000000Z.0A1B2C3D.json", 5, march14(8), "g"},
        // Skipped:
        {"entries/2024/" + id + "/entry.json", 1, {}, {}},              // year folder of another year
        {"entries/2025/2025-03-14_081530_K3m9x/entry.json", 1, {}, {}}, // capital letter in the id
        {folder + "attachments/photo-1.jpg/extra", 1, {}, {}},          // six parts
        {folder, 1, {}, {}},                                            // trailing "/"
        {folder + "attachments/", 1, {}, {}},                           // trailing "/" under photos
        {folder + "attachments/a b.jpg", 1, {}, {}},                    // space in a photo name
        {folder + "attachments/.x.jpg", 1, {}, {}},                     // hidden photo name
        {folder + "attachments/" + longName, 1, {}, {}},                // 129-character photo name
        {folder + "attachments/a..b.jpg", 1, {}, {}},                   // ".." in a photo name
        {folder + "..", 1, {}, {}},                                     // dot name
        {folder + "notes/entry.json", 1, {}, {}},                       // not the photo folder
        {folder + "damaged/.x.json", 1, {}, {}},                        // hidden kept-aside name
        {"entries/2025//entry.json", 1, {}, {}},                        // empty id part
        {"entries/2025/" + id, 1, {}, {}},                              // three parts
        {"other/2025/" + id + "/entry.json", 1, {}, {}},                // not under entries
        {"entries/../" + id + "/entry.json", 1, {}, {}},                // ".." as the year
    };

    const SyncEngine::RemoteGrouping grouping = SyncEngine::groupRemoteObjects(listing);

    // Comparing the whole key set also proves the skipping: a malformed path that got through with
    // a new id would add a group here, and one under the first id would add a file to the set
    // checked below.
    EXPECT_EQ(QSet<QString>(grouping.keyBegin(), grouping.keyEnd()), (QSet<QString>{id, photoOnly}));
    const SyncEngine::RemoteFiles& files = grouping.value(id);
    EXPECT_EQ(QSet<QString>(files.keyBegin(), files.keyEnd()),
              (QSet<QString>{"entry.json", "audio.m4a", "attachments/photo-1.jpg", "entry.md",
                             "damaged/entry.20250314T080000000Z.0A1B2C3D.json"}));
    // The key was listed with etag "a" and three rows later with "d", so the later object must
    // have won.
    EXPECT_EQ(files.value("entry.json").etag, "d");
    EXPECT_EQ(grouping.value(photoOnly).keys(), QStringList{"attachments/image-1.png"});
}

// MARK: - Coming to the front

// A large listing is grouped in parts at once; the result is the listing's,
// in its order: an id's files found far apart are together, and a key
// listed again late replaces its earlier object.
TEST(SyncEngineTest, GroupingOfALargeListingKeepsEveryFileAndTheLastObjectOfEachKey)
{
    // The list grows to 20,002 objects: two for each of 10,000 entries, then two more for the
    // first entry at the far end.
    QList<RemoteObject> listing;
    for (int number = 1; number <= 10'000; ++number) {
        // The entry's number doubles as the byte size, so a lookup can tell whether an id received
        // its own object or that of another entry.
        listing.append({SyncEngine::remoteKey(idAt(number), "entry.json"), number, march14(8), std::nullopt});
        listing.append({SyncEngine::remoteKey(idAt(number), "audio.m4a"), 1, march14(8), std::nullopt});
    }
    listing.append({SyncEngine::remoteKey(idAt(1), "entry.md"), 7, march14(8), std::nullopt});
    // This key was the very first object, with size 1. If parts of the listing were merged out of
    // order, the size 1 could replace the 99.
    listing.append({SyncEngine::remoteKey(idAt(1), "entry.json"), 99, march14(9), std::nullopt});

    const SyncEngine::RemoteGrouping grouping = SyncEngine::groupRemoteObjects(listing);
    EXPECT_EQ(grouping.size(), 10'000);
    // Three files: entry.json and audio.m4a from the start of the listing and entry.md from its
    // end. The repeated entry.json replaces one and adds none.
    EXPECT_EQ(grouping.value(idAt(1)).size(), 3);
    EXPECT_EQ(grouping.value(idAt(1)).value("entry.json").byteSize, 99);
    EXPECT_EQ(grouping.value(idAt(5'000)).value("entry.json").byteSize, 5'000);
    EXPECT_EQ(grouping.value(idAt(10'000)).size(), 2);
}

// The limit is exclusive and finer than a second: exactly 60 s does not sync, 60.5 s does. A last
// sync in the future counts as due, so a clock that was set back cannot hold syncing off.
TEST(SyncEngineTest, ComingToTheFrontSyncsOnlyWhenEnabledConfiguredIdleAndDue)
{
    const QDateTime now = march14(12);
    // In the last three rows a sync would be due and the other two conditions are met, so the one
    // flag named in the row has to refuse by itself.
    const struct {
        const char* name;
        std::optional<QDateTime> lastSyncAt;
        bool isSyncing;
        bool configured;
        bool enabled;
        bool syncs;
    } cases[] = {
        {"exactly 60 s ago", now.addSecs(-60), false, true, true, false},
        {"60.5 s ago", now.addMSecs(-60'500), false, true, true, true},
        {"10 s ago", now.addSecs(-10), false, true, true, false},
        {"in the future", now.addSecs(30), false, true, true, true},
        {"never synced", std::nullopt, false, true, true, true},
        {"disabled", std::nullopt, false, true, false, false},
        {"not configured", std::nullopt, false, false, true, false},
        {"already syncing", now.addSecs(-3600), true, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncEngine::shouldSyncOnActivation(now, c.lastSyncAt, c.isSyncing, c.configured, c.enabled,
                                                     SyncEngine::activationMinimumInterval),
                  c.syncs)
            << c.name;
    }
}

// MARK: - The state file as the engine loads it

TEST(SyncEngineTest, UnreadableStateFallsBackToItsBackupAndRestoresIt)
{
    test::SyncTestBed bed;
    SyncState good;
    // This matches the target of the engine that bed.engine() makes. With another target the
    // restored state would be set aside and the comparison would fail for a different reason.
    good.targetID = "target";
    good.entries.insert(idAt(1),
                        SyncedRecord{2, march14(8), true, false, {}, {}, {}, "local", QStringList{}});
    const QByteArray backupBytes = good.encoded();
    writeFile(DurableFile::backupURL(bed.statePath()), backupBytes);
    // The record lacks "audioUploaded": the whole file is unreadable.
    writeFile(
        bed.statePath(),
        R"({"schemaVersion": 1, "entries": {"2025-01-01_000001_abc": {"revision": 9, "updatedAt": "2025-03-14T08:00:00Z"}}})");

    // Loading also changes the disk, so it has to come before the two checks below: it puts the
    // backup's bytes back at the state path and keeps the unreadable file under ".corrupt".
    EXPECT_EQ(bed.engine()->loadState(), good);
    EXPECT_EQ(readFile(bed.statePath()), backupBytes);
    EXPECT_EQ(namesIn(bed.store->rootURL() + "/.corrupt").size(), 1);
}

TEST(SyncEngineTest, StateOfAnotherTargetIsSetAsideAndAStateWithoutTargetTakesTheEngines)
{
    test::SyncTestBed bed;
    SyncState stored;
    // The number has to come back as 3 from both loads below, so loading keeps the schema version
    // it read.
    stored.schemaVersion = 3;
    stored.entries.insert(idAt(1), SyncedRecord{2, march14(8), true, false, {}, {}, {}, "remote", {}});
    stored.lastSyncAt = march14(7);

    // Without a target the records stay and take the engine's target.
    writeFile(bed.statePath(), stored.encoded());
    SyncState expected = stored;
    expected.targetID = "folder:/a";
    // The target is filled in for the loaded state and not in the file: the next check reads the
    // same file and still gets a state without a target.
    EXPECT_EQ(bed.engine("folder:/a")->loadState(), expected);
    // An engine without a target takes the state as it is.
    EXPECT_EQ(bed.engine(std::nullopt)->loadState(), stored);

    // Another target's records are not used, and are gone at the run's first save.
    writeFile(bed.statePath(), expected.encoded());
    SyncState fresh;
    fresh.targetID = "cloud:7";
    EXPECT_EQ(bed.engine("cloud:7")->loadState(), fresh);
    // The standing clock makes the saved time predictable. With nothing on either side, the file
    // afterwards holds the new target and 10:00, and the record of the other target is gone.
    const SyncReport report = bed.engine("cloud:7", nullptr, [] { return march14(10); })->sync();
    EXPECT_EQ(report, SyncReport());
    fresh.lastSyncAt = march14(10);
    EXPECT_EQ(SyncState::read(bed.statePath()), fresh);
}

TEST(SyncEngineTest, BrokenStateFilesStartAFreshStateAndTheRunReportsNothingForThem)
{
    // Four ways to be unreadable: text cut off in the middle, no JSON at all, NaN, which JSON does
    // not have, and well-formed JSON whose revision is a string instead of a number.
    const char* files[] = {
        "{\"schemaVersion\": 1, \"entr",
        "not json at all",
        R"({"schemaVersion": NaN, "entries": {}})",
        R"({"schemaVersion": 1, "entries": {"2025-01-01_000001_abc": {"revision": "2", "updatedAt": "2025-03-14T08:00:00Z", "audioUploaded": true}}})",
    };
    for (const char* file : files) {
        test::SyncTestBed bed;
        // No backup is written beside the file, so loading has nothing to fall back on and must
        // start afresh.
        writeFile(bed.statePath(), file);
        const auto engine = bed.engine();
        SyncState fresh;
        fresh.targetID = "target";
        EXPECT_EQ(engine->loadState(), fresh) << file;
        EXPECT_EQ(engine->sync(), SyncReport()) << file;
        // Even with no entry to visit, the run's final save leaves a state file that can be read
        // again.
        EXPECT_TRUE(SyncState::read(bed.statePath()).has_value()) << file;
    }
}

// MARK: - The run

TEST(SyncEngineTest, EmptyLibraryAndTargetGiveOneProgressCallAndWriteTheLastSyncTime)
{
    test::SyncTestBed bed;
    QList<SyncProgress> calls;
    // The 125 ms in the clock's time check that milliseconds survive being written to the file and
    // read back.
    const SyncReport report = bed.engine("target", nullptr, [] { return march14(10, 0, 0, 125); })
                                  ->sync([&](const SyncProgress& progress) { calls.append(progress); });

    EXPECT_EQ(report, SyncReport());
    // The opening call comes before any entry and carries no id. With zero entries it is also the
    // last.
    EXPECT_EQ(calls, (QList<SyncProgress>{{0, 0, std::nullopt}}));
    const std::optional<SyncState> written = SyncState::read(bed.statePath());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->lastSyncAt, march14(10, 0, 0, 125));
    EXPECT_EQ(written->targetID, "target");
}

TEST(SyncEngineTest, RunVisitsTheIdsOfBothSidesOnceInOrderWithTheirEntriesAndListings)
{
    test::SyncTestBed bed;
    // Created before the 08:00 entry although its id sorts after it, so the visiting order checked
    // below cannot come from the order of creation.
    const Entry localOnly = bed.store->create(sampleEntry("2025-03-14_090000_loc", march14(9)));
    const Entry both = bed.store->create(sampleEntry("2025-03-14_080000_both", march14(8)));
    bed.putRemote(both);
    // A photo alone puts this id on the target, without an entry.json, and its earlier date puts
    // it first.
    bed.provider->put("entries/2025/2025-03-13_070000_rem/attachments/photo-1.jpg", "jpeg");

    const auto engine = bed.engine();
    QStringList visited;
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>& local, EntryPass& pass, SyncState&, SyncReport&) {
            visited.append(pass.id);
            EXPECT_EQ(pass.localExisted, local.has_value());
            if (pass.id == both.id) {
                EXPECT_EQ(local, both);
                // A failed ASSERT leaves this lambda and not the test: it guards the dereference
                // on the next line, and the run then goes on to the next entry.
                ASSERT_TRUE(pass.remoteJSON);
                EXPECT_EQ(pass.remoteJSON->key, SyncEngine::remoteKey(both.id, "entry.json"));
            } else if (pass.id == localOnly.id) {
                EXPECT_EQ(local, localOnly);
                EXPECT_TRUE(pass.remoteFiles.isEmpty());
            } else {
                // Listed photos without an entry.json: grouped, but the entry is absent there.
                EXPECT_EQ(pass.remoteFiles.keys(), QStringList{"attachments/photo-1.jpg"});
                EXPECT_EQ(pass.remoteJSON, std::nullopt);
            }
        });
    QList<SyncProgress> progress;
    engine->sync([&](const SyncProgress& step) { progress.append(step); });

    // Three ids come from four sources' worth of files: the entry present on both sides is visited
    // once, and the ids are merged into one ascending order.
    EXPECT_EQ(visited, (QStringList{"2025-03-13_070000_rem", both.id, localOnly.id}));
    EXPECT_EQ(
        progress,
        (QList<SyncProgress>{
            {0, 3, std::nullopt}, {1, 3, "2025-03-13_070000_rem"}, {2, 3, both.id}, {3, 3, localOnly.id}}));
}

TEST(SyncEngineTest, StateIsSavedAfterEveryFiftyEntriesWhenSomethingChangedAndAtTheEnd)
{
    // A save is due once 50 entries have passed since the last one and a record has changed. With
    // just the 70th changed, nothing is written at 50; the save comes at 70, and by 120 nothing
    // new is unsaved. The final write happens even in a run without changes, because it stores the
    // time of the sync.
    const struct {
        const char* name;
        int entries;
        QSet<QString> changing;
        QStringList writes;
    } cases[] = {
        {"all of 120 change", 120, setOf(idsUpTo(120)), {"50", "100", "end"}},
        {"only the 70th of 120", 120, {idAt(70)}, {"70", "end"}},
        {"the 10th of 30", 30, {idAt(10)}, {"end"}},
        {"none of 60", 60, {}, {"end"}},
        {"all of 500 change",
         500,
         setOf(idsUpTo(500)),
         {"50", "100", "150", "200", "250", "300", "350", "400", "450", "500", "end"}},
    };
    for (const auto& c : cases) {
        // A new bed for each case keeps the previous case's state file and listing out of the
        // count.
        test::SyncTestBed bed;
        listOnTarget(bed, c.entries);
        FaultyFileSystemCalls calls;
        const auto engine = bed.engine("target", &calls);
        SyncEngineProbe::replaceEntryWork(*engine, settling(c.changing));
        SyncReport report;
        EXPECT_EQ(stateWritesOfRun(*engine, calls, &report), c.writes) << c.name;
        EXPECT_TRUE(report.errors.isEmpty()) << c.name;
        // Entries that the work left alone must have no record, so the file's size equals the
        // number of changed ids.
        EXPECT_EQ(SyncState::read(bed.statePath())->entries.size(), c.changing.size()) << c.name;
    }
}

TEST(SyncEngineTest, FailedSaveIsReportedOnceAndTriedAgainFiftyEntriesLater)
{
    test::SyncTestBed bed;
    const QStringList ids = listOnTarget(bed, 120);
    FaultyFileSystemCalls calls;
    // Fails one rename onto the state file. The condition looks at the destination's name, so
    // other renames of the run are unaffected.
    calls.failRename(
        [](const QString&, const QString& to) { return QFileInfo(to).fileName() == "sync-state.json"; }, EIO,
        1);
    const auto engine = bed.engine("target", &calls);
    SyncEngineProbe::replaceEntryWork(*engine, settling(setOf(ids)));

    SyncReport report;
    // The mark "50" stands for an attempt that failed, since failed renames are logged too. The
    // records stay unsaved, yet the next attempt waits until 100 instead of coming after each
    // further entry.
    EXPECT_EQ(stateWritesOfRun(*engine, calls, &report), (QStringList{"50", "100", "end"}));
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(report.errors.first().startsWith("sync-state: Storage problem: "))
        << report.errors.first().toStdString();
    // The later saves write the whole state, so the records of the first 50 entries are not lost
    // with the failed write.
    EXPECT_EQ(SyncState::read(bed.statePath())->entries.size(), 120);
}

// A target that keeps its writes in caches and fails to flush them from its
// `failingFlush`th flush on.
namespace {
class CachingTarget : public InMemorySyncProvider {
public:
    explicit CachingTarget(int failingFlush) : m_failingFlush(failingFlush) {}

    void flushWrites() override
    {
        // The counter rises before the comparison, so flushes are numbered from 1: with
        // failingFlush 2 the first passes, and the second and all later ones throw.
        if (++m_flushes >= m_failingFlush) {
            throw JournalError::sync(
                QStringLiteral("Could not flush the sync folder to disk: Input/output error"));
        }
    }

private:
    int m_failingFlush;
    int m_flushes = 0;
};
} // namespace

// A record may only reach the state file after the writes it stands for
// reached the target's disk; once a flush fails, later ones may pass without
// those writes, so nothing more of the run is recorded.
TEST(SyncEngineTest, RecordsAreSavedOnlyWhileTheTargetFlushesItsWrites)
{
    test::SyncTestBed bed;
    // Replaced before the entries are listed and the engine is made, because objects put on the
    // former provider would be missing from this one.
    bed.provider = std::make_shared<CachingTarget>(2);
    const QStringList ids = listOnTarget(bed, 120);
    FaultyFileSystemCalls calls;
    const auto engine = bed.engine("target", &calls);
    SyncEngineProbe::replaceEntryWork(*engine, settling(setOf(ids)));

    SyncReport report;
    // The first flush, for the save at 50, passes. The second, at 100, fails before any rename is
    // tried, and the end of the run makes no attempt either, so neither "100" nor "end" appears.
    EXPECT_EQ(stateWritesOfRun(*engine, calls, &report), QStringList{"50"});
    EXPECT_EQ(
        report.errors,
        QStringList{"sync-state: Sync problem: Could not flush the sync folder to disk: Input/output error"});
    // The records of entries 51 to 120 were settled in memory but must not reach the file. It
    // still holds the state of the save at 50.
    EXPECT_EQ(SyncState::read(bed.statePath())->entries.size(), 50);
}

TEST(SyncEngineTest, StateThatTheFileAlreadyHoldsIsNotWrittenAgain)
{
    test::SyncTestBed bed;
    const QStringList ids = listOnTarget(bed, 3);
    FaultyFileSystemCalls calls;
    calls.failRename(
        [](const QString&, const QString& to) { return QFileInfo(to).fileName() == "sync-state.json"; }, EIO,
        1);
    // A clock that stands still, so that a run that changes no record ends
    // with the state its previous run wrote.
    const auto engine = bed.engine("target", &calls, [] { return march14(10); });
    // Captured by reference in the work below, so changing it between runs changes what the next
    // run records.
    SyncEngine::Version version = settled;
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>&, EntryPass& pass, SyncState& state, SyncReport&) {
            SyncEngineProbe::setRecord(version, false, pass, state);
        });
    // The state files the run tried to put in place, and its error lines.
    const auto run = [&] {
        // The rename log covers all runs of this engine, so a run's own writes are the difference
        // from the count before it.
        const qsizetype before = stateFileWrites(calls);
        const SyncReport report = engine->sync();
        return std::pair(stateFileWrites(calls) - before, report.errors.size());
    };
    using Outcome = std::pair<qsizetype, qsizetype>;

    // The five runs build on one another through the file each leaves behind, so their order
    // matters. This first one ends with a state that exists in memory alone.
    EXPECT_EQ(run(), Outcome(1, 1)) << "the first write fails";
    // The settled records are the same as before, so a comparison with the previous run would skip
    // this write. What counts is that the file does not hold them yet.
    EXPECT_EQ(run(), Outcome(1, 0)) << "and is made again, although nothing changed";
    EXPECT_EQ(run(), Outcome(0, 0)) << "the file holds this state";
    version.revision = 2;
    EXPECT_EQ(run(), Outcome(1, 0)) << "a changed record";
    EXPECT_EQ(SyncState::read(bed.statePath())->entries.value(ids.at(0)).revision, 2);

    // Rewrites the file behind the engine's back with one record missing. The engine's memory of
    // its own last write would wrongly say that nothing needs saving.
    SyncState other = *SyncState::read(bed.statePath());
    other.entries.remove(ids.at(0));
    writeFile(bed.statePath(), other.encoded());
    EXPECT_EQ(run(), Outcome(1, 0)) << "the file was written by someone else";
    EXPECT_EQ(SyncState::read(bed.statePath())->entries.size(), 3);
}

TEST(SyncEngineTest, FailingEntryBecomesOneLineAndTheRunGoesOn)
{
    test::SyncTestBed bed;
    const QStringList ids = listOnTarget(bed, 3);
    const auto engine = bed.engine();
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>&, EntryPass& pass, SyncState& state, SyncReport&) {
            SyncEngineProbe::setRecord(settled, false, pass, state);
            if (pass.id == ids.at(1)) {
                // A record the work replaced before it failed is kept.
                throw JournalError::network("The request timed out");
            }
        });
    QList<qsizetype> completed;
    const SyncReport report =
        engine->sync([&](const SyncProgress& progress) { completed.append(progress.completed); });

    // The error line is the entry's id, a colon and the error's description. The entries before
    // and after the failing one add no line.
    EXPECT_EQ(report.errors, QStringList{ids.at(1) + ": Network problem: The request timed out"});
    // The failed entry still counts as completed, so progress reaches 3 of 3.
    EXPECT_EQ(completed, (QList<qsizetype>{0, 1, 2, 3}));
    EXPECT_EQ(SyncState::read(bed.statePath())->entries.size(), 3);
}

TEST(SyncEngineTest, RefusedWritesCountAsPendingNeverAsErrors)
{
    test::SyncTestBed bed;
    const QStringList ids = listOnTarget(bed, 4);
    bed.provider->setAllowsWrites(false);
    const auto engine = bed.engine();
    // Covers the three ways a paused write can surface: a WritesPaused exception, the provider's
    // own refusal and a flag set on the pass. The fourth entry does none of these, so the count is
    // 3 and not 4.
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>&, EntryPass& pass, SyncState&, SyncReport&) {
            if (pass.id == ids.at(0)) {
                throw SyncEngineProbe::WritesPaused();
            }
            if (pass.id == ids.at(1)) {
                // The target's own refusal, as the write gate reports it.
                bed.provider->remove(SyncEngine::remoteKey(pass.id, "entry.json"), pass.stop);
            }
            if (pass.id == ids.at(2)) {
                pass.skippedWrites = true;
            }
        });

    const SyncReport report = engine->sync();
    EXPECT_EQ(report.pending, 3);
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join('\n').toStdString();
}

TEST(SyncEngineTest, SecondRunWhileOneIsUnderWayIsRefusedAndLaterRunsWork)
{
    test::SyncTestBed bed;
    listOnTarget(bed, 1);
    const auto engine = bed.engine();
    // `entered` tells the test that the first run is inside its work, and `release` holds it
    // there. Without this handshake the second call could come before the first run had started or
    // after it had ended.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    SyncEngineProbe::replaceEntryWork(*engine,
                                      [&](const std::optional<Entry>&, EntryPass&, SyncState&, SyncReport&) {
                                          // A promise accepts one value and throws on a second,
                                          // which is why exactly one entry is listed.
                                          entered.set_value();
                                          released.wait();
                                      });
    // An exception that escapes a thread's function ends the whole process, so it is carried out
    // here and looked at once the thread has been joined.
    std::exception_ptr firstFailure;
    std::thread first([&] {
        try {
            engine->sync();
        } catch (...) {
            firstFailure = std::current_exception();
        }
    });
    entered.get_future().wait();

    try {
        engine->sync();
        ADD_FAILURE() << "a second run started";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.errorDescription(), "Sync problem: A sync is already running");
    }
    // Must come before join(): the first run waits for this value, and joining first would block
    // forever.
    release.set_value();
    first.join();
    EXPECT_FALSE(firstFailure);

    // The earlier work would set the spent promise again, so it is replaced before the engine is
    // used once more.
    SyncEngineProbe::replaceEntryWork(*engine, settling({idAt(1)}));
    EXPECT_NO_THROW(engine->sync());
    EXPECT_TRUE(SyncState::read(bed.statePath())->entries.contains(idAt(1)));
}

TEST(SyncEngineTest, CancelledRunSavesOnlyUnsavedRecordsAndKeepsTheLastSyncTime)
{
    const struct {
        const char* name;
        // A value of -1 matches no progress call, since the count starts at 0. A value of 0
        // matches the opening call, so the stop is requested before any entry is visited.
        qsizetype stopAfter;    // stop requested once this many entries were visited
        QString failsCancelled; // the work of this id throws the cancellation after settling it
        qsizetype records;      // records in the file afterwards; -1: no file
    } cases[] = {
        {"before the first entry", 0, {}, -1},
        {"after 20 changed entries", 20, {}, 20},
        {"inside the 5th entry", -1, idAt(5), 5},
    };
    for (const auto& c : cases) {
        test::SyncTestBed bed;
        const QStringList ids = listOnTarget(bed, 30);
        // Starting with a file that has a sync time but no records lets the test see both that the
        // new records arrive and that 07:00 stays. The first case starts without a file to show
        // that none is created.
        if (c.records >= 0) {
            SyncState before;
            before.targetID = "target";
            before.lastSyncAt = march14(7);
            writeFile(bed.statePath(), before.encoded());
        }
        FaultyFileSystemCalls calls;
        const auto engine = bed.engine("target", &calls);
        const SyncEngineProbe::EntryWork settleAll = settling(setOf(ids));
        SyncEngineProbe::replaceEntryWork(*engine, [&](const std::optional<Entry>& local, EntryPass& pass,
                                                       SyncState& state, SyncReport& report) {
            // Creates the entry's scratch folder, so that the check for leftovers after the
            // cancellation has something to find.
            pass.scratch();
            settleAll(local, pass, state, report);
            // The id is settled before the throw, so cancelling inside the 5th entry leaves 5
            // records and not 4. In the other cases the name is empty and matches no id.
            if (pass.id == c.failsCancelled) {
                throw JournalError::cancelled();
            }
        });
        std::stop_source stop;
        EXPECT_TRUE(isCancelled([&] {
            engine->sync(
                [&](const SyncProgress& progress) {
                    if (progress.completed == c.stopAfter) {
                        stop.request_stop();
                    }
                },
                stop.get_token());
        })) << c.name;

        if (c.records < 0) {
            EXPECT_FALSE(QFileInfo::exists(bed.statePath())) << c.name;
        } else {
            // One write although fewer than 50 entries were visited: the cancellation itself saves
            // the records that are not in the file yet.
            EXPECT_EQ(stateFileWrites(calls), 1) << c.name;
            const std::optional<SyncState> saved = SyncState::read(bed.statePath());
            ASSERT_TRUE(saved) << c.name;
            EXPECT_EQ(saved->entries.size(), c.records) << c.name;
            EXPECT_EQ(saved->lastSyncAt, march14(7)) << c.name;
        }
        EXPECT_TRUE(bed.runScratchNames().isEmpty()) << c.name;
        // The engine is free again.
        SyncEngineProbe::replaceEntryWork(*engine, settling({}));
        // If the cancelled run had left the engine marked as running, this call would throw.
        EXPECT_NO_THROW(engine->sync()) << c.name;
    }
}

TEST(SyncEngineTest, RunScratchIsPrivateLivesPerEntryAndIsGoneAfterEveryEnd)
{
    test::SyncTestBed bed;
    const QStringList ids = listOnTarget(bed, 3);
    const auto engine = bed.engine();
    QString previousEntryFolder;
    bool failing = false;
    SyncEngineProbe::replaceEntryWork(
        *engine, [&](const std::optional<Entry>&, EntryPass& pass, SyncState&, SyncReport&) {
            // The folders nest as scratch folder, run folder, entry folder, so the parent of what
            // the pass returns is the run's own folder.
            const QString folder = pass.scratch();
            writeFile(folder + "/entry.json", "downloaded");
            const QString runFolder = QFileInfo(folder).path();
            EXPECT_EQ(QFileInfo(runFolder).path(), bed.scratchFolder());
            EXPECT_TRUE(QFileInfo(runFolder).fileName().startsWith("JournalGlimmSync-"));
            // 0700 gives access to the owner alone, which matters because downloaded journal
            // entries pass through these folders.
            EXPECT_EQ(fileModeOf(runFolder), 0700u);
            EXPECT_EQ(fileModeOf(folder), 0700u);
            // Each entry's downloads are gone before the next entry starts.
            if (!previousEntryFolder.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(previousEntryFolder));
            }
            previousEntryFolder = folder;
            // Thrown after the folder was created and filled, so the second run proves that the
            // cleanup also happens when the work fails.
            if (failing) {
                throw JournalError::storage("Disk full");
            }
        });

    engine->sync();
    EXPECT_TRUE(bed.runScratchNames().isEmpty());

    failing = true;
    previousEntryFolder.clear();
    EXPECT_EQ(engine->sync().errors.size(), 3);
    EXPECT_TRUE(bed.runScratchNames().isEmpty());

    // A listing that fails ends the run before anything else.
    const QByteArray stateBefore = readFile(bed.statePath());
    struct FailingList : InMemorySyncProvider {
        QList<RemoteObject> listRemote(const QString&, std::stop_token) override
        {
            throw JournalError::network("Cannot connect to the server");
        }
    };
    // Built directly instead of through the bed, because it needs a provider whose listing throws.
    // The store is the same one.
    SyncEngine unreachable(bed.store, std::make_shared<FailingList>());
    try {
        unreachable.sync();
        ADD_FAILURE() << "the run went on without a listing";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.errorDescription(), "Network problem: Cannot connect to the server");
    }
    EXPECT_TRUE(bed.runScratchNames().isEmpty());
    // Compared byte for byte: a run that ends at the listing must not even move the time of the
    // last sync.
    EXPECT_EQ(readFile(bed.statePath()), stateBefore);
}

} // namespace jg
