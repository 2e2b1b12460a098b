/*
 * Runs single entries through PipelineRunner while scripted services fail, and checks what is
 * thrown, stored and announced. The first tests call static helpers alone, which sort an error
 * into cancelled, waiting or failed and build or parse its text. The later ones mostly use a
 * PipelineHarness, whose transcriber or refiner is told what to throw before process is called,
 * and whose sleeper records the pauses. Afterwards the entry is loaded again from the library and
 * the event stream is drained, so stored state and announcements are compared separately.
 */
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "support/ErrorPrinter.h"
#include "support/FakeServices.h"
#include "support/PipelineTestLibrary.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <QFile>
#include <stdexcept>

namespace jg {
namespace {

using Kind = PipelineFailureKind;

// MARK: - Classification and texts

TEST(PipelineFailureTest, ErrorsAreSortedIntoCancelledWaitingAndFailed)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        Kind expected;
    };
    // Among the provider statuses, 408, 429 and the 5xx ones wait, while the other 4xx ones fail.
    // The 499 row sits just below 500 to pin that edge. A missing key fails, although a missing
    // sign-in waits.
    const Case cases[] = {
        {"busy 429", exceptionOf(JournalError::providerRejected(429, "slow down")), Kind::waiting},
        {"timeout 408", exceptionOf(JournalError::providerRejected(408, "timeout")), Kind::waiting},
        {"server 500", exceptionOf(JournalError::providerRejected(500, "oops")), Kind::waiting},
        {"server 503", exceptionOf(JournalError::providerRejected(503, "busy")), Kind::waiting},
        {"client 499", exceptionOf(JournalError::providerRejected(499, "closed")), Kind::failed},
        {"bad request 400", exceptionOf(JournalError::providerRejected(400, "bad")), Kind::failed},
        {"bad key 401", exceptionOf(JournalError::providerRejected(401, "bad key")), Kind::failed},
        {"not found 404", exceptionOf(JournalError::providerRejected(404, "gone")), Kind::failed},
        {"network", exceptionOf(JournalError::network("offline")), Kind::waiting},
        {"signed out", exceptionOf(JournalError::plan(PlanBlock::signedOut)), Kind::waiting},
        {"session expired", exceptionOf(JournalError::plan(PlanBlock::sessionExpired)), Kind::waiting},
        {"cancelled", exceptionOf(JournalError::cancelled()), Kind::cancelled},
        {"audio missing", exceptionOf(JournalError::audioMissing("x")), Kind::failed},
        {"invalid response", exceptionOf(JournalError::invalidResponse("x")), Kind::failed},
        {"missing key", exceptionOf(JournalError::missingAPIKey(SecretKey::deepSeekAPIKey)), Kind::failed},
        {"storage", exceptionOf(JournalError::storage("disk full")), Kind::failed},
        {"entry not found", exceptionOf(JournalError::entryNotFound("x")), Kind::failed},
        {"foreign error", exceptionOf(std::runtime_error("boom")), Kind::failed},
    };
    for (const Case& c : cases) {
        // The case name is printed on a mismatch, since an exception_ptr says nothing readable
        // about its content.
        EXPECT_EQ(PipelineRunner::classify(c.error), c.expected) << c.name;
    }
}

TEST(PipelineFailureTest, WaitingTextsNameWhatTheEntryWaitsFor)
{
    struct Case {
        std::exception_ptr error;
        const char* expected;
    };
    // The name in parentheses after "account" is more than decoration: planBlock reads it back
    // from the stored text, so changing this format breaks that parsing. The storage and
    // runtime_error rows show the fallback, which puts the network prefix before the full
    // description, even for an error that classify would not let wait.
    const Case cases[] = {
        {exceptionOf(JournalError::plan(PlanBlock::signedOut)),
         "Waiting for the account (signed_out): Sign in to turn your recordings into text"},
        {exceptionOf(JournalError::plan(PlanBlock::sessionExpired)),
         "Waiting for the account (session_expired): Your session expired: sign in again"},
        {exceptionOf(JournalError::providerRejected(429, "slow down")),
         "Waiting to retry: the provider is busy (429)"},
        {exceptionOf(JournalError::providerRejected(408, "timeout")),
         "Waiting to retry: the provider is busy (408)"},
        {exceptionOf(JournalError::providerRejected(500, "oops")),
         "Waiting to retry: the provider is unavailable (500)"},
        {exceptionOf(JournalError::providerRejected(503, "busy")),
         "Waiting to retry: the provider is unavailable (503)"},
        // The payload alone, not the longer description.
        {exceptionOf(JournalError::network("offline")), "Waiting for network: offline"},
        {exceptionOf(JournalError::storage("disk full")), "Waiting for network: Storage problem: disk full"},
        {exceptionOf(std::runtime_error("The request timed out.")),
         "Waiting for network: The request timed out."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PipelineRunner::waitingMessage(c.error), QString::fromUtf8(c.expected));
    }
}

TEST(PipelineFailureTest, FailureMessageIsTheErrorsOwnDescription)
{
    EXPECT_EQ(PipelineRunner::message(exceptionOf(JournalError::providerRejected(401, "invalid key"))),
              "Provider rejected the request (401): invalid key");
    EXPECT_EQ(PipelineRunner::message(exceptionOf(JournalError::network(""))), "Network problem: ");
    EXPECT_EQ(PipelineRunner::message(exceptionOf(std::runtime_error("disk on fire"))), "disk on fire");
    // A thrown int is neither a JournalError nor a std::exception, so it has no description and
    // needs the fixed text.
    EXPECT_EQ(PipelineRunner::message(std::make_exception_ptr(42)), "Unknown error");
}

TEST(PipelineFailureTest, SignInHoldIsReadBackFromItsWaitingTextOnly)
{
    struct Case {
        const char* text;
        std::optional<PlanBlock> expected;
    };
    // The first two rows are texts that waitingMessage produces. The others must give nothing: a
    // wait for another reason, a text cut off before the closing parenthesis, a name that is no
    // known block, and an empty text.
    const Case cases[] = {
        {"Waiting for the account (signed_out): Sign in to turn your recordings into text",
         PlanBlock::signedOut},
        {"Waiting for the account (session_expired): Your session expired: sign in again",
         PlanBlock::sessionExpired},
        {"Waiting to retry: the provider is busy (429)", std::nullopt},
        {"Waiting for network: offline", std::nullopt},
        {"Waiting for the account (signed_out", std::nullopt},
        {"Waiting for the account (on_holiday): back soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PipelineRunner::planBlock(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// MARK: - Retries and what a failure records

TEST(PipelineFailureTest, ProviderRejectionsAreRetriedOrRecordedByTheirStatus)
{
    // One row scripts a number of failures in a row for a status, then states the calls made, the
    // pauses taken between them and what is stored at the end.
    struct Case {
        qint64 status;
        int failures;
        int expectedCalls;
        QList<double> expectedDelays;
        PipelineStage expectedStage;
        std::optional<QString> expectedLastError;
        qint64 expectedAttempts;
    };
    // Follow 429 with four failures: call 1 fails, pause 2, call 2 fails, pause 6, call 3 fails,
    // pause 15, call 4 fails, and the entry is left waiting. The 500 row scripts nine failures and
    // still sees four calls, which pins the limit. The 503 row succeeds on call 3 after pauses of
    // 2 and 6. Statuses that fail outright get one call and no pause, and they alone raise the
    // attempts count.
    const Case cases[] = {
        {429,
         4,
         4,
         {2, 6, 15},
         PipelineStage::transcribing,
         "Waiting to retry: the provider is busy (429)",
         0},
        {408,
         4,
         4,
         {2, 6, 15},
         PipelineStage::transcribing,
         "Waiting to retry: the provider is busy (408)",
         0},
        {500,
         9,
         4,
         {2, 6, 15},
         PipelineStage::transcribing,
         "Waiting to retry: the provider is unavailable (500)",
         0},
        {503, 2, 3, {2, 6}, PipelineStage::done, std::nullopt, 0},
        {401, 1, 1, {}, PipelineStage::failed, "Provider rejected the request (401): rejected", 1},
        {499, 1, 1, {}, PipelineStage::failed, "Provider rejected the request (499): rejected", 1},
        {404, 1, 1, {}, PipelineStage::failed, "Provider rejected the request (404): rejected", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A new harness for each row keeps call counts, pauses and leftover scripted failures from
        // leaking into the next one.
        PipelineHarness harness;
        const Entry entry = harness.library.addVoiceEntry(may2(9));
        const auto error = JournalError::providerRejected(c.status, "rejected");
        harness.transcriber->script.failNext(exceptionOf(error), c.failures);
        const auto runner = harness.makeRunner();

        const auto thrown = journalErrorThrownBy([&] { runner->process(entry.id); });

        // process throws for a waiting entry as well as for a failed one; it returns normally only
        // when the run finishes.
        EXPECT_EQ(thrown.has_value(), c.expectedStage != PipelineStage::done);
        EXPECT_EQ(harness.transcriber->callCount(), c.expectedCalls);
        EXPECT_EQ(harness.sleeper.delays(), c.expectedDelays);
        const Entry stored = harness.library.entry(entry.id);
        EXPECT_EQ(stored.pipeline.stage, c.expectedStage);
        EXPECT_EQ(stored.pipeline.lastError, c.expectedLastError);
        EXPECT_EQ(stored.pipeline.attempts, c.expectedAttempts);
        if (c.expectedStage == PipelineStage::failed) {
            // The stage itself now says failed, so the step that broke has to be kept in
            // failedStage.
            EXPECT_EQ(stored.pipeline.failedStage, PipelineStage::transcribing);
        }
    }
}

TEST(PipelineFailureTest, WaitingEntryKeepsItsStageAndAnnouncesIt)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    // Four failures use up the first call and its three retries; with three, the last retry would
    // succeed and nothing would wait.
    harness.transcriber->script.failNext(exceptionOf(JournalError::providerRejected(429, "busy")), 4);
    const auto runner = harness.makeRunner();

    const auto thrown = journalErrorThrownBy([&] { runner->process(entry.id); });

    ASSERT_TRUE(thrown);
    EXPECT_EQ(*thrown, JournalError::providerRejected(429, "busy"));
    const Entry stored = harness.library.entry(entry.id);
    EXPECT_TRUE(stored.pipeline.isWaiting());
    // The pipeline carries its own time, which moves when the wait is recorded, while the time and
    // revision of the entry stay put.
    EXPECT_EQ(stored.pipeline.updatedAt, harness.clock.now());
    // Waiting is bookkeeping, not an edit: the version sync compares stays.
    EXPECT_EQ(stored.revision, entry.revision);
    EXPECT_EQ(stored.updatedAt, entry.updatedAt);
    // The same stage is announced twice: once when the step starts and again when the wait is
    // recorded, so that a listener can reload the entry and see its text.
    const QList<PipelineEvent> expected{PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing),
                                        PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

TEST(PipelineFailureTest, SignedOutProxyIsAskedOnceAndTheEntryWaitsForTheAccount)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    // Ten failures are on hand, so a wrongly retried call would fail too and show up in the call
    // count below.
    harness.transcriber->script.failNext(exceptionOf(JournalError::plan(PlanBlock::signedOut)), 10);
    const auto runner = harness.makeRunner();

    EXPECT_TRUE(journalErrorThrownBy([&] { runner->process(entry.id); }));

    EXPECT_EQ(harness.transcriber->callCount(), 1);
    // Waiting does not always mean retrying: a pause cannot sign anybody in, so this error ends
    // the run at once.
    EXPECT_TRUE(harness.sleeper.delays().isEmpty());
    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::transcribing);
    EXPECT_EQ(stored.pipeline.lastError,
              "Waiting for the account (signed_out): Sign in to turn your recordings into text");
    // The hold can be told apart from a network wait by the stored entry alone, without the
    // original error.
    EXPECT_EQ(stored.pipeline.planBlock(), PlanBlock::signedOut);
    EXPECT_TRUE(stored.pipeline.isWaiting());
}

TEST(PipelineFailureTest, RefinementFailureMarksTheEntryFailedAtRefiningAndAnnouncesTheMessage)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.refiner->script.failNext(
        exceptionOf(JournalError::invalidResponse("DeepSeek returned no title")));
    const auto runner = harness.makeRunner();

    EXPECT_TRUE(journalErrorThrownBy([&] { runner->process(entry.id); }));

    const Entry stored = harness.library.entry(entry.id);
    const QString message = QStringLiteral("Unexpected response: DeepSeek returned no title");
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::failed);
    EXPECT_EQ(stored.pipeline.failedStage, PipelineStage::refining);
    EXPECT_EQ(stored.pipeline.lastError, message);
    // The transcript was stored before refining began, so a failure there does not lose it.
    EXPECT_EQ(stored.transcript.raw, "Hello there, this is a note.");
    // A failure gives two events in this order: the stage change first, then the message.
    const QList<PipelineEvent> expected{PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing),
                                        PipelineEvent::stageChanged(entry.id, PipelineStage::refining),
                                        PipelineEvent::stageChanged(entry.id, PipelineStage::failed),
                                        PipelineEvent::failed(entry.id, message)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

TEST(PipelineFailureTest, AttemptsCountEveryFailureUntilARunFinishes)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    // Status 400 is not retried, so each scripted failure ends exactly one run and the count can
    // be followed run by run.
    harness.refiner->script.failNext(exceptionOf(JournalError::providerRejected(400, "bad")), 3);
    const auto runner = harness.makeRunner();

    for (qint64 failure = 1; failure <= 3; ++failure) {
        EXPECT_TRUE(journalErrorThrownBy([&] { runner->process(entry.id); }));
        const Entry stored = harness.library.entry(entry.id);
        EXPECT_EQ(stored.pipeline.attempts, failure);
        EXPECT_EQ(stored.pipeline.failedStage, PipelineStage::refining);
    }
    // Later runs refine again without a new transcription; their transitions
    // keep the count, only finishing resets it.
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    // The three failures are used up, so this fourth run refines successfully. Attempts go 1, 2, 3
    // and then 0, and the refiner has been called 3 + 1 = 4 times.
    runner->process(entry.id);
    const Entry finished = harness.library.entry(entry.id);
    EXPECT_EQ(finished.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(finished.pipeline.attempts, 0);
    EXPECT_EQ(harness.refiner->callCount(), 4);
}

TEST(PipelineFailureTest, CancellingARunDuringARetryPauseRecordsNothing)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.transcriber->script.failNext(exceptionOf(JournalError::network("offline")), 10);
    // The hold must be in place before the run starts; it parks the run inside its first retry
    // pause.
    const auto pause = harness.sleeper.hold();
    const auto runner = harness.makeRunner();
    std::stop_source stop;

    auto run = std::async(std::launch::async, [&] { runner->process(entry.id, stop.get_token()); });
    // Waiting for the arrival makes sure the stop hits the pause and not the transcription call
    // before it.
    ASSERT_TRUE(pause->waitForArrivals(1));
    stop.request_stop();

    EXPECT_EQ(journalErrorThrownBy([&] { run.get(); }), JournalError::cancelled());
    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::transcribing);
    // No waiting text and no failure are written, so the entry looks like one whose step was
    // merely interrupted. The single event below is the one from the start of the step.
    EXPECT_EQ(stored.pipeline.lastError, std::nullopt);
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    const QList<PipelineEvent> expected{PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

TEST(PipelineFailureTest, EntryFinishedElsewhereDuringAFailingStepGetsNoWaitingText)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    const auto store = harness.store();
    // The callback runs during the transcription call, so the entry is already done in the store
    // by the time the scripted error reaches the runner.
    harness.transcriber->onCall = [&](std::stop_token) {
        store->update(entry.id, may2(10), [](Entry& e) { e.pipeline.stage = PipelineStage::done; });
    };
    harness.transcriber->script.failNext(exceptionOf(JournalError::network("offline")));
    // The empty list leaves no retry pauses, so the one network failure ends the run straight
    // away.
    const auto runner = harness.makeRunner(harness.refiner, std::nullopt, {});

    EXPECT_TRUE(journalErrorThrownBy([&] { runner->process(entry.id); }));

    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::done);
    // The runner has to look at the stored stage before it records a wait; otherwise a finished
    // entry would carry a stale waiting text.
    EXPECT_EQ(stored.pipeline.lastError, std::nullopt);
    const QList<PipelineEvent> expected{PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

TEST(PipelineFailureTest, FailureOfAnEntryThatCanNoLongerBeLoadedIsStillAnnounced)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    const auto store = harness.store();
    // Purging in the middle of the call leaves the runner with no entry in which to record the
    // failure.
    harness.transcriber->onCall = [&](std::stop_token) {
        store->purge(entry.id);
    };
    harness.transcriber->script.failNext(exceptionOf(JournalError::providerRejected(401, "bad key")));
    const auto runner = harness.makeRunner();

    // The caller gets the provider's error, not a complaint about the entry that has vanished in
    // the meantime.
    EXPECT_EQ(journalErrorThrownBy([&] { runner->process(entry.id); }),
              JournalError::providerRejected(401, "bad key"));

    const QString message = QStringLiteral("Provider rejected the request (401): bad key");
    // With nothing left to store, the events are how listeners learn of the failure, so they are
    // sent in the usual order regardless.
    const QList<PipelineEvent> expected{PipelineEvent::stageChanged(entry.id, PipelineStage::transcribing),
                                        PipelineEvent::stageChanged(entry.id, PipelineStage::failed),
                                        PipelineEvent::failed(entry.id, message)};
    EXPECT_EQ(drainEvents(*runner->events()), expected);
}

TEST(PipelineFailureTest, MissingAudioFailsTheEntryWithoutCallingTheProvider)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    // The entry stays in the store and only its file goes, so the run starts normally and finds
    // the gap itself.
    QFile::remove(harness.store()->audioURL(entry));
    const auto runner = harness.makeRunner();

    EXPECT_EQ(journalErrorThrownBy([&] { runner->process(entry.id); }), JournalError::audioMissing(entry.id));

    // The file is checked before the provider is asked, so no call is spent on an entry without
    // audio.
    EXPECT_EQ(harness.transcriber->callCount(), 0);
    const Entry stored = harness.library.entry(entry.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::failed);
    EXPECT_EQ(stored.pipeline.failedStage, PipelineStage::transcribing);
    EXPECT_EQ(stored.pipeline.lastError, "Audio file is missing for entry " + entry.id);
    // A missing file counts as a real failure, so it adds to the attempts like a rejected request.
    EXPECT_EQ(stored.pipeline.attempts, 1);
}

TEST(PipelineFailureTest, RealSleeperWaitsNothingForNonPositiveTimesAndEndsEarlyOnStop)
{
    EXPECT_NO_THROW(PipelineRunner::taskSleep(0, {}));
    EXPECT_NO_THROW(PipelineRunner::taskSleep(-5, {}));
    // NaN compares false with every number, so a plain test for "zero or less" would let it
    // through.
    EXPECT_NO_THROW(PipelineRunner::taskSleep(std::nan(""), {}));

    std::stop_source stop;
    // The time is so long that only the stop can end this sleep.
    auto sleeping =
        std::async(std::launch::async, [&] { PipelineRunner::taskSleep(1.0e12, stop.get_token()); });
    letThreadBlock();
    stop.request_stop();
    // An interrupted sleep throws instead of returning, so a caller cannot mistake it for a pause
    // that ran its full time.
    EXPECT_EQ(journalErrorThrownBy([&] { sleeping.get(); }), JournalError::cancelled());
}

} // namespace
} // namespace jg
