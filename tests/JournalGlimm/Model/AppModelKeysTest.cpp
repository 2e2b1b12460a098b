// The keys the model answers in the main window, decided on an offscreen
// window made of the widgets that matter (a search field, an entry editor
// and a list), and the global hot key on a fake desktop.
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/KeyWindowTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// The names the tests use without declaring them, such as window, search, editor, list, model and
// fixture, are inherited from KeyWindowTest.
class AppModelKeysTest : public test::KeyWindowTest {};

} // namespace

TEST_F(AppModelKeysTest, EscapeAndSpaceAreTakenOnlyInTheActiveMainWindowOutsideTextFieldsAndSheets)
{
    const QString id = selectEntry();
    // This second top-level window is not the model's main window, so keys given with it must pass
    // on even when the list has the focus.
    QWidget settings;
    const struct {
        const char* name;
        QWidget* focus;
        int key;
        QWidget* window;
    } passedOn[] = {
        {"Space in the search field", search, Qt::Key_Space, &window},
        {"Escape in the entry editor", editor, Qt::Key_Escape, &window},
        {"Space on an entry whose audio is not loaded", list, Qt::Key_Space, &window},
        {"Escape in another window", list, Qt::Key_Escape, &settings},
        {"Escape without a window", list, Qt::Key_Escape, nullptr},
    };
    // The rows run on one model and one selection. A row that took Escape would clear the
    // selection, and the rows after it would fail as well, so read the first failing trace first.
    for (const auto& test : passedOn) {
        SCOPED_TRACE(test.name);
        test.focus->setFocus();
        EXPECT_FALSE(model->handleKey(test.key, test.window));
        EXPECT_EQ(model->selectedID(), id);
    }

    // A sheet over the window keeps Escape.
    list->setFocus();
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_FALSE(model->handleKey(Qt::Key_Escape, &window));
    sheet.hide();
    // The Escape below is taken only in an active window, and hiding the sheet does not promise
    // that the window is active again by then, hence the explicit wait.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();

    // Escape leaves the entry; on Home it passes on.
    EXPECT_TRUE(model->handleKey(Qt::Key_Escape, &window));
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_FALSE(model->handleKey(Qt::Key_Escape, &window));
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
}

TEST_F(AppModelKeysTest, CtrlZUndoesADeleteOnlyOutsideTextFieldsAndCtrlEqualsGrowsTheTextAlsoInThem)
{
    const QString id = selectEntry();
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("z"), &window)) << "nothing to undo";
    // Deleting takes two steps: the request, then the confirmation. The undo is looked for only
    // after both.
    model->requestDelete(id);
    model->confirmDelete();
    ASSERT_TRUE(model->deleteUndo().has_value());

    QWidget settings;
    editor->setFocus();
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("z"), &window)) << "the editor's own undo";
    list->setFocus();
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("z"), &settings));
    // The two refused presses must not have used up the undo, or the accepted one below would have
    // nothing to bring back.
    EXPECT_TRUE(model->deleteUndo().has_value());
    EXPECT_TRUE(model->handleCommandKey(QStringLiteral("z"), &window));
    EXPECT_FALSE(model->deleteUndo().has_value());
    EXPECT_TRUE(model->entry(id).has_value());

    // Unlike Ctrl+Z, Ctrl+= is taken while the editor has the focus. The size goes from 16, the
    // value the locked test expects, to 17; the press in the other window and the unbound x leave
    // it there.
    editor->setFocus();
    EXPECT_TRUE(model->handleCommandKey(QStringLiteral("="), &window));
    EXPECT_EQ(AppModel::bodyFontSize(), 17);
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("="), &settings));
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("x"), &window));
    EXPECT_EQ(AppModel::bodyFontSize(), 17);
}

TEST_F(AppModelKeysTest, NothingIsTakenWhileLocked)
{
    selectEntry();
    model->appLock().setLocked(true);
    EXPECT_FALSE(model->handleKey(Qt::Key_Escape, &window));
    EXPECT_FALSE(model->handleKey(Qt::Key_Space, &window));
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("="), &window));
    // A false return alone would not show that the keys had no effect, so the selection and the
    // unchanged size of 16 are checked too.
    EXPECT_TRUE(model->selectedID().has_value());
    EXPECT_EQ(AppModel::bodyFontSize(), 16);
}

TEST_F(AppModelKeysTest, FocusSearchFindsTheFirstVisibleSearchFieldAndNeedsAWindow)
{
    EXPECT_TRUE(model->focusSearch());
    EXPECT_EQ(window.focusWidget(), search);
    model->setMainWindow(nullptr);
    EXPECT_FALSE(model->focusSearch());
}

TEST_F(AppModelKeysTest, TheHotKeyStopsAPausedRecordingAndDoesNothingWhileOneIsSaved)
{
    ASSERT_TRUE(model->hotkeyRegistered());
    // ASSERT_TRUE leaves only this lambda when it fails, so the test carries on after a failed
    // press.
    const auto press = [&] {
        ASSERT_TRUE(fixture.hotkeyBackend->press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier));
    };

    press();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->recorder().state() == VoiceRecorder::State::recording; }));
    record(2.0);
    model->togglePause();
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::paused);
    // A press on a paused recording ends it and does not resume it: one entry appears and the
    // recorder is idle.
    press();
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 1; }));
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);

    finish(model->toggleRecording());
    record(2.0);
    // The task is kept instead of awaited. A QCoro task runs at once up to its first suspension,
    // so the recorder is already finishing on the next line and the press falls inside the save.
    QCoro::Task<> saving = model->stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::finishing);
    press();
    finish(std::move(saving));
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 2; }));
    // One more turn of the event loop gives a recording queued by that press the chance to show
    // itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle)
        << "the press during the save started nothing";
}

} // namespace jg
