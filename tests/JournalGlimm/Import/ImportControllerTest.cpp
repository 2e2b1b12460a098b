/*
 * Drives ImportController through its phases, from Idle over Reading and Ready to Importing and
 * Finished, or to Failed. The fixture joins it to a model over an empty library, a chooser that
 * answers at once and a processor that only notes the ids it is given, so tidying is seen as the
 * order of hand-overs. Most tests read a zipped Day One sample with openReady() and run it with
 * runToTheEnd(); others set a phase or publish entries through a probe to reach states that are
 * hard to time. Work in the background is awaited with processEventsUntil(), and the feeder's
 * waits are moved on by the fake clock.
 */
#include "JournalGlimm/Import/ImportController.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Import/PreparedImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalServices/Speech/AudioFileInfo.h"
#include "support/AppModelProbe.h"
#include "support/AudioFixtures.h"
#include "support/AwaitTask.h"
#include "support/DayOneSamples.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportArchive.h"
#include "support/ImportControllerProbe.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace jg {

namespace {

using test::processEventsUntil;
using Phase = ImportController::Phase;

// Answers every request for an export with `answer`, at once.
struct FakeChooser {
    QList<ImportFormat> asked;
    std::optional<QString> answer;

    // The answer is passed by value, so the coroutine keeps its own copy and does not depend on
    // the fake while it runs.
    static QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> answer) { co_return answer; }

    ImportController::Chooser chooser()
    {
        // The answer is read when a request comes, so a test can set or change it at any time
        // before that.
        return [this](ImportFormat kind) {
            asked.append(kind);
            return answerWith(answer);
        };
    }
};

class ImportControllerTest : public test::EnglishInterfaceTest {
protected:
    // A model over an empty library; `deepSeekKey` puts a language-model key
    // in its keychain.
    void makeModel(bool deepSeekKey = false)
    {
        // The key goes into the keychain before the model is made, so that the model finds it
        // while loading; the check on hasDeepSeekKey() below confirms it.
        if (deepSeekKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        }
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        ASSERT_EQ(model->hasDeepSeekKey(), deepSeekKey);
        controller().start(model.get());
        controller().setChooser(chooser.chooser());
        // Nothing is really tidied: an entry handed over stays at its stage until the test
        // publishes another one.
        controller().setProcessor([this](const QString& id) { processed.append(id); });
    }

    ImportController& controller() { return model->importer(); }

    // The realistic Day One export, zipped as a user would send it.
    QString dayOneZip(const QString& name = QStringLiteral("dayone.zip"))
    {
        // A different name gives a second archive with the same contents, which the tests use for
        // a repeated import.
        return test::zipFolder(sample.root(), fixture.folder(QStringLiteral("zips")) + u'/' + name);
    }

    // Reads the export as the menu would, waiting for its plan.
    void openReady(const QString& path)
    {
        chooser.answer = path;
        controller().request(ImportFormat::dayOne);
        // The wait ends on any phase other than Reading, so a read that fails ends it as well and
        // is caught by the next check.
        ASSERT_TRUE(processEventsUntil([this] { return !isReading(); }));
        ASSERT_TRUE(std::holds_alternative<ImportController::Ready>(controller().phase()));
    }

    bool isReading() const
    {
        return std::holds_alternative<ImportController::Reading>(model->importer().phase());
    }

    ImportReport runToTheEnd()
    {
        controller().startImport();
        EXPECT_TRUE(processEventsUntil(
            [this] { return std::holds_alternative<ImportController::Finished>(controller().phase()); },
            std::chrono::seconds(60)));
        // If the wait above ran out, the phase is not Finished and std::get throws, which ends the
        // test as a failure.
        return std::get<ImportController::Finished>(controller().phase()).report;
    }

    // Declared before the model, so it is destroyed after it: the model can use the fixture's
    // clock and keychain until its own end.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    FakeChooser chooser;
    QStringList processed;
    test::RealisticDayOneExport sample;
};

// Gives an entry a chosen pipeline stage, which is what the feeder looks at to tell whether it has
// settled.
Entry listed(const QString& id, PipelineStage stage)
{
    Entry entry = EntryStoreFixtures::sampleEntry(id, test::FakeClock::defaultStart());
    entry.pipeline.stage = stage;
    return entry;
}

} // namespace

TEST_F(ImportControllerTest, ARequestWhileReadingOrImportingOnlyShowsTheSheet)
{
    makeModel();
    const Phase busy[] = {ImportController::Reading{}, ImportController::Importing{{3, 10, 2, 1}}};
    for (const Phase& phase : busy) {
        ImportControllerProbe::setPhase(controller(), phase);
        // The sheet is hidden first, so that seeing it shown again can only come from request().
        controller().setPresented(false);
        controller().request(ImportFormat::appleJournal);
        EXPECT_TRUE(controller().isPresented());
        EXPECT_TRUE(chooser.asked.isEmpty()) << "no chooser opens over running work";
        EXPECT_EQ(controller().phase(), phase);
        // The request was for Apple Journal, yet the kind stays as it was: a refused request must
        // not relabel the work under way.
        EXPECT_EQ(controller().kind(), ImportFormat::dayOne);
        controller().chooseAgain();
        EXPECT_TRUE(chooser.asked.isEmpty());
    }
}

TEST_F(ImportControllerTest, ACancelledChooserChangesNothing)
{
    makeModel();
    // The fake's answer is still empty here, which stands for a cancelled dialog.
    controller().request(ImportFormat::appleJournal);
    EXPECT_EQ(chooser.asked, QList<ImportFormat>{ImportFormat::appleJournal});
    EXPECT_FALSE(controller().isPresented());
    EXPECT_EQ(controller().phase(), Phase(ImportController::Idle{}));
    // The kind changes only once something was chosen, not when the chooser opens.
    EXPECT_EQ(controller().kind(), ImportFormat::dayOne);
    EXPECT_TRUE(controller().sourceName().isEmpty());
}

TEST_F(ImportControllerTest, ReadingAnExportPlansItAndLogsThePlan)
{
    makeModel();
    test::LogRecorder logged;
    openReady(dayOneZip());
    EXPECT_TRUE(controller().isPresented());
    EXPECT_EQ(controller().sourceName(), "dayone.zip");
    const ImportPlan& plan = std::get<ImportController::Ready>(controller().phase()).plan;
    EXPECT_GT(plan.entries, 0);
    // The whole list is compared, so the plan has to be logged exactly once.
    EXPECT_EQ(logged.linesStartingWith(QStringLiteral("import: Day One dayone.zip")),
              QStringList{QStringLiteral("import: Day One dayone.zip: ") + plan.summary() +
                          QStringLiteral(", ") + QString::number(plan.problems.size()) +
                          QStringLiteral(" problem(s)")});
}

TEST_F(ImportControllerTest, ANewExportChosenWhileReadyRemovesTheOldWorkFolderBeforeReading)
{
    makeModel();
    openReady(dayOneZip(QStringLiteral("first.zip")));
    // The path is taken now, because the prepared import that knows it is replaced by the second
    // request.
    const std::optional<QString> oldFolder = ImportControllerProbe::prepared(controller())->workFolder();
    ASSERT_TRUE(oldFolder && QFileInfo(*oldFolder).isDir());

    std::optional<bool> presentWhenReading;
    QObject::connect(&controller(), &ImportController::phaseChanged, &controller(), [&] {
        // Only the first change to Reading is noted, since that is the moment by which the old
        // folder has to be gone.
        if (isReading() && !presentWhenReading) {
            presentWhenReading = QFileInfo::exists(*oldFolder);
        }
    });
    openReady(dayOneZip(QStringLiteral("second.zip")));
    // An empty optional is not equal to false, so this fails too if Reading was never seen.
    EXPECT_EQ(presentWhenReading, false);
    EXPECT_EQ(controller().sourceName(), "second.zip");
}

TEST_F(ImportControllerTest, AnExportThatCannotBeReadFailsWithTheTablesText)
{
    makeModel();
    const QString folder = fixture.folder(QStringLiteral("exports"));
    QFile notes(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain words");
    notes.close();
    QFile broken(folder + QStringLiteral("/broken.zip"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file begins with the signature of a zip entry but has no valid archive behind it, so it
    // gives the message for a broken zip and not the one for an unknown file.
    broken.write("PK\x03\x04 and nothing after");
    broken.close();
    const QString empty = fixture.folder(QStringLiteral("exports/empty"));

    const struct {
        QString path;
        ImportFormat kind;
        QString message;
    } cases[] = {
        {folder + QStringLiteral("/gone.zip"), ImportFormat::dayOne,
         QStringLiteral("The folder or file could not be found.")},
        {notes.fileName(), ImportFormat::dayOne,
         QStringLiteral("This is not an export Journal Glimm can read.")},
        {broken.fileName(), ImportFormat::dayOne, QStringLiteral("The zip file could not be opened.")},
        {empty, ImportFormat::appleJournal,
         QStringLiteral(
             "No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries "
             "folder inside.")},
    };
    // The cases share one controller, so each also shows that a new request works after a failure.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        test::LogRecorder logged;
        chooser.answer = row.path;
        controller().request(row.kind);
        ASSERT_TRUE(processEventsUntil([this] { return !isReading(); }));
        EXPECT_EQ(controller().phase(), Phase(ImportController::Failed{row.message}));
        // A failed read leaves no prepared import behind.
        EXPECT_EQ(ImportControllerProbe::prepared(controller()), nullptr);
        const QStringList lines =
            logged.linesStartingWith(QStringLiteral("import: ") + ImportController::logName(row.kind) + u' ' +
                                     QFileInfo(row.path).fileName() + QStringLiteral(" failed: "));
        // The recorder is new for each case, so this means one line per failure. The text after
        // "failed: " is left open.
        EXPECT_EQ(lines.size(), 1);
    }
}

TEST_F(ImportControllerTest, AFileSystemErrorGivesTheGeneralSentence)
{
    makeModel();
    // The private scratch folder cannot be made under a plain file, so the
    // archive has nowhere to be unpacked.
    const QString blocker = fixture.folder(QStringLiteral("scratch")) + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The archive is made before the scratch folder is redirected, so only the controller's read
    // meets the blocked path.
    const QString zip = dayOneZip();
    PrivateScratch::setFolderOverride(blocker + QStringLiteral("/inside"));
    chooser.answer = zip;
    controller().request(ImportFormat::dayOne);
    const bool settled = processEventsUntil([this] { return !isReading(); });
    // The override is static, so it is lifted before the assertion, which could leave the test
    // early and pass the blocked folder on to later tests.
    PrivateScratch::setFolderOverride(QString());
    ASSERT_TRUE(settled);
    EXPECT_EQ(controller().phase(),
              Phase(ImportController::Failed{QStringLiteral("The file could not be saved.")}));
}

TEST_F(ImportControllerTest, TidyChosenWithoutAKeyCreatesTheEntriesDone)
{
    makeModel(false);
    openReady(dayOneZip());
    controller().setTidy(true);
    const ImportReport report = runToTheEnd();
    EXPECT_TRUE(report.tidyQueued.isEmpty());
    for (const QString& id : report.createdIDs) {
        // Entries that wait for transcription are not done yet, so they are left out of the check.
        if (!report.awaitingTranscription.contains(id)) {
            EXPECT_EQ(model->store()->load(id).pipeline.stage, PipelineStage::done) << id.toStdString();
        }
    }
    EXPECT_TRUE(processed.isEmpty());
    EXPECT_FALSE(controller().isTidying());
    EXPECT_TRUE(controller().tidy()) << "the choice itself is kept";
}

TEST_F(ImportControllerTest, TidyChosenWithAKeyLeavesTheEntriesForTidyingAndFeedsThem)
{
    makeModel(true);
    openReady(dayOneZip());
    controller().setTidy(true);
    const ImportReport report = runToTheEnd();
    // At least two are needed for the hand-over below to show more than a single entry.
    ASSERT_GE(report.tidyQueued.size(), 2);
    EXPECT_EQ(model->store()->load(report.tidyQueued.first()).pipeline.stage, PipelineStage::refining);
    // Only the first few are handed over, up to tidyConcurrency. As the fake processor settles
    // none of them, the feeder stays busy.
    EXPECT_EQ(processed, report.tidyQueued.mid(0, ImportController::tidyConcurrency));
    EXPECT_TRUE(controller().isTidying());
}

TEST_F(ImportControllerTest, QueuedEntriesWithoutAKeyAreNotFed)
{
    makeModel(true);
    openReady(dayOneZip());
    controller().setTidy(true);
    controller().startImport();
    // The key goes while the run is under way: the entries stay queued.
    AppModelProbe::setKeyPresence(*model, false, false);
    ASSERT_TRUE(processEventsUntil(
        [this] { return std::holds_alternative<ImportController::Finished>(controller().phase()); },
        std::chrono::seconds(60)));
    const ImportReport& report = std::get<ImportController::Finished>(controller().phase()).report;
    EXPECT_FALSE(report.tidyQueued.isEmpty());
    EXPECT_TRUE(processed.isEmpty());
    EXPECT_FALSE(controller().isTidying());
}

TEST_F(ImportControllerTest, TheSheetsOptionsReachTheRun)
{
    makeModel();
    // A voice entry whose export gives no length, with a real recording.
    const QString root = fixture.folder(QStringLiteral("tone/export"));
    QFile journal(root + QStringLiteral("/Journal.json"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // The entry has no duration, and its audio names the file through "md5", so the recording is
    // found as audios/tone.m4a.
    journal.write(R"({"entries": [{"uuid": "V1", "creationDate": "2024-05-01T08:00:00Z", "text": "Spoken",
        "audios": [{"identifier": "R9", "md5": "tone", "format": "m4a"}]}]})");
    journal.close();
    fixture.folder(QStringLiteral("tone/export/audios"));
    AudioFixtures::writeM4A(root + QStringLiteral("/audios/tone.m4a"), {.seconds = 2.0});

    // The JSON file is opened directly here, without a zip; the audio is found in the folder next
    // to it.
    openReady(root + QStringLiteral("/Journal.json"));
    const ImportReport report = runToTheEnd();
    ASSERT_EQ(report.createdIDs.size(), 1);
    const Entry entry = model->store()->load(report.createdIDs.first());
    EXPECT_NEAR(entry.duration, 2.0, 0.1) << "the length the probe read";
    ASSERT_TRUE(entry.audio);
    const QString stored = model->store()->entryFolderURL(entry.id) + u'/' + entry.audio->fileName;
    // The hash is worked out again from the stored copy, so it has to match the file in the
    // library and not just the one in the export.
    EXPECT_EQ(entry.audio->sha256, AudioFileInfo::sha256(stored));
    EXPECT_EQ(entry.client, "mac");
}

TEST_F(ImportControllerTest, WithoutALibraryThePlanStaysReady)
{
    makeModel();
    openReady(dayOneZip());
    // The phase is copied with its plan, so the later comparison also shows that the plan is
    // unchanged and the import can be started again.
    const Phase ready = controller().phase();
    AppModelProbe::closeLibrary(*model);
    controller().startImport();
    EXPECT_EQ(controller().phase(), ready);
}

TEST_F(ImportControllerTest, ALowerOrLateProgressValueChangesNothing)
{
    makeModel();
    ImportControllerProbe::setPhase(controller(), ImportController::Importing{{5, 10, 4, 1}});
    // The count of 4 is below the 5 already shown, so the value is dropped as out of date.
    ImportControllerProbe::publishProgress(controller(), {4, 10, 3, 1});
    EXPECT_EQ(controller().phase(), Phase(ImportController::Importing{{5, 10, 4, 1}}));
    // An equal count is let through because the other numbers may still have changed, here from 4
    // and 1 to 5 and 0.
    ImportControllerProbe::publishProgress(controller(), {5, 10, 5, 0});
    EXPECT_EQ(controller().phase(), Phase(ImportController::Importing{{5, 10, 5, 0}}))
        << "an equal count passes";

    const Phase finished = ImportController::Finished{ImportReport{ImportFormat::dayOne}};
    ImportControllerProbe::setPhase(controller(), finished);
    // A value that arrives after the end must not bring the Importing phase back.
    ImportControllerProbe::publishProgress(controller(), {10, 10, 9, 1});
    EXPECT_EQ(controller().phase(), finished);
}

TEST_F(ImportControllerTest, CancellingMidRunFinishesStoppedAndKeepsTheEntriesSoFar)
{
    makeModel();
    openReady(dayOneZip());
    // The run's first progress value holds its thread until the stop is asked.
    auto gate = std::make_shared<test::RequestGate>();
    controller().setThrottleClock([gate] {
        gate->pass();
        return std::chrono::steady_clock::now();
    });
    controller().startImport();
    // One arrival means that the run has reached its first progress value and is held there, so
    // the stop below falls at a known point.
    ASSERT_TRUE(processEventsUntil([&] { return gate->arrived() == 1; }));
    controller().cancel();
    // cancel() only asks for the stop. The phase stays Importing until the run notices it and ends
    // by itself.
    EXPECT_TRUE(std::holds_alternative<ImportController::Importing>(controller().phase()));
    gate->open();
    ASSERT_TRUE(processEventsUntil(
        [this] { return std::holds_alternative<ImportController::Finished>(controller().phase()); }));
    const ImportReport& report = std::get<ImportController::Finished>(controller().phase()).report;
    EXPECT_TRUE(report.cancelled);
    // One entry was written before the first progress value, and the stop takes effect before a
    // second.
    ASSERT_EQ(report.created(), 1);
    // The entry can be loaded, so stopping leaves it whole in the library.
    EXPECT_NO_THROW(model->store()->load(report.createdIDs.first()));
    EXPECT_EQ(ImportControllerProbe::prepared(controller()), nullptr);
}

TEST_F(ImportControllerTest, ARunThatCreatesEntriesRequestsOneSyncAndOneThatCreatesNoneRequestsNone)
{
    makeModel();
    test::LogRecorder logged;
    openReady(dayOneZip());
    // The count is taken after the read, so the difference covers just the run itself.
    qint64 requests = model->syncRequestCount();
    const ImportReport first = runToTheEnd();
    ASSERT_GT(first.created(), 0);
    EXPECT_EQ(model->syncRequestCount() - requests, 1);
    // value(0) gives an empty string if no line was logged, so a missing line shows as a failed
    // comparison and not as a bad index.
    EXPECT_EQ(logged.linesStartingWith(QStringLiteral("import: Imported")).value(0),
              QStringLiteral("import: ") + first.summary() +
                  QStringLiteral("; tidy queued 0, to transcribe ") +
                  QString::number(first.awaitingTranscription.size()) + QStringLiteral(", problems ") +
                  QString::number(first.problems.size()));

    openReady(dayOneZip(QStringLiteral("again.zip")));
    requests = model->syncRequestCount();
    const ImportReport second = runToTheEnd();
    // The archive has another name but the same contents, so its entries are recognised and
    // skipped, and without new entries no sync is asked for.
    EXPECT_EQ(second.created(), 0);
    EXPECT_EQ(second.alreadyImported, first.created());
    EXPECT_EQ(model->syncRequestCount(), requests);
}

TEST_F(ImportControllerTest, CancelOutsideARunHidesTheSheetAndClosingReturnsToIdle)
{
    makeModel();
    openReady(dayOneZip());
    // The path is kept here because the prepared import is gone once the sheet has closed.
    const std::optional<QString> workFolder = ImportControllerProbe::prepared(controller())->workFolder();
    controller().cancel();
    EXPECT_FALSE(controller().isPresented());
    // Closing is what clears up: it drops the plan, removes the work folder and returns the
    // controller to Idle.
    controller().sheetClosed();
    EXPECT_EQ(controller().phase(), Phase(ImportController::Idle{}));
    EXPECT_FALSE(QFileInfo::exists(*workFolder));

    ImportControllerProbe::setPhase(controller(), ImportController::Reading{});
    controller().sheetClosed();
    EXPECT_EQ(controller().phase(), Phase(ImportController::Reading{})) << "a read goes on without the sheet";
}

TEST_F(ImportControllerTest, TheFeederKeepsTwoEntriesInFlightUntilEachSettles)
{
    makeModel();
    const QStringList ids{
        QStringLiteral("2025-03-14_090000_aaaaa"), QStringLiteral("2025-03-14_090000_bbbbb"),
        QStringLiteral("2025-03-14_090000_ccccc"), QStringLiteral("2025-03-14_090000_ddddd"),
        QStringLiteral("2025-03-14_090000_eeeee")};
    QHash<QString, PipelineStage> stages;
    for (const QString& id : ids) {
        stages[id] = PipelineStage::refining;
    }
    const auto publish = [&] {
        QList<Entry> list;
        for (const QString& id : ids) {
            // An id taken out of stages is left out of the list, which is how the test makes an
            // entry vanish.
            if (stages.contains(id)) {
                list.append(listed(id, stages[id]));
            }
        }
        AppModelProbe::applyEntries(*model, list);
    };
    // The entries have to be in the model before the feeder starts, since a missing entry counts
    // as settled.
    publish();

    ImportControllerProbe::tidyLater(controller(), ids);
    // Two entries are handed over at once, before the clock has moved; the rest wait for a free
    // place.
    EXPECT_EQ(processed, ids.mid(0, 2));
    fixture.clock->advance(5);
    EXPECT_EQ(processed, ids.mid(0, 2)) << "nothing settled";

    stages[ids[0]] = PipelineStage::done;
    publish();
    // The feeder looks again after each wait on the clock, so publishing a stage has no effect
    // until the clock moves on by a second.
    fixture.clock->advance(1);
    EXPECT_EQ(processed, ids.mid(0, 3)) << "a done entry frees its place";

    stages.remove(ids[1]);
    publish();
    fixture.clock->advance(1);
    EXPECT_EQ(processed, ids.mid(0, 4)) << "a vanished entry frees its place";

    // The third entry started at 6 s and the fourth at 7 s. This step leads to 305 s, where the
    // third has been in flight for 299 s and still holds its place.
    fixture.clock->advance(ImportController::tidyTimeoutSeconds - 2);
    EXPECT_EQ(processed, ids.mid(0, 4));
    // At 307 s the third entry has been in flight for 301 s and gives up its place to the fifth.
    fixture.clock->advance(2);
    EXPECT_EQ(processed, ids) << "an entry started over 300 s ago frees its place";

    EXPECT_TRUE(controller().isTidying());
    // A failed entry counts as settled just like a done one, so a failure cannot keep the feeder
    // going.
    stages[ids[3]] = PipelineStage::failed;
    stages[ids[4]] = PipelineStage::done;
    publish();
    fixture.clock->advance(1);
    EXPECT_FALSE(controller().isTidying()) << "the loop ends once every entry was started and settled";
    // No wake left on the clock means that the loop has really ended and is not asleep until its
    // next look.
    EXPECT_EQ(fixture.clock->pendingWakes(), 0);
    EXPECT_EQ(processed, ids);
}

TEST_F(ImportControllerTest, ALaterImportsFeederStartsItsOwnFirstThenTakesOverTheEarlierOnes)
{
    makeModel();
    const QString a = QStringLiteral("2025-03-14_090000_aaaaa"),
                  b = QStringLiteral("2025-03-14_090000_bbbbb"),
                  c = QStringLiteral("2025-03-14_090000_ccccc"),
                  x = QStringLiteral("2025-03-14_090000_xxxxx"),
                  y = QStringLiteral("2025-03-14_090000_yyyyy");
    QList<Entry> list;
    // The order fixes the indexes used below: a is 0, b is 1, c is 2, x is 3 and y is 4.
    for (const QString& id : {a, b, c, x, y}) {
        list.append(listed(id, PipelineStage::refining));
    }
    AppModelProbe::applyEntries(*model, list);

    ImportControllerProbe::tidyLater(controller(), {a, b, c});
    ImportControllerProbe::tidyLater(controller(), {x, y});
    // The second feeder starts x and y at once, although a and b are still in flight from the
    // first; c has not been started by either.
    EXPECT_EQ(processed, (QStringList{a, b, x, y}));

    // x and y settle, and a finished meanwhile: b, still in flight from the
    // first feeder, is handed over again (the pipeline joins its run), then c.
    list[0] = listed(a, PipelineStage::done);
    list[3] = listed(x, PipelineStage::done);
    list[4] = listed(y, PipelineStage::done);
    AppModelProbe::applyEntries(*model, list);
    fixture.clock->advance(1);
    // a is done by now and is not handed over again, whereas b appears twice.
    EXPECT_EQ(processed, (QStringList{a, b, x, y, b, c}));

    list[1] = listed(b, PipelineStage::done);
    list[2] = listed(c, PipelineStage::done);
    AppModelProbe::applyEntries(*model, list);
    fixture.clock->advance(1);
    EXPECT_FALSE(controller().isTidying());
    EXPECT_EQ(fixture.clock->pendingWakes(), 0) << "the first feeder ended too";
}

TEST_F(ImportControllerTest, ShowInSidebarShowsTheNewestImportedEntryInTheFullList)
{
    makeModel();
    openReady(dayOneZip());
    const ImportReport report = runToTheEnd();
    ASSERT_TRUE(report.newestID);
    // The run can finish before the model's list shows the new entry, so the test waits for it to
    // appear.
    ASSERT_TRUE(processEventsUntil([&] { return model->entry(*report.newestID).has_value(); }));
    // Search text, a tag filter and the calendar could each keep the entry out of sight, so all
    // three are set and then have to be cleared.
    model->setSearchText(QStringLiteral("coffee"));
    model->setActiveFilter(EntryFilter::tag(QStringLiteral("coffee")));
    model->setShowingCalendar(true);
    controller().setPresented(true);
    const qint64 reveals = model->sidebarRevealRequest();

    controller().showInSidebar();
    EXPECT_TRUE(model->searchText().isEmpty());
    EXPECT_EQ(model->activeFilter(), std::nullopt);
    EXPECT_FALSE(model->showingCalendar());
    EXPECT_EQ(model->selectedID(), report.newestID);
    // The request is a counter, so one more means that the sidebar was asked to reveal the entry
    // exactly once.
    EXPECT_EQ(model->sidebarRevealRequest(), reveals + 1);
    EXPECT_FALSE(controller().isPresented());

    // Without a newest entry nothing may happen: the sheet stays open and the counter does not
    // move.
    ImportReport without = report;
    without.newestID.reset();
    ImportControllerProbe::setPhase(controller(), ImportController::Finished{without});
    controller().setPresented(true);
    controller().showInSidebar();
    EXPECT_TRUE(controller().isPresented()) << "nothing to show";
    EXPECT_EQ(model->sidebarRevealRequest(), reveals + 1);
}

TEST_F(ImportControllerTest, RunningWithoutTheUserReportsTheImportOrNone)
{
    makeModel();
    // run() is given the path directly, so no chooser is asked. An empty folder cannot be read as
    // an export, and the task then gives an empty optional.
    const std::optional<ImportReport> unreadable = AwaitTask::result(
        controller().run(ImportFormat::dayOne, fixture.folder(QStringLiteral("nothing here")), false));
    EXPECT_EQ(unreadable, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<ImportController::Failed>(controller().phase()));

    // The same controller runs again straight after the failure, so Failed does not block a new
    // import.
    const std::optional<ImportReport> report =
        AwaitTask::result(controller().run(ImportFormat::dayOne, dayOneZip(), false));
    ASSERT_TRUE(report);
    EXPECT_GT(report->created(), 0);
    // The report that the caller gets is the same as the one kept in the Finished phase.
    EXPECT_EQ(controller().phase(), Phase(ImportController::Finished{*report}));
}

} // namespace jg
