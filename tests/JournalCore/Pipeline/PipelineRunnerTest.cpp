/*
 * Runs a PipelineRunner over entries held in a test library and checks what is stored, what the
 * transcriber and refiner were asked, and which events came out. Each test or table case builds
 * its own PipelineHarness, adds an entry, scripts the two services and then calls process, which
 * blocks until the run ends. Tests that must act in mid-run use an onCall hook inside a service,
 * or hold the service at a Gate while process runs on another thread. Entries returned when they
 * are added serve as the "before" picture: revisions are compared with them, and expected events
 * are built from their ids.
 */
#include "JournalCore/Pipeline/PipelineRunner.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "support/ErrorPrinter.h"
#include "support/FakeServices.h"
#include "support/PipelineTestLibrary.h"
#include "support/QtPrinters.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace jg {
namespace {

using Events = QList<PipelineEvent>;

// Takes just the id from the entry, so a copy made before the run still gives the right expected
// event after the entry has changed in the store.
PipelineEvent changed(const Entry& entry, PipelineStage stage)
{
    return PipelineEvent::stageChanged(entry.id, stage);
}

// Waits until `flag` is set by a thread that is about to call the runner,
// then gives it time to block inside the call.
void waitUntilCalling(const std::atomic<bool>& flag)
{
    // The flag can only be raised before the call, never from inside it, so seeing it set does not
    // prove that the thread has joined the run. That is why the extra pause follows. A caller that
    // came too late would find no run to join and would be handled as a fresh one.
    while (!flag.load()) {
        std::this_thread::yield();
    }
    letThreadBlock();
}

// Leaves the language to the rest of the pipeline: with none in the refinement, the stored
// language must come from the transcription or from the entry as it was before the run.
Refinement refinementWithoutLanguage()
{
    Refinement refinement = sampleRefinement();
    refinement.language.reset();
    return refinement;
}

// MARK: - One run

TEST(PipelineRunnerTest, VoiceEntryGoesThroughTranscribingAndRefiningToDone)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.refiner->script.setResult(refinementWithoutLanguage());
    // The hint "id" differs on purpose from the language the transcriber reports. A runner that
    // stored the hint instead of the detected language would fail the "en" check below.
    const auto runner = harness.makeRunner(harness.refiner, QStringLiteral("id"));

    runner->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.transcript.raw, "Hello there, this is a note.");
    EXPECT_EQ(stored.transcript.provider, "fake/transcriber");
    EXPECT_EQ(stored.transcript.tidy, "Hello there. This is a note.");
    // The transcriber said "eng".
    EXPECT_EQ(stored.language, "en");
    EXPECT_EQ(stored.title, "A quiet morning");
    EXPECT_EQ(stored.summary, "A short note.");
    EXPECT_EQ(stored.tags, QStringList{"morning"});
    EXPECT_EQ(stored.mood, "calm");
    // Compares the whole state rather than the stage alone, so an error or a failed stage left
    // behind by a finished run would show up here.
    EXPECT_EQ(stored.pipeline,
              (PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, harness.clock.now()}));
    // The transcript and the finished text are the two edits of a run.
    EXPECT_EQ(stored.revision, entry.revision + 2);
    EXPECT_EQ(stored.updatedAt, harness.clock.now());

    EXPECT_EQ(harness.transcriber->hints(), QList<std::optional<QString>>{QStringLiteral("id")});
    EXPECT_EQ(harness.transcriber->audioPaths(), QStringList{harness.store()->audioURL(entry)});
    // The refiner must already get "en", not the reported "eng" and not the hint "id", so the
    // language is normalised before the refine request is built.
    const QList<RefineRequest> expectedRequests{RefineRequest{
        "Hello there, this is a note.", EntrySource::voice, QStringLiteral("en"), entry.createdAt}};
    EXPECT_EQ(harness.refiner->requests(), expectedRequests);
    const Events expectedEvents{changed(entry, PipelineStage::transcribing),
                                changed(entry, PipelineStage::refining), changed(entry, PipelineStage::done)};
    EXPECT_EQ(drainEvents(*runner->events()), expectedEvents);
    EXPECT_TRUE(runner->activeEntryIDs().isEmpty());
}

// The entry starts as "id" and the refinement brings no language, so an "id" at the end means the
// transcription left the stored value alone. The refiner must be given the same code that is
// stored.
TEST(PipelineRunnerTest, TranscribedLanguageIsStoredInItsTwoLetterFormOrLeftAsItWas)
{
    struct Case {
        std::optional<QString> detected;
        QString expected;
    };
    // Spaces, case and region are dropped: " EN-us " becomes "en", as does the three-letter "eng".
    // A null string counts as no detection, just like nullopt, and must not wipe the "id" already
    // there.
    const Case cases[] = {
        {QStringLiteral("eng"), QStringLiteral("en")},
        {QStringLiteral(" EN-us "), QStringLiteral("en")},
        {QString(), QStringLiteral("id")},
        {std::nullopt, QStringLiteral("id")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detected.value_or("(none)").toStdString());
        PipelineHarness harness;
        const Entry entry =
            harness.library.addVoiceEntry(may2(9), [](Entry& e) { e.language = QStringLiteral("id"); });
        harness.transcriber->script.setResult(
            TranscriptionResult{"Halo semua", c.detected, "fake/transcriber"});
        harness.refiner->script.setResult(refinementWithoutLanguage());

        harness.makeRunner()->process(entry.id);

        EXPECT_EQ(harness.library.entry(entry.id).language, c.expected);
        ASSERT_EQ(harness.refiner->requests().size(), 1);
        EXPECT_EQ(harness.refiner->requests().first().languageCode, c.expected);
    }
}

// An entry skips transcription when it is typed, or when it is a voice entry that stands at
// refining, or failed there, and has text that is not blank. The other voice cases start again
// from the audio, and the new transcript replaces the earlier words.
TEST(PipelineRunnerTest, StageAndTextDecideWhetherAnEntryIsTranscribedAgain)
{
    struct Case {
        const char* name;
        PipelineTestLibrary::Adjust adjust;
        bool typed;
        bool transcribes;
    };
    // The inner lambda copies its captures because it outlives this call; references to the
    // parameters would dangle by the time the library applies it. Copying the raw pointer is
    // enough, as the arguments are string literals, which live as long as the program.
    const auto at = [](PipelineStage stage, const char* raw, std::optional<PipelineStage> failedStage = {}) {
        return [=](Entry& e) {
            e.pipeline.stage = stage;
            e.pipeline.failedStage = failedStage;
            e.transcript.raw = QString::fromUtf8(raw);
        };
    };
    // Blank text counts as no text: "refining without text" holds "  \n", which is not empty, yet
    // it must be transcribed. Failed entries are judged by the stage they failed at, so "Earlier
    // words" survive a failure at refining but not one at transcribing or at no named stage.
    const Case cases[] = {
        {"recorded", at(PipelineStage::recorded, ""), false, true},
        {"transcribing with text", at(PipelineStage::transcribing, "Earlier words"), false, true},
        {"refining with text", at(PipelineStage::refining, "Earlier words"), false, false},
        {"refining without text", at(PipelineStage::refining, "  \n"), false, true},
        {"failed refining with text", at(PipelineStage::failed, "Earlier words", PipelineStage::refining),
         false, false},
        {"failed refining without text", at(PipelineStage::failed, " ", PipelineStage::refining), false,
         true},
        {"failed transcribing with text",
         at(PipelineStage::failed, "Earlier words", PipelineStage::transcribing), false, true},
        {"failed at no stage with text", at(PipelineStage::failed, "Earlier words"), false, true},
        {"typed", at(PipelineStage::refining, "Earlier words"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness harness;
        // The typed entry is created with empty text, so the "Earlier words" expected in its
        // refine request can only come from the adjustment.
        const Entry entry = c.typed ? harness.library.addTypedEntry("", may2(9), c.adjust)
                                    : harness.library.addVoiceEntry(may2(9), c.adjust);

        harness.makeRunner()->process(entry.id);

        EXPECT_EQ(harness.transcriber->callCount(), c.transcribes ? 1 : 0);
        ASSERT_EQ(harness.refiner->requests().size(), 1);
        const RefineRequest request = harness.refiner->requests().first();
        // The text sent to the refiner shows which path was taken: the transcriber's scripted
        // sentence after a new transcription, the words already stored otherwise.
        EXPECT_EQ(request.text, c.transcribes ? "Hello there, this is a note." : "Earlier words");
        EXPECT_EQ(request.source, c.typed ? EntrySource::text : EntrySource::voice);
        EXPECT_EQ(harness.library.entry(entry.id).pipeline.stage, PipelineStage::done);
    }
}

// Expects whatever LanguageGuess returns for this text instead of a fixed code. The test therefore
// covers handing the guess on to the refiner, not how good the guess is.
TEST(PipelineRunnerTest, TypedEntryWithoutLanguageIsRefinedInTheGuessedLanguage)
{
    PipelineHarness harness;
    const QString text =
        QStringLiteral("Hari ini saya pergi ke pasar dengan ibu dan kami membeli sayur yang segar.");
    const Entry entry = harness.library.addTypedEntry(text, may2(9));

    harness.makeRunner()->process(entry.id);

    ASSERT_EQ(harness.refiner->requests().size(), 1);
    EXPECT_EQ(harness.refiner->requests().first().languageCode, LanguageGuess::guess(text));
}

// Calling process on such an entry is not an error: it returns without throwing, calls no
// transcriber and sends no event. This differs from an entry deleted during its run, where process
// throws cancelled.
TEST(PipelineRunnerTest, FinishedAndDeletedEntriesAreLeftUntouched)
{
    const PipelineTestLibrary::Adjust adjustments[] = {
        [](Entry& e) { e.pipeline.stage = PipelineStage::done; },
        [](Entry& e) { e.deleted = true; },
    };
    for (const auto& adjust : adjustments) {
        PipelineHarness harness;
        const Entry entry = harness.library.addVoiceEntry(may2(9), adjust);
        const auto runner = harness.makeRunner();

        runner->process(entry.id);

        // Whole-entry equality also covers the revision and the timestamps, so even a save that
        // changed nothing else would be noticed.
        EXPECT_EQ(harness.library.entry(entry.id), entry);
        EXPECT_EQ(harness.transcriber->callCount(), 0);
        EXPECT_TRUE(drainEvents(*runner->events()).isEmpty());
    }
}

// With nothing to refine, the run goes straight to done: the refiner is not called, there is no
// refining event, and the finish is the one edit that raises the revision.
TEST(PipelineRunnerTest, BlankTypedEntryIsFinishedAtOnceWithAFallbackTitle)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addTypedEntry(" \n\t", may2(9));
    const auto runner = harness.makeRunner();

    runner->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
    // Checked apart from the next line, which would also pass if the fallback title itself came
    // out blank.
    EXPECT_FALSE(stored.title.trimmed().isEmpty());
    EXPECT_EQ(stored.title, EntryID::fallbackTitle(stored));
    EXPECT_EQ(stored.revision, entry.revision + 1);
    EXPECT_EQ(harness.refiner->callCount(), 0);
    EXPECT_EQ(drainEvents(*runner->events()), Events{changed(entry, PipelineStage::done)});
}

// A null refiner is a valid setup. The run still passes through the refining stage, so listeners
// see the usual three events, but it keeps the tidy text of the earlier run and takes the fallback
// title.
TEST(PipelineRunnerTest, WithoutARefinerTheTranscriptIsFinishedAsItIs)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(
        may2(9), [](Entry& e) { e.transcript.tidy = QStringLiteral("Tidy words from an earlier run"); });
    const auto runner = harness.makeRunner(nullptr);

    runner->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(stored.transcript.raw, "Hello there, this is a note.");
    EXPECT_EQ(stored.transcript.tidy, "Tidy words from an earlier run");
    EXPECT_EQ(stored.title, EntryID::fallbackTitle(stored));
    const Events expected{changed(entry, PipelineStage::transcribing),
                          changed(entry, PipelineStage::refining), changed(entry, PipelineStage::done)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

// Blank fields have different outcomes: a blank title is replaced by the fallback, a blank summary
// or mood is stored as no value, and a blank language keeps the entry's "id". The transcriber
// reports no language here, so nothing else could have set it.
TEST(PipelineRunnerTest, RefinementIsTrimmedAndItsBlankFieldsAreLeftOut)
{
    PipelineHarness harness;
    const Entry entry =
        harness.library.addVoiceEntry(may2(9), [](Entry& e) { e.language = QStringLiteral("id"); });
    harness.transcriber->script.setResult(
        TranscriptionResult{"Jalan ke taman", std::nullopt, "fake/transcriber"});
    Refinement refinement;
    refinement.title = QStringLiteral("  \n");
    refinement.tidy = QStringLiteral("  Jalan ke taman.\n");
    refinement.summary = QStringLiteral(" ");
    // Tags are trimmed first and dropped if nothing remains, but they are not made unique. Five go
    // in, the null and the blank one fall out, and "walk", "park", "walk" stay in their order.
    refinement.tags = {QStringLiteral(" walk "), QString(), QStringLiteral("  "), QStringLiteral("park"),
                       QStringLiteral("walk")};
    refinement.mood = QStringLiteral("\n");
    refinement.language = QString();
    harness.refiner->script.setResult(refinement);

    harness.makeRunner()->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.transcript.tidy, "Jalan ke taman.");
    EXPECT_EQ(stored.title, EntryID::fallbackTitle(stored));
    EXPECT_EQ(stored.summary, std::nullopt);
    EXPECT_EQ(stored.tags, (QStringList{"walk", "park", "walk"}));
    EXPECT_EQ(stored.mood, std::nullopt);
    EXPECT_EQ(stored.language, "id");
}

// MARK: - Partial results

struct PartialCase {
    const char* name;
    QList<PartialRefinement> partials;
};

// Two steps of a refinement in three parts. Each holds the text tidied so far, the raw rest, the
// number of parts finished and the total. The second repeats the tidied text of the first, so a
// newer result replaces the older one and is not appended to it.
QList<PartialRefinement> twoPartials()
{
    return {PartialRefinement{"First part, tidied.", "second part raw\nthird part raw", 1, 3},
            PartialRefinement{"First part, tidied.\n\nSecond part, tidied.", "third part raw", 2, 3}};
}

// A failed refinement must not leave half-tidied text behind. The run is held at the gate once its
// partial results are saved, so the test can see the previews in the store before the failure, and
// the earlier text back in place after it. The case without partial results checks that the old
// text also survives when no preview was written.
TEST(PipelineRunnerTest, FailedRefinementGivesBackTheTidyTextFromBeforeIt)
{
    const PartialCase cases[] = {{"two partial results", twoPartials()}, {"no partial result", {}}};
    for (const PartialCase& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness harness;
        const Entry entry = harness.library.addVoiceEntry(
            may2(9), [](Entry& e) { e.transcript.tidy = QStringLiteral("Tidy text from before"); });
        auto refiner = std::make_shared<FakeProgressiveRefiner>();
        refiner->partials = c.partials;
        refiner->gate = std::make_shared<Gate>();
        refiner->script.failNext(exceptionOf(JournalError::providerRejected(400, "bad request")));
        const auto runner = harness.makeRunner(refiner);
        EXPECT_EQ(runner->refineProgress(entry.id), std::nullopt);

        // process blocks until the run ends, so it needs its own thread while this one looks at
        // the half-finished entry.
        auto run = std::async(std::launch::async, [&] { runner->process(entry.id); });
        ASSERT_TRUE(refiner->gate->waitForArrivals(1));
        const Entry during = harness.library.entry(entry.id);
        if (!c.partials.isEmpty()) {
            EXPECT_EQ(during.transcript.tidy, c.partials.last().text());
            // Progress follows the latest partial result, here 2 of 3 parts. It has no value
            // before the first one arrives, and again none once the run is over.
            EXPECT_EQ(runner->refineProgress(entry.id), (RefineProgress{2, 3}));
        } else {
            EXPECT_EQ(runner->refineProgress(entry.id), std::nullopt);
        }
        // Partial results are previews: no new revision.
        EXPECT_EQ(during.revision, entry.revision + 1);
        refiner->gate->open();
        // get rethrows here what process threw on the other thread, so the failure reaches the
        // caller as well as the store and the event stream.
        EXPECT_TRUE(journalErrorThrownBy([&] { run.get(); }));

        const Entry stored = harness.library.entry(entry.id);
        EXPECT_EQ(stored.transcript.tidy, "Tidy text from before");
        EXPECT_EQ(stored.pipeline.stage, PipelineStage::failed);
        EXPECT_EQ(runner->refineProgress(entry.id), std::nullopt);
        Events expected{changed(entry, PipelineStage::transcribing), changed(entry, PipelineStage::refining)};
        // Each saved preview repeats the refining event, which tells listeners to look again
        // although the stage is the same. With two partial results the stream holds transcribing,
        // three times refining, then the failed stage and the failure message: six events.
        for (qsizetype i = 0; i < c.partials.size(); ++i) {
            expected.append(changed(entry, PipelineStage::refining));
        }
        expected.append(changed(entry, PipelineStage::failed));
        expected.append(PipelineEvent::failed(entry.id, "Provider rejected the request (400): bad request"));
        EXPECT_EQ(drainEvents(*runner->events()), expected);
    }
}

// The finished text replaces the last preview completely. The three refining events are one for
// entering the stage and one for each of the two previews.
TEST(PipelineRunnerTest, PartialResultsGiveWayToTheFinishedRefinement)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    auto refiner = std::make_shared<FakeProgressiveRefiner>();
    refiner->partials = twoPartials();
    const auto runner = harness.makeRunner(refiner);

    runner->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.transcript.tidy, sampleRefinement().tidy);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(runner->refineProgress(entry.id), std::nullopt);
    const Events expected{changed(entry, PipelineStage::transcribing),
                          changed(entry, PipelineStage::refining), changed(entry, PipelineStage::refining),
                          changed(entry, PipelineStage::refining), changed(entry, PipelineStage::done)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

// Rolling back may undo only what the run itself wrote. If the tidy text is no longer the last
// preview, someone else has changed it, and the failure must leave it alone.
TEST(PipelineRunnerTest, RollBackKeepsATidyTextTheUserEditedDuringTheRefinement)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    auto refiner = std::make_shared<FakeProgressiveRefiner>();
    refiner->partials = twoPartials();
    refiner->gate = std::make_shared<Gate>();
    refiner->script.failNext(exceptionOf(JournalError::providerRejected(400, "bad request")));
    const auto runner = harness.makeRunner(refiner);

    auto run = std::async(std::launch::async, [&] { runner->process(entry.id); });
    ASSERT_TRUE(refiner->gate->waitForArrivals(1));
    // At this point both previews are saved and the refiner waits at the gate, so the roll-back is
    // the write that could still overwrite the user's words.
    harness.store()->update(entry.id, may2(19), [](Entry& e) {
        e.transcript.tidy = QStringLiteral("My own words, typed meanwhile");
    });
    refiner->gate->open();
    EXPECT_TRUE(journalErrorThrownBy([&] { run.get(); }));

    EXPECT_EQ(harness.library.entry(entry.id).transcript.tidy, "My own words, typed meanwhile");
}

// MARK: - Writes next to other writers

TEST(PipelineRunnerTest, StageChangesKeepTheEntrysRevisionAndUpdateTime)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    std::optional<Entry> duringTranscription;
    const auto store = harness.store();
    // The hook reads the store while the transcriber is being called, when the stage change is
    // saved and no transcript exists yet.
    harness.transcriber->onCall = [&](std::stop_token) {
        duringTranscription = store->load(entry.id);
    };

    harness.makeRunner()->process(entry.id);

    ASSERT_TRUE(duringTranscription);
    EXPECT_EQ(duringTranscription->pipeline.stage, PipelineStage::transcribing);
    EXPECT_EQ(duringTranscription->pipeline.updatedAt, harness.clock.now());
    EXPECT_EQ(duringTranscription->revision, entry.revision);
    EXPECT_EQ(duringTranscription->updatedAt, entry.updatedAt);
}

// The photos are added after the run has begun, one during each service call. The runner must
// therefore apply its results to the entry as it is in the store at that moment; writing back a
// copy loaded earlier would drop a photo.
TEST(PipelineRunnerTest, EditsMadeWhileTheRunWorksAreKept)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    const auto store = harness.store();
    const auto addPhoto = [&](const QString& name) {
        store->update(entry.id, may2(19), [&](Entry& e) {
            e.attachments.append(
                AttachmentInfo{name, "photo", 10, std::nullopt, 4, 3, may2(19), "image/png"});
        });
    };
    harness.transcriber->onCall = [&](std::stop_token) {
        addPhoto(QStringLiteral("photo-1.png"));
    };
    harness.refiner->onCall = [&](std::stop_token) {
        addPhoto(QStringLiteral("photo-2.png"));
    };

    harness.makeRunner()->process(entry.id);

    const Entry stored = harness.library.entry(entry.id);
    ASSERT_EQ(stored.attachments.size(), 2);
    EXPECT_EQ(stored.attachments.at(0).fileName, "photo-1.png");
    EXPECT_EQ(stored.attachments.at(1).fileName, "photo-2.png");
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
    // Two photos, the transcript and the finished text make four edits.
    EXPECT_EQ(stored.revision, entry.revision + 4);
}

// Sets 60 preview saves against 60 edits from another thread. If loading, changing and saving were
// not one step in the store, a writer could put back an older copy, and photos or revision counts
// would go missing.
TEST(PipelineRunnerTest, NoUserEditIsLostToPartialSavesRunningAlongside)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    const auto store = harness.store();
    constexpr int editCount = 60;
    auto refiner = std::make_shared<FakeProgressiveRefiner>();
    for (int part = 1; part <= editCount; ++part) {
        refiner->partials.append(
            PartialRefinement{QStringLiteral("Part %1 tidied.").arg(part), "rest", part, editCount});
    }
    // Lets the editor start once the refiner is called, so that its edits can overlap with the
    // preview saves. A promise can be set just once, so the hook relies on the refiner being
    // called a single time.
    std::promise<void> refining;
    refiner->onCall = [&](std::stop_token) {
        refining.set_value();
    };
    auto editor = std::async(std::launch::async, [&] {
        refining.get_future().wait();
        for (int i = 0; i < editCount; ++i) {
            store->update(entry.id, may2(19), [&](Entry& e) {
                e.attachments.append(AttachmentInfo{QStringLiteral("photo-%1.png").arg(i), "photo", 10,
                                                    std::nullopt, std::nullopt, std::nullopt, may2(19),
                                                    std::nullopt});
            });
        }
    });

    harness.makeRunner(refiner)->process(entry.id);
    // The edits may go on after the run has ended, so the counts below hold only once the editor
    // is done. get also passes on an exception thrown by an edit.
    editor.get();

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.attachments.size(), editCount);
    // The user's edits, the transcript and the finished text; previews count none.
    EXPECT_EQ(stored.revision, entry.revision + editCount + 2);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
}

// Once the entry is deleted, the outcome of the transcription no longer matters: success,
// rejection and a network error all end in cancelled. The run may not write a transcript, a failed
// stage or an error into the tombstone, nor send an event after transcribing.
TEST(PipelineRunnerTest, EntryDeletedWhileItRunsEndsCancelledAndItsTombstoneStaysAsDeleted)
{
    struct Case {
        const char* name;
        std::optional<JournalError> transcriptionError;
    };
    const Case cases[] = {
        {"transcription succeeds", std::nullopt},
        {"transcription is rejected", JournalError::providerRejected(401, "bad key")},
        {"network is gone", JournalError::network("offline")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness harness;
        const Entry entry = harness.library.addVoiceEntry(may2(9));
        const auto store = harness.store();
        Entry tombstone;
        // Keeps the entry as it was right after the deletion, so that the comparison below catches
        // a later write by the run.
        harness.transcriber->onCall = [&](std::stop_token) {
            tombstone = store->markDeleted(entry.id, may2(19));
        };
        if (c.transcriptionError) {
            harness.transcriber->script.failNext(exceptionOf(*c.transcriptionError), 10);
        }
        const auto runner = harness.makeRunner(harness.refiner, std::nullopt, {});

        EXPECT_EQ(journalErrorThrownBy([&] { runner->process(entry.id); }), JournalError::cancelled());

        EXPECT_EQ(harness.library.entry(entry.id), tombstone);
        EXPECT_EQ(drainEvents(*runner->events()), Events{changed(entry, PipelineStage::transcribing)});
    }
}

// A flagged entry is still in the store and could be written to, so the runner has to check the
// flag before it saves. No third event means that no preview was saved, and equality with the
// flagged entry means that undoing the delete would bring back no half-tidied text.
TEST(PipelineRunnerTest, DeleteAwaitingUndoDuringRefinementStopsThePreviewsAndTheFinish)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    const auto store = harness.store();
    auto refiner = std::make_shared<FakeProgressiveRefiner>();
    refiner->partials = twoPartials();
    Entry pendingDelete;
    // A delete the user can still undo only flags the entry.
    refiner->onCall = [&](std::stop_token) {
        pendingDelete = store->update(entry.id, may2(19), [](Entry& e) { e.deleted = true; });
    };
    const auto runner = harness.makeRunner(refiner);

    EXPECT_EQ(journalErrorThrownBy([&] { runner->process(entry.id); }), JournalError::cancelled());

    EXPECT_EQ(harness.library.entry(entry.id), pendingDelete);
    EXPECT_EQ(runner->refineProgress(entry.id), std::nullopt);
    const Events expected{changed(entry, PipelineStage::transcribing),
                          changed(entry, PipelineStage::refining)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

// MARK: - Joining and cancelling

TEST(PipelineRunnerTest, SecondProcessForARunningEntryJoinsTheRun)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();

    auto starter = std::async(std::launch::async, [&] { runner->process(entry.id); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));
    std::atomic<bool> calling = false;
    auto joiner = std::async(std::launch::async, [&] {
        calling = true;
        runner->process(entry.id);
    });
    waitUntilCalling(calling);
    EXPECT_EQ(runner->activeEntryIDs(), QSet<QString>{entry.id});
    harness.transcriber->gate->open();

    EXPECT_NO_THROW(starter.get());
    EXPECT_NO_THROW(joiner.get());
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    EXPECT_EQ(harness.refiner->callCount(), 1);
    const Events expected{changed(entry, PipelineStage::transcribing),
                          changed(entry, PipelineStage::refining), changed(entry, PipelineStage::done)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

// The starter's "id" overrides the runner's default "en" for its own run. The joiner's "fr" has no
// effect because the transcriber has already been called. The second entry, processed without a
// hint, falls back to "en", so the "id" was not kept.
TEST(PipelineRunnerTest, AHintGivenWithARunHoldsForThatRunAloneAndAJoinerCannotChangeIt)
{
    PipelineHarness harness;
    const Entry first = harness.library.addVoiceEntry(may2(9));
    const Entry second = harness.library.addVoiceEntry(may2(10));
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner(harness.refiner, QStringLiteral("en"));

    auto starter = std::async(std::launch::async, [&] { runner->process(first.id, QStringLiteral("id")); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));
    std::atomic<bool> calling = false;
    auto joiner = std::async(std::launch::async, [&] {
        calling = true;
        runner->process(first.id, QStringLiteral("fr"));
    });
    waitUntilCalling(calling);
    harness.transcriber->gate->open();
    EXPECT_NO_THROW(starter.get());
    EXPECT_NO_THROW(joiner.get());
    // Runs on the test's own thread with nobody left to open the gate, so it relies on the gate
    // staying open after the first run.
    runner->process(second.id);

    EXPECT_EQ(harness.transcriber->hints(),
              (QList<std::optional<QString>>{QStringLiteral("id"), QStringLiteral("en")}));
}

TEST(PipelineRunnerTest, JoinerThatStopsWaitingLeavesTheRunGoing)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    // Declared before the hook because the hook captures it by reference, and filled in before
    // process is called, so it is set by the time the hook runs.
    std::shared_ptr<PipelineRunner> runner;
    std::optional<JournalError> joinerOutcome;
    // Calling process from inside the transcriber guarantees that the run is active, so this is a
    // join without timing tricks. The stop is requested beforehand: a join that really waited
    // would wait for the very run that this hook is holding up.
    harness.transcriber->onCall = [&](std::stop_token) {
        std::stop_source joinerStop;
        joinerStop.request_stop();
        joinerOutcome = journalErrorThrownBy([&] { runner->process(entry.id, joinerStop.get_token()); });
    };
    runner = harness.makeRunner();

    runner->process(entry.id);

    EXPECT_EQ(joinerOutcome, JournalError::cancelled());
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    EXPECT_EQ(harness.library.entry(entry.id).pipeline.stage, PipelineStage::done);
}

// Stopping the starter ends the run itself, unlike stopping a joiner. The gate is never opened, so
// it is the stop request that must release the transcriber. A cancelled run is not a failed one:
// the entry stays at transcribing with no error and no failed event, and a later process would
// transcribe it again.
TEST(PipelineRunnerTest, StoppingTheStarterCancelsTheRunForEveryoneWaitingOnIt)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();
    std::stop_source starterStop;

    auto starter =
        std::async(std::launch::async, [&] { runner->process(entry.id, starterStop.get_token()); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));
    std::atomic<bool> calling = false;
    auto joiner = std::async(std::launch::async, [&] {
        calling = true;
        runner->process(entry.id);
    });
    waitUntilCalling(calling);
    starterStop.request_stop();

    EXPECT_EQ(journalErrorThrownBy([&] { starter.get(); }), JournalError::cancelled());
    EXPECT_EQ(journalErrorThrownBy([&] { joiner.get(); }), JournalError::cancelled());
    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::transcribing);
    EXPECT_EQ(stored.pipeline.lastError, std::nullopt);
    EXPECT_EQ(stored.transcript.raw, "");
    EXPECT_TRUE(runner->activeEntryIDs().isEmpty());
    EXPECT_EQ(drainEvents(*runner->events()), Events{changed(entry, PipelineStage::transcribing)});
}

// The stream is shared and outlives the runner, so a reader may still hold it. After the runner is
// gone, next must return no value instead of waiting for events that cannot come.
TEST(PipelineRunnerTest, DestroyingTheRunnerEndsItsEventStream)
{
    PipelineHarness harness;
    auto runner = harness.makeRunner();
    const std::shared_ptr<PipelineEventStream> events = runner->events();

    runner.reset();

    EXPECT_TRUE(events->isFinished());
    EXPECT_EQ(events->next(), std::nullopt);
}

} // namespace
} // namespace jg
