// The composer through the model: the draft written a second after the last
// change, cancelling with and without text, what opening fills in, and
// saving the text as an entry through a real library. Runs inside
// scripts/with-session-bus, so a finished entry's notification meets no
// desktop.
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/FakeChatService.h"
#include "support/FakeComposerDrafts.h"
#include "support/FillingDisk.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::FakeComposerDrafts;
using test::processEventsUntil;
using Draft = ComposerDrafts::Draft;

// Builds a model on a fake clock and a fake draft store, and keeps a handle on both so a test can
// move time and look into the store. A test calls make() before it touches drafts, because the
// factory fills that pointer when a model is built.
class AppModelComposerTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // The model and the test share one store, so drafts put in here are seen by the model.
        // Each new model replaces the pointer, and the store takes its time from the fake clock.
        fixture.drafts = [this](const QString&) {
            drafts = std::make_shared<FakeComposerDrafts>([clock = fixture.clock] { return clock->now(); });
            return drafts;
        };
    }

    AppModel& make()
    {
        // The new model is built before the old one is released, so a reference from an earlier
        // make() is dangling after this line.
        model = fixture.make();
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        return *model;
    }

    QDateTime now() const { return fixture.clock->now(); }
    // What the store holds once every queued write has run.
    std::optional<Draft> savedDraft()
    {
        // This does not cut the model's one-second wait short: text still waiting there is not in
        // the store's queue yet and reads as no draft.
        drafts->flush();
        return drafts->stored();
    }

    test::ModelFixture fixture;
    std::shared_ptr<FakeComposerDrafts> drafts;
    // Declared last, so the model is destroyed before the store handle and the fixture it was made
    // from.
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(AppModelComposerTest, TypingWritesTheDraftOnceASecondAfterTheLastKeystroke)
{
    AppModel& m = make();
    m.openComposer();
    m.setComposerText(QStringLiteral("a"));
    fixture.clock->advance(0.5);
    m.setComposerText(QStringLiteral("ab"));
    fixture.clock->advance(0.5);
    // Typed at 1.0 s, so the draft is due at 2.0 s. Had the first letter's wait not been
    // restarted, something would already be stored at the check at 1.9 s.
    m.setComposerText(QStringLiteral("abc"));
    fixture.clock->advance(0.9);
    EXPECT_EQ(savedDraft(), std::nullopt);

    fixture.clock->advance(0.1);
    EXPECT_EQ(savedDraft(), (Draft{QStringLiteral("abc"), m.composerDate(), now()}));
    EXPECT_EQ(drafts->writes(), 1);
    // With no further change the wait does not start again, so the count stays at one write.
    fixture.clock->advance(5);
    EXPECT_EQ(drafts->writes(), 1);
}

TEST_F(AppModelComposerTest, ADateChangeWritesADraftOnlyWhenThereIsText)
{
    AppModel& m = make();
    m.openComposer();
    // Spaces and a line break count as no text. The store is asked to remove a draft instead of
    // writing one, and the date change that follows adds neither a write nor a second removal.
    m.setComposerText(QStringLiteral(" \n "));
    fixture.clock->advance(2);
    m.setComposerDate(now().addDays(-1));
    fixture.clock->advance(2);
    EXPECT_EQ(savedDraft(), std::nullopt);
    EXPECT_EQ(drafts->writes(), 0);
    EXPECT_EQ(drafts->removals(), 1);

    m.setComposerText(QStringLiteral("Rain"));
    fixture.clock->advance(2);
    const QDateTime twoDaysAgo = now().addDays(-2);
    m.setComposerDate(twoDaysAgo);
    fixture.clock->advance(1);
    EXPECT_EQ(savedDraft().value_or(Draft{}).date, twoDaysAgo);
    // One write for the text and one for the date alone, which shows that a date change starts the
    // wait by itself once there is text.
    EXPECT_EQ(drafts->writes(), 2);
}

TEST_F(AppModelComposerTest, CancellingBlankTextClosesAtOnceAndLeavesNoDraft)
{
    AppModel& m = make();
    // Put in before opening, so that there is an old draft which the blank text has to clear away.
    drafts->put({QStringLiteral("old words"), std::nullopt, now()});
    m.openComposer();
    ASSERT_TRUE(m.showingComposer());
    m.setComposerText(QStringLiteral("  \n\t\n "));

    m.requestCancelComposer();
    EXPECT_FALSE(m.showingComposer());
    EXPECT_FALSE(m.composerConfirmingDiscard());
    EXPECT_EQ(m.composerText(), QString());
    // Goes past the one-second wait, so a write left pending by the cancel would show up here.
    fixture.clock->advance(2);
    EXPECT_EQ(savedDraft(), std::nullopt);
}

TEST_F(AppModelComposerTest, CancellingTextSavesTheDraftAndAsksThenDiscardOrKeepWriting)
{
    AppModel& m = make();
    m.openComposer();
    m.setComposerText(QStringLiteral("Half a thought"));

    // At once, before the debounce would have written it.
    m.requestCancelComposer();
    // Reads the store without a flush and without moving the clock, so the draft can only be there
    // if the cancel wrote it directly.
    EXPECT_EQ(drafts->stored().value_or(Draft{}).text, QStringLiteral("Half a thought"));
    EXPECT_TRUE(m.showingComposer());
    EXPECT_TRUE(m.composerConfirmingDiscard());

    // Keep writing: the view clears the question.
    m.setComposerConfirmingDiscard(false);
    fixture.clock->advance(2);
    EXPECT_EQ(m.composerText(), QStringLiteral("Half a thought"));
    EXPECT_TRUE(m.showingComposer());
    EXPECT_EQ(savedDraft().value_or(Draft{}).text, QStringLiteral("Half a thought"));

    // Cancelling saves the text once more, so the discard has a stored draft to remove as well as
    // the text on screen.
    m.requestCancelComposer();
    m.discardComposer();
    EXPECT_FALSE(m.showingComposer());
    EXPECT_FALSE(m.composerConfirmingDiscard());
    EXPECT_EQ(m.composerText(), QString());
    // A wait still running after the discard would bring the text back here.
    fixture.clock->advance(2);
    EXPECT_EQ(savedDraft(), std::nullopt);
}

TEST_F(AppModelComposerTest, OpeningKeepsUnsavedTextDatedNowAndAPrefillReplacesIt)
{
    AppModel& m = make();
    m.setLeftoverDraftSavedAt(now().addDays(-1));
    m.openComposer();
    EXPECT_EQ(m.leftoverDraftSavedAt(), std::nullopt);
    m.setComposerText(QStringLiteral("unsaved"));
    m.setComposerDate(now().addDays(-3));
    // Closes the sheet without cancelling or discarding, so the text stays in the model for the
    // next opening.
    m.setShowingComposer(false);
    // Moves the clock so that the new date can be told from that of the first opening. The
    // reopened sheet must show the present time, not the date three days back.
    fixture.clock->advance(60);

    m.openComposer();
    EXPECT_EQ(m.composerText(), QStringLiteral("unsaved"));
    EXPECT_EQ(m.composerDate(), now());

    // Already showing: the date the user set stays.
    m.setComposerDate(now().addDays(-1));
    // Opening while the sheet is showing replaces the text but leaves the date alone, unlike the
    // opening from closed above.
    m.openComposer(QStringLiteral("From another app"));
    EXPECT_EQ(m.composerText(), QStringLiteral("From another app"));
    EXPECT_EQ(m.composerDate(), now().addDays(-1));
    EXPECT_TRUE(m.showingComposer());
}

TEST_F(AppModelComposerTest, ASavedDraftComesBackWithItsDateUnlessThatLiesInTheFuture)
{
    const struct {
        const char* name;
        QString text;
        double dateOffsetDays;
        QString expectedText;
        // False means that the composer falls back to the present time. A draft dated tomorrow
        // keeps its words and loses just its date; a blank one gives neither.
        bool keepsDate;
    } cases[] = {
        {"dated yesterday", QStringLiteral("Yesterday's words"), -1, QStringLiteral("Yesterday's words"),
         true},
        {"dated tomorrow", QStringLiteral("Tomorrow's words"), 1, QStringLiteral("Tomorrow's words"), false},
        {"blank", QStringLiteral(" \n"), -1, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so text left from the case before cannot pass for unsaved
        // text.
        AppModel& m = make();
        // Days to seconds: -1 gives -86400, the same time yesterday.
        const QDateTime date = now().addSecs(qint64(c.dateOffsetDays * 86400));
        drafts->put({c.text, date, now().addSecs(-30)});
        m.openComposer();
        EXPECT_EQ(m.composerText(), c.expectedText);
        EXPECT_EQ(m.composerDate(), c.keepsDate ? date : now());
    }
}

TEST_F(AppModelComposerTest, SavingWithoutALanguageModelKeyGivesAFinishedEntryAndOneSync)
{
    AppModel& m = make();
    // The wish to tidy is on but no key is there, so composerTidies() is false and the entry is
    // finished at once instead of going through the pipeline.
    m.settings().setTidyTypedEntries(true);
    ASSERT_FALSE(m.hasDeepSeekKey());
    EXPECT_FALSE(m.composerTidies());
    m.openComposer();
    m.setComposerText(QStringLiteral("  Walked to the river.\n"));
    m.setComposerDate(now().addSecs(-3600));
    // Taken just before the save, so syncs asked for while loading do not matter to the
    // comparison.
    const qint64 syncsBefore = m.syncRequestCount();
    test::LogRecorder log;

    const std::optional<Entry> saved = m.saveComposer();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pipeline.stage, PipelineStage::done);
    // The entry carries the date set in the composer, an hour back, not the moment of saving.
    EXPECT_EQ(saved->createdAt, now().addSecs(-3600));
    // Read back from the library, not from the returned entry. The spaces in front and the line
    // break at the end are gone, which leaves the 4 words that the log line counts.
    EXPECT_EQ(m.store()->load(saved->id).transcript.raw, QStringLiteral("Walked to the river."));
    EXPECT_EQ(m.selectedID(), saved->id);
    EXPECT_TRUE(m.entry(saved->id).has_value());
    EXPECT_EQ(m.syncRequestCount(), syncsBefore + 1);
    EXPECT_FALSE(m.showingComposer());
    EXPECT_EQ(m.composerText(), QString());
    EXPECT_EQ(savedDraft(), std::nullopt);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("composer saved ")),
              QStringList{"composer saved " + saved->id + " (4 words, tidy=false)"});

    // Nothing is left to save.
    EXPECT_EQ(m.saveComposer(), std::nullopt);
}

TEST_F(AppModelComposerTest, SavingWithTheKeySendsARefiningEntryThroughThePipeline)
{
    test::FakeChatService chat;
    // The endpoint, the key and the setting are in place before make(), so the model has them from
    // the start.
    fixture.chatEndpoint = chat.endpoint();
    fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
    fixture.settings->setUseOwnKeys(true);
    AppModel& m = make();
    m.settings().setTidyTypedEntries(true);
    ASSERT_TRUE(m.composerTidies());
    m.openComposer();
    m.setComposerText(QStringLiteral("walked to the river and back"));
    const qint64 syncsBefore = m.syncRequestCount();

    const std::optional<Entry> saved = m.saveComposer();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pipeline.stage, PipelineStage::refining);
    // The save itself marks the entry as being processed; nothing has waited for the pipeline yet.
    EXPECT_TRUE(m.processingStartedAt().contains(saved->id));
    // The pipeline asks for the sync once the entry is done, not the save.
    EXPECT_EQ(m.syncRequestCount(), syncsBefore);
    // The done event asks for the sync; the list may show the entry done a
    // moment before that event is handled.
    ASSERT_TRUE(processEventsUntil([&] { return m.syncRequestCount() == syncsBefore + 1; }));
    EXPECT_EQ(m.entry(saved->id).value_or(Entry{}).pipeline.stage, PipelineStage::done);
    // Shows that the text really went to the chat service. The number of requests is left open.
    EXPECT_GE(chat.calls().size(), 1);
}

TEST_F(AppModelComposerTest, AFailedSaveKeepsTheSheetTextAndDraftUntilALaterSaveClearsIt)
{
    AppModel& m = make();
    m.settings().setTidyTypedEntries(false);
    m.openComposer();
    m.setComposerText(QStringLiteral("Keep me"));
    // Lets the draft be written first, so the failed save has a stored draft that it must leave in
    // place.
    fixture.clock->advance(1);
    // Kept so that the working store can be put back for the second attempt.
    const std::shared_ptr<EntryStore> library = m.store();
    FillingDisk fullDisk(0);
    // The same library folder, but with file calls that go through the full disk. The store is
    // given a pointer to fullDisk, a local, so that object has to outlive its use.
    AppModelProbe::useStore(m, std::make_shared<EntryStore>(fixture.library, EntryStoreOptions{&fullDisk}));
    test::LogRecorder log;

    EXPECT_EQ(m.saveComposer(), std::nullopt);
    EXPECT_TRUE(m.showingComposer());
    EXPECT_EQ(m.composerText(), QStringLiteral("Keep me"));
    EXPECT_EQ(m.composerError(), "The entry could not be saved. The file could not be saved.");
    EXPECT_EQ(savedDraft().value_or(Draft{}).text, QStringLiteral("Keep me"));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("composer save failed: ")).size(), 1);
    // The failed save must leave no partial entry in the library.
    EXPECT_TRUE(m.store()->listAll(true).isEmpty());

    AppModelProbe::useStore(m, library);
    // The same text is saved without being typed again, and success also clears the error shown
    // before.
    ASSERT_TRUE(m.saveComposer().has_value());
    EXPECT_EQ(m.composerError(), std::nullopt);
    EXPECT_FALSE(m.showingComposer());
}

// The home page's draft notice calls the model's operations.
TEST_F(AppModelComposerTest, TheHomeDraftNoticeContinuesInTheComposerOrDiscardsTheDraft)
{
    test::HomeTestBed bed;
    // The bed has a fixture of its own. Lending it this factory makes drafts point to the store of
    // the bed's model, so savedDraft() works here without make().
    bed.fixture.drafts = fixture.drafts;
    AppModel& m = bed.makeModel();
    // From the bed's clock, not this fixture's; the local name hides the now() member.
    const QDateTime now = bed.fixture.clock->now();
    drafts->put({QStringLiteral("Left from last time"), std::nullopt, now.addSecs(-600)});
    // The stored draft and the time the model remembers for it are separate, so both are set by
    // hand, as if left from an earlier run.
    m.setLeftoverDraftSavedAt(now.addSecs(-600));
    HomeView home(m.homeContext());
    home.resize(900, 700);
    HomeNotices* notices = home.findChild<HomeNotices*>();
    ASSERT_NE(notices, nullptr);
    notices->refresh();
    ASSERT_NE(notices->card(HomeNotices::Slot::draft), nullptr);

    notices->card(HomeNotices::Slot::draft)->mainButton()->click();
    EXPECT_TRUE(m.showingComposer());
    EXPECT_EQ(m.composerText(), QStringLiteral("Left from last time"));
    EXPECT_EQ(m.leftoverDraftSavedAt(), std::nullopt);

    // Closes the composer and removes the first draft, so the second half starts clean.
    m.discardComposer();
    drafts->put({QStringLiteral("Another"), std::nullopt, now});
    m.setLeftoverDraftSavedAt(now);
    notices->refresh();
    ASSERT_NE(notices->card(HomeNotices::Slot::draft), nullptr);
    // The card is looked up again after the refresh instead of keeping the earlier pointer. This
    // button drops the draft and its remembered time without opening the composer.
    notices->card(HomeNotices::Slot::draft)->secondaryButton()->click();
    EXPECT_FALSE(m.showingComposer());
    EXPECT_EQ(m.leftoverDraftSavedAt(), std::nullopt);
    EXPECT_EQ(savedDraft(), std::nullopt);
}

} // namespace jg
