// The Ask controller on a real model over a temporary library, with an
// assistant that answers only when the test lets it.
#include "JournalGlimm/Ask/AskController.h"

#include "JournalCore/Ask/JournalAssistant.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LatchedAssistant.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

using test::LatchedAssistant;
using test::ModelFixture;
using test::processEventsUntil;

// Fixes days to UTC and weeks to a Monday start, so results do not change with the machine's time
// zone or locale.
CalendarContext utcCalendar()
{
    return CalendarContext{QTimeZone::utc(), Qt::Monday};
}

// Builds the model late, in make(), so that a test can first choose the key and settings. The
// members are destroyed in reverse order, so the model goes before the fixture it was made from;
// the destructor body runs earlier still and frees the waiting workers first.
class AskControllerTest : public test::EnglishInterfaceTest {
protected:
    ~AskControllerTest() override
    {
        // No worker may be left waiting when the test ends.
        assistant->releaseAll();
    }

    // The model, with a DeepSeek key stored (own keys used) when `withKey`.
    AskController& make(bool withKey = false, bool useOwnKeys = true)
    {
        // The key and the setting are put in place before the model is made, so that it starts
        // with them.
        if (withKey) {
            fixture.keychain->setSecret(QStringLiteral("sk-test"), SecretKey::deepSeekAPIKey);
        }
        fixture.settings->setUseOwnKeys(useOwnKeys);
        model = fixture.make();
        EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // The model learns of the key through the event loop, so a test that went on at once could
        // still see the old state.
        EXPECT_TRUE(processEventsUntil([&] { return model->hasDeepSeekKey() == withKey; }));
        model->dayClock().setCalendarSource(&utcCalendar);
        ask().start(model.get());
        return ask();
    }
    AskController& makeWithAssistant()
    {
        // No key is stored here; the override alone provides the assistant, which keeps these
        // tests off the network.
        make();
        ask().setAssistantOverride(assistant);
        return ask();
    }

    AskController& ask() { return model->ask(); }

    // Writes straight to the store, then reloads and waits until the model knows the entry. The
    // creation time comes from the fixture's clock less `daysAgo`, not from the date inside the
    // id, so callers keep the two in step themselves.
    Entry addEntry(const QString& id, const QString& title, int daysAgo = 1)
    {
        Entry entry = EntryStoreFixtures::sampleEntry(id, fixture.clock->now().addDays(-daysAgo));
        entry.title = title;
        const Entry created = model->store()->create(entry);
        model->reloadEntries();
        EXPECT_TRUE(processEventsUntil([&] { return model->entry(id).has_value(); }));
        return created;
    }

    // Looks at the last turn alone. That is enough because asking and retrying both put a thinking
    // turn at the end before they return, so an earlier finished turn cannot satisfy the wait.
    bool settled() const
    {
        return !model->ask().turns().isEmpty() && !model->ask().turns().constLast().isThinking;
    }
    // Waits until the question has reached the assistant, which happens some time after the turn
    // appears.
    bool waitForCalls(qsizetype count) const
    {
        return processEventsUntil([&] { return assistant->calls().size() >= count; });
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    // Shared with the controller, so it stays alive for as long as either side still holds it.
    std::shared_ptr<LatchedAssistant> assistant = std::make_shared<LatchedAssistant>();
};

TEST_F(AskControllerTest, BlankOrBusyDraftsStayAndTwoQuickQuestionsMakeOneTurn)
{
    AskController& controller = makeWithAssistant();
    // A draft of nothing but white space is neither sent nor cleared.
    controller.setDraft(QStringLiteral(" \n\t "));
    controller.sendDraft();
    EXPECT_TRUE(controller.turns().isEmpty());
    EXPECT_EQ(controller.draft(), QStringLiteral(" \n\t "));

    controller.setDraft(QStringLiteral("  How did I sleep?\n"));
    controller.sendDraft();
    // Sending empties the draft and trims the question: the spaces in front and the line break
    // behind are gone from the turn.
    EXPECT_EQ(controller.draft(), QString());
    ASSERT_EQ(controller.turns().size(), 1);
    EXPECT_EQ(controller.turns().first().question, QStringLiteral("How did I sleep?"));
    EXPECT_TRUE(controller.turns().first().isThinking);
    // The first turn is already thinking when sendDraft() returns, so this second question is
    // dropped, not queued.
    controller.ask(QStringLiteral("A second click"));
    EXPECT_EQ(controller.turns().size(), 1);

    controller.setDraft(QStringLiteral("And then?"));
    controller.sendDraft();
    // While a turn thinks, sendDraft() leaves the draft alone, so the text the user typed is not
    // lost.
    EXPECT_EQ(controller.draft(), QStringLiteral("And then?"));
    EXPECT_EQ(controller.turns().size(), 1);

    ASSERT_TRUE(waitForCalls(1));
    assistant->release();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    ASSERT_TRUE(controller.turns().first().answer.has_value());
    EXPECT_EQ(controller.turns().first().answer->text, QStringLiteral("Answered: How did I sleep?"));
    EXPECT_FALSE(controller.turns().first().error.has_value());

    // The same kept draft goes out now that the first turn has its answer.
    controller.sendDraft();
    EXPECT_EQ(controller.turns().size(), 2);
    EXPECT_EQ(controller.turns().last().question, QStringLiteral("And then?"));
}

TEST_F(AskControllerTest, WithoutAKeyTheTurnFailsAtOnceAndNothingIsRetrieved)
{
    AskController& controller = make(false);
    // With an entry in the journal, the empty sources below show that retrieval was skipped, not
    // that it found nothing.
    addEntry(QStringLiteral("2025-03-13_090000_aaaaa"), QStringLiteral("Run"));
    EXPECT_FALSE(controller.hasAssistant());
    controller.ask(QStringLiteral("What did I do?"));
    ASSERT_EQ(controller.turns().size(), 1);
    const AskTurn& turn = controller.turns().first();
    // There is no wait before this check: the turn must have failed by the time ask() returns.
    EXPECT_FALSE(turn.isThinking);
    EXPECT_EQ(turn.error, QStringLiteral("Add your DeepSeek API key in Settings."));
    EXPECT_TRUE(turn.sources.isEmpty());
    EXPECT_FALSE(controller.lastContext().has_value());
}

TEST_F(AskControllerTest, AKeyWhileSignedOutFailsWithTheSignInSentenceAfterRetrieval)
{
    // A key is stored but own keys are switched off, so an assistant exists although it cannot
    // answer.
    AskController& controller = make(true, false);
    addEntry(QStringLiteral("2025-03-13_090000_aaaaa"), QStringLiteral("Run by the river"));
    ASSERT_TRUE(controller.hasAssistant());
    controller.ask(QStringLiteral("When did I run?"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    const AskTurn& turn = controller.turns().first();
    EXPECT_EQ(turn.error, QStringLiteral("Sign in to use Ask and weekly reflections."));
    // Retrieval comes before the request, so the failed turn still carries the entry it found, the
    // same list as in the last context.
    ASSERT_EQ(turn.sources.size(), 1);
    EXPECT_EQ(turn.sources.first().entryID, QStringLiteral("2025-03-13_090000_aaaaa"));
    ASSERT_TRUE(controller.lastContext().has_value());
    EXPECT_EQ(controller.lastContext()->sources, turn.sources);
}

TEST_F(AskControllerTest, RetryMovesTheQuestionToTheEndAndClearWaitsForTheAnswer)
{
    AskController& controller = makeWithAssistant();
    assistant->failure = JournalError::network(QStringLiteral("offline"));
    // A release given ahead of the question lets that one call finish without stopping. Each later
    // question needs another, which is how the retry below is held in its thinking state.
    assistant->release();
    controller.ask(QStringLiteral("First"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    ASSERT_TRUE(controller.turns().first().error.has_value());
    // The failure is changed between questions, when no call is running that could read it.
    assistant->failure.reset();
    assistant->release();
    controller.ask(QStringLiteral("Second"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    ASSERT_EQ(controller.turns().size(), 2);

    const QUuid failed = controller.turns().first().id;
    // The failed turn is removed and its question asked again at the end: First, Second becomes
    // Second, First, still two turns.
    controller.retry(failed);
    ASSERT_EQ(controller.turns().size(), 2);
    EXPECT_EQ(controller.turns().first().question, QStringLiteral("Second"));
    EXPECT_EQ(controller.turns().last().question, QStringLiteral("First"));
    // The repeated question is a new turn with its own id, so an id remembered from the failed one
    // no longer finds it.
    EXPECT_NE(controller.turns().last().id, failed);
    EXPECT_TRUE(controller.turns().last().isThinking);

    controller.setDraft(QStringLiteral("kept"));
    controller.clear();
    // With the last turn still thinking, both clear() and retry() must leave the list as it is.
    controller.retry(controller.turns().first().id);
    EXPECT_EQ(controller.turns().size(), 2) << "nothing is removed while a question thinks";

    assistant->release();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(controller.turns().last().answer->text, QStringLiteral("Answered: First"));
    // The same call that was refused above empties the list once the turn has settled, and the
    // unsent draft survives it.
    controller.clear();
    EXPECT_TRUE(controller.turns().isEmpty());
    EXPECT_EQ(controller.draft(), QStringLiteral("kept"));
}

TEST_F(AskControllerTest, OpeningAnEntryClosesTheSheetOnlyForAKnownEntry)
{
    AskController& controller = makeWithAssistant();
    addEntry(QStringLiteral("2025-03-13_090000_aaaaa"), QStringLiteral("Run"));
    controller.open();
    model->setShowingCalendar(true);

    // An id the model does not know changes nothing: the sheet stays up and the calendar stays in
    // view.
    controller.openEntry(QStringLiteral("2025-01-01_000000_gone0"));
    EXPECT_TRUE(controller.isPresented());
    EXPECT_TRUE(model->showingCalendar());

    controller.openEntry(QStringLiteral("2025-03-13_090000_aaaaa"));
    EXPECT_FALSE(controller.isPresented());
    // Opening a known entry also leaves the calendar, as the entry would otherwise be selected
    // behind it.
    EXPECT_FALSE(model->showingCalendar());
    EXPECT_EQ(model->selectedID(), QStringLiteral("2025-03-13_090000_aaaaa"));
}

TEST_F(AskControllerTest, AnEmptyJournalStillReachesTheAssistantWithTheLanguageHint)
{
    AskController& controller = makeWithAssistant();
    // Set before the question, so that the call recorded below carries this language, as the code
    // "id".
    model->settings().setLanguage(LanguagePreference::indonesian);
    assistant->release();
    controller.ask(QStringLiteral("Anything?"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    ASSERT_EQ(assistant->calls().size(), 1);
    const LatchedAssistant::Call call = assistant->calls().first();
    EXPECT_EQ(call.question, QStringLiteral("Anything?"));
    // No entries were added. An empty context is still sent to the assistant instead of failing
    // the turn.
    EXPECT_TRUE(call.context.sources.isEmpty());
    EXPECT_EQ(call.language, QStringLiteral("id"));
    EXPECT_TRUE(controller.turns().first().answer.has_value());
}

TEST_F(AskControllerTest, OpenRereadsTheKeysSoAStoredKeyGivesAnAssistant)
{
    AskController& controller = make(false);
    ASSERT_FALSE(controller.hasAssistant());
    // Stored behind the model's back, so it is open() that has to make the model look at the
    // keychain again.
    fixture.keychain->setSecret(QStringLiteral("sk-new"), SecretKey::deepSeekAPIKey);
    controller.open();
    EXPECT_TRUE(controller.isPresented());
    EXPECT_TRUE(processEventsUntil([&] { return controller.hasAssistant(); }));
}

TEST_F(AskControllerTest, QuestionsReadTheSidebarsIndexSoEachChangeIsFoldedOnceInAll)
{
    AskController& controller = makeWithAssistant();
    // Frees the calls of both questions, since this test is about the index and not about timing.
    assistant->releaseAll();
    for (int day = 1; day <= 5; ++day) {
        // Day 1 is 13 days before the clock's 14 March, hence 1 March; day 5 is 9 days before,
        // hence 5 March. The dates thus agree with the ids.
        addEntry(QStringLiteral("2025-03-0%1_090000_aaaaa").arg(day), QStringLiteral("Day %1").arg(day),
                 14 - day);
    }
    controller.ask(QStringLiteral("What happened?"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    const SidebarState::Listing listing = model->sidebar().listing();
    // Asking the sidebar's service for the current entries and generation gives the index of all
    // five.
    EXPECT_EQ(model->sidebar().searchService()->indexFor(listing.entries, listing.generation)->count(), 5);

    Entry changed = *model->entry(QStringLiteral("2025-03-02_090000_aaaaa"));
    changed.title = QStringLiteral("A different day altogether");
    model->store()->save(changed);
    // The counter covers the whole process, so the test compares two readings. This one is taken
    // before the reload, because the sidebar may fold the changed entry as soon as the model shows
    // it.
    const std::uint64_t before = EntrySearch::foldedEntryCount();
    model->reloadEntries();
    ASSERT_TRUE(processEventsUntil([&] { return model->entry(changed.id)->title == changed.title; }));
    controller.ask(QStringLiteral("And now?"));
    // The count of two guards against taking the first, long settled turn for the new one.
    ASSERT_TRUE(processEventsUntil([&] { return controller.turns().size() == 2 && settled(); }));
    // The sidebar and Ask together fold the changed entry once, whichever
    // of them comes to it first.
    EXPECT_EQ(EntrySearch::foldedEntryCount() - before, 1u);
}

} // namespace
} // namespace jg
