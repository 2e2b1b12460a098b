// The Replace in Journal sheet's content over the real model and controller,
// with time moved by the fake clock: the keyboard (focus, Return in each
// field, Ctrl+Return, Escape), the footer's three groups, the Undo link
// going with its offer, and the Replace button holding its width.
#include "JournalGlimm/Tags/FindReplaceView.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SymbolMark.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "support/LogRecorder.h"
#include "support/ReplaceJournalTest.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Tests the sheet's content as a window of its own, without the main window around it. show opens
// the controller first, then builds the view over the model and waits until it is the active
// window, since focus and shortcuts depend on that. Text typed in the fields goes to the
// controller at once, while the preview waits for the clock or for Return in the find field;
// planFor takes the second way. The footer and the buttons follow the controller's state, and the
// tests read both sides.
class FindReplaceViewTest : public test::ReplaceJournalTest {
protected:
    void SetUp() override
    {
        ReplaceJournalTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(writeCats());
        // Counts only the searches begun, since the change back adds 0. A test can so show that a
        // key started none.
        QObject::connect(&controller(), &FindReplaceController::isSearchingChanged, &controller(),
                         [this] { searchesStarted += controller().isSearching() ? 1 : 0; });
    }
    // The view was built over the model by reference, so it is taken down while the model is still
    // there.
    void TearDown() override { view.reset(); }

    // Opens the sheet's flag and shows the view as the active window.
    void show()
    {
        controller().open();
        ASSERT_TRUE(controller().isPresented());
        view = std::make_unique<FindReplaceView>(*model);
        view->show();
        ASSERT_TRUE(processEventsUntil([&] {
            // Activation is a request that the window system answers later, so it is repeated
            // until the view is the active window.
            view->activateWindow();
            return QApplication::activeWindow() == view.get();
        }));
    }

    // Both halves are needed: nothing is searching before a search begins either, and only a
    // current plan shows that it has ended with the text now typed.
    bool planned()
    {
        return processEventsUntil(
            [this] { return !controller().isSearching() && controller().planIsCurrent(); });
    }

    void planFor(const QString& find)
    {
        view->findField()->setFocus();
        QTest::keyClicks(view->findField(), find);
        // Return starts the search at once. The fake clock is not moved here, so the typing delay
        // would not run out by itself.
        QTest::keyClick(view->findField(), Qt::Key_Return);
        ASSERT_TRUE(planned());
    }

    std::unique_ptr<FindReplaceView> view;
    int searchesStarted = 0;
};

} // namespace

TEST_F(FindReplaceViewTest, TheFindFieldTakesTheKeyboardAfterShowingAndTheControllerKnowsItIsOnScreen)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(controller().viewAppeared());
    EXPECT_TRUE(processEventsUntil([&] { return view->findField()->hasFocus(); }));
    EXPECT_FALSE(view->focusPending());
    // Hidden, not destroyed: hiding is enough to tell the controller that the view has left the
    // screen.
    view->hide();
    EXPECT_FALSE(controller().viewAppeared());
    EXPECT_EQ(view->minimumSize(), FindReplaceView::minimumSheetSize) << "the keeper holds the window";
}

TEST_F(FindReplaceViewTest, ReturnPlansAtOnceInTheFindFieldAndDoesNothingInTheReplaceField)
{
    ASSERT_NO_FATAL_FAILURE(show());
    view->findField()->setFocus();
    QTest::keyClicks(view->findField(), QStringLiteral("cat"));
    EXPECT_EQ(controller().find(), QStringLiteral("cat"));
    // The typing delay runs on the model's clock, which stands still here.
    view->replaceField()->setFocus();
    QTest::keyClicks(view->replaceField(), QStringLiteral("dog"));
    QTest::keyClick(view->replaceField(), Qt::Key_Return);
    // Lets queued work run before the checks, so that a search or a replace set off by Return in
    // this field would show.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller().replacement(), QStringLiteral("dog"));
    EXPECT_EQ(searchesStarted, 0);
    EXPECT_FALSE(controller().plan());
    EXPECT_FALSE(controller().lastResult());
    EXPECT_TRUE(controller().isPresented());

    QTest::keyClick(view->findField(), Qt::Key_Return);
    ASSERT_TRUE(planned());
    EXPECT_EQ(searchesStarted, 1);
    EXPECT_EQ(controller().plan()->entryCount(), 2);
    EXPECT_FALSE(controller().lastResult()) << "Return never replaces";
}

TEST_F(FindReplaceViewTest, CtrlReturnReplacesOnlyWhileTheButtonIsEnabled)
{
    ASSERT_NO_FATAL_FAILURE(show());
    view->findField()->setFocus();
    QTest::keyClicks(view->findField(), QStringLiteral("cat"));
    EXPECT_FALSE(view->replaceButton()->isEnabled());
    // The button is still disabled, as there is no plan yet, and a shortcut does not press a
    // disabled button.
    QTest::keyClick(view->findField(), Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller().lastResult());
    EXPECT_EQ(searchesStarted, 0) << "Ctrl+Return is not Return";

    QTest::keyClick(view->findField(), Qt::Key_Return);
    ASSERT_TRUE(planned());
    EXPECT_TRUE(view->replaceButton()->isEnabled());
    EXPECT_EQ(view->replaceButton()->text(), QStringLiteral("Replace 4 matches in 2 entries"));
    bool clicked = false;
    // Watches the button itself, so the replace is known to go by way of the click and to be bound
    // by whether the button is enabled.
    QObject::connect(view->replaceButton(), &QPushButton::clicked, [&] { clicked = true; });
    QTest::keyClick(view->findField(), Qt::Key_Return, Qt::ControlModifier);
    // A shortcut clicks its button after a short press animation.
    EXPECT_TRUE(processEventsUntil([&] { return clicked; }));
    ASSERT_TRUE(processEventsUntil([this] { return controller().lastResult().has_value(); }));
    EXPECT_EQ(controller().lastResult()->replacedMatches, 4);
}

TEST_F(FindReplaceViewTest, EscapeAndDoneEndTheSheetsFlag)
{
    ASSERT_NO_FATAL_FAILURE(show());
    QTest::keyClick(view->findField(), Qt::Key_Escape);
    // A shortcut clicks its button after a short press animation.
    EXPECT_TRUE(processEventsUntil([this] { return !controller().isPresented(); }));
    controller().open();
    // click acts at once, unlike the shortcut, so no waiting is needed before the check.
    view->doneButton()->click();
    EXPECT_FALSE(controller().isPresented());
    // In a dialog Qt lets Return press an autoDefault button. Were it on here, Return in a field
    // could end the sheet or start a replace.
    EXPECT_FALSE(view->doneButton()->autoDefault());
    EXPECT_FALSE(view->replaceButton()->autoDefault());
}

TEST_F(FindReplaceViewTest, TheFooterShowsTheHintThenOnlyTheSpinnerWhileReplacingThenTheStatusWithUndo)
{
    ASSERT_NO_FATAL_FAILURE(show());
    // isVisibleTo asks whether the widget would show if the view did, so the answer depends on the
    // footer's own state and not on the window's.
    EXPECT_TRUE(view->hint()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->statusGroup()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->applyingGroup()->isVisibleTo(view.get()));
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));

    // What the sheet shows the moment the replace starts (the view hears
    // the change before this test does).
    struct Seen {
        bool applying = false, status = false, hint = false, options = false, done = false, find = false,
             replace = false;
    };
    std::optional<Seen> whileApplying;
    QObject::connect(&controller(), &FindReplaceController::isApplyingChanged, view.get(), [&] {
        // Keeps only the start: the signal comes again when the replace ends, and by then the
        // footer has moved on.
        if (controller().isApplying() && !whileApplying) {
            const QWidget* sheet = view.get();
            whileApplying =
                Seen{view->applyingGroup()->isVisibleTo(sheet), view->statusGroup()->isVisibleTo(sheet),
                     view->hint()->isVisibleTo(sheet),          view->options()->isEnabled(),
                     view->doneButton()->isEnabled(),           view->findField()->isEnabled(),
                     view->replaceField()->isEnabled()};
        }
    });
    view->replaceButton()->click();
    ASSERT_TRUE(processEventsUntil(
        [this] { return controller().status().has_value() && !controller().isApplying(); }));
    // Stays empty if the start was not seen, and then there would be nothing for the checks below
    // to read.
    ASSERT_TRUE(whileApplying);
    EXPECT_TRUE(whileApplying->applying);
    EXPECT_FALSE(whileApplying->status);
    EXPECT_FALSE(whileApplying->hint);
    // Of the controls recorded here only the options are locked during the replace; Done and both
    // fields stay usable.
    EXPECT_FALSE(whileApplying->options);
    EXPECT_TRUE(whileApplying->done);
    EXPECT_TRUE(whileApplying->find);
    EXPECT_TRUE(whileApplying->replace);

    EXPECT_TRUE(view->statusGroup()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->hint()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->options()->isEnabled());
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Replaced 4 matches in 2 entries."));
    EXPECT_EQ(view->statusSymbol()->name(), QStringLiteral("checkmark.circle"));
    EXPECT_TRUE(view->undoLink()->isVisibleTo(view.get()));
    EXPECT_EQ(view->undoLink()->accessibleName(), QStringLiteral("Undo the replace"));

    // The offer ends after ten minutes; the outcome stays.
    fixture.clock->advance(FindReplaceController::undoSeconds);
    EXPECT_FALSE(controller().undoOffer());
    EXPECT_FALSE(view->undoLink()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->statusGroup()->isVisibleTo(view.get()));
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Replaced 4 matches in 2 entries."));
}

TEST_F(FindReplaceViewTest, AtTheNarrowestTheReplaceButtonKeepsItsWidthAndTheHintIsCutAfterTwoLines)
{
    ASSERT_NO_FATAL_FAILURE(show());
    view->resize(FindReplaceView::minimumSheetSize);
    // A title as long as a large journal gives it.
    view->replaceButton()->setText(QStringLiteral("Replace 1234 matches in 567 entries"));
    // The longer text asks for a wider button, and the layout follows in the event loop, so the
    // width is waited for. It must reach the full size hint; the hint text beside it gives way
    // instead.
    ASSERT_TRUE(processEventsUntil(
        [&] { return view->replaceButton()->width() == view->replaceButton()->sizeHint().width(); }));
    EXPECT_EQ(view->replaceButton()->height(), view->replaceButton()->sizeHint().height());
    EXPECT_EQ(view->width(), FindReplaceView::minimumSheetSize.width());
    const QStringList lines = view->hint()->shownLines();
    ASSERT_EQ(lines.size(), 2);
    // The ellipsis shows that text was cut; a hint that happened to fit on two lines would pass
    // the count alone.
    EXPECT_TRUE(lines.constLast().endsWith(QStringLiteral("…"))) << lines.join(u'|').toStdString();
    // The hint must end before the gap that is kept free to the left of the button.
    EXPECT_LE(view->hint()->geometry().right() + FindReplaceView::footerSpacing,
              view->replaceButton()->geometry().left());
}

TEST_F(FindReplaceViewTest, TheFieldsSitOnOneCardWithTheRuleStartingPastTheIcons)
{
    ASSERT_NO_FATAL_FAILURE(show());
    const QRect card = view->inputCardArea();
    // Two rows and the rule of one pixel between them.
    EXPECT_EQ(card.height(), 2 * FindReplaceView::fieldRowHeight + 1);
    EXPECT_EQ(card.left(), FindReplaceView::margins.left());
    // The rule starts dividerStart further right and is narrower by as much, so it still ends at
    // the card's right edge.
    EXPECT_EQ(view->fieldDivider(),
              QRect(card.left() + FindReplaceView::dividerStart, card.top() + FindReplaceView::fieldRowHeight,
                    card.width() - FindReplaceView::dividerStart, 1));
    EXPECT_EQ(view->findField()->accessibleName(), QStringLiteral("Find"));
    EXPECT_EQ(view->replaceField()->accessibleName(), QStringLiteral("Replace with"));
    EXPECT_EQ(view->replaceField()->placeholderText(), QStringLiteral("Replacement (leave empty to delete)"));
    // The options write the controller, which plans again at once.
    view->wholeWordsBox()->click();
    EXPECT_TRUE(controller().wholeWords());
    view->includeOriginalBox()->click();
    // One click turns it off, so the original is included from the start.
    EXPECT_FALSE(controller().includeOriginal());
}

TEST_F(FindReplaceViewTest, AnEntryThatCannotBeSavedShowsTheWarningInTheRecordColour)
{
    ASSERT_NO_FATAL_FAILURE(show());
    // The plan is made while the file can still be read, so the entry is in it and checked when
    // the replace comes to it.
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    // A folder where the entry's file should be: it can be neither read
    // nor replaced.
    const QString file = model->store()->entryFileURL(QStringLiteral("2025-03-14_100000_abcde"));
    // A folder cannot be made under a name that a file still holds, so the file goes first.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    view->replaceButton()->click();
    ASSERT_TRUE(processEventsUntil(
        [this] { return controller().status().has_value() && !controller().isApplying(); }));
    ASSERT_TRUE(controller().statusIsError()) << controller().status()->toStdString();
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("1 entry could not be saved."));
    // Compared by address: it must be the palette's own colour object, and a copy of equal value
    // would not do.
    EXPECT_EQ(&view->statusText()->color(), &Palette::recordText());
    EXPECT_EQ(view->statusSymbol()->name(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(&view->statusSymbol()->color(), &Palette::recordText());
}

} // namespace jg
