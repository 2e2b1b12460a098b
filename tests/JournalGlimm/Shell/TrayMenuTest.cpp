/*
 * Checks the tray menu at two levels. The TrayMenuTest cases pass hand-made TrayMenu::State values
 * to the static functions items, statusLine and label, so no model or running recorder is
 * involved. The TrayMenuModelTest cases build a real TrayMenu on a loaded model and watch its
 * actions and icon follow the recorder, the settings and the lock. The helpers at the top supply
 * the state and the closing menu lines that the expectations start from.
 */
#include "JournalGlimm/Shell/TrayMenu.h"

#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

namespace jg {

namespace {

using TrayItem = TrayMenu::Item;
using Line = TrayMenu::Line;
using RecorderState = VoiceRecorder::State;
using PauseReason = VoiceRecorder::PauseReason;

// Expected on both Start Recording and Stop & Save: the one key starts and ends a recording.
const QKeySequence hotkey(Qt::CTRL | Qt::ALT | Qt::Key_J);
const QKeySequence quitKeys(Qt::CTRL | Qt::Key_Q);

// Starts from a state in which nothing holds the menu back: a library is present and the hot key
// works. A test that needs an obstacle changes that one field afterwards, so the difference it
// sees comes from that field.
TrayMenu::State stateOf(RecorderState recorder, int seconds = 0,
                        std::optional<PauseReason> reason = std::nullopt)
{
    TrayMenu::State state;
    state.recorder = recorder;
    state.elapsedSeconds = seconds;
    state.pauseReason = reason;
    state.hasLibrary = true;
    state.hotkeyActive = true;
    return state;
}

// The lines that close the expected menus. Only Write depends on the argument; open and quit stay
// enabled, also without a library.
QList<TrayItem> tail(bool writeEnabled)
{
    return {{Line::write, "Write…", {}, writeEnabled},
            {Line::open, "Open Journal Glimm", {}, true},
            {Line::quit, "Quit Journal Glimm", quitKeys, true}};
}

using TrayMenuTest = test::EnglishInterfaceTest;

class TrayMenuModelTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // Runs even when a failed ASSERT has left the test body early, so a demo recording does not
    // outlive its test.
    void TearDown() override { model->recorder().stopDemo(); }

    // The visible lines of the menu: title, and whether it can be chosen.
    static QList<QPair<QString, bool>> lines(const QMenu& menu)
    {
        // Skips hidden actions, which a QMenu still lists among its actions. A separator has no
        // text of its own to compare, so a dash stands in for it.
        QList<QPair<QString, bool>> shown;
        for (const QAction* action : menu.actions()) {
            if (action->isVisible()) {
                shown.append(
                    {action->isSeparator() ? QStringLiteral("—") : action->text(), action->isEnabled()});
            }
        }
        return shown;
    }
};

} // namespace

TEST_F(TrayMenuTest, TheMenuFollowsTheRecorder)
{
    struct Case {
        const char* name;
        TrayMenu::State state;
        QList<TrayItem> head;
    };
    // 754 seconds is 12 * 60 + 34, hence the clock 12:34. While finishing, Start Recording keeps
    // its place but is disabled, and no status line appears.
    const Case cases[] = {
        {"idle", stateOf(RecorderState::idle), {{Line::startRecording, "Start Recording", hotkey, true}}},
        {"finishing",
         stateOf(RecorderState::finishing),
         {{Line::startRecording, "Start Recording", hotkey, false}}},
        {"recording",
         stateOf(RecorderState::recording, 754),
         {{Line::status, "● 12:34  Recording", {}, false},
          {Line::pauseOrResume, "Pause", {}, true},
          {Line::stopAndSave, "Stop & Save", hotkey, true},
          {Line::discard, "Discard…", {}, true}}},
        {"paused by the user",
         stateOf(RecorderState::paused, 754, PauseReason::user),
         {{Line::status, "● 12:34  Paused", {}, false},
          {Line::pauseOrResume, "Resume", {}, true},
          {Line::stopAndSave, "Stop & Save", hotkey, true},
          {Line::discard, "Discard…", {}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole lists, so order, text, shortcut and enabled state all count, and a
        // surplus line fails the case.
        EXPECT_EQ(TrayMenu::items(c.state), c.head + tail(true));
    }
}

TEST_F(TrayMenuTest, TheStatusLineNamesWhyARecordingPausedBeforeItsState)
{
    // Both states share the clock and the recorder state, so only the pause reason can change the
    // wording.
    EXPECT_EQ(TrayMenu::statusLine(stateOf(RecorderState::paused, 5, PauseReason::sleep)),
              "● 00:05  Paused while your computer slept");
    EXPECT_EQ(TrayMenu::statusLine(stateOf(RecorderState::paused, 5, PauseReason::deviceLost)),
              "● 00:05  Paused: the microphone went away");
}

TEST_F(TrayMenuTest, TheIconAndTooltipCarryTheClockAndTheSpokenDuration)
{
    // The 40 elapsed seconds must not show: while finishing, the tooltip is the plain name without
    // a clock.
    EXPECT_EQ(TrayMenu::label(stateOf(RecorderState::finishing, 40)),
              (TrayMenu::Label{"mic.circle", "Journal Glimm", "Journal Glimm"}));

    // 3599 seconds is the last value before the clock gains an hour field: 59:59 here, 1:00:00 one
    // second later.
    const TrayMenu::Label beforeTheHour = TrayMenu::label(stateOf(RecorderState::recording, 3599));
    EXPECT_EQ(beforeTheHour.symbol, "record.circle.fill");
    EXPECT_EQ(beforeTheHour.toolTip, "Journal Glimm\n● 59:59  Recording");
    // The accessible name gives the duration in words instead of the clock. The expectation takes
    // those words from TimeText itself, so the startsWith check below is what pins the wording.
    EXPECT_EQ(beforeTheHour.accessibleName, "Journal Glimm, Recording " + TimeText::spokenDuration(3599));
    EXPECT_TRUE(TimeText::spokenDuration(3599).startsWith("59 minutes"));

    const TrayMenu::Label onTheHour = TrayMenu::label(stateOf(RecorderState::paused, 3600));
    EXPECT_EQ(onTheHour.symbol, "pause.circle.fill");
    EXPECT_EQ(onTheHour.toolTip, "Journal Glimm\n● 1:00:00  Paused");
    EXPECT_EQ(onTheHour.accessibleName, "Journal Glimm, Paused " + TimeText::spokenDuration(3600));
    EXPECT_TRUE(TimeText::spokenDuration(3600).startsWith("1 hour"));
}

TEST_F(TrayMenuTest, WriteNeedsALibraryAndAnUnlockedJournalAndTheHotKeyShowsOnlyWhenItWorks)
{
    // A missing library disables only Write; a recording can still be started.
    TrayMenu::State noLibrary = stateOf(RecorderState::idle);
    noLibrary.hasLibrary = false;
    EXPECT_EQ(TrayMenu::items(noLibrary),
              (QList<TrayItem>{{Line::startRecording, "Start Recording", hotkey, true}} + tail(false)));

    TrayMenu::State locked = stateOf(RecorderState::idle);
    locked.locked = true;
    // Start Recording is at 0 in the idle menu, which puts Write at 1.
    EXPECT_EQ(TrayMenu::items(locked).at(1), (TrayItem{Line::write, "Write…", {}, false}))
        << "the saved draft stays behind the lock";

    TrayMenu::State hotkeyOff = stateOf(RecorderState::recording, 3);
    hotkeyOff.hotkeyActive = false;
    // A recording's menu runs status, pause, stop, so index 2 is Stop & Save.
    EXPECT_EQ(TrayMenu::items(hotkeyOff).at(2).shortcut, QKeySequence());
    EXPECT_EQ(TrayMenu::items(stateOf(RecorderState::idle)).first().shortcut, hotkey);
}

TEST_F(TrayMenuModelTest, WithoutATrayNoIconIsShownAndTheSettingKeepsItsValue)
{
    TrayMenu tray(*model, {});
    EXPECT_EQ(tray.icon(), nullptr) << "the offscreen platform has no tray";
    EXPECT_TRUE(model->settings().menuBarEnabled());
    tray.refresh();
    EXPECT_TRUE(model->settings().menuBarEnabled());

    // Captured by reference, so the test can take the tray away later without building a new menu.
    bool available = true;
    TrayMenu hosted(*model, {{}, {}, [&] {
                                 return available;
                             }});
    ASSERT_NE(hosted.icon(), nullptr);
    // There is no refresh() between the change and the check: the icon has to follow the setting
    // by itself, both ways.
    model->settings().setMenuBarEnabled(false);
    EXPECT_EQ(hosted.icon(), nullptr);
    model->settings().setMenuBarEnabled(true);
    ASSERT_NE(hosted.icon(), nullptr);
    EXPECT_EQ(hosted.icon()->contextMenu(), hosted.menu());
    // Nothing announces a change of this variable, so the menu learns of it when refresh() asks
    // again.
    available = false;
    hosted.refresh();
    EXPECT_EQ(hosted.icon(), nullptr);
    EXPECT_TRUE(model->settings().menuBarEnabled()) << "a missing tray never turns the setting off";
}

TEST_F(TrayMenuModelTest, TheMenuFollowsARunningRecordingAndItsItemsAct)
{
    // Counts calls of the first callback. The last one reports no tray, so this test also shows
    // the menu and its actions working without an icon.
    int windowsOpened = 0;
    TrayMenu tray(*model, {[&] { ++windowsOpened; },
                           {},
                           [] {
                               return false;
                           }});
    EXPECT_EQ(lines(*tray.menu()), (QList<QPair<QString, bool>>{{"Start Recording", true},
                                                                {"Write…", true},
                                                                {"—", true},
                                                                {"Open Journal Glimm", true},
                                                                {"—", true},
                                                                {"Quit Journal Glimm", true}}));

    model->recorder().startDemo();
    // Ticks the recorder directly, because no event loop runs here, until the clock reaches the
    // 00:05 expected below.
    while (model->recorder().elapsedSeconds() < 5) {
        model->recorder().meterTick();
    }
    EXPECT_EQ(lines(*tray.menu()).mid(0, 5), (QList<QPair<QString, bool>>{{"● 00:05  Recording", false},
                                                                          {"—", true},
                                                                          {"Pause", true},
                                                                          {"Stop & Save", true},
                                                                          {"Discard…", true}}));

    // Pausing takes effect within trigger(), and the same action then changes its text to Resume.
    tray.action(Line::pauseOrResume)->trigger();
    EXPECT_EQ(model->recorder().state(), RecorderState::paused);
    EXPECT_EQ(tray.action(Line::status)->text(), "● 00:05  Paused");
    EXPECT_EQ(tray.action(Line::pauseOrResume)->text(), "Resume");

    // The state is read right after trigger() to show that saving is put off; qWaitFor then runs
    // the event loop until the recorder is idle or the wait times out.
    tray.action(Line::stopAndSave)->trigger();
    EXPECT_EQ(model->recorder().state(), RecorderState::paused) << "the toggle runs after the menu closed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recorder().state() == RecorderState::idle; }));

    tray.action(Line::write)->trigger();
    EXPECT_TRUE(model->showingComposer());
    EXPECT_EQ(windowsOpened, 1) << "with no main window left, the composer's window is opened anew";

    // Closes the composer first, since the last check would otherwise see the one opened above.
    model->setShowingComposer(false);
    model->appLock().setLocked(true);
    EXPECT_FALSE(tray.action(Line::write)->isEnabled());
    tray.action(Line::write)->trigger();
    EXPECT_FALSE(model->showingComposer()) << "the saved draft stays behind the lock";
}

} // namespace jg
