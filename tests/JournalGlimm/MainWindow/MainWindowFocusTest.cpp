// Where the keyboard focus of the main window goes when the user has not put
// it anywhere: Home's record button, so that Space records as Home's hint
// says, until a text field is clicked.
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/RecordButton.h"
#include "JournalGlimm/MainWindow/MainToolbar.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/MainWindow/SyncToolbarButton.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/KeyMonitor.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using State = VoiceRecorder::State;

// A press that reaches the record action asks for the microphone, which
// this test refuses: the refusal shows where the press went.
class MainWindowFocusTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // The order matters: the microphone refusal, the look and the entry on disk are in place
    // before the base loads the model, and the settings that need the model follow.
    void SetUp() override
    {
        // A static switch that stays set beyond this fixture, so TearDown has to turn it off
        // again.
        AppModel::setMicrophoneRefusedForTesting(true);
        look.setReduceMotionOverride(true);
        // The style environment is given a pointer to a member of this fixture. TearDown clears it
        // before the member is destroyed.
        StyleEnvironment::setSystemLook(&look);
        // One entry to type into; Home is still the first page.
        journal = test::SidebarJournal::entries({{3600, QStringLiteral("Morning pages")}},
                                                QDateTime::currentDateTimeUtc());
        test::SidebarJournal::write(fixture.library, journal);
        LoadedModelTest::SetUp();
        // A failed assertion in the base SetUp returns from that function only. Without this check
        // the lines below would go on to use a model that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        // Neither the onboarding nor the style chooser comes between.
        fixture.settings->setOnboardingDone(true);
        model->setShowingStylePicker(false);
        new KeyMonitor(*model);
    }
    void TearDown() override
    {
        // The window was built over the model and the look, so it is destroyed first, while both
        // still exist.
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
        AppModel::setMicrophoneRefusedForTesting(false);
    }

    void show()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        // Waits for the window to be active, not merely shown, because keyboard focus goes to the
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QWidget* recordButton() const
    {
        // Looked up anew on each call, since a restyle replaces the page and its button and a kept
        // pointer would go stale. It is null when the page shown is not Home. The widget that
        // takes the focus is the button's face.
        auto* home = qobject_cast<HomeView*>(window->detail()->page());
        return home != nullptr ? home->recordArea()->button()->face() : nullptr;
    }
    bool focusIsOnRecordButton() const
    {
        // Without the null check, a window with no focus widget on a page without a record button
        // would compare null with null and pass. The window's own focusWidget() is used, which is
        // remembered even while the window is inactive.
        return recordButton() != nullptr && window->focusWidget() == recordButton();
    }
    bool stateIs(State state) const { return model->recorder().state() == state; }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<MainWindow> window;
    QList<Entry> journal;
};

} // namespace

TEST_F(MainWindowFocusTest, AtLaunchSpaceRecordsFromTheRecordButtonUntilTheSearchFieldIsClicked)
{
    show();
    // Nothing has been clicked yet; the focus arrives while events run, so it is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return focusIsOnRecordButton(); }));

    // The key goes to whatever holds the focus, as a real press would, and not to the button by
    // name.
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return model->micDenied(); })) << "Space reached the record action";
    // Cleared so that the check after the second Space tells about that press alone.
    model->setMicDenied(false);

    QLineEdit* search = window->sidebar()->searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(window->focusWidget(), search);
    QTest::keyClick(search, Qt::Key_Space);
    // Gives a press that was wrongly passed on a chance to take effect before the checks that
    // nothing happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(search->text(), QStringLiteral(" "));
    EXPECT_FALSE(model->micDenied());
    EXPECT_TRUE(stateIs(State::idle));
}

TEST_F(MainWindowFocusTest, ARestyledWindowAndAWindowActivatedWithoutFocusGiveItToTheRecordButton)
{
    show();
    ASSERT_TRUE(processEventsUntil([&] { return focusIsOnRecordButton(); }));

    // The focused button went with the old content.
    model->settings().setStyleOverride(AppStyle::midnight);
    // The condition finds the button again on each try, so it is met by the new button holding the
    // focus, not by the old one.
    ASSERT_TRUE(processEventsUntil([&] { return focusIsOnRecordButton(); }));
    EXPECT_TRUE(recordButton()->isVisible());

    // Away and back with nothing focused: not the search field.
    QWidget other;
    // A second top-level window takes the activation away, so that returning to the main window is
    // a real change of activation.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The focus is cleared while the window is inactive, which leaves the choice to the next
    // activation. The pointer is not null here because the wait above found the record button
    // focused.
    window->focusWidget()->clearFocus();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(focusIsOnRecordButton());
    EXPECT_NE(window->focusWidget(), window->sidebar()->searchField());
}

TEST_F(MainWindowFocusTest, PressingSyncWhileTypingLeavesTheFocusInTheText)
{
    // The folder is set before the kind turns syncing on, so folder sync does not begin without a
    // path.
    model->settings().setSyncFolderPath(fixture.folder(QStringLiteral("sync")));
    model->settings().setSyncKind(SyncProviderKind::folder);
    show();
    model->setSelectedID(journal.at(0).id);
    EntryPageView* page = nullptr;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (page = qobject_cast<EntryPageView*>(window->detail()->page())) != nullptr; }));
    BodyEditor* editor = page->bodyEditor();
    // A scrolling text widget takes its mouse events on the viewport, while the focus goes to the
    // editor itself, which the next line waits for.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == editor; }));
    QTest::keyClicks(editor, QStringLiteral(" more"));

    SyncToolbarButton* sync = window->toolbar()->syncButton();
    // The toolbar may show and enable the button only after events have run; a click before that
    // would not start a sync.
    ASSERT_TRUE(processEventsUntil([&] { return sync->isVisible() && sync->isEnabled(); }));
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the press leaves the focus where the user typed";
    // Waits for the end of the sync and for the button to be usable again, so the second focus
    // check covers the whole run and not just the press.
    ASSERT_TRUE(processEventsUntil([&] { return !model->isSyncing() && sync->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), editor) << "so does the sync it starts";
    QTest::keyClicks(editor, QStringLiteral(" still"));
    // The two pieces were typed before and after the sync. They stand side by side only if the
    // text cursor stayed where it was as well as the focus.
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral(" more still")));
}

} // namespace jg
