// The palette on screen: where the card sits, how tall its list is, when it
// refuses to open or closes, how the list scrolls, hovers and clicks, and
// the focus of its field. Over the real model and the palette journal,
// offscreen, with reduced motion unless a test turns it off.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"

#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/CommandPalette/PaletteList.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "support/LogRecorder.h"
#include "support/PaletteTestBed.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

namespace jg {

namespace {

using test::processEventsUntil;
using Line = PaletteList::Line;

// The tests reach the palette in two ways: openInWindow() goes through the model and the real
// window, while geometry and animation tests build a CommandPaletteView of their own at a fixed
// size. Both depend on the event loop for the index, the results and the list's measurement, so
// wait for these before reading sizes or rows.
class CommandPaletteViewTest : public test::PaletteTestBed {
protected:
    // The palette in the real window, attached, its index ready and its
    // list measured.
    CommandPaletteView* openInWindow()
    {
        showWindow();
        // A failed ASSERT inside showWindow() leaves only that function. Without this check the
        // helper would go on with a window that never came up.
        if (HasFatalFailure()) {
            return nullptr;
        }
        CommandPaletteViewModel* palette = openPalette();
        if (palette == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(processEventsUntil([&] { return palette->indexReady(); }));
        // Until the first measurement the list is one pixel high, so row positions and clicks
        // would mean nothing.
        EXPECT_TRUE(processEventsUntil([&] { return paletteView()->measuredListHeight() > 0; }));
        return paletteView();
    }
    static void type(CommandPaletteView& view, const QString& query)
    {
        // The query is set directly, without key events. The wait then covers both halves of the
        // update: the results belong to this query, and the measured height has caught up with the
        // new content. A failure here ends only this helper, not the calling test.
        view.palette().setQuery(query);
        ASSERT_TRUE(processEventsUntil([&] {
            return view.palette().indexReady() && view.palette().resultsQuery() == query &&
                   view.measuredListHeight() == view.list()->contentHeight();
        }));
        QCoreApplication::processEvents();
    }
    static QRect rectOf(const PaletteList& list, const QModelIndex& index) { return list.visualRect(index); }
    static bool fullyVisible(const PaletteList& list, const QModelIndex& index)
    {
        // The rectangle is in viewport coordinates, so a row scrolled off the top has a negative
        // top. QRect::bottom() is the last pixel inside, hence the strict comparison: a 40 px row
        // at the top of a 40 px viewport has its bottom at 39 and counts as visible.
        const QRect rect = list.visualRect(index);
        return rect.top() >= 0 && rect.bottom() < list.viewport()->height();
    }
};

} // namespace

TEST_F(CommandPaletteViewTest, TheCardsInsetAndTheListsLimitFollowTheWindowHeight)
{
    // The insets are a tenth of the height, kept between 12 and 64. The limits equal height minus
    // inset minus 106, kept between 96 and 384. For 500 that is 50 and 500 - 50 - 106 = 344; for
    // 150 it is 15 and 29, raised to 96.
    const struct {
        double height;
        double inset;
        double limit;
    } cases[] = {{800, 64, 384}, {500, 50, 344}, {300, 30, 164}, {150, 15, 96}, {100, 12, 96}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(CommandPaletteView::geometry(testCase.height),
                  (CommandPaletteView::Geometry{testCase.inset, testCase.limit}))
            << testCase.height;
    }
    EXPECT_EQ(CommandPaletteView::listHeight(384, 0), 1) << "before the first measurement";
    EXPECT_EQ(CommandPaletteView::listHeight(384, 120), 120);
    // Between those ends the list takes its content's height, and the limit cuts off anything
    // taller.
    EXPECT_EQ(CommandPaletteView::listHeight(384, 1000), 384);
}

TEST_F(CommandPaletteViewTest, TheListIsOnePixelUntilMeasuredThenItsContentUpToTheLimit)
{
    CommandPaletteView view(*model, makePalette());
    view.resize(700, 800);
    view.show();
    // Read before the event loop has turned, so no measurement has arrived yet. Move it below the
    // waits and it would see the full height instead.
    EXPECT_EQ(view.list()->height(), 1);
    EXPECT_EQ(view.card()->y(), 64);
    ASSERT_TRUE(processEventsUntil([&] { return view.measuredListHeight() > 0; }));
    ASSERT_TRUE(processEventsUntil([&] { return view.palette().indexReady(); }));
    EXPECT_EQ(view.list()->height(), 384) << "recent and every action: longer than the limit";
    EXPECT_GT(view.list()->verticalScrollBar()->maximum(), 0) << "and scrollable";
    // The parts around the list add up to 86 px and do not change, so the card is 470 px high when
    // the list is at its limit.
    EXPECT_EQ(view.card()->height(), 52 + 1 + 384 + 1 + 32);
    EXPECT_EQ(view.card()->width(), 600);

    type(view, QStringLiteral("zzqx"));
    const double content = view.list()->contentHeight();
    // The content must be below the limit, or the next check would only see the cap again.
    ASSERT_LT(content, 384);
    EXPECT_EQ(view.list()->height(), int(content)) << "the content, its 8 px below the last row included";
    EXPECT_EQ(view.list()->lines().last().kind, Line::Kind::end);
    EXPECT_EQ(view.list()->lines().last().height, 8);
}

TEST_F(CommandPaletteViewTest, OpeningOverTheComposerOrASheetClosesAtOnceWithoutAttaching)
{
    showWindow();
    // The composer has to be up before the palette is asked for, since the refusal depends on what
    // is already showing.
    model->setShowingComposer(true);
    model->setShowingCommandPalette(true);
    ASSERT_TRUE(processEventsUntil([&] { return !model->showingCommandPalette(); }));
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr);
    model->setShowingComposer(false);
    // The refused view must be gone before the second half starts, so that the sheet is tested
    // with a clean window.
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));

    QDialog sheet(window.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    // The dialog must really be on screen first, because show() alone does not guarantee that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    model->setShowingCommandPalette(true);
    // No event loop turn comes between the request and this check, so over a sheet the refusal has
    // to happen within the call itself.
    EXPECT_FALSE(model->showingCommandPalette());
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr) << "no key monitor either";
}

TEST_F(CommandPaletteViewTest, LockingClosesThePaletteAndUnlockingLeavesItClosed)
{
    ASSERT_NE(openInWindow(), nullptr);
    model->appLock().lock(AppLock::Trigger::manual);
    EXPECT_FALSE(model->showingCommandPalette());
    model->appLock().setLocked(false);
    // These turns give a reopening queued by the unlock time to happen before the flag is read
    // again.
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(model->showingCommandPalette());
    EXPECT_EQ(paletteView(), nullptr);
}

TEST_F(CommandPaletteViewTest, HidingTheWindowClosesThePaletteSoItNeverComesBackWithoutItsKeys)
{
    ASSERT_NE(openInWindow(), nullptr);
    window->hide();
    ASSERT_TRUE(processEventsUntil([&] { return !model->showingCommandPalette(); }));
    EXPECT_EQ(CommandPaletteViewModel::current(), nullptr);
    // The window returns without its palette: the view itself has to go, not just the flag in the
    // model.
    window->show();
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
}

TEST_F(CommandPaletteViewTest, TheBackdropClosesTheCardDoesNotAndARowsEmptySpaceRunsIt)
{
    CommandPaletteView* view = openInWindow();
    ASSERT_NE(view, nullptr);
    // Inside the card: the footer and the search row's symbol.
    const QRect card = view->card()->geometry();
    // Clicks on the card use its own coordinates: 10 px above its lower edge is inside the 32 px
    // footer, and y = 26 is the middle of the 52 px search row.
    QTest::mouseClick(view->card(), Qt::LeftButton, {}, QPoint(card.width() / 2, card.height() - 10));
    QTest::mouseClick(view->card(), Qt::LeftButton, {}, QPoint(20, 26));
    EXPECT_TRUE(model->showingCommandPalette());

    type(*view, QStringLiteral("garden"));
    PaletteList& list = *view->list();
    const QModelIndex row = list.rowIndex(QStringLiteral("entry:2026-10-15_120000_aaa"));
    ASSERT_TRUE(row.isValid());
    const QRect rect = rectOf(list, row);
    // The right end of the row holds no text.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 120, rect.center().y()));
    EXPECT_FALSE(model->showingCommandPalette());
    // The model selects by the entry's own id, which is the row's id without the "entry:" prefix.
    EXPECT_EQ(model->selectedID(), QStringLiteral("2026-10-15_120000_aaa"));

    // Closing does not remove the view at once. Reopening before it is gone could hand the test
    // the old view.
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    view = openInWindow();
    ASSERT_NE(view, nullptr);
    // Beside the card, and below it.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(4, view->height() / 2));
    EXPECT_FALSE(model->showingCommandPalette());
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    view = openInWindow();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() - 4));
    EXPECT_FALSE(model->showingCommandPalette());
}

TEST_F(CommandPaletteViewTest, TheCardIsOneDialogWhoseCloseActionClosesThePalette)
{
    CommandPaletteView* view = openInWindow();
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(view->card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Dialog);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Jump to…"));
    QAccessibleActionInterface* actions = card->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QStringLiteral("close")));
    // The action is called by name through the accessibility interface, the way assistive
    // technology does it, so no mouse or key event takes part.
    actions->doAction(QStringLiteral("close"));
    EXPECT_FALSE(model->showingCommandPalette());
}

TEST_F(CommandPaletteViewTest, WithReducedMotionTheCardOnlyFadesInOverATenthAndAHalf)
{
    for (const bool reduced : {true, false}) {
        // The override is set before the view is built, so that its entrance is made for the right
        // setting.
        look.setReduceMotionOverride(reduced);
        CommandPaletteView view(*model, makePalette());
        view.resize(700, 800);
        view.show();
        ASSERT_NE(view.entrance(), nullptr);
        EXPECT_EQ(view.entrance()->duration(), reduced ? 120 : 160);
        // Setting the time by hand makes the positions independent of how fast the test runs.
        view.entrance()->setCurrentTime(0);
        // With full motion the card starts 6 px above its resting place, 64 - 6 = 58. With reduced
        // motion it is at 64 from the start.
        EXPECT_EQ(view.card()->y(), reduced ? 64 : 58) << reduced;
        view.entrance()->setCurrentTime(view.entrance()->duration() / 2);
        // A steady movement would be at 61 halfway. 63 shows that the card covers most of the
        // distance early and then slows down.
        EXPECT_EQ(view.card()->y(), reduced ? 64 : 63) << reduced;
        ASSERT_TRUE(
            processEventsUntil([&] { return view.entrance()->state() == QAbstractAnimation::Stopped; }));
        EXPECT_EQ(view.card()->y(), 64);
        // The fade's effect has to be removed at the end, or the card would go on being painted
        // through it.
        EXPECT_EQ(view.card()->graphicsEffect(), nullptr) << "faded in";
    }
}

TEST_F(CommandPaletteViewTest, TheFocusIsInTheFieldAtOnceAndStillAfterTheSecondStep)
{
    showWindow();
    model->setShowingCommandPalette(true);
    CommandPaletteView* view = paletteView();
    ASSERT_NE(view, nullptr);
    // Nothing has been processed since the model was asked to show the palette, so the focus must
    // be set while it opens.
    EXPECT_EQ(window->focusWidget(), view->field()) << "at once";
    fixture.clock->advance(0.06);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), view->field());

    // Closed before the second step: it finds no field and does nothing.
    model->setShowingCommandPalette(false);
    // Opening and closing again leaves a second step waiting on the clock with no palette to
    // serve.
    model->setShowingCommandPalette(true);
    model->setShowingCommandPalette(false);
    // The recorder starts after the opening and closing, so its lines come from the view going
    // away and from the late steps.
    test::LogRecorder log;
    ASSERT_TRUE(processEventsUntil([&] { return paletteView() == nullptr; }));
    fixture.clock->advance(0.06);
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(CommandPaletteViewTest, GroupHeadersAreUpperCasedAndTheNoMatchLineQuotesTheTrimmedQueryOnOneLine)
{
    CommandPaletteView* view = openInWindow();
    ASSERT_NE(view, nullptr);
    const QList<Line>& lines = view->list()->lines();
    ASSERT_EQ(lines.first().kind, Line::Kind::header);
    EXPECT_EQ(lines.first().text, QStringLiteral("RECENT"));
    // The sharp s becomes two letters, so six characters turn into seven. Converting one code unit
    // at a time could not lengthen the text.
    EXPECT_EQ(PaletteList::headerText(QStringLiteral("Straße")), QStringLiteral("STRASSE"))
        << "ICU, not code units";

    type(*view, QStringLiteral("  zzqx  "));
    ASSERT_EQ(view->list()->lines().first().kind, Line::Kind::noMatch);
    EXPECT_EQ(view->list()->lines().first().text, QStringLiteral("No matches for “zzqx”"));
    // The short query's line serves as the measure: the 600 letters below must not make the line
    // any taller.
    const double oneLine = view->list()->lines().first().height;

    const QString longQuery = QString(600, u'q');
    type(*view, longQuery);
    const Line& line = view->list()->lines().first();
    ASSERT_EQ(line.kind, Line::Kind::noMatch);
    EXPECT_EQ(line.height, oneLine);
    // The room for the text is the viewport less the margin on both sides and a further 20 px.
    const double width = view->list()->viewport()->width() - 2 * PaletteList::sideMargin - 20;
    // The line keeps the whole text, and shortening depends on the width. Eliding in the middle
    // keeps both the opening words and the closing quotation mark.
    const QString shown =
        QFontMetricsF(PaletteList::noMatchFont()).elidedText(line.text, Qt::ElideMiddle, width);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("No matches"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("q”"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…'));
}

TEST_F(CommandPaletteViewTest, NewResultsStartAtTheFirstHeaderAndTheSelectionScrollsTheLeastAmount)
{
    CommandPaletteView* view = openInWindow();
    ASSERT_NE(view, nullptr);
    PaletteList& list = *view->list();
    QScrollBar& bar = *list.verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0);
    // Starting from the very end makes the return to the top visible; a list already at the top
    // would pass without scrolling.
    bar.setValue(bar.maximum());
    QTest::keyClicks(view->field(), QStringLiteral("a"));
    ASSERT_TRUE(processEventsUntil([&] { return view->palette().resultsQuery() == QStringLiteral("a"); }));
    ASSERT_TRUE(processEventsUntil([&] { return view->measuredListHeight() == list.contentHeight(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rectOf(list, list.headerIndex(0)).top(), 0);

    // Back to the empty query: five recent rows, then the actions.
    QTest::keyClick(view->field(), Qt::Key_Backspace);
    ASSERT_TRUE(processEventsUntil([&] { return view->palette().resultsQuery().isEmpty(); }));
    QCoreApplication::processEvents();
    const int height = list.viewport()->height();
    // Down until the next row would be the first one not wholly shown.
    const QList<CommandPaletteItem> items = view->palette().items();
    int row = 0;
    // The condition looks one row ahead, so the loop stops on the last row that fits whole and the
    // next key press is the first that needs to scroll.
    while (row + 1 < items.size() && fullyVisible(list, list.rowIndex(items[row + 1].id))) {
        QTest::keyClick(view->field(), Qt::Key_Down);
        ++row;
    }
    // Moving among rows that are already visible must not scroll at all.
    ASSERT_EQ(bar.value(), 0);
    QTest::keyClick(view->field(), Qt::Key_Down);
    const QRect selected = rectOf(list, list.rowIndex(items[row + 1].id));
    // The sum is the edge just past the row, one more than QRect::bottom(). Being equal to the
    // viewport height means the row sits flush with the lower edge, with no pixel scrolled beyond
    // need.
    EXPECT_EQ(selected.top() + selected.height(), height) << "just enough to show the new row";

    // To the end, then up onto the first action: its header shows too.
    for (int step = 0; step < items.size(); ++step) {
        QTest::keyClick(view->field(), Qt::Key_Down);
    }
    // items() runs through the groups in order, so the size of the first group is the index of the
    // first action: five recent rows are 0 to 4, and the action is 5.
    const int firstAction = int(view->palette().groups().first().items.size());
    for (int step = int(items.size()) - 1; step > firstAction; --step) {
        QTest::keyClick(view->field(), Qt::Key_Up);
    }
    ASSERT_EQ(view->palette().selectedID(), items[firstAction].id);
    // Scrolling by the least amount for the row alone would leave its header hidden above it, so
    // the first row of a group has to bring its header along.
    EXPECT_TRUE(fullyVisible(list, list.headerIndex(1)));
    EXPECT_TRUE(fullyVisible(list, list.rowIndex(items[firstAction].id)));
}

TEST_F(CommandPaletteViewTest, TheHoverFollowsThePointerWhicheverOrderEnterAndLeaveArriveIn)
{
    CommandPaletteView* view = openInWindow();
    ASSERT_NE(view, nullptr);
    PaletteList& list = *view->list();
    CommandPaletteViewModel& palette = view->palette();
    const QString a = palette.items()[0].id;
    const QString b = palette.items()[1].id;

    list.pointerEntered(a);
    list.pointerEntered(b);
    // The leave for the first row arrives after the pointer has entered the second. It may clear
    // the hover only if it names the row that is hovered now.
    list.pointerLeft(a);
    EXPECT_EQ(palette.hoveredID(), b);

    // The same ends in the usual order, each leave before the next enter, must come to the same
    // result.
    list.pointerLeft(b);
    list.pointerEntered(a);
    list.pointerLeft(a);
    list.pointerEntered(b);
    EXPECT_EQ(palette.hoveredID(), b);
    list.pointerLeft(b);
    EXPECT_EQ(palette.hoveredID(), std::nullopt);

    // A real pointer over a row, then a new result set.
    const QRect second = rectOf(list, list.rowIndex(b));
    QTest::mouseMove(list.viewport(), second.center());
    ASSERT_TRUE(processEventsUntil([&] { return palette.hoveredID() == b; }));
    // The pointer stays where it is, so no leave event is needed for the hover to go: the new
    // result set clears it.
    type(*view, QStringLiteral("g"));
    EXPECT_EQ(palette.hoveredID(), std::nullopt);
}

} // namespace jg
