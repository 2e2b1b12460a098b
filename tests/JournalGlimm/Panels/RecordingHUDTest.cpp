// The floating recording panel's window and the model's rule for it: the
// model drives a demo recording (no microphone) and reads the main window
// through a stand-in, while the real panel comes and goes.
#include "JournalGlimm/Panels/RecordingHUD.h"

#include "JournalGlimm/Foundation/WindowVisibilityProbe.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/RecordingPanelInputs.h"
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "JournalGlimm/Panels/HUDView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "support/EnglishInterface.h"
#include "support/FakePanels.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

namespace jg {

namespace {

using test::processEventsUntil;

// The main window as the test sets it.
class FakeWindowProbe final : public WindowVisibilityProbe {
public:
    Visibility visibility() const override { return m_visibility; }
    // The new state is stored before the signal goes out, so whoever reads visibility() in answer
    // to it already gets the new one. The signal is sent even when the state did not change.
    void set(const Visibility& visibility)
    {
        m_visibility = visibility;
        emit visibilityChanged();
    }

private:
    Visibility m_visibility;
};

using Visibility = WindowVisibilityProbe::Visibility;

// The fields left out of these states keep the defaults of the struct.
const Visibility hiddenWindow{.exists = true, .visible = false, .exposed = false};
// A minimised window still says visible, so the rule cannot go by that field alone; the same holds
// for the window on another desktop below.
const Visibility minimisedWindow{.exists = true, .visible = true, .minimized = true, .exposed = false};
const Visibility activeWindow{.exists = true, .visible = true, .active = true, .exposed = true};
const Visibility inactiveWindow{.exists = true, .visible = true, .active = false, .exposed = true};
const Visibility otherDesktopWindow{
    .exists = true, .visible = true, .onCurrentDesktop = false, .exposed = false};

// Joins a loaded model to a real panel host and a fake main window. A test sets the probe, starts
// the demo recording and then asks m_hud what the model made of the two.
class RecordingHUDTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, because the model is there to be used as soon as that
        // returns.
        fixture.recorder.runsMeterLoop = false;
        test::LoadedModelTest<test::EnglishInterfaceTest>::SetUp();
        RecordingHUDHost::install(m_hud);
        model->setMainWindowProbe(m_probe);
    }

    // Several tests end with the recording still running, so it is discarded here while the model
    // still exists.
    void TearDown() override
    {
        model->recorder().discard();
        test::LoadedModelTest<test::EnglishInterfaceTest>::TearDown();
    }

    // The model hears of each change of the recorder in a later pass of the
    // event loop: starts or ends the demo recording and lets that pass run.
    void startRecording()
    {
        model->recorder().startDemo();
        QCoreApplication::processEvents();
    }
    void endRecording()
    {
        model->recorder().discard();
        QCoreApplication::processEvents();
    }

    // Members go in reverse order, so the fake panels outlive this fixture's own hold on the panel
    // host and the probe.
    test::FakePanels m_panels;
    std::shared_ptr<RecordingHUD> m_hud = std::make_shared<RecordingHUD>();
    std::shared_ptr<FakeWindowProbe> m_probe = std::make_shared<FakeWindowProbe>();
};

TEST_F(RecordingHUDTest, TheRuleShowsThePanelWhileTheMainWindowIsOutOfSight)
{
    const struct {
        const char* what;
        Visibility window;
        bool showing;
    } cases[] = {
        {"hidden", hiddenWindow, true},
        {"minimised", minimisedWindow, true},
        {"on another desktop", otherDesktopWindow, true},
        {"closed for good", Visibility{}, true},
        {"the one the user works in", activeWindow, false},
    };
    // The window is set before each recording starts, so here the panel comes from the start of
    // the recording and not from a change of the window.
    for (const auto& c : cases) {
        m_probe->set(c.window);
        startRecording();
        EXPECT_EQ(m_hud->isShowing(), c.showing) << c.what;
        endRecording();
        EXPECT_FALSE(m_hud->isShowing()) << "the recording ended: " << c.what;
    }
    // Four of the five cases show a panel, hence at least 4 dismissals; more are allowed.
    EXPECT_GE(m_panels.toast().dismissals, 4) << "each panel that came took the toast away";
}

TEST_F(RecordingHUDTest, TheMainWindowChangingDuringARecordingBringsOrTakesThePanel)
{
    m_probe->set(activeWindow);
    startRecording();
    EXPECT_FALSE(m_hud->isShowing());

    m_probe->set(inactiveWindow);
    EXPECT_FALSE(m_hud->isShowing()) << "in view but another application active: no panel comes";
    // No event loop pass is needed after set(): the model answers the probe's signal directly, so
    // the panel can be read on the next line.
    m_probe->set(minimisedWindow);
    // A QPointer turns null when the panel is deleted, which is how the end of this test sees that
    // it has gone.
    const QPointer<FloatingPanel> panel = m_hud->panel();
    ASSERT_FALSE(panel.isNull());
    m_probe->set(inactiveWindow);
    EXPECT_EQ(m_hud->panel(), panel) << "and one already shown stays";

    model->recorder().pause();
    // Events run between pausing and resuming too, so the model gets to see the paused state by
    // itself and not just the final one.
    QCoreApplication::processEvents();
    model->recorder().resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_hud->panel(), panel) << "pausing and resuming leave it as it is";

    m_probe->set(activeWindow);
    EXPECT_FALSE(m_hud->isShowing()) << "the user is back in the main window";
    // isShowing() turns false at once, but the panel object lives on until its fade is over, so
    // its deletion has to be waited for.
    ASSERT_TRUE(processEventsUntil([&] { return panel.isNull(); })) << "it fades out and goes";
}

TEST_F(RecordingHUDTest, ThePanelIsShownOnceAndAShowDuringItsFadeMakesASecondOne)
{
    m_probe->set(hiddenWindow);
    startRecording();
    FloatingPanel* first = m_hud->panel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cardRect().size(), QSize(300, 112));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(qobject_cast<HUDView*>(first->content()), nullptr);

    m_hud->show(model->recordingPanelInputs());
    EXPECT_EQ(m_hud->panel(), first) << "a second show changes nothing";

    // The raw pointer would dangle once the fade ends, so from here on the old panel is watched
    // through a QPointer.
    const QPointer<FloatingPanel> fading = first;
    m_hud->hide();
    EXPECT_FALSE(m_hud->isShowing()) << "not showing from the moment hiding begins";
    m_hud->show(model->recordingPanelInputs());
    ASSERT_NE(m_hud->panel(), nullptr);
    // The addresses can be compared because the old panel is still alive, as the next check
    // confirms; a freed one could have had its address used again.
    EXPECT_NE(m_hud->panel(), fading.data());
    EXPECT_FALSE(fading.isNull()) << "the old one is still fading";
    EXPECT_TRUE(fading->isRetiring());
    ASSERT_TRUE(processEventsUntil([&] { return fading.isNull(); }));
    // The end of the old panel must not make the host forget the new one.
    EXPECT_TRUE(m_hud->isShowing());
}

TEST_F(RecordingHUDTest, ThePanelKeepsTheSchemeItWasMadeWith)
{
    // The appearance is chosen before the recording starts, since the panel takes its scheme when
    // it is made. The later switch to light must not reach it.
    fixture.settings->setAppearance(AppearancePreference::dark);
    m_probe->set(hiddenWindow);
    startRecording();
    FloatingPanel* panel = m_hud->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(StyleEnvironment::colorScheme(panel), ColorScheme::dark);
    fixture.settings->setAppearance(AppearancePreference::light);
    EXPECT_EQ(StyleEnvironment::colorScheme(panel), ColorScheme::dark);
}

TEST_F(RecordingHUDTest, TheMainWindowsStandingDecidesWhetherItIsInView)
{
    // Being in view is a wider rule than the one that takes the panel away: the inactive window
    // counts as in view, though a panel already shown stays beside it. No recording is needed to
    // ask this.
    const struct {
        Visibility window;
        bool inView;
    } cases[] = {
        {activeWindow, true},     {inactiveWindow, true},      {hiddenWindow, false},
        {minimisedWindow, false}, {otherDesktopWindow, false}, {Visibility{}, false},
    };
    for (const auto& c : cases) {
        m_probe->set(c.window);
        EXPECT_EQ(model->isMainWindowVisible(), c.inView);
    }
}

} // namespace

} // namespace jg
