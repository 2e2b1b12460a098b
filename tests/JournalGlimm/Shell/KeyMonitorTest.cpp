// Key presses through the application's key filter into the model, pressed
// with QTest on an offscreen window made of the widgets that matter.
#include "JournalGlimm/Shell/KeyMonitor.h"

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakePlaybackBackend.h"
#include "support/KeyWindowTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Sends key events to a list, a search field and a text editor and checks what they do to the
// model, its player and its recorder. The base fixture provides the widgets and the model; on top
// of it a KeyMonitor is made for that model, so SetUp must have succeeded before any key is sent.
// The playback variant first puts a fake engine in place. Keys sent by QTest act at once, but a
// recording starts and stops through the event loop, so those tests wait for the recorder's state.
class KeyMonitorTest : public test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // A failed assertion in the base SetUp leaves only that function. Without this check the
        // next line could follow a model pointer that was never set.
        if (HasFatalFailure()) {
            return;
        }
        new KeyMonitor(*model);
    }
};

// The model's player plays through a silent engine the test reads.
class KeyMonitorPlaybackTest : public KeyMonitorTest {
protected:
    // The two hooks are set before the base SetUp, since the model exists once that has run.
    void SetUp() override
    {
        // The backend is given away to the caller; its shared state is kept here, so the test can
        // still read what the engine was told.
        fixture.playerBackend = [this] {
            auto backend = std::make_unique<test::FakePlaybackBackend>();
            engine = backend->state();
            return backend;
        };
        // Answers 12 seconds for any path, so the file the test loads need not hold audio.
        fixture.playerProbe = [](const QString&) {
            return std::optional<double>(12.0);
        };
        KeyMonitorTest::SetUp();
    }

    // Null until the backend has been asked for, which is why the test checks it before use.
    std::shared_ptr<test::FakePlaybackBackend::State> engine;
};

} // namespace

// With an entry selected and its audio loaded, Space belongs to the player. The recorder must
// still be idle at the end, so none of the presses was taken as a start of a recording.
TEST_F(KeyMonitorPlaybackTest, SpaceOnAnEntryPlaysAndPausesItsAudioButNotWhenRepeatedOrInTheSearchField)
{
    selectEntry();
    ASSERT_NE(engine, nullptr);
    AudioPlayerController& player = model->player();
    const QString audio = fixture.folder(QStringLiteral("audio")) + QStringLiteral("/voice.m4a");
    EntryStoreFixtures::writeFile(audio, QByteArray("not read: the probe answers"));
    player.load(audio);
    ASSERT_TRUE(player.isLoaded());

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(engine->playing);

    // keyClick cannot send a repeated key, so the event is built by hand; its last argument marks
    // it as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(list, &repeat);
    EXPECT_TRUE(engine->playing) << "a held Space changes nothing";

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(engine->playing);

    search->setFocus();
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_FALSE(engine->playing) << "Space in the search field is typed";
    EXPECT_EQ(search->text(), QStringLiteral(" "));
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
}

// Without a selected entry Space works the recorder: the first press starts it and the next one
// stops it. The second half selects an entry in between, where a running recording takes
// precedence over the entry's audio.
TEST_F(KeyMonitorTest, SpaceStartsAndStopsARecordingOnHomeAndItsRepeatsDoNothing)
{
    QTest::keyClick(list, Qt::Key_Space);
    waitForState(VoiceRecorder::State::recording);
    record(2.0);
    // A press without a release, as with a key held down. It stops the recording, and if the
    // repeat after it counted as a press, it would act on the recorder once more.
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

// Each row must leave both the selection and the recorder as they were. The entry stays selected
// throughout, so an Escape taken by mistake would show as a lost selection.
TEST_F(KeyMonitorTest, KeysThatBelongToTextFieldsSheetsOrOtherModifiersPassOn)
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
        // Lets queued work run before the checks, so that a late effect is not missed.
        QCoreApplication::processEvents();
        EXPECT_EQ(model->selectedID(), id);
        EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
    }
    EXPECT_EQ(search->text(), QStringLiteral(" ")) << "the space reached the text";

    // Escape leaves the entry.
    list->setFocus();
    // The same key without a modifier and outside the editor does act, so the rows above did not
    // pass merely because the filter was idle.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(model->selectedID(), std::nullopt);
}

// Undo gives way to a text field that has its own, while the text size keys work in a text field
// too.
TEST_F(KeyMonitorTest, CtrlZUndoesADeleteOnlyOutsideTextFieldsAndCtrlEqualsGrowsTheTextTo22)
{
    const QString id = selectEntry();
    // The undo offer exists only after both steps, the request and its confirmation.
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
    // Eight presses would lead from 16 to 24; the sixth reaches 22 and the last two must change
    // nothing.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(editor, Qt::Key_Equal, Qt::ControlModifier);
    }
    EXPECT_EQ(AppModel::bodyFontSize(), 22) << "from 16 by one a press, at most 22, also in a text field";
    // The shortcut is taken by the filter and leaves no character in the editor.
    EXPECT_TRUE(editor->toPlainText().isEmpty());
}

// The entry is selected before locking, so either key would have something to act on. An Escape
// that got through would clear the selection, and the Space after it could then start a recording.
TEST_F(KeyMonitorTest, NothingIsTakenWhileLocked)
{
    selectEntry();
    model->appLock().setLocked(true);
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->selectedID().has_value());
    EXPECT_EQ(model->recorder().state(), VoiceRecorder::State::idle);
}

} // namespace jg
