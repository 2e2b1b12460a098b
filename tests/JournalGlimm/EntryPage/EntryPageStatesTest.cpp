// The entry page's states and actions on the real model: which card and body
// show for each pipeline state, the progress steps and clock, Retry, the
// action bar's copy flash and menu, the re-run undo chip and the notice card.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/EntryPage/ActionBarButton.h"
#include "JournalGlimm/EntryPage/ActionNoticeCard.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryActionBar.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/FailureCard.h"
#include "JournalGlimm/EntryPage/PipelineProgressView.h"
#include "JournalGlimm/EntryPage/PipelineSteps.h"
#include "JournalGlimm/EntryPage/RerunUndoChip.h"
#include "JournalGlimm/EntryPage/Shimmer.h"
#include "JournalGlimm/EntryPage/WaitingCard.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/RoleMenu.h"
#include "support/EntryPageFixture.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>

namespace jg {

namespace {

using namespace test::EntryPageSamples;
using Steps = PipelineSteps::StepState;

// Builds the `lastError` text that marks an entry as held for the account. Both places are filled
// in one call, so a percent sign in the summary is not taken for a place to fill.
QString waitingFor(PlanBlock block)
{
    return QStringLiteral("Waiting for the account (%1): %2")
        .arg(PlanBlocks::rawValue(block), PlanBlocks::summary(block));
}

class EntryPageStatesTest : public test::EntryPageFixture {
protected:
    // A voice entry told apart by `minute`, in the given pipeline state.
    static Entry inState(int minute, PipelineStage stage, EntrySource source,
                         std::optional<QString> lastError)
    {
        // Starts from a finished voice entry and overrides only the source, the stage and the
        // error, so the cases differ in nothing else but their ID. Callers pass a new `minute` for
        // each case to keep the IDs apart.
        Entry entry = voiceDone(sampleID(minute), createdAt());
        entry.source = source;
        entry.pipeline.stage = stage;
        entry.pipeline.lastError = std::move(lastError);
        return entry;
    }

    // Asks whether the widget would be visible if the page were, so the answer does not depend on
    // the page's own window being on screen. A hidden slot between the two makes it false.
    bool shows(const QWidget* widget) const { return widget->isVisibleTo(page.get()); }

    // Lists the texts in menu order with a dash for a separator. Each action keeps its position,
    // so an index in the list is also the index in `menu.actions()`.
    QStringList menuTexts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* action : menu.actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return texts;
    }
};

} // namespace

// Checks the plain rules without a page or a model: the stage and whether the entry was typed give
// the current step, and two times give the clock's text.
TEST(PipelineStepsRulesTest, StepsFollowTheStageAndTheClockNeverRunsBackwards)
{
    struct Case {
        PipelineStage stage;
        bool typed;
        int current;
        Steps first;
        Steps second;
    };
    // A typed entry has nothing to transcribe, so it stands at step 2 with step 1 done even while
    // it is only queued. A voice entry stays at step 1 until it is refining.
    const Case cases[] = {
        {PipelineStage::recorded, false, 1, Steps::current, Steps::pending},
        {PipelineStage::transcribing, false, 1, Steps::current, Steps::pending},
        {PipelineStage::refining, false, 2, Steps::done, Steps::current},
        {PipelineStage::recorded, true, 2, Steps::done, Steps::current},
        {PipelineStage::refining, true, 2, Steps::done, Steps::current},
    };
    for (const Case& c : cases) {
        const int current = PipelineSteps::currentStep(c.stage, c.typed);
        EXPECT_EQ(current, c.current) << int(c.stage) << c.typed;
        EXPECT_EQ(PipelineSteps::stepState(1, current), c.first);
        EXPECT_EQ(PipelineSteps::stepState(2, current), c.second);
    }
    const QDateTime since(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    // Fractions of a second are dropped and a start in the future counts as zero. 247,000 ms are
    // 247 s, 4 min 7 s. Hours appear from 3,600 s on, and the minutes then take two digits: 3,729
    // s are 1 h 2 min 9 s.
    const std::pair<qint64, const char*> clocks[] = {{-5000, "0:00"},      {0, "0:00"},
                                                     {999, "0:00"},        {247000, "4:07"},
                                                     {3600000, "1:00:00"}, {3729000, "1:02:09"}};
    for (const auto& [milliseconds, text] : clocks) {
        EXPECT_EQ(PipelineSteps::elapsedText(since, since.addMSecs(milliseconds)), text) << milliseconds;
    }
}

TEST_F(EntryPageStatesTest, TheCardAndTheBodyFollowTheStageTheHoldAndTheSync)
{
    struct Case {
        const char* name;
        PipelineStage stage;
        EntrySource source;
        std::optional<QString> lastError;
        bool synced;
        bool failureCard;
        bool waitingCard;
        bool progress;
        std::optional<QString> chip;
    };
    const auto voice = EntrySource::voice;
    const auto text = EntrySource::text;
    const QString signedOut = waitingFor(PlanBlock::signedOut);
    const QString expired = waitingFor(PlanBlock::sessionExpired);
    const QString network = QStringLiteral("Waiting for network: offline");
    // The stage decides before the error text does. The hold's text brings the waiting card only
    // while the entry is unfinished: a failed entry with the same text shows the failure card, and
    // a done one shows neither card. Waiting for the network is not a hold, so that entry keeps
    // its progress.
    const Case cases[] = {
        {"queued voice", PipelineStage::recorded, voice, std::nullopt, false, false, false, true,
         "Transcribing…"},
        {"queued written", PipelineStage::recorded, text, std::nullopt, false, false, false, true,
         "Tidying…"},
        {"transcribing", PipelineStage::transcribing, voice, std::nullopt, false, false, false, true,
         "Transcribing…"},
        {"waiting for the network", PipelineStage::transcribing, voice, network, false, false, false, true,
         "Transcribing…"},
        {"refining", PipelineStage::refining, text, std::nullopt, true, false, false, true, "Tidying…"},
        {"held, signed out", PipelineStage::transcribing, voice, signedOut, false, false, true, false,
         "Waiting"},
        {"held, session expired", PipelineStage::refining, text, expired, true, false, true, false,
         "Waiting"},
        {"held while queued", PipelineStage::recorded, voice, signedOut, false, false, true, false,
         "Waiting"},
        {"failed", PipelineStage::failed, voice, "Cancelled", false, true, false, false, "Failed"},
        {"failed with a hold's text", PipelineStage::failed, text, signedOut, true, true, false, false,
         "Failed"},
        {"done", PipelineStage::done, voice, std::nullopt, false, false, false, false, std::nullopt},
        {"done and synced", PipelineStage::done, voice, signedOut, true, false, false, false, "Synced"},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry entry = inState(minute++, c.stage, c.source, c.lastError);
        open(entry);
        EXPECT_EQ(shows(page->failureCard()), c.failureCard);
        EXPECT_EQ(shows(page->waitingCard()), c.waitingCard);
        // The slot must go with its cards. Left visible without one, it would still count as shown
        // content above the body.
        EXPECT_EQ(shows(page->stateCardSlot()), c.failureCard || c.waitingCard);
        EXPECT_EQ(shows(page->progressView()), c.progress);
        // The editor and the progress exclude each other, so held and failed entries keep their
        // words editable. `bodyEditor()` can be null, which is why it is tested before its
        // visibility.
        EXPECT_EQ(page->bodyEditor() != nullptr && shows(page->bodyEditor()), !c.progress);
        // The chip is worked out straight from the entry and the flag, so a case can claim to be
        // synced without any sync having run. Only a done entry turns that flag into "Synced"; a
        // held or refining one keeps its own chip.
        const std::optional<EntryHeaderView::StatusChip> chip = EntryHeaderView::statusChip(entry, c.synced);
        EXPECT_EQ(chip ? std::optional<QString>(chip->text) : std::optional<QString>(), c.chip);
    }
}

TEST_F(EntryPageStatesTest, TheProgressShowsTheStepsTheClockAndTheWordsSoFar)
{
    Entry entry = processing(sampleID(), createdAt());
    // 83 seconds before the fake clock's start, which the steps must show as 1:23.
    entry.pipeline.updatedAt = test::FakeClock::defaultStart().addSecs(-83);
    open(entry);
    PipelineProgressView& progress = *page->progressView();
    // Before the model knows when processing began, the clock counts from
    // the last pipeline change.
    EXPECT_EQ(progress.steps()->elapsed(), "1:23");
    EXPECT_EQ(progress.steps()->accessibleName(), "Step 1 of 2: transcribing");
    EXPECT_TRUE(shows(progress.placeholder()));
    EXPECT_EQ(progress.shownText(), QString());

    // From here on the known start of processing wins over the last pipeline change, so the clock
    // falls from 1:23 to 0:07.
    model->setProcessingStartedAt(entry.id, fixture.clock->now().addSecs(-7));
    // The stage and the first words arrive in one change, as a reload would bring them: the step
    // moves on and the words take the placeholder's place.
    model->store()->change(entry.id, [](Entry& stored) {
        stored.pipeline.stage = PipelineStage::refining;
        stored.transcript.raw = QStringLiteral("The first words.");
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_EQ(progress.steps()->elapsed(), "0:07");
    // 7 + 60 seconds make 1:07. There is no `settle()` in between, so the shown time has to follow
    // the clock's advance by itself.
    fixture.clock->advance(60);
    EXPECT_EQ(progress.steps()->elapsed(), "1:07");
    EXPECT_EQ(progress.steps()->accessibleName(), "Step 2 of 2: tidying");
    EXPECT_FALSE(shows(progress.placeholder()));
    EXPECT_EQ(progress.shownText(), "The first words.");
}

TEST_F(EntryPageStatesTest, TheFailureCardOffersSettingsOnlyForAKeyAndTheSignInCardLeadsToTheAccount)
{
    Entry entry = voiceDone(sampleID(), createdAt());
    entry.pipeline.stage = PipelineStage::failed;
    entry.pipeline.failedStage = PipelineStage::refining;
    // The name of the key in this text is what turns the card's advice from a plain retry to the
    // settings, with Retry as the second button.
    entry.pipeline.lastError = QStringLiteral("Missing API key: DEEPSEEK_API_KEY");
    open(entry);
    FailureCard& failure = *page->failureCard();
    EXPECT_EQ(failure.message()->text(), "Add your DeepSeek API key in Settings to tidy this entry.");
    EXPECT_EQ(failure.plainButton()->text(), "Retry");
    EXPECT_EQ(failure.filledButton()->text(), "Open Settings");
    // The model counts the requests to open the settings, so the click is proved by a rise of
    // exactly one and not by a fixed value.
    const qint64 requests = model->settingsOpenRequest();
    QTest::mouseClick(failure.filledButton(), Qt::LeftButton);
    EXPECT_EQ(model->settingsOpenRequest(), requests + 1);

    Entry held = voiceDone(sampleID(1), createdAt());
    // The source picks the words on the card: a written entry speaks of tidying the writing, while
    // a voice entry held the same way speaks of recordings.
    held.source = EntrySource::text;
    held.pipeline.stage = PipelineStage::refining;
    held.pipeline.lastError = waitingFor(PlanBlock::signedOut);
    open(held);
    WaitingCard& waiting = *page->waitingCard();
    EXPECT_EQ(waiting.message()->text(), "Sign in to tidy your writing. It is saved and waits here.");
    EXPECT_FALSE(shows(waiting.plainButton()));
    EXPECT_EQ(waiting.filledButton()->text(), "Sign in");
    QTest::mouseClick(waiting.filledButton(), Qt::LeftButton);
    EXPECT_EQ(model->account().requestedTab(), "account");
}

TEST_F(EntryPageStatesTest, AHeldEntryAsksForWhatTheHomePageAsksFor)
{
    // Own keys chosen but none stored, and signed out: the work waits for
    // the account, yet a key would unblock it as well as signing in.
    model->settings().setUseOwnKeys(true);
    Entry held = voiceDone(sampleID(), createdAt());
    held.pipeline.stage = PipelineStage::transcribing;
    held.pipeline.lastError = waitingFor(PlanBlock::signedOut);
    open(held);
    WaitingCard& waiting = *page->waitingCard();
    // Works out the home page's first notice anew at each call, from the model's present state.
    // Without a notice it gives an empty string, which cannot equal the card's message, so a
    // missing notice fails the comparison.
    const auto homeSays = [&] {
        const QList<HomeNotices::Notice> notices =
            HomeNotices::notices(model->homeContext(), RecoveryNotices::shared(), fixture.clock->now());
        return notices.isEmpty() ? QString() : notices.first().message;
    };
    // The stored error still says signed out. The card's words come from the present settings, not
    // from that text alone, and so they ask for the key.
    EXPECT_EQ(waiting.message()->text(),
              "Add your ElevenLabs key so recordings become text. You can still record now.");
    EXPECT_EQ(waiting.message()->text(), homeSays());
    EXPECT_EQ(waiting.filledButton()->text(), "Open Settings");
    const qint64 requests = model->settingsOpenRequest();
    QTest::mouseClick(waiting.filledButton(), Qt::LeftButton);
    EXPECT_EQ(model->settingsOpenRequest(), requests + 1);

    // Back to the account: both ask to sign in, and the card follows at once.
    model->settings().setUseOwnKeys(false);
    // The entry is neither changed nor opened again: the same card must take its new words and
    // button from the changed setting.
    settle();
    EXPECT_EQ(waiting.message()->text(), "Sign in to turn your recordings into text.");
    EXPECT_EQ(waiting.message()->text(), homeSays());
    EXPECT_EQ(waiting.filledButton()->text(), "Sign in");
    QTest::mouseClick(waiting.filledButton(), Qt::LeftButton);
    EXPECT_EQ(model->account().requestedTab(), "account");
}

TEST_F(EntryPageStatesTest, CopyPutsTheMarkdownOnTheClipboardAndTheFlashLastsTwoSecondsAfterTheLastCopy)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    EntryActionBar& bar = *page->actionBar();
    ActionBarButton& copy = *bar.copyButton();
    EXPECT_EQ(copy.text(), "Copy");
    QTest::mouseClick(&copy, Qt::LeftButton);
    // The expected text is rendered from the model's copy of the entry, the one the page works on,
    // not from the local one the test built.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              MarkdownRenderer::render(*model->entry(entry.id), EntryStore::attachmentsFolderName));
    EXPECT_EQ(copy.text(), "Copied");
    EXPECT_EQ(copy.systemImage(), "checkmark");
    EXPECT_EQ(copy.accessibleDescription(), "Copied");

    // The second copy starts the two seconds anew. The first flash would end at 2.0 s; the copy at
    // 1.5 s moves the end to 3.5 s. At 3.4 s the button still says "Copied", and the last 0.1 s
    // turns it back.
    fixture.clock->advance(1.5);
    QTest::mouseClick(&copy, Qt::LeftButton);
    fixture.clock->advance(1.9);
    EXPECT_EQ(copy.text(), "Copied");
    fixture.clock->advance(0.1);
    EXPECT_EQ(copy.text(), "Copy");
    // The description must go along with the text, or a screen reader would go on announcing a
    // finished copy.
    EXPECT_EQ(copy.accessibleDescription(), QString());
}

TEST_F(EntryPageStatesTest, TheMoreMenuOffersWhatTheEntryAllows)
{
    struct Case {
        const char* name;
        PipelineStage stage;
        EntrySource source;
        std::optional<QString> lastError;
        bool rerunEnabled;
        QStringList reruns;
    };
    const QStringList both{"Re-transcribe", "Re-tidy"};
    // Work under way locks the re-run, but a hold does not: the last two cases share stage and
    // source and differ only in the error text. The submenu lists its modes even while it is
    // disabled, and a typed entry has nothing to transcribe again.
    const Case cases[] = {
        {"done voice", PipelineStage::done, EntrySource::voice, std::nullopt, true, both},
        {"typed", PipelineStage::done, EntrySource::text, std::nullopt, true, {"Re-tidy"}},
        {"failed", PipelineStage::failed, EntrySource::voice, "Cancelled", true, both},
        {"transcribing", PipelineStage::transcribing, EntrySource::voice, std::nullopt, false, both},
        {"held for sign-in", PipelineStage::transcribing, EntrySource::voice,
         waitingFor(PlanBlock::sessionExpired), true, both},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(inState(minute++, c.stage, c.source, c.lastError));
        // Made without a parent, the menu belongs to the test, and the pointer deletes it at the
        // end of each round.
        std::unique_ptr<QMenu> menu(page->actionBar()->makeMoreMenu(nullptr));
        EXPECT_EQ(menuTexts(*menu), QStringList({"Export…", "Show in Files", "Re-run AI", "—", "Delete…"}));
        for (QAction* action : menu->actions()) {
            // Only the action with a submenu, "Re-run AI", may be disabled. All others, the
            // separator included, must stay enabled in every state.
            EXPECT_EQ(action->isEnabled(), action->menu() == nullptr || c.rerunEnabled)
                << action->text().toStdString();
        }
        EXPECT_EQ(menuTexts(*menu->actions().at(2)->menu()), c.reruns);
    }

    // The last entry's delete asks the main window for a confirmation.
    std::unique_ptr<QMenu> menu(page->actionBar()->makeMoreMenu(nullptr));
    // Index 4 is "Delete…", because the separator takes index 3.
    EXPECT_TRUE(RoleMenu::isDestructive(menu->actions().at(4)));
    ASSERT_NE(qobject_cast<RoleMenu*>(menu.get()), nullptr);
    // Triggering only records which entry is to be deleted; the confirmation has to come before
    // anything is removed.
    menu->actions().at(4)->trigger();
    EXPECT_EQ(model->pendingDeleteID(), page->entryID());
}

TEST_F(EntryPageStatesTest, TheUndoChipCountsWholeSecondsUpNeverBelowZeroAndPutsTheWordsBack)
{
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    RerunUndoChip& chip = *page->undoChip();
    EXPECT_FALSE(shows(page->undoChipSlot()));

    RerunUndo undo = RerunUndo::snapshot(entry, RerunMode::tidy);
    // A title the entry does not have, so that putting the words back can be told from leaving the
    // entry as it is.
    undo.title = QStringLiteral("The title from before");
    // 29.2 seconds are left, and a started second counts as a whole one, so the chip says 30s.
    undo.expiresAt = fixture.clock->now().addMSecs(29200);
    model->setRerunUndo(undo);
    settle();
    ASSERT_TRUE(shows(page->undoChipSlot()));
    EXPECT_EQ(chip.text(), QStringLiteral("Undo re-tidy \u00B7 30s"));
    EXPECT_EQ(chip.accessibleName(), "Undo re-tidy");
    // This goes 0.3 seconds past the expiry. The chip must stop at 0s and not count into negative
    // numbers; the explicit refresh makes it count again at this moment.
    fixture.clock->advance(29.5);
    chip.refresh();
    EXPECT_EQ(chip.text(), QStringLiteral("Undo re-tidy \u00B7 0s"));

    // Only the mode changes and the expiry stays in the past, so the words of the chip change
    // while the count remains at 0s.
    undo.mode = RerunMode::transcribe;
    model->setRerunUndo(undo);
    settle();
    EXPECT_EQ(chip.text(), QStringLiteral("Undo re-transcribe \u00B7 0s"));
    EXPECT_EQ(chip.accessibleName(), "Undo re-transcribe");

    // The undo is still in the model although its time has run out, and as long as the chip is
    // there a click on it must work.
    QTest::mouseClick(&chip, Qt::LeftButton);
    settle();
    EXPECT_EQ(stored(entry.id).title, "The title from before");
    EXPECT_EQ(model->rerunUndo(), std::nullopt);
    EXPECT_FALSE(shows(page->undoChipSlot()));
}

TEST_F(EntryPageStatesTest, AFailedExportShowsItsNoticeOnThatEntryOnlyUntilDismissedOrASuccess)
{
    // The second entry is added before the first is opened, so the page stays on `entry` while
    // exports and notices concern `other`.
    const Entry other = add(*model, voiceDone(sampleID(1), createdAt()));
    const Entry entry = voiceDone(sampleID(), createdAt());
    open(entry);
    ActionNoticeCard& notice = *page->noticeCard();
    EXPECT_FALSE(shows(page->noticeSlot()));

    test::LogRecorder log;
    const QString blocked = fixture.folder(QStringLiteral("blocked"));
    // Opening for writing creates the file, and the temporary object closes it again at the end of
    // the statement.
    QFile(blocked + QStringLiteral("/x")).open(QIODevice::WriteOnly);
    // A file where a folder should be: nothing can be written below it.
    EXPECT_FALSE(model->performExport(*model->entry(entry.id), blocked + QStringLiteral("/x/entry.md")));
    settle();
    ASSERT_TRUE(shows(page->noticeSlot()));
    EXPECT_TRUE(notice.message()->text().startsWith("The entry could not be exported. "));
    // One failed export logs exactly one line. The recorder is created just before the attempt, so
    // it holds nothing from the setup.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("export failed: ")).size(), 1);

    // Another entry's export changes nothing here.
    EXPECT_TRUE(model->performExport(*model->entry(other.id), blocked + QStringLiteral("/other.md")));
    settle();
    EXPECT_TRUE(shows(page->noticeSlot()));
    // A success of this entry clears it; so does Dismiss after a new failure.
    EXPECT_TRUE(model->performExport(*model->entry(entry.id), blocked + QStringLiteral("/entry.md")));
    settle();
    EXPECT_FALSE(shows(page->noticeSlot()));
    // The size of a file is in bytes, so the expected text is measured as UTF-8 and not by its
    // count of UTF-16 units.
    EXPECT_EQ(
        QFile(blocked + QStringLiteral("/entry.md")).size(),
        MarkdownRenderer::render(*model->entry(entry.id), EntryStore::attachmentsFolderName).toUtf8().size());

    // The model now holds a notice, but for an entry this page does not show, so the slot has to
    // stay hidden.
    model->setActionNotice(ActionNotice{other.id, QStringLiteral("About the other entry.")});
    settle();
    EXPECT_FALSE(shows(page->noticeSlot()));
    model->setActionNotice(ActionNotice{entry.id, QStringLiteral("About this one.")});
    settle();
    ASSERT_TRUE(shows(page->noticeSlot()));
    EXPECT_EQ(notice.message()->text(), "About this one.");
    QTest::mouseClick(notice.plainButton(), Qt::LeftButton);
    settle();
    // Dismissing clears the notice in the model, not just the card, so it cannot come back when
    // the page is refreshed.
    EXPECT_EQ(model->actionNotice(), std::nullopt);
    EXPECT_FALSE(shows(page->noticeSlot()));
}

// Retry through the model's own runner: with the keys present and the speech
// service unreachable, the new run transcribes and then waits for the
// network, so the entry stays on its way.
class EntryPageRetryTest : public EntryPageStatesTest {
protected:
    // The keys and the setting are in place before the base class sets up, so whatever it builds
    // finds them from the start.
    void SetUp() override
    {
        fixture.keychain->setSecret(QStringLiteral("xi-test"), SecretKey::elevenLabsAPIKey);
        fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        fixture.settings->setUseOwnKeys(true);
        EntryPageStatesTest::SetUp();
    }
};

TEST_F(EntryPageRetryTest, RetryRunsTheFailedEntryAgainAndShowsItsProgressFromZero)
{
    Entry entry = voiceDone(sampleID(), createdAt());
    entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
    entry.pipeline.stage = PipelineStage::failed;
    entry.pipeline.failedStage = PipelineStage::transcribing;
    entry.pipeline.lastError = QStringLiteral("Network problem: The request timed out");
    open(entry);
    // Written after `open`, because the path is asked for with the model's own copy of the entry.
    // The new run needs a recording to send; its content does not matter, as the service is not
    // reached.
    EntryStoreFixtures::writeFile(model->store()->audioURL(*model->entry(entry.id)), "audio");
    FailureCard& failure = *page->failureCard();
    EXPECT_EQ(failure.message()->text(), "The connection timed out. Try again.");
    // A timeout needs no settings, so Retry is the only button and takes the filled place. With a
    // missing key it is the plain button beside "Open Settings".
    EXPECT_FALSE(shows(failure.plainButton()));
    ASSERT_EQ(failure.filledButton()->text(), "Retry");

    QTest::mouseClick(failure.filledButton(), Qt::LeftButton);
    // Checked before any events are processed: the click itself must record the start, or the
    // progress would first count from an older time.
    EXPECT_EQ(model->processingStartedAt().value(entry.id), fixture.clock->now());
    // The run goes on asynchronously, so the test waits for the progress to show and lets the page
    // settle before each look at it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        settle();
        return shows(page->progressView());
    }));
    EXPECT_EQ(model->entry(entry.id)->pipeline.stage, PipelineStage::transcribing);
    EXPECT_FALSE(shows(page->stateCardSlot()));
    // The fake clock has not moved since the click, so any other value would mean counting from
    // something other than this run's start.
    EXPECT_EQ(page->progressView()->steps()->elapsed(), "0:00");
}

} // namespace jg
