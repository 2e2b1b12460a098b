// The find-and-replace controller over the real model and store, with time
// moved by the fake clock: the debounced preview, stale previews, checking,
// replace with its undo offer, refusals, the prefill from the entry editor's
// selection and the library it belongs to.
#include "JournalGlimm/Tags/FindReplaceController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "support/AppModelProbe.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <QSignalSpy>

namespace jg {

namespace {

using test::processEventsUntil;

// Drives the find-and-replace controller that belongs to a loaded model, against a real entry
// store and a clock the tests move by hand. SetUp stores three entries, waits until the model
// lists them, starts the controller and counts the searches it begins. openWithPlan is the usual
// way in: open, set the find text, let the typing delay run out and wait for the plan. From there
// the tests uncheck, apply, undo, close or swap the library and read the controller's state.
// Searches, reloads and replaces finish asynchronously, so their results are awaited before they
// are read.
class FindReplaceControllerTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The model's own setup has to come first, because add writes through its store. The entries
    // go in behind the model's back, so it must reload and be seen to hold all three before the
    // controller starts on it.
    void SetUp() override
    {
        LoadedModelTest::SetUp();
        add(9, "The cat", "A cat and another cat.");
        add(10, "Lunch", "Fed the cat.");
        add(11, "Tea", "Nothing here.");
        model->reloadEntries();
        ASSERT_TRUE(processEventsUntil([this] { return model->entries().size() == 3; }));
        controller().start(model.get());
        // The change to searching adds 1 and the change back adds 0, so the counter holds searches
        // begun, not signals received.
        connect(&controller(), &FindReplaceController::isSearchingChanged,
                [this] { searchesStarted += controller().isSearching() ? 1 : 0; });
    }

    FindReplaceController& controller() { return model->findReplace(); }

    // The hour makes both the time and the id: 9 gives 90000, padded to six digits, so the id is
    // 2025-03-14_090000_abcde. Tests spell these ids out, so the pattern and the hours in SetUp
    // cannot change without them.
    void add(int hour, const QString& title, const QString& tidy)
    {
        Entry entry = EntryStoreFixtures::sampleEntry(
            QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')),
            EntryStoreFixtures::march14(hour));
        entry.title = title;
        entry.transcript.tidy = tidy;
        model->store()->create(entry);
    }

    // Opens the sheet and waits for the preview of `find`.
    void openWithPlan(const QString& find)
    {
        controller().open();
        ASSERT_TRUE(controller().isPresented());
        controller().setFind(find);
        // Only the fake clock can end the typing delay; without this step no search would begin
        // and the wait below would fail.
        fixture.clock->advance(FindReplaceController::typingDelaySeconds);
        ASSERT_TRUE(waitForPlan());
    }

    // Not searching would already hold before the search begins, so the plan must also match the
    // find text and the options now set.
    bool waitForPlan()
    {
        return processEventsUntil(
            [this] { return !controller().isSearching() && controller().planIsCurrent(); });
    }

    // The sender is also the context object, so the handler goes when the controller does.
    static void connect(FindReplaceController* sender, void (FindReplaceController::*signal)(),
                        std::function<void()> handler)
    {
        QObject::connect(sender, signal, sender, std::move(handler));
    }

    int searchesStarted = 0;
};

TEST_F(FindReplaceControllerTest, KeystrokesWithinTheDelayPlanOnceAfterTheLast)
{
    controller().open();
    for (const QString& typed : {QString("c"), QString("ca"), QString("cat")}) {
        controller().setFind(typed);
        fixture.clock->advance(0.1);
    }
    // The keys came at 0, 0.1 and 0.2 seconds and it is now 0.3, so a delay that ran from the
    // first key would be over. Each key starts it again; the 0.15 below makes 0.25 since the last
    // one, which is enough.
    EXPECT_EQ(searchesStarted, 0);
    fixture.clock->advance(0.15);
    ASSERT_TRUE(waitForPlan());
    EXPECT_EQ(searchesStarted, 1);
    EXPECT_EQ(controller().plan()->query.find, "cat");
    EXPECT_EQ(controller().plan()->entryCount(), 2);
    // The title "The cat" gives 1, its text gives 2 and "Fed the cat." gives 1: 4 matches, of
    // which the first 3 lie in one entry.
    EXPECT_EQ(controller().plan()->totalMatches(), 4);
    EXPECT_EQ(controller().replaceButtonTitle(), "Replace 4 matches in 2 entries");
}

TEST_F(FindReplaceControllerTest, AStalePreviewFinishingLateChangesNothing)
{
    // The worker may finish the older search before the newer one starts
    // (then "cat" is current for a moment) or after it: either way no "cat"
    // plan may land once "tea" has.
    QStringList installed;
    QObject::connect(&controller(), &FindReplaceController::planChanged, &controller(), [&] {
        // A removed plan is recorded as an empty string, so removals keep their place in the
        // order.
        installed.append(controller().plan() ? controller().plan()->query.find : QString());
    });
    controller().open();
    controller().setFind("cat");
    auto older = controller().refreshPreview();
    controller().setFind("tea");
    auto newer = controller().refreshPreview();
    // The newer search is awaited first, so nothing here forces the older one to finish before it.
    // Both are done when the list is read.
    AwaitTask::result(std::move(newer));
    AwaitTask::result(std::move(older));
    const qsizetype firstTea = installed.indexOf(QStringLiteral("tea"));
    ASSERT_GE(firstTea, 0) << installed.join(u',').toStdString();
    // mid keeps the list from the first "tea" on: "cat, tea" passes, "tea, cat" fails.
    EXPECT_FALSE(installed.mid(firstTea).contains(QStringLiteral("cat"))) << installed.join(u',').toStdString();
    ASSERT_TRUE(controller().plan());
    EXPECT_EQ(controller().plan()->query.find, "tea");
    EXPECT_FALSE(controller().isSearching());
}

TEST_F(FindReplaceControllerTest, AnEmptiedFindTextRemovesThePreviewWithoutWork)
{
    openWithPlan("cat");
    const int before = searchesStarted;
    controller().setFind("");
    // Lets a full typing delay pass, so a search still scheduled for the emptied text would have
    // started and been counted.
    fixture.clock->advance(FindReplaceController::typingDelaySeconds);
    EXPECT_FALSE(controller().plan());
    EXPECT_EQ(searchesStarted, before);
    EXPECT_EQ(controller().replaceButtonTitle(), "Replace");
    EXPECT_FALSE(AwaitTask::result(controller().apply()).has_value());
}

TEST_F(FindReplaceControllerTest, EditingTheReplacementKeepsThePreviewCurrent)
{
    openWithPlan("cat");
    const int before = searchesStarted;
    controller().setReplacement("dog");
    // Well past the typing delay, so a search set off by the new replacement would show in the
    // counter. The plan depends on what is looked for, not on what is put in its place.
    fixture.clock->advance(1);
    EXPECT_TRUE(controller().planIsCurrent());
    EXPECT_EQ(searchesStarted, before);
    // A different spelling of the same find text is the same find text.
    controller().setFind(QStringLiteral("cat"));
    EXPECT_TRUE(controller().planIsCurrent());
    // An option changed while closed computes nothing: the plan stays, but
    // is not the preview of the options shown.
    controller().close();
    controller().setWholeWords(true);
    EXPECT_FALSE(controller().planIsCurrent());
    EXPECT_FALSE(controller().canReplace());
    EXPECT_EQ(controller().replaceButtonTitle(), "Replace");
    // Opening plans again for the options now set; no keystroke is needed.
    controller().open();
    ASSERT_TRUE(waitForPlan());
}

TEST_F(FindReplaceControllerTest, TheFindTextIsPrefilledFromAShortOneLineSelection)
{
    // One thumb with its skin tone is two code points and four UTF-16 units, but one character to
    // the reader. Eighty of them are 320 units and still taken, 81 are not, so the limit of 80
    // counts visible characters rather than QString::size.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    struct Case {
        QString selection;
        bool taken;
    };
    const QList<Case> cases{{thumbs.repeated(80), true},
                            {thumbs.repeated(81), false},
                            {QString("a").repeated(80), true},
                            {QString("a").repeated(81), false},
                            {"two\nlines", false},
                            {QStringLiteral("line\u2028break"), false},
                            {"", false}};
    for (const Case& testCase : cases) {
        // Puts back a known text, so a selection taken in the previous round cannot pass for this
        // one's result.
        controller().setFind("before");
        controller().setSelectionSource([&testCase] { return std::optional<QString>(testCase.selection); });
        controller().open();
        EXPECT_EQ(controller().find(), testCase.taken ? testCase.selection : "before")
            << testCase.selection.size();
        // A controller that is already open ignores open, so without closing, the next selection
        // would not be taken.
        controller().close();
    }
}

TEST_F(FindReplaceControllerTest, OpeningAgainWhileOpenChangesNothing)
{
    openWithPlan("cat");
    controller().setChecked(controller().plan()->items.front().id, false);
    // This selection is short enough to be taken by a first opening, so a find text that stays
    // "cat" shows that the second open did not apply it.
    controller().setSelectionSource([] { return std::optional<QString>("tea"); });
    controller().open();
    EXPECT_EQ(controller().find(), "cat");
    EXPECT_EQ(controller().unchecked().size(), 1);
}

TEST_F(FindReplaceControllerTest, OpeningIsRefusedWhileLockedOrWithoutALibrary)
{
    model->appLock().setLocked(true);
    controller().open();
    EXPECT_FALSE(controller().isPresented());
    // Unlocked again, so that the second refusal can come only from the missing library.
    model->appLock().setLocked(false);

    AppModelProbe::closeLibrary(*model);
    controller().open();
    EXPECT_FALSE(controller().isPresented());
    EXPECT_FALSE(controller().plan());
}

TEST_F(FindReplaceControllerTest, AReplaceReloadsSyncsOffersUndoAndPlansAgain)
{
    test::LogRecorder log;
    openWithPlan("cat");
    controller().setReplacement("dog");
    const QString leftAlone = "2025-03-14_090000_abcde";
    controller().setChecked(leftAlone, false);
    // Leaving out the 9 o'clock entry takes away 3 of the 4 matches.
    EXPECT_EQ(controller().replaceButtonTitle(), "Replace 1 match in 1 entry");
    const qint64 syncs = model->syncRequestCount();

    const std::optional<ReplaceResult> result = AwaitTask::result(controller().apply());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->changedIDs, QStringList{"2025-03-14_100000_abcde"});
    EXPECT_EQ(model->syncRequestCount(), syncs + 1);
    EXPECT_EQ(controller().status(), "Replaced 1 match in 1 entry.");
    EXPECT_FALSE(controller().statusIsError());
    ASSERT_TRUE(controller().undoOffer());
    EXPECT_EQ(controller().undoOffer()->matches, 1);
    EXPECT_EQ(controller().undoOffer()->expiresAt, fixture.clock->now().addSecs(600));
    EXPECT_FALSE(controller().isApplying());
    // What still matches: the entry left unchecked, still unchecked.
    ASSERT_TRUE(controller().plan());
    ASSERT_EQ(controller().plan()->items.size(), 1);
    EXPECT_EQ(controller().plan()->items.front().id, leftAlone);
    EXPECT_EQ(controller().unchecked(), QSet<QString>{leftAlone});
    // The model's reload may end after apply has, so the new text is waited for rather than read
    // at once.
    EXPECT_TRUE(processEventsUntil(
        [this] { return model->entry("2025-03-14_100000_abcde")->transcript.tidy == "Fed the dog."; }));
    // The log gives the length of the find text, 3 for "cat", and not the text itself.
    EXPECT_EQ(log.linesStartingWith("replace: "),
              QStringList{
                  "replace: '3 chars' in 1 checked entries -> 1 matches in 1 entries, 0 skipped, 0 failed"});

    const std::optional<ReplaceResult> undone = AwaitTask::result(controller().undo());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->changedIDs, QStringList{"2025-03-14_100000_abcde"});
    EXPECT_EQ(controller().status(), "Undone: 1 entry restored.");
    EXPECT_EQ(model->syncRequestCount(), syncs + 2);
    EXPECT_FALSE(controller().undoOffer());
    EXPECT_EQ(controller().plan()->items.size(), 2);
    // The first undo used up the offer: a second gives no result and, as the line count below
    // shows, logs nothing.
    EXPECT_FALSE(AwaitTask::result(controller().undo()).has_value());
    EXPECT_EQ(log.linesStartingWith("replace: undo").size(), 1);
}

TEST_F(FindReplaceControllerTest, TheUndoOfferEndsAfterTenMinutes)
{
    openWithPlan("cat");
    ASSERT_TRUE(AwaitTask::result(controller().apply()));
    ASSERT_TRUE(controller().undoOffer());
    // 599 seconds leave the offer standing; the next one makes 600 and ends it, so the moment of
    // expiry is already too late.
    fixture.clock->advance(599);
    EXPECT_TRUE(controller().undoOffer());
    fixture.clock->advance(1);
    EXPECT_FALSE(controller().undoOffer());
    EXPECT_FALSE(AwaitTask::result(controller().undo()).has_value());
}

TEST_F(FindReplaceControllerTest, AnExpiredOfferIsRefusedEvenBeforeItIsRemoved)
{
    openWithPlan("cat");
    ASSERT_TRUE(AwaitTask::result(controller().apply()));
    // Moves the time of day without setting off the removal of the offer, as the last check shows.
    // The refusal must therefore come from comparing expiresAt with the clock, not from the offer
    // being gone.
    fixture.clock->setWallClock(fixture.clock->now().addSecs(600));
    EXPECT_FALSE(AwaitTask::result(controller().undo()).has_value());
    EXPECT_TRUE(controller().undoOffer());
}

TEST_F(FindReplaceControllerTest, AReplaceOfEntriesChangedSinceThePreviewReportsNothingReplaced)
{
    openWithPlan("cat");
    // Written straight to the store after the plan was made, so the plan still names both entries
    // while neither holds the word any more.
    for (const QString& id : controller().checkedIDs()) {
        model->store()->update(id, fixture.clock->now(), [](Entry& entry) {
            entry.title = "bird";
            entry.transcript.tidy = "bird";
        });
    }
    const qint64 syncs = model->syncRequestCount();
    const std::optional<ReplaceResult> result = AwaitTask::result(controller().apply());
    // A replace that ran but changed nothing still gives a result, unlike a refused one, which
    // gives none. It asks for no sync and leaves nothing to undo.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->changedEntries(), 0);
    EXPECT_EQ(controller().status(), "Nothing was replaced: those entries changed since the preview.");
    EXPECT_EQ(model->syncRequestCount(), syncs);
    EXPECT_FALSE(controller().undoOffer());
}

TEST_F(FindReplaceControllerTest, ClosingRemovesTheOfferAndReopeningStartsClean)
{
    openWithPlan("cat");
    ASSERT_TRUE(AwaitTask::result(controller().apply()));
    controller().close();
    EXPECT_FALSE(controller().undoOffer());
    EXPECT_FALSE(controller().status());
    controller().open();
    EXPECT_FALSE(controller().lastResult());
    // The find text outlives the closing; the last result and the unchecked entries do not.
    EXPECT_EQ(controller().find(), "cat");
    EXPECT_TRUE(controller().unchecked().isEmpty());
}

// The preview and the offer belong to their library: another library, even
// one opened in the same folder, gets neither the previewed ids nor the undo.
TEST_F(FindReplaceControllerTest, AnotherLibraryDropsThePlanAndTheOffer)
{
    openWithPlan("cat");
    ASSERT_TRUE(AwaitTask::result(controller().apply()));
    ASSERT_TRUE(controller().undoOffer());
    controller().setChecked("2025-03-14_090000_abcde", false);

    // The new store has the same root and so the same ids. Neither can tell the controller that
    // the library changed; it has to notice the exchange itself.
    AppModelProbe::useStore(*model, std::make_shared<EntryStore>(model->store()->rootURL()));
    EXPECT_FALSE(controller().undoOffer());
    EXPECT_TRUE(controller().unchecked().isEmpty());
    EXPECT_FALSE(AwaitTask::result(controller().undo()).has_value());
    // Open, so the preview is made again, now in the new library.
    EXPECT_TRUE(processEventsUntil(
        [this] { return controller().plan().has_value() && !controller().isSearching(); }));

    controller().close();
    AppModelProbe::useStore(*model, std::make_shared<EntryStore>(model->store()->rootURL()));
    // Closed this time: the plan is dropped as before, but no new one is made, so apply has
    // nothing to work on.
    EXPECT_FALSE(controller().plan());
    EXPECT_FALSE(AwaitTask::result(controller().apply()).has_value());
}

TEST_F(FindReplaceControllerTest, CountTextsAndFieldNames)
{
    EXPECT_EQ(FindReplaceController::matchesText(1), "1 match");
    EXPECT_EQ(FindReplaceController::matchesText(0), "0 matches");
    EXPECT_EQ(FindReplaceController::totalText(3, 1), "3 matches in 1 entry");
    ReplacePlan::Item item;
    // The counts are given in another order than the names come out: title, text, original,
    // summary, whatever the order of the list.
    item.counts = {{ReplaceField::summary, 1},
                   {ReplaceField::raw, 2},
                   {ReplaceField::tidy, 1},
                   {ReplaceField::title, 1}};
    item.rawIsText = false;
    EXPECT_EQ(FindReplaceController::fieldNames(item),
              QStringLiteral("in the title \u00B7 in the text \u00B7 in the original \u00B7 in the summary"));
    // The raw count now has no name of its own: "in the text" appears once, though both raw and
    // tidy have matches.
    item.rawIsText = true;
    EXPECT_EQ(FindReplaceController::fieldNames(item),
              QStringLiteral("in the title \u00B7 in the text \u00B7 in the summary"));
    EXPECT_EQ(FindReplaceController::fieldNames({}), "");
}

} // namespace

} // namespace jg
