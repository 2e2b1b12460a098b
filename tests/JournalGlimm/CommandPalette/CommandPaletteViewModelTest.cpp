// The palette's view model over the real model and the small palette
// journal, with the engine or the index build held where the order of
// background work matters.
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QThreadPool>

namespace jg {

namespace {

using test::processEventsUntil;
using Kind = CommandPaletteItem::Kind;

// Each test gets a fresh model and fixture clock. Two gates let a test choose when background work
// finishes: engineGate holds searches for the queries named to makePalette(), and indexGate holds
// the index build. Results reach the view model through the event loop, so a test pumps events
// before it looks at them.
class CommandPaletteViewModelTest : public test::PaletteTestBed {
protected:
    // A view model attached to the model, its index built unless held.
    std::unique_ptr<CommandPaletteViewModel> attached(QStringList heldQueries = {}, bool holdIndex = false)
    {
        // makePalette() hands over a raw pointer, and the unique_ptr takes ownership so that the
        // view model is deleted when the test ends.
        std::unique_ptr<CommandPaletteViewModel> palette(makePalette(std::move(heldQueries), holdIndex));
        model->setShowingCommandPalette(true);
        palette->attach(*model);
        // A held index cannot turn ready before the caller opens indexGate, so waiting here would
        // just run into the timeout. This is EXPECT and not ASSERT because ASSERT returns without
        // a value, which a function returning a pointer cannot do; after a failed wait the test
        // therefore carries on.
        if (!holdIndex) {
            EXPECT_TRUE(processEventsUntil([&] { return palette->indexReady(); }));
        }
        return palette;
    }
    // Lets every worker finish and every result arrive.
    static void settle()
    {
        // The workers come first and the event loop second, because a finishing worker may still
        // queue its result for this thread. waitForDone() has no time limit here, so open the
        // gates before calling settle(), or a held job blocks the test for good.
        QThreadPool::globalInstance()->waitForDone();
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    // The ids keep the order of items(), so the position in this list is the row number that
    // move() counts in.
    static QStringList ids(const CommandPaletteViewModel& palette)
    {
        QStringList ids;
        for (const CommandPaletteItem& item : palette.items()) {
            ids << item.id;
        }
        return ids;
    }
};

} // namespace

TEST_F(CommandPaletteViewModelTest, AttachingShowsRecentAndActionsAtOnceAndTheIndexTurnsReadyOnItsOwn)
{
    // With the index held, the checks below see the palette as it is before any index exists:
    // recent entries and actions need none.
    std::unique_ptr<CommandPaletteViewModel> palette(makePalette({}, true));
    palette->attach(*model);
    EXPECT_TRUE(palette->isAttached());
    EXPECT_EQ(CommandPaletteViewModel::current(), palette.get());
    ASSERT_EQ(palette->groups().size(), 2);
    EXPECT_EQ(palette->groups()[0].kind, CommandPaletteGroup::Kind::recent);
    EXPECT_EQ(palette->groups()[0].items.size(), 5);
    EXPECT_EQ(palette->groups()[1].kind, CommandPaletteGroup::Kind::actions);
    EXPECT_EQ(palette->selectedID(), palette->items().first().id);
    EXPECT_FALSE(palette->indexReady());

    indexGate.open();
    ASSERT_TRUE(processEventsUntil([&] { return palette->indexReady(); }));
    EXPECT_GT(palette->indexReadyMilliseconds(), 0);
    // The time until ready covers the build itself, so it can equal the build time but not fall
    // below it.
    EXPECT_GE(palette->indexReadyMilliseconds(), palette->indexMilliseconds());
    EXPECT_EQ(palette->searchesStarted(), 0) << "the index arriving searches nothing";

    palette->detach();
    EXPECT_FALSE(palette->isAttached());
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr);
}

TEST_F(CommandPaletteViewModelTest, AShorterQueryFinishingLastNeverReplacesTheLongerOne)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached({QStringLiteral("g")});
    palette->setQuery(QStringLiteral("g"));
    // The search for "g" must already be inside the engine before the query changes. Otherwise it
    // might not have started at all, and the test would pass without two searches ever
    // overlapping.
    ASSERT_TRUE(processEventsUntil([&] { return engineGate.arrived() == 1; }));
    palette->setQuery(QStringLiteral("ga"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("ga")));
    const QList<CommandPaletteGroup> shown = palette->groups();

    // Now the older search finishes after the newer one. settle() then delivers whatever it
    // produced, so a stale result would have replaced the groups by the time they are compared.
    engineGate.open();
    settle();
    EXPECT_EQ(palette->resultsQuery(), QStringLiteral("ga"));
    EXPECT_EQ(palette->groups(), shown);
    ASSERT_TRUE(palette->lastTiming());
    EXPECT_EQ(palette->lastTiming()->query, QStringLiteral("ga"));
}

TEST_F(CommandPaletteViewModelTest, AQueryTypedBeforeTheIndexIsBuiltShowsItsResultsOnceItIs)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached({}, true);
    palette->setQuery(QStringLiteral("garden"));
    // There is no event to wait for when nothing should happen, so ten turns give a result that
    // comes too early the chance to show itself.
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(palette->resultsQuery(), QString());

    indexGate.open();
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("garden")));
    const QStringList shown = ids(*palette);
    EXPECT_TRUE(shown.contains(QStringLiteral("entry:2026-10-19_170000_aaa")))
        << shown.join(u' ').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tag:garden")));
    EXPECT_EQ(palette->selectedID(), shown.first());
    ASSERT_TRUE(palette->lastTiming());
    EXPECT_GT(palette->lastTiming()->computeMilliseconds, 0);
    EXPECT_GT(palette->lastTiming()->latencyMilliseconds, 0);
}

TEST_F(CommandPaletteViewModelTest, ClearingAndBlankQueriesShowTheEmptyGroupsAtOnceWithoutSearching)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached();
    // Kept as the reference for the empty query; the cleared and the blank query must both bring
    // back these same groups.
    const QList<CommandPaletteGroup> empty = palette->groups();
    palette->setQuery(QStringLiteral("garden"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("garden")));
    const int searches = palette->searchesStarted();

    palette->setQuery(QString());
    EXPECT_EQ(palette->groups(), empty) << "at once, without a turn of the event loop";
    // No engine ran for the cleared query, so its timing is still recorded, but with a compute
    // time of zero.
    EXPECT_EQ(palette->lastTiming()->computeMilliseconds, 0);

    palette->setQuery(QStringLiteral("   "));
    EXPECT_EQ(palette->groups(), empty);
    // The query is reported with its three spaces as typed, although it is treated as blank.
    EXPECT_EQ(palette->resultsQuery(), QStringLiteral("   "));
    EXPECT_FALSE(palette->showsNoMatches());
    EXPECT_EQ(palette->searchesStarted(), searches) << "blank queries start no search";
}

TEST_F(CommandPaletteViewModelTest, OnlyTheSearchAllRowLeftShowsNoMatches)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached();
    palette->setQuery(QStringLiteral("zzqx"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("zzqx")));
    // The search row stays even when nothing matches, so showsNoMatches() cannot simply ask
    // whether the list is empty.
    ASSERT_EQ(palette->items().size(), 1);
    EXPECT_EQ(palette->items().first().kind, Kind::search);
    EXPECT_TRUE(palette->showsNoMatches());
    ASSERT_TRUE(palette->selectedItem());
    EXPECT_EQ(palette->selectedItem()->id, QStringLiteral("search"));
}

TEST_F(CommandPaletteViewModelTest, EveryNewResultSetSelectsItsFirstRowAndClearsTheHover)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached();
    palette->setQuery(QStringLiteral("garden"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("garden")));
    // The first row is selected after new results, so this lands on the third, a row that a plain
    // reset would not pick.
    palette->move(2);
    const QString kept = *palette->selectedID();
    palette->setHoveredID(kept);

    palette->setQuery(QStringLiteral("garde"));
    ASSERT_TRUE(waitForResults(*palette, QStringLiteral("garde")));
    // Had the row vanished, the selection would have to change anyway. Its presence proves that
    // the reset comes from the new result set.
    EXPECT_TRUE(ids(*palette).contains(kept)) << "the row is still there";
    EXPECT_EQ(palette->selectedID(), palette->items().first().id);
    EXPECT_EQ(palette->hoveredID(), std::nullopt);
}

TEST_F(CommandPaletteViewModelTest, MovingClampsToTheListWithoutWrapping)
{
    std::unique_ptr<CommandPaletteViewModel> palette = attached();
    const QStringList rows = ids(*palette);
    // The last case starts on row 3, which needs at least four rows.
    ASSERT_GE(rows.size(), 4);
    const struct {
        int from;
        int delta;
        int to;
    } cases[] = {
        {0, 1, 1},
        {1, 1, 2},
        {2, -1, 1},
        {0, -1, 0},
        {0, 1000, int(rows.size()) - 1},
        {int(rows.size()) - 1, 1, int(rows.size()) - 1},
        {3, -1000, 0},
    };
    for (const auto& testCase : cases) {
        // A large negative move clamps to row 0 whatever the previous case left selected, so the
        // next move lands exactly on `from`. For {3, -1000, 0} the selection goes to 0, then 3,
        // then back to 0.
        palette->move(-10000);
        palette->move(testCase.from);
        ASSERT_EQ(palette->selectedID(), rows[testCase.from]);
        palette->move(testCase.delta);
        EXPECT_EQ(palette->selectedID(), rows[testCase.to]) << testCase.from << " by " << testCase.delta;
    }
}

TEST_F(CommandPaletteViewModelTest, WithNoRowsMovingAndRunningDoNothing)
{
    // This engine returns no groups at all, not even the search row, which is how the list becomes
    // truly empty.
    CommandPaletteViewModel palette([](const QString&, const CommandPaletteIndex&, const QDateTime&,
                                       const QString&, const CommandPaletteContext&,
                                       std::stop_token) { return QList<CommandPaletteGroup>(); });
    model->setShowingCommandPalette(true);
    palette.attach(*model);
    palette.setQuery(QStringLiteral("anything"));
    ASSERT_TRUE(waitForResults(palette, QStringLiteral("anything")));
    EXPECT_TRUE(palette.items().isEmpty());
    EXPECT_EQ(palette.selectedID(), std::nullopt);
    EXPECT_TRUE(palette.showsNoMatches());
    palette.move(1);
    palette.move(-1);
    EXPECT_EQ(palette.selectedID(), std::nullopt);
    // With no selection there is nothing to run, and the palette must stay open. It was marked as
    // showing above so that a wrong close would be noticed here.
    palette.runSelected();
    EXPECT_TRUE(model->showingCommandPalette());
}

TEST_F(CommandPaletteViewModelTest, ClosingDuringAHeldSearchLeavesNoTrace)
{
    // A raw pointer, because the view model has to be deleted in the middle of the test, while its
    // search is still held.
    auto* palette = makePalette({QStringLiteral("garden")});
    model->setShowingCommandPalette(true);
    palette->attach(*model);
    ASSERT_TRUE(processEventsUntil([&] { return palette->indexReady(); }));
    palette->setQuery(QStringLiteral("garden"));
    ASSERT_TRUE(processEventsUntil([&] { return engineGate.arrived() == 1; }));
    palette->detach();
    delete palette;

    // A held search that reached the deleted view model would touch freed
    // memory here.
    engineGate.open();
    // Draining the workers and the event loop here makes a late delivery happen inside this test
    // and not in a later one.
    settle();
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr);
}

TEST_F(CommandPaletteViewModelTest, ADeferredStepWaitsOnTheModelClockAndRunsAtOnceWhenCancelled)
{
    int runs = 0;
    CommandPaletteViewModel::later(*fixture.clock, 0.05, [&] { ++runs; });
    // 0.049 s is just short of the 0.05 s delay; the further 0.001 s below completes it.
    fixture.clock->advance(0.049);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    fixture.clock->advance(0.001);
    ASSERT_TRUE(processEventsUntil([&] { return runs == 1; }));

    std::stop_source stop;
    // The clock is not advanced again, so the second run can come only from the stop request and
    // not from the 60 seconds passing.
    CommandPaletteViewModel::later(
        *fixture.clock, 60, [&] { ++runs; }, stop.get_token());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    stop.request_stop();
    ASSERT_TRUE(processEventsUntil([&] { return runs == 2; })) << "cancelled: at once, not skipped";
    // Cancelling must also take the wake off the clock, or it would stay pending for the rest of
    // the 60 seconds.
    EXPECT_EQ(fixture.clock->pendingWakes(), 0);
}

} // namespace jg
