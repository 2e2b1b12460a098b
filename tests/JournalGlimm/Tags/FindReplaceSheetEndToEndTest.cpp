// Replace in Journal in the real main window over the real model: opened as
// the palette's action opens it, a word typed, one entry left out, replaced
// with Ctrl+Return and undone, each step checked on disk; the sheet's first
// size against the window; and the sheet coming back as it was after a
// lock.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/FeatureSheets.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/FindReplaceView.h"
#include "JournalGlimm/Tags/PreviewList.h"
#include "JournalGlimm/Tags/PreviewListModel.h"
#include "JournalGlimm/Tags/PreviewRow.h"
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/ReplaceJournalTest.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using Sheet = FeatureSheets::Sheet;

// Runs a replace through the real main window, from opening the sheet to undoing the change, and
// compares the entry files along the way. The fixture writes three entries that contain the word,
// and the tests build their own window over the model. Opening goes through the controller, the
// window answers by putting up a sheet, and key presses and clicks in that sheet's view lead back
// to the controller. The sheet appears, hides and goes away through the event loop, so the tests
// wait for that before they go on.
const QString both = QStringLiteral("2025-03-14_090000_abcde");
// Holds the word once, in the text; the id above has it in the title as well.
const QString once = QStringLiteral("2025-03-14_100000_abcde");
const QString leftOut = QStringLiteral("2025-03-14_110000_abcde");

class FindReplaceSheetEndToEndTest : public test::ReplaceJournalTest {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Set before the base SetUp, like the bus address, so whatever that starts already runs
        // under it.
        fixture.recorder.runsMeterLoop = false;
        ReplaceJournalTest::SetUp();
        // The word occurs 4 times in 3 entries: twice at 9, once each at 10 and 11. The hours also
        // fix the ids above, 9 giving 090000.
        ASSERT_NO_FATAL_FAILURE(write({{9, QStringLiteral("The cat"), QStringLiteral("A cat sat.")},
                                       {10, QStringLiteral("Lunch"), QStringLiteral("Fed the cat.")},
                                       {11, QStringLiteral("Walk"), QStringLiteral("Saw a cat.")}}));
    }
    // The window was built over the model by reference, so it goes first, while the model is still
    // there.
    void TearDown() override { window.reset(); }

    void showWindow(const QSize& size)
    {
        window = std::make_unique<MainWindow>(*model);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    FeatureSheet* sheet() const { return window->sheets()->sheet(Sheet::findReplace); }
    // Null while no sheet is up, and also when the sheet holds another kind of view, so callers
    // can wait on it.
    FindReplaceView* shownView() const
    {
        return sheet() ? qobject_cast<FindReplaceView*>(sheet()->view()) : nullptr;
    }

    // As the palette's "Replace in journal…" does.
    void openFromThePalette()
    {
        controller().open();
        ASSERT_TRUE(
            processEventsUntil([this] { return shownView() != nullptr && shownView()->isVisible(); }));
    }

    // The entry as it lies on disk now.
    Entry onDisk(const QString& id) const { return EntryStore(model->store()->rootURL()).load(id); }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(FindReplaceSheetEndToEndTest, TypeUncheckReplaceWithCtrlReturnAndUndoChangeOnlyTheCheckedEntriesOnDisk)
{
    ASSERT_NO_FATAL_FAILURE(showWindow(QSize(1040, 680)));
    ASSERT_NO_FATAL_FAILURE(openFromThePalette());
    FindReplaceView* view = shownView();
    // Nothing in the test sets the focus: the sheet has to give it to the find field itself.
    ASSERT_TRUE(processEventsUntil([&] { return view->findField()->hasFocus(); }));
    QTest::keyClicks(view->findField(), QStringLiteral("cat"));
    QTest::keyClicks(view->replaceField(), QStringLiteral("dog"));
    // The preview follows the typing after its delay on the model's clock.
    fixture.clock->advance(FindReplaceController::typingDelaySeconds);
    ASSERT_TRUE(processEventsUntil([&] { return view->previewList()->model()->rowCount() == 3; }));
    ASSERT_TRUE(processEventsUntil([&] { return view->replaceButton()->isEnabled(); }));

    QListView* rows = view->previewList()->list();
    int leftOutRow = -1;
    // Finds the row by its id, so the order in which the preview lists the entries does not
    // matter.
    for (int row = 0; row < 3; ++row) {
        if (view->previewList()->model()->item(row).id == leftOut) {
            leftOutRow = row;
        }
    }
    ASSERT_GE(leftOutRow, 0);
    const QModelIndex index = view->previewList()->model()->index(leftOutRow, 0);
    rows->scrollTo(index);
    // The click goes to the centre of the row's rectangle, so the row must be laid out with a
    // height before that point means anything.
    ASSERT_TRUE(processEventsUntil([&] { return rows->visualRect(index).height() > 0; }));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(index).center());
    EXPECT_EQ(controller().unchecked(), QSet<QString>{leftOut});
    // 4 matches less the one left out make 3, in the 2 entries still checked.
    EXPECT_EQ(view->replaceButton()->text(), QStringLiteral("Replace 3 matches in 2 entries"));
    // Saving the same words again would not show in the text, so the revision is kept for
    // comparison too.
    const qint64 leftOutRevision = onDisk(leftOut).revision;

    QTest::keyClick(view->findField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        return view->statusText()->isVisibleTo(view) &&
               view->statusText()->text() == QStringLiteral("Replaced 3 matches in 2 entries.");
    }));
    EXPECT_EQ(onDisk(both).title, QStringLiteral("The dog"));
    EXPECT_EQ(onDisk(both).transcript.tidy, QStringLiteral("A dog sat."));
    EXPECT_EQ(onDisk(once).transcript.tidy, QStringLiteral("Fed the dog."));
    EXPECT_EQ(onDisk(leftOut).transcript.tidy, QStringLiteral("Saw a cat."));
    EXPECT_EQ(onDisk(leftOut).revision, leftOutRevision);

    ASSERT_TRUE(view->undoLink()->isVisibleTo(view));
    view->undoLink()->click();
    // Waits for the end of the work as well as for the text, so the files are read once the undo
    // has finished.
    ASSERT_TRUE(processEventsUntil([&] {
        return view->statusText()->text() == QStringLiteral("Undone: 2 entries restored.") &&
               !controller().isApplying();
    }));
    EXPECT_FALSE(view->undoLink()->isVisibleTo(view));
    EXPECT_EQ(onDisk(both).title, QStringLiteral("The cat"));
    EXPECT_EQ(onDisk(both).transcript.tidy, QStringLiteral("A cat sat."));
    EXPECT_EQ(onDisk(once).transcript.tidy, QStringLiteral("Fed the cat."));
    EXPECT_EQ(onDisk(leftOut).transcript.tidy, QStringLiteral("Saw a cat."));

    QTest::keyClick(view->findField(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([this] { return sheet() == nullptr; }));
    EXPECT_FALSE(controller().isPresented());
    // Closing the sheet must also take back the controller's note that its view is on screen.
    EXPECT_FALSE(controller().viewAppeared());
}

TEST_F(FindReplaceSheetEndToEndTest, TheSheetOpensAtItsPreferredSizeWithinTheWindowAndNeverBelowItsMinimum)
{
    const struct {
        QSize window;
        QSize sheet;
    } cases[] = {{QSize(1000, 800), QSize(680, 640)}, {QSize(700, 560), QSize(640, 520)}};
    // A window of 1000 by 800 leaves room for a sheet of 680 by 640; one of 700 by 560 gets a
    // sheet 60 narrower and 40 lower than itself.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.window.width());
        ASSERT_NO_FATAL_FAILURE(showWindow(testCase.window));
        // A window system may give another size than the one asked for, and the expected sheet
        // sizes hold only for these windows.
        ASSERT_EQ(window->size(), testCase.window);
        ASSERT_NO_FATAL_FAILURE(openFromThePalette());
        EXPECT_EQ(sheet()->size(), testCase.sheet);
        EXPECT_EQ(sheet()->minimumSize(), FindReplaceView::minimumSheetSize);
        // Qt holds a resize to the widget's minimum size, so asking for 400 by 300 ends at the
        // minimum.
        sheet()->resize(400, 300);
        EXPECT_EQ(sheet()->size(), FindReplaceView::minimumSheetSize);
        // The controller belongs to the model and outlives the window. Left open, it would ignore
        // the open of the next round.
        controller().close();
        ASSERT_TRUE(processEventsUntil([this] { return sheet() == nullptr; }));
        window.reset();
    }
}

TEST_F(FindReplaceSheetEndToEndTest, ASheetWithTypedTextComesBackWithItAfterALockAndTheUnlock)
{
    ASSERT_NO_FATAL_FAILURE(showWindow(QSize(1040, 680)));
    ASSERT_NO_FATAL_FAILURE(openFromThePalette());
    // A QPointer turns null when its object is destroyed, so the wait after the unlock can tell a
    // sheet that was kept from one that was deleted.
    const QPointer<FeatureSheet> shown = sheet();
    FindReplaceView* view = shownView();
    QTest::keyClicks(view->findField(), QStringLiteral("cat"));
    view->replaceField()->setFocus();
    QTest::keyClicks(view->replaceField(), QStringLiteral("dog"));

    AppLock& lock = model->appLock();
    // Answers yes at once, so the unlock needs nobody at the keyboard.
    lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return AuthResult(true); });
    lock.lock(AppLock::Trigger::idle);
    ASSERT_TRUE(processEventsUntil([&] { return !shown->isVisible(); }));
    EXPECT_TRUE(controller().isPresented()) << "hidden behind the lock, not closed";

    AwaitTask::result(lock.unlock());
    ASSERT_FALSE(lock.isLocked());
    ASSERT_TRUE(processEventsUntil([&] { return shown && shown->isVisible(); }));
    // The very same sheet, not a new one filled in again from the controller.
    EXPECT_EQ(sheet(), shown.data());
    EXPECT_EQ(view->findField()->text(), QStringLiteral("cat"));
    EXPECT_EQ(view->replaceField()->text(), QStringLiteral("dog"));
    EXPECT_EQ(controller().find(), QStringLiteral("cat"));
    EXPECT_EQ(controller().replacement(), QStringLiteral("dog"));
}

} // namespace jg
