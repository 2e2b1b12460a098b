// The model's start and the work after each library load: leftover deletes,
// interrupted recordings, the leftover draft and the launch options, against
// real libraries; the options that end the process run the application.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "support/AppRun.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SyncCoordinatorProbe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <sys/stat.h>

namespace jg {

namespace {

using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

// Every worker job the launch work started has ended and what it queued on
// the window's thread has run.
void settle()
{
    // Jobs are waited for first because their results arrive as events on this thread. Several
    // passes follow, since an event handled in one pass can queue another for the next.
    QThreadPool::globalInstance()->waitForDone();
    for (int pass = 0; pass < 5; ++pass) {
        QCoreApplication::processEvents();
    }
}

// Sets the file's times to an hour ago, so recovery takes it as left behind.
void ageAnHour(const QString& path)
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - 3600;
    // The first time is the access time, the second the modification time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Starts models on a library that the test has filled beforehand. Scenarios registered through
// countStarts are replaced at the end of each test, and a model started later takes the place of
// the earlier one.
class AppModelStartTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Scenarios are registered through a static function and would outlive the test, so an
        // empty function is put in their place.
        for (const QString& name : m_scenarios) {
            SelfTests::add(name, {});
        }
    }

    // A finished typed entry in the fixture's library.
    QString addEntry(const QString& text, const QDateTime& createdAt)
    {
        return EntryStore(fixture.library).createText(text, createdAt, false, QStringLiteral("mac")).id;
    }

    // Counts the starts of a self-test scenario for the rest of the test.
    int* countStarts(const QString& name)
    {
        // The scenario and the test class share the counter, so the returned pointer stays valid
        // until the test object goes, even after TearDown has replaced the scenario.
        auto counter = std::make_shared<int>(0);
        m_counters.append(counter);
        m_scenarios.append(name);
        SelfTests::add(name, [counter](AppModel&) { ++*counter; });
        return counter.get();
    }

    AppModel& startModel(const QStringList& arguments)
    {
        // The new model is built before the assignment destroys the old one. A reference returned
        // by an earlier call dangles from then on and must not be used again.
        model = fixture.make(arguments);
        model->start();
        return *model;
    }

    // Declared before the model so that it is destroyed after it: the model works on the fixture's
    // library, settings and clock.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;

private:
    QStringList m_scenarios;
    QList<std::shared_ptr<int>> m_counters;
};

} // namespace

TEST_F(AppModelStartTest, ASecondStartStartsTheControllersAgainButHooksAndLaunchWorkOnce)
{
    addEntry(QStringLiteral("Morning pages"), EntryStoreFixtures::march14(8));
    // Registered before the start, because the launch option below runs the scenario by this name.
    const int* scenarioStarts = countStarts(QStringLiteral("self-test-ui"));
    AppModel& started = startModel({QStringLiteral("--self-test-ui")});
    ASSERT_TRUE(processEventsUntil([&] { return *scenarioStarts == 1; }));

    // A value that start() has to overwrite. Finding "mac" again shows that the second call did
    // run its repeated part, so the unchanged counts below mean something.
    EntryStore::setDefaultClient(QStringLiteral("elsewhere"));
    started.start();
    EXPECT_EQ(EntryStore::defaultClient(), QStringLiteral("mac"));
    settle();
    EXPECT_EQ(*scenarioStarts, 1);
    // One grab over both starts: the second neither grabs the hotkey again nor loses it.
    EXPECT_EQ(fixture.hotkeyBackend->grabCalls, 1);
    EXPECT_TRUE(started.hotkeyRegistered());
}

TEST_F(AppModelStartTest, AnInterruptedRecordingIsAnEntryBeforeSelectFirstApplies)
{
    addEntry(QStringLiteral("Older"), EntryStoreFixtures::march14(8));
    const QString recovery = fixture.library + QStringLiteral("/recovery");
    ASSERT_TRUE(QDir().mkpath(recovery));
    // An hour old like the file times set below, and newer than the typed entry, so the recovered
    // entry is listed first.
    const QDateTime createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QString id = EntryID::make(createdAt);
    const QString segment = recovery + QStringLiteral("/") + id + QStringLiteral(".aac");
    AudioFixtures::writeADTS(segment, {.seconds = 2.0});
    ageAnHour(segment);
    const QString marker = recovery + QStringLiteral("/") + id + QStringLiteral(".recording.json");
    // The marker names its segment by file name alone; both lie in the recovery folder under the
    // same id.
    RecordingMarker{id,
                    createdAt,
                    QStringList{id + QStringLiteral(".aac")},
                    2.0,
                    QStringLiteral("interrupted"),
                    createdAt.addSecs(2)}
        .write(marker);
    // Done after the write, which would otherwise leave the marker with the present time.
    ageAnHour(marker);

    AppModel& started = startModel({QStringLiteral("--select-first"), QStringLiteral("--search"), QString()});
    ASSERT_TRUE(processEventsUntil([&] { return started.selectedID().has_value(); }));
    // Two entries by the time a selection appears: the recording was recovered before the first
    // entry was chosen. In the other order the older typed entry would be selected.
    ASSERT_EQ(started.entries().size(), 2);
    const Entry& recovered = started.entries().first();
    EXPECT_EQ(recovered.source, EntrySource::voice);
    EXPECT_EQ(started.selectedID(), recovered.id);
}

TEST_F(AppModelStartTest, TheFirstOptionsTableAndTheSecondApplyInOrder)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool imports;
        // Which entry ends selected: the first listed, the imported one, none.
        enum { first, imported, none } selected;
        bool demo;
    };
    const QString audio = fixture.folder(QStringLiteral("audio")) + QStringLiteral("/walk.m4a");
    AudioFixtures::writeM4A(audio, {.seconds = 2.0});
    // In the second row --select-first comes after the import on the command line and still must
    // not take the selection away from it. In the third the demo clears the selection, so a
    // selected entry at the end shows that --select-first came later.
    const Case cases[] = {
        {"select-first alone", {QStringLiteral("--select-first")}, false, Case::first, false},
        {"select-first with an import keeps the import",
         {QStringLiteral("--import"), audio, QStringLiteral("--select-first")},
         true,
         Case::imported,
         false},
        {"the demo clears, select-first selects afterwards",
         {QStringLiteral("--demo-recording"), QStringLiteral("--select-first")},
         false,
         Case::first,
         true},
    };
    addEntry(QStringLiteral("Older"), EntryStoreFixtures::march14(8));
    // An hour later than the other entry, which makes it the first listed.
    const QString newest = addEntry(QStringLiteral("Newest"), EntryStoreFixtures::march14(9));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A recorder for each row, so an import line found below belongs to this row.
        LogRecorder logs;
        AppModel& started = startModel(test.arguments);
        ASSERT_TRUE(processEventsUntil([&] { return started.selectedID().has_value(); }));
        // A selection may appear before the rest of the launch work is done, so the checks wait
        // for what could still change it.
        settle();
        if (test.selected == Case::imported) {
            const std::optional<QString> line = logs.waitFor(QStringLiteral("imported walk.m4a as "));
            ASSERT_TRUE(line.has_value());
            // The id is the last word of the log line: from "imported walk.m4a as X" the section
            // at -1 is X.
            EXPECT_EQ(started.selectedID(), line->section(QLatin1Char(' '), -1));
            EXPECT_NE(started.selectedID(), newest);
        } else {
            EXPECT_EQ(started.selectedID(), newest);
        }
        EXPECT_EQ(started.recorder().isDemo(), test.demo);
        if (started.recorder().isDemo()) {
            started.recorder().stopDemo();
        }
        // The model goes before the library is changed behind its back through a separate store.
        model.reset();
        if (test.imports) {
            // The import's entry would be first next time.
            const std::optional<QString> imported = logs.waitFor(QStringLiteral("imported "));
            EntryStore(fixture.library)
                .markDeleted(imported->section(QLatin1Char(' '), -1), EntryStoreFixtures::march14(10));
        }
    }
}

TEST_F(AppModelStartTest, ADraftTextIsOfferedAsALeftoverUnlessItIsBlank)
{
    addEntry(QStringLiteral("Older"), EntryStoreFixtures::march14(8));
    AppModel& offered = startModel({QStringLiteral("--draft-text"), QStringLiteral("Dear diary")});
    ASSERT_TRUE(processEventsUntil([&] { return offered.leftoverDraftSavedAt().has_value(); }));

    // The first run left this file. Without the removal, its text could be offered again, and the
    // last check could not tell that the blank text was written.
    QFile::remove(fixture.library + QStringLiteral("/drafts/composer.json"));
    // The palette opens a second after the launch work: the draft check
    // has long been done by then.
    AppModel& blank = startModel(
        {QStringLiteral("--draft-text"), QStringLiteral(" \n "), QStringLiteral("--open-palette")});
    // The palette's second starts at a moment the test cannot see, after the launch work. Moving
    // the clock by half a second per poll passes the due time whenever it was set.
    ASSERT_TRUE(processEventsUntil([&] {
        fixture.clock->advance(0.5);
        return blank.showingCommandPalette();
    }));
    EXPECT_FALSE(blank.leftoverDraftSavedAt().has_value());
    EXPECT_TRUE(QFile::exists(fixture.library + QStringLiteral("/drafts/composer.json")))
        << "a blank text is saved all the same";
}

TEST_F(AppModelStartTest, OnboardingShowsAfterSixTenthsOfASecondOnlyWithoutAnotherLibrary)
{
    addEntry(QStringLiteral("Older"), EntryStoreFixtures::march14(8));
    // The leftover draft marks the moment the options were applied.
    AppModel& firstRun = startModel({QStringLiteral("--draft-text"), QStringLiteral("x")});
    ASSERT_TRUE(processEventsUntil([&] { return firstRun.leftoverDraftSavedAt().has_value(); }));
    // Half a second is short of the 0.6 at which onboarding is due; the 0.1 added below reaches it
    // exactly.
    fixture.clock->advance(0.5);
    EXPECT_FALSE(firstRun.showingOnboarding());
    fixture.clock->advance(0.1);
    EXPECT_TRUE(firstRun.showingOnboarding());

    // It is the same folder as before. Naming it with --library is enough to keep onboarding away.
    AppModel& otherLibrary =
        startModel({QStringLiteral("--library"), fixture.library, QStringLiteral("--open-palette")});
    ASSERT_TRUE(processEventsUntil([&] {
        fixture.clock->advance(0.5);
        return otherLibrary.showingCommandPalette();
    }));
    // The palette comes a second after the launch work, later than the 0.6 seconds of onboarding,
    // so onboarding would be showing by now.
    EXPECT_FALSE(otherLibrary.showingOnboarding());
}

TEST_F(AppModelStartTest, AnUnopenableLibraryAppliesNothingAndTheProcessGoesOn)
{
    // A plain file stands where the library folder should be, so the library cannot be opened.
    const QString notAFolder = fixture.folder(QStringLiteral("x")) + QStringLiteral("/file");
    EntryStoreFixtures::writeFile(notAFolder, "not a library");
    const int* scenarioStarts = countStarts(QStringLiteral("self-test-ui"));
    AppModel& started =
        startModel({QStringLiteral("--library"), notAFolder, QStringLiteral("--self-test-ui"),
                    QStringLiteral("--search"), QStringLiteral("walk"), QStringLiteral("--open-palette")});
    settle();
    // Two seconds are more than the palette needs, so a palette that had been scheduled would be
    // open. The second settle lets whatever the clock set off finish.
    fixture.clock->advance(2);
    settle();
    EXPECT_EQ(started.store(), nullptr);
    EXPECT_EQ(*scenarioStarts, 0);
    EXPECT_EQ(started.searchText(), QString());
    EXPECT_FALSE(started.showingCommandPalette());
}

TEST_F(AppModelStartTest, ASelfTestNeedingEntriesEndsAnEmptyRunNamingOnlyTheFirstOption)
{
    // A folder without entries. The run is a process of its own because the option ends it, which
    // would take the test program along.
    const QString library = fixture.folder(QStringLiteral("empty"));
    const QString runtime = fixture.folder(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    test::AppRun run(runtime, {QStringLiteral("--library"), library, QStringLiteral("--no-keychain"),
                               QStringLiteral("--no-env"), QStringLiteral("--self-test-ask"),
                               QStringLiteral("--self-test-ui")});
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 1) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains(QStringLiteral(
        "[JournalGlimm] self-test-ask: FAIL this library has no entries; it needs the seed library from "
        "scripts/seed-library")))
        << run.output().toStdString();
    // Both self-tests need entries, but the run ends at the first, so the second never gets to
    // report.
    EXPECT_FALSE(run.output().contains(QStringLiteral("self-test-ui: FAIL")));
}

TEST_F(AppModelStartTest, LeftoverTombstonesLoseTheirFilesExceptTheKeptOne)
{
    QTemporaryDir folder;
    EntryStore store(folder.path());
    {
        // This recorder lives in its own block, so it is gone before the one for the main run is
        // made.
        LogRecorder logs;
        AppModel::finishLeftoverTombstones(store, [] { return std::nullopt; });
        EXPECT_TRUE(logs.lines().isEmpty()) << "an empty library";
    }
    const QString audio = folder.filePath(QStringLiteral("tone.m4a"));
    // The tone is written anew for each entry, so it does not matter whether the import leaves its
    // source file in place.
    const auto voice = [&](int hour) {
        AudioFixtures::writeM4A(audio, {.seconds = 1.0});
        return store.importAudio(audio, EntryStoreFixtures::march14(hour), 1.0, true, QStringLiteral("mac"))
            .id;
    };
    const auto tombstone = [&](const QString& id) {
        // Sets the mark and leaves the files alone, which is the state of a delete that was cut
        // off before its files were removed.
        store.update(id, EntryStoreFixtures::march14(12), [](Entry& entry) { entry.deleted = true; });
    };
    // The hours decide the order of the run, newest first: kept at 7, bare at 6, failing at 5,
    // typed at 2, withAudio at 1 and confirmedLater at 0. The live entry at 3 is not deleted and
    // must be passed over.
    const QString withAudio = voice(1);
    tombstone(withAudio);
    const QString typed =
        store.createText(QStringLiteral("With a photo"), EntryStoreFixtures::march14(2), false, {}).id;
    EntryStoreFixtures::writeFile(store.attachmentsFolderURL(typed) + QStringLiteral("/photo.jpg"), "jpeg");
    // The photo is on disk and also listed in the record. Finishing the delete has to clear both,
    // and both are checked.
    store.update(typed, EntryStoreFixtures::march14(12), [](Entry& entry) {
        entry.attachments.append(AttachmentInfo{.fileName = QStringLiteral("photo.jpg"),
                                                .kind = "photo",
                                                .addedAt = EntryStoreFixtures::march14(12)});
        entry.deleted = true;
    });
    const QString live = voice(3);
    const QString kept = voice(7);
    tombstone(kept);
    const QString failing = voice(5);
    tombstone(failing);
    const QString confirmedLater = voice(0);
    tombstone(confirmedLater);
    const QString bare =
        store.createText(QStringLiteral("Nothing attached"), EntryStoreFixtures::march14(6), false, {}).id;
    tombstone(bare);
    // An entry with nothing to remove must not be saved again, which would raise its revision.
    const qint64 bareRevision = store.load(bare).revision;
    store.listAll(true);
    // Its record cannot be saved: a folder stands where the file was.
    const QString failingRecord = store.entryFolderURL(failing) + QStringLiteral("/entry.json");
    QFile::remove(failingRecord);
    // The inner folder keeps this one from being empty, so neither a rename onto it nor a plain
    // remove can clear the way.
    ASSERT_TRUE(QDir().mkpath(failingRecord + QStringLiteral("/inside")));

    // Newest first: the kept one is reached first; by the time the older
    // ones are reached the user has confirmed another delete, which is now
    // the one to keep.
    int reads = 0;
    LogRecorder logs;
    // The id to keep has to be asked for again as the run goes on. If the first answer were used
    // throughout, confirmedLater would lose its audio although its delete can still be undone.
    AppModel::finishLeftoverTombstones(store, [&]() -> std::optional<QString> {
        ++reads;
        return reads == 1 ? kept : confirmedLater;
    });

    for (const QString& finished : {withAudio, typed}) {
        const Entry entry = store.load(finished);
        EXPECT_FALSE(entry.audio.has_value()) << finished.toStdString();
        EXPECT_TRUE(entry.attachments.isEmpty()) << finished.toStdString();
        EXPECT_TRUE(logs.lines().contains(QStringLiteral("finished deleting ") + finished));
    }
    EXPECT_FALSE(QFile::exists(store.attachmentsFolderURL(typed) + QStringLiteral("/photo.jpg")));
    EXPECT_TRUE(store.load(live).audio.has_value());
    // The kept entry must still name its audio and the file must be there, or an undo would bring
    // back an entry without sound.
    EXPECT_TRUE(QFile::exists(store.audioURL(store.load(kept))));
    EXPECT_TRUE(store.load(confirmedLater).audio.has_value());
    EXPECT_EQ(store.load(bare).revision, bareRevision);
    // The failing entry is reached before typed and withAudio, and both are still finished: one
    // failure does not end the run.
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("delete failed: ")).size(), 1);
    // These are typed and withAudio. The bare entry had nothing to finish and gets no line.
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("finished deleting ")).size(), 2);
}

} // namespace jg

namespace jg {

TEST_F(AppModelStartTest, TheLaunchWorkSchedulesTheFirstSyncOnlyForAnOpenLibrary)
{
    // The sync target and its kind are set before the start, so the launch work finds a sync it
    // can schedule.
    fixture.settings->setSyncFolderPath(fixture.folder(QStringLiteral("sync target")));
    fixture.settings->setSyncKind(SyncProviderKind::folder);
    addEntry(QStringLiteral("Morning pages"), EntryStoreFixtures::march14(8));
    AppModel& started = startModel({});
    // The clock may only move once the sync is pending: its delay runs from the moment it is
    // scheduled, and time passed earlier would not count.
    ASSERT_TRUE(processEventsUntil([&] { return SyncCoordinatorProbe::firstSyncIsPending(started); }));
    fixture.clock->advance(8);
    // Both conditions are needed: a date alone could be read while the sync is still at work.
    ASSERT_TRUE(processEventsUntil([&] { return started.settings().lastSyncAt() && !started.isSyncing(); }));
    EXPECT_FALSE(started.settings().lastSyncFailed()) << started.settings().lastSyncMessage()->toStdString();
    // The library's single entry goes up to an empty folder, which has nothing to send back.
    EXPECT_EQ(started.settings().lastSyncMessage(), QStringLiteral("Uploaded 1 · Downloaded 0"));
}

TEST_F(AppModelStartTest, AnUnopenableLibraryGetsNoFirstSync)
{
    fixture.settings->setSyncFolderPath(fixture.folder(QStringLiteral("sync target")));
    fixture.settings->setSyncKind(SyncProviderKind::folder);
    const QString notAFolder = fixture.folder(QStringLiteral("x")) + QStringLiteral("/file");
    EntryStoreFixtures::writeFile(notAFolder, "not a library");
    AppModel& started = startModel({QStringLiteral("--library"), notAFolder});
    settle();
    // Nothing announces that a sync was not scheduled, so the test lets the launch work finish and
    // then looks.
    EXPECT_FALSE(SyncCoordinatorProbe::firstSyncIsPending(started));
    // The same eight seconds that run the first sync of an open library; here they must start
    // none.
    fixture.clock->advance(8);
    settle();
    EXPECT_EQ(started.syncRequestCount(), 0);
    EXPECT_FALSE(started.settings().lastSyncAt().has_value());
}

} // namespace jg

namespace jg {

TEST_F(AppModelStartTest, TheLaunchWorkRemovesImportFoldersAKilledImportLeftButNotALiveOne)
{
    const QString scratch = fixture.folder(QStringLiteral("scratch"));
    // The override is static and reaches beyond this test, so the checks below are EXPECTs and
    // cannot skip the reset at the end.
    PrivateScratch::setFolderOverride(scratch);
    // A plain folder that no one holds, as a killed import leaves it. The one created below is
    // held by a live object, and that must be what saves it.
    const QString stale = scratch + QStringLiteral("/JournalGlimmImport-LEFT");
    EntryStoreFixtures::writeFile(stale + QStringLiteral("/Journal.json"), "{}");
    LockedScratchFolder live = LockedScratchFolder::create(ImportArchive::workFolderPrefix);

    startModel({});
    // The result is kept and checked after settle, so the live folder is looked at only when the
    // clean-up has had its full chance.
    const bool removed = processEventsUntil([&] { return !QFileInfo::exists(stale); });
    settle();

    EXPECT_TRUE(removed);
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    // Removed while the override still points at the test's folder.
    live.remove();
    PrivateScratch::setFolderOverride(QString());
}

} // namespace jg

namespace jg {

TEST_F(AppModelStartTest, TheLaunchPutsBackTheExportAKillCutOffInTheFolderLastExportedTo)
{
    // The date and layout are the same in both manifests; what differs is the list of top-level
    // names the export owns.
    const auto manifest = [](const QStringList& items) {
        return JSONCoding::encode(
            JournalExporter::Manifest{EntryStoreFixtures::march14(8), ExportLayout::perEntry, items});
    };
    // Cut off during the swap: "2025" was moved in, "2024" and the earlier
    // manifest were set aside, the new manifest is still staged.
    const QString out = fixture.folder(QStringLiteral("export"));
    const QString cut = out + u'/' + ExportInstallation::stagingPrefix +
                        QStringLiteral("0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B");
    const QString manifestName = JournalExporter::manifestFileName;
    // "2025" is named in the staged manifest but no longer lies in staging, so it belongs to the
    // unfinished export and has to be taken out again.
    EntryStoreFixtures::writeFile(out + QStringLiteral("/2025/new.md"), "new");
    EntryStoreFixtures::writeFile(cut + QStringLiteral("/README.md"), "new readme");
    EntryStoreFixtures::writeFile(cut + u'/' + manifestName, manifest({"2025", "README.md"}));
    // What was set aside lies under .previous with its own manifest, enough to restore the earlier
    // export completely.
    EntryStoreFixtures::writeFile(cut + QStringLiteral("/.previous/2024/old.md"), "old");
    EntryStoreFixtures::writeFile(cut + QStringLiteral("/.previous/") + manifestName, manifest({"2024"}));
    // The launch work learns from this setting where to look, so it is set before the start.
    fixture.settings->setLastExportFolder(out);

    startModel({});
    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(cut); }));
    settle();

    // The earlier manifest and "2024" are back, "2025" is gone, and the staged README.md never
    // reached the folder.
    EXPECT_EQ(EntryStoreFixtures::namesIn(out), (QStringList{manifestName, QStringLiteral("2024")}));
    EXPECT_EQ(EntryStoreFixtures::readFile(out + QStringLiteral("/2024/old.md")), "old");
}

} // namespace jg
