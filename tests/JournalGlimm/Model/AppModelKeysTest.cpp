// The keys the model answers in the main window, pressed with QTest on an
// offscreen window made of the widgets that matter (a search field, an
// entry editor and a list), and the global hot key on a fake desktop.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/RecordingModelTest.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

using test::processEventsUntil;

class AppModelKeysTest : public test::RecordingModelTest {
protected:
    void SetUp() override
    {
        RecordingModelTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        auto* layout = new QVBoxLayout(&window);
        hiddenSearch = new QLineEdit(&window);
        hiddenSearch->setProperty(AppModel::searchFieldProperty, true);
        hiddenSearch->hide();
        search = new QLineEdit(&window);
        search->setProperty(AppModel::searchFieldProperty, true);
        editor = new QPlainTextEdit(&window);
        list = new QListWidget(&window);
        layout->addWidget(search);
        layout->addWidget(editor);
        layout->addWidget(list);
        model->setMainWindow(&window);
        model->start();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        list->setFocus();
    }

    // A finished entry, selected.
    QString selectEntry()
    {
        const QString id = model->store()
                               ->createText(QStringLiteral("Kept"), EntryStoreFixtures::march14(8), false,
                                            QStringLiteral("mac"))
                               .id;
        model->reloadEntries();
        model->setSelectedID(id);
        return id;
    }

    void waitForState(VoiceRecorder::State state)
    {
        ASSERT_TRUE(processEventsUntil([&] { return model->recorder().state() == state; }));
    }

    QWidget window;
    QLineEdit* hiddenSearch = nullptr;
    QLineEdit* search = nullptr;
    QPlainTextEdit* editor = nullptr;
    QListWidget* list = nullptr;
};

} // namespace

TEST_F(AppModelKeysTest, SpaceStartsAndStopsARecordingOnHomeAndItsRepeatsDoNothing)
{
    QTest::keyClick(list, Qt::Key_Space);
    waitForState(VoiceRecorder::State::recording);
    record(2.0);
    QTest::keyEvent(QTest::Press, list, Qt::Key_Space, Qt::NoModifier, 0);
    // Held down: the repeats are not taken.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(list, &repeat);
    waitForState(VoiceRecorder::State::idle);
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 1; }));
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);

    // A recording runs while an entry is shown: Space stops it all the same.
    model->setSelectedID(std::nullopt);
    QTest::keyClick(list, Qt::Key_Space);
    waitForState(VoiceRecorder::State::recording);
    record(2.0);
    model->setSelectedID(model->entries().first().id);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 2; }));
}

TEST_F(AppModelKeysTest, KeysThatBelongToTextFieldsSheetsOrOtherModifiersPassOn)
{
    const QString id = selectEntry();
    const struct {
        const char* name;
        QWidget* target;
        int key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Space in the search field", search, Qt::Key_Space, Qt::NoModifier},
        {"Escape in the entry editor", editor, Qt::Key_Escape, Qt::NoModifier},
        {"Shift-Space", list, Qt::Key_Space, Qt::ShiftModifier},
        {"Alt-Escape", list, Qt::Key_Escape, Qt::AltModifier},
        {"Ctrl-Space", list, Qt::Key_Space, Qt::ControlModifier},
        {"Space on an entry whose audio is not loaded", list, Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.target->setFocus();
        QTest::keyClick(test.target, Qt::Key(test.key), test.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(model->selectedID(), id);
        EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
    }
    EXPECT_EQ(search->text(), QStringLiteral(" ")) << "the space reached the text";

    // A sheet over the window keeps Escape.
    list->setFocus();
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    EXPECT_FALSE(model->handleKey(Qt::Key_Escape, &window));
    sheet.hide();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();

    // Escape leaves the entry; on Home it passes on.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_FALSE(model->handleKey(Qt::Key_Escape, &window));
    // Another window's keys are not the model's.
    QWidget settings;
    EXPECT_FALSE(model->handleKey(Qt::Key_Space, &settings));
}

TEST_F(AppModelKeysTest, CtrlZUndoesADeleteOnlyOutsideTextFieldsAndCtrlEqualsGrowsTheTextTo22)
{
    const QString id = selectEntry();
    model->requestDelete(id);
    model->confirmDelete();
    ASSERT_TRUE(model->deleteUndo().has_value());

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(model->deleteUndo().has_value()) << "the editor's own undo";
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->deleteUndo().has_value()) << "Ctrl-Shift-Z is not ours";
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(model->deleteUndo().has_value());
    EXPECT_TRUE(model->entry(id).has_value());

    editor->setFocus();
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(editor, Qt::Key_Equal, Qt::ControlModifier);
    }
    EXPECT_EQ(AppModel::bodyFontSize(), 22) << "from 16 by one a press, at most 22, also in a text field";
    EXPECT_TRUE(editor->toPlainText().isEmpty());
}

TEST_F(AppModelKeysTest, NothingIsTakenWhileLocked)
{
    selectEntry();
    model->appLock().setLocked(true);
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->selectedID().has_value());
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
    EXPECT_FALSE(model->handleCommandKey(QStringLiteral("="), &window));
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
    const auto press = [&] {
        ASSERT_TRUE(fixture.hotkeyBackend->press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier));
    };

    press();
    ASSERT_TRUE(
        processEventsUntil([&] { return model->recorder().state() == VoiceRecorder::State::recording; }));
    record(2.0);
    model->togglePause();
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::paused);
    press();
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 1; }));
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);

    finish(model->toggleRecording());
    record(2.0);
    QCoro::Task<> saving = model->stopRecording(AppModel::StopReason::user);
    ASSERT_EQ(model->recorder().state(), VoiceRecorder::State::finishing);
    press();
    finish(std::move(saving));
    ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle)
        << "the press during the save started nothing";
}

} // namespace jg
