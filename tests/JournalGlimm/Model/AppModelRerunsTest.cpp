// Re-running the pipeline over an entry through the model, against fakes of
// the speech and chat services on loopback: which requests start, ask or are
// refused, the undo offered after a finished re-run, and a library that
// refuses writes. Runs inside scripts/with-session-bus, so a finished entry's
// notification never reaches the desktop.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeBusService.h"
#include "support/FakeChatService.h"
#include "support/FakePanels.h"
#include "support/FillingDisk.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using EntryStoreFixtures::writeFile;
using test::FakeChatService;
using test::LoopbackServer;
using test::processEventsUntil;

// The language hint each transcription was sent with ("" for none).
QByteArrayList hintsSent(const LoopbackServer& speech)
{
    // Gives one item for each request, in order of arrival, even when the request has no hint.
    // Comparing the result with a single hint therefore also proves that only one request was
    // sent.
    QByteArrayList hints;
    for (const LoopbackServer::Request& request : speech.requests()) {
        QByteArray hint;
        for (const LoopbackServer::FilePart& part : request.parts) {
            if (part.name == "language_code") {
                hint = part.content;
            }
        }
        hints.append(hint);
    }
    return hints;
}

// The model is declared last and so destroyed first, before the servers, panels and settings it
// works with. The English interface of the base class matters because tests compare whole
// sentences shown to the user.
class AppModelRerunsTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP also keeps the test body from running, so no test meets the null model that
        // this early return leaves behind.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        const QJsonObject transcript{
            {"language_code", "eng"}, {"text", "New words after the walk."}, {"words", QJsonArray{}}};
        // One fixed transcript, with words unlike those add() stores, lets a test tell a replaced
        // text from a kept one.
        speech.replyAlways(
            LoopbackServer::Reply::json(200, QJsonDocument(transcript).toJson(QJsonDocument::Compact)));
        fixture.speechEndpoint = speech.url(QStringLiteral("/v1/speech-to-text"));
        fixture.chatEndpoint = chat.endpoint();
        fixture.keychain->setSecret(QStringLiteral("xi-test"), SecretKey::elevenLabsAPIKey);
        fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        // Signed out, AI work goes through the user's own keys only when asked to.
        fixture.settings->setUseOwnKeys(true);
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    }

    // A finished voice entry with its audio, processed at its creation time,
    // changed by `adjust`, stored and in the list.
    Entry add(int hour, const std::function<void(Entry&)>& adjust = {})
    {
        // The hour is multiplied into a time of day and padded to six digits: 8 gives 80000 and
        // then 080000, so the ID is 2025-03-14_080000_abcde. Entries added in one test need
        // different hours to get different IDs.
        Entry entry = sampleEntry(
            QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')), march14(hour));
        entry.source = EntrySource::voice;
        entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
        entry.title = QStringLiteral("Old title");
        entry.transcript.raw = QStringLiteral("Old words.");
        entry.transcript.provider = QStringLiteral("elevenlabs");
        entry.transcript.tidy = QStringLiteral("Old words, tidied.");
        entry.tags = {QStringLiteral("old")};
        entry.summary = QStringLiteral("Old summary.");
        entry.mood = QStringLiteral("sad");
        entry.language = QStringLiteral("en");
        // Runs after the defaults are set, so a case can override any of them, even remove the
        // audio. That is why the file below is written only if the stored entry still has audio.
        if (adjust) {
            adjust(entry);
        }
        const Entry stored = model->store()->create(entry);
        if (stored.audio) {
            writeFile(model->store()->audioURL(stored), "audio");
        }
        // The entry went straight into the store, so the model has to read the library again
        // before it can be asked to re-run it.
        model->reloadEntries();
        EXPECT_TRUE(model->entry(stored.id).has_value());
        return stored;
    }

    // Reads from the store, so a test can tell what was written from what the model's list shows.
    Entry stored(const QString& id) const { return model->store()->load(id); }

    LoopbackServer speech;
    FakeChatService chat;
    test::FakePanels panels;
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(AppModelRerunsTest, ARequestIsRefusedAskedAboutOrStartedAsTheEntryDemands)
{
    enum class Outcome { refused, asks, starts };
    // The stage is looked at only for cases that start; refused and asking cases leave it at its
    // default.
    struct Case {
        const char* name;
        std::function<void(Entry&)> given;
        RerunMode mode;
        Outcome outcome;
        PipelineStage startsAt = PipelineStage::recorded;
    };
    const auto typed = [](Entry& e) {
        e.source = EntrySource::text;
        e.audio.reset();
    };
    // A change shortly after processing is tolerated: 2 seconds later the re-run starts, 5 seconds
    // later the user is asked first, since the re-run could replace edits.
    const Case cases[] = {
        {"transcribing a typed entry", typed, RerunMode::transcribe, Outcome::refused},
        {"an entry being tidied", [](Entry& e) { e.pipeline.stage = PipelineStage::refining; },
         RerunMode::tidy, Outcome::refused},
        {"an entry changed 5 s after processing",
         [](Entry& e) { e.updatedAt = e.pipeline.updatedAt.addSecs(5); }, RerunMode::tidy, Outcome::asks},
        {"an entry changed 2 s after processing",
         [](Entry& e) { e.updatedAt = e.pipeline.updatedAt.addSecs(2); }, RerunMode::tidy, Outcome::starts,
         PipelineStage::refining},
        {"tidying a typed entry without raw text",
         [&](Entry& e) {
             // Without raw text there is nothing to tidy from, so the run starts at the recorded
             // stage and not at refining, even though tidying was asked for.
             typed(e);
             e.transcript.raw = EntryText();
         },
         RerunMode::tidy, Outcome::starts, PipelineStage::recorded},
        {"a failed entry changed long after",
         [](Entry& e) {
             // A minute is well beyond the 5 seconds that make a finished entry ask, yet a failed
             // one starts at once.
             e.pipeline.stage = PipelineStage::failed;
             e.updatedAt = e.pipeline.updatedAt.addSecs(60);
         },
         RerunMode::transcribe, Outcome::starts, PipelineStage::recorded},
        {"an entry waiting for the account",
         [](Entry& e) {
             // The refining stage alone means a run in progress and is refused, as in the second
             // case. The error text is what marks this entry as waiting, so it may start.
             e.pipeline.stage = PipelineStage::refining;
             e.pipeline.lastError = QStringLiteral("Waiting for the account (signed_out): sign in");
         },
         RerunMode::tidy, Outcome::starts, PipelineStage::refining},
    };
    int hour = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry before = add(hour++, c.given);
        const std::optional<QString> hint = QStringLiteral("id");

        model->requestRerun(before.id, c.mode, hint);

        switch (c.outcome) {
        case Outcome::refused:
        case Outcome::asks:
            // The whole entry is compared, so a refusal or a question must not write at all, not
            // even a new revision.
            EXPECT_EQ(stored(before.id), before);
            EXPECT_FALSE(AppModelProbe::hasPendingUndo(*model, before.id));
            EXPECT_EQ(model->pendingRerun(), c.outcome == Outcome::asks
                                                 ? std::optional(PendingRerun{before.id, c.mode, hint})
                                                 : std::nullopt);
            break;
        case Outcome::starts: {
            // Read right after the request, before the test runs the event loop, to see the reset
            // entry and not the progress of the run. The revision is up by exactly one, so the
            // reset is a single write.
            const Entry reset = *model->entry(before.id);
            EXPECT_EQ(reset.pipeline.stage, c.startsAt);
            EXPECT_EQ(reset.pipeline.failedStage, std::nullopt);
            EXPECT_EQ(reset.pipeline.attempts, 0);
            EXPECT_EQ(reset.pipeline.lastError, std::nullopt);
            EXPECT_EQ(reset.pipeline.updatedAt, before.pipeline.updatedAt);
            EXPECT_EQ(reset.revision, before.revision + 1);
            EXPECT_EQ(reset.title, before.title) << "the texts stay until the run replaces them";
            EXPECT_TRUE(AppModelProbe::hasPendingUndo(*model, before.id));
            EXPECT_EQ(model->pendingRerun(), std::nullopt);
            break;
        }
        }
        // Drops the question an asking case left open, so that the next case starts without one.
        model->setPendingRerun(std::nullopt);
    }
}

TEST_F(AppModelRerunsTest, AFinishedRetranscriptionOffersItsUndoWhichPutsEveryTextBack)
{
    // The entry holds a language with a region, while the service is sent the bare language: id-ID
    // becomes the hint id checked below.
    const Entry before = add(8, [](Entry& e) { e.language = QStringLiteral("id-ID"); });
    // Holding the chat answers stops the run after the transcription, which leaves time to hand
    // the entry over again while the run is surely active.
    chat.holdAnswers();

    model->retranscribeInEntryLanguage(before.id);
    ASSERT_TRUE(chat.waitForCalls(2));
    // The run is the shared runner's: a second hand-over, as a resume after a
    // wake makes, joins it instead of transcribing beside it.
    EXPECT_TRUE(model->runner()->activeEntryIDs().contains(before.id));
    // If this started a run of its own, the speech fake would get a second request and the
    // comparison with a single hint would fail.
    model->process(before.id);
    chat.release(FakeChatService::labelKey);
    chat.release(1);
    ASSERT_TRUE(processEventsUntil([&] { return model->rerunUndo().has_value(); }));

    EXPECT_EQ(hintsSent(speech), QByteArrayList{"id"});
    // The expected offer is built from the entry as it was before the run. The fake clock stands
    // still, so the expiry is exactly 30 seconds from now.
    RerunUndo offered = RerunUndo::snapshot(before, RerunMode::transcribe);
    offered.expiresAt = fixture.clock->now().addSecs(30);
    EXPECT_EQ(model->rerunUndo(), offered);
    const Entry rerun = stored(before.id);
    EXPECT_EQ(rerun.transcript.raw, "New words after the walk.");
    EXPECT_EQ(rerun.language, "en");
    EXPECT_EQ(rerun.title, FakeChatService::label().value("title").toString());
    EXPECT_NE(rerun.transcript.provider, before.transcript.provider);

    // After a transcription the undo also restores the raw text, the provider and the language,
    // which a tidying's undo leaves alone, as a later test shows.
    model->undoRerun();

    EXPECT_EQ(model->rerunUndo(), std::nullopt);
    const Entry undone = stored(before.id);
    EXPECT_EQ(undone.title, before.title);
    EXPECT_EQ(undone.transcript.raw, before.transcript.raw);
    EXPECT_EQ(undone.transcript.tidy, before.transcript.tidy);
    EXPECT_EQ(undone.transcript.provider, before.transcript.provider);
    EXPECT_EQ(undone.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(undone.tags, before.tags);
    EXPECT_EQ(undone.summary, before.summary);
    EXPECT_EQ(undone.mood, before.mood);
    EXPECT_EQ(undone.language, before.language);
    EXPECT_EQ(model->entry(before.id), undone);
    EXPECT_EQ(model->savedFlashID(), before.id);
}

TEST_F(AppModelRerunsTest, AFailedReRunOffersNoUndo)
{
    const Entry entry = add(8);
    // The entry still names its audio, but the file is gone, so the run starts and then fails at
    // transcribing.
    QFile::remove(model->store()->audioURL(entry));

    model->rerun(entry.id, RerunMode::transcribe);
    // The old texts are set aside as soon as the run starts. A failure drops them without an
    // offer, so the wait is for them to go and not for an undo to come.
    EXPECT_TRUE(AppModelProbe::hasPendingUndo(*model, entry.id));
    EXPECT_TRUE(processEventsUntil([&] { return !AppModelProbe::hasPendingUndo(*model, entry.id); }));

    EXPECT_EQ(stored(entry.id).pipeline.stage, PipelineStage::failed);
    EXPECT_EQ(model->rerunUndo(), std::nullopt);
}

TEST_F(AppModelRerunsTest, TheUndoWaitsWhileItsEntryIsProcessedAgainAndANewReRunWithdrawsIt)
{
    const Entry before = add(8);
    // Plays a finished tidying without any service: the old texts are set aside, new ones are
    // written, and the event for the done stage turns what was set aside into an offer. That event
    // has to come last.
    const auto offerUndo = [&] {
        RerunUndo undo = RerunUndo::snapshot(before, RerunMode::tidy);
        AppModelProbe::addPendingUndo(*model, undo);
        // Raw text, provider and language change here as well, although the undo is for a tidying,
        // so that the checks below can show it leaving them as they are.
        model->store()->update(before.id, fixture.clock->now(), [](Entry& e) {
            e.title = QStringLiteral("New title");
            e.transcript.tidy = QStringLiteral("New words, tidied.");
            e.transcript.raw = QStringLiteral("New words.");
            e.transcript.provider = QStringLiteral("import");
            e.language = QStringLiteral("id");
        });
        AppModelProbe::handle(*model, PipelineEvent::stageChanged(before.id, PipelineStage::done));
        ASSERT_TRUE(model->rerunUndo().has_value());
    };
    // Writes the stage to the store before sending the event, so that the model finds both in
    // agreement when it handles the event.
    const auto setStage = [&](PipelineStage stage) {
        model->store()->change(before.id, [stage](Entry& e) {
            e.pipeline.stage = stage;
            return true;
        });
        AppModelProbe::handle(*model, PipelineEvent::stageChanged(before.id, stage));
    };
    offerUndo();

    setStage(PipelineStage::refining);
    const Entry busy = stored(before.id);
    // The undo must neither write over an entry being processed nor be used up by the attempt: the
    // offer stands, and the same call succeeds once the stage is done again.
    model->undoRerun();
    EXPECT_TRUE(model->rerunUndo().has_value());
    EXPECT_EQ(stored(before.id), busy);

    setStage(PipelineStage::done);
    model->undoRerun();
    const Entry undone = stored(before.id);
    EXPECT_EQ(model->rerunUndo(), std::nullopt);
    EXPECT_EQ(undone.title, before.title);
    EXPECT_EQ(undone.transcript.tidy, before.transcript.tidy);
    EXPECT_EQ(undone.transcript.raw, "New words.") << "a re-tidy leaves the transcript and language";
    EXPECT_EQ(undone.transcript.provider, "import");
    EXPECT_EQ(undone.language, "id");

    // The first offer was spent by the undo, so a new one is made for the re-run to withdraw.
    offerUndo();
    model->rerun(before.id, RerunMode::tidy);
    EXPECT_EQ(model->rerunUndo(), std::nullopt);
}

TEST_F(AppModelRerunsTest, AReRunTheLibraryCannotStoreTellsTheUser)
{
    const Entry entry = add(8);
    // Kept from before the request, to show that a reset which could not be stored does not appear
    // in the list either.
    const QList<Entry> shown = model->entries();
    FillingDisk fullDisk(0);
    // Both stores work on the same library folder, so the entry added through the first is there
    // for the second, and only the writing fails.
    AppModelProbe::useStore(*model,
                            std::make_shared<EntryStore>(fixture.library, EntryStoreOptions{&fullDisk}));
    test::LogRecorder log;

    model->requestRerun(entry.id, RerunMode::tidy);

    EXPECT_EQ(log.linesStartingWith(QStringLiteral("rerun failed: ")).size(), 1);
    // The notice joins the model's own sentence to the store's reason and carries the entry's ID,
    // so it belongs to the entry that could not be re-run.
    EXPECT_EQ(model->actionNotice(),
              (ActionNotice{entry.id, "The entry could not be saved. The file could not be saved."}));
    EXPECT_EQ(model->entries(), shown);
    EXPECT_FALSE(AppModelProbe::hasPendingUndo(*model, entry.id));
}

} // namespace jg
