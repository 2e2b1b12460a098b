// The floating panels on a desktop of two screens side by side: the offscreen
// platform made from tests/fixtures/panels/two-screens.json (ctest sets
// QT_QPA_PLATFORM for this test). Each panel goes to the screen of the
// application's active window, else of the main window, else the primary one.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/RecordingPanelInputs.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/ReadyToast.h"
#include "JournalGlimm/Panels/RecordingHUD.h"
#include "support/BuildPaths.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace jg {

namespace {

using test::processEventsUntil;

// Checks which of two screens a floating panel chooses and that it keeps its choice. The fixture
// takes both screens from the platform and offers the panels a lookup for the main window. The
// tests move the active window about and compare each panel's screen and resting place. Activation
// arrives through the event loop, so every change of the active window is waited for before a
// panel is made.
class FloatingPanelScreensTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        const QList<QScreen*> screens = QGuiApplication::screens();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // both screens being there.
        ASSERT_EQ(screens.size(), 2) << "runs with QT_QPA_PLATFORM=offscreen:configfile="
                                     << test::BuildPaths::fixture(u"panels/two-screens.json").toStdString();
        m_left = screens[0];
        m_right = screens[1];
        ASSERT_EQ(QGuiApplication::primaryScreen(), m_left);
    }

    // Shows `window` in the middle of `screen` and makes it the active one.
    static void showActive(QWidget& window, QScreen* screen)
    {
        window.setScreen(screen);
        // Half of 600 by 400 is 300 by 200, so taking that from the centre point puts the window
        // in the middle.
        window.setGeometry(QRect(screen->geometry().center() - QPoint(300, 200), QSize(600, 400)));
        window.show();
        window.activateWindow();
        // An ASSERT in a helper leaves the helper alone; the calling test goes on after the
        // failure.
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &window; }));
        ASSERT_EQ(window.screen(), screen);
    }

    // Both panels, made now, stand in the top-right corner of `screen`.
    void expectPanelsOn(QScreen* screen, const char* what)
    {
        // New panels are made for each call because a panel that is already up keeps its screen,
        // as the second test shows.
        RecordingHUD hud(m_mainWindowLookup);
        hud.show(model->recordingPanelInputs());
        ReadyToast toast(std::make_shared<test::FakeClock>(), m_mainWindowLookup);
        toast.show({QStringLiteral("Your entry is ready"),
                    QStringLiteral("Morning walk"),
                    std::nullopt,
                    DecorationLevel::calm,
                    {}});
        for (const FloatingPanel* panel : {hud.panel(), toast.panel()}) {
            ASSERT_NE(panel, nullptr) << what;
            EXPECT_EQ(panel->screen(), screen) << what;
            // The expected corner comes from placement() itself, so this checks which screen's
            // area was used, not the distances from its edges.
            EXPECT_EQ(panel->restingCard().topLeft(),
                      FloatingPanel::placement(panel->cardRect().size(), screen->availableGeometry()))
                << what;
        }
    }

    QScreen* m_left = nullptr;
    QScreen* m_right = nullptr;
    QWidget* m_mainWindow = nullptr;
    // The lambda reads the pointer when it is called, so a test may set or clear m_mainWindow
    // after panels have been given the lookup.
    FloatingPanel::MainWindowLookup m_mainWindowLookup = [this] {
        return m_mainWindow;
    };
};

TEST_F(FloatingPanelScreensTest, ThePanelsGoToTheScreenOfTheActiveWindowElseOfTheMainWindow)
{
    QWidget mainWindow;
    QWidget otherWindow;
    m_mainWindow = &mainWindow;

    showActive(mainWindow, m_right);
    expectPanelsOn(m_right, "the main window is active on the second screen");

    showActive(otherWindow, m_left);
    expectPanelsOn(m_left, "another window of ours is active on the first screen");

    // With one window hidden, the other minimised and no active window left, the main window's
    // screen is all there is to go by.
    otherWindow.hide();
    mainWindow.showMinimized();
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(processEventsUntil([] { return QApplication::activeWindow() == nullptr; }));
    expectPanelsOn(m_right, "another application is active: the minimised main window's screen");

    m_mainWindow = nullptr;
    expectPanelsOn(m_left, "no main window: the primary screen");
}

TEST_F(FloatingPanelScreensTest, APanelStaysOnTheScreenItCameToWhenTheMainWindowMoves)
{
    QWidget mainWindow;
    m_mainWindow = &mainWindow;
    showActive(mainWindow, m_right);
    RecordingHUD hud(m_mainWindowLookup);
    hud.show(model->recordingPanelInputs());
    const FloatingPanel* panel = hud.panel();
    ASSERT_NE(panel, nullptr);
    const QRect resting = panel->restingCard();

    showActive(mainWindow, m_left);
    // Showing again while the panel is up must reuse it: same object, same screen and same resting
    // card, although the active window is now on the left.
    hud.show(model->recordingPanelInputs());
    EXPECT_EQ(hud.panel(), panel);
    EXPECT_EQ(panel->screen(), m_right);
    EXPECT_EQ(panel->restingCard(), resting);
}

} // namespace

} // namespace jg
