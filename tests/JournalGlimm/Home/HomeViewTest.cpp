/*
 * Checks the home page as a whole: when the mascot dozes, when the welcome, the star, the glows
 * and the companion show, where the rows lie, and how a recording is discarded. The tests change
 * the model, the recorder, the settings or the fake clock and then read what the page passes on to
 * its parts. Such changes reach the page through a queued refresh, so `settle()` or `awaitShown()`
 * usually stands between a change and its check.
 */
#include "JournalGlimm/Home/HomeView.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Home/CapsuleButton.h"
#include "JournalGlimm/Home/DayStar.h"
#include "JournalGlimm/Home/HomeDayHeader.h"
#include "JournalGlimm/Home/IdlePanel.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Home/RecordingPanel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <functional>
#include <gtest/gtest.h>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using test::SidebarJournal::minute;

// Owns the bed and the page for one test. Keys are stored before `shownView()`, which makes the
// model if there is none yet.
class HomeViewTest : public test::EnglishInterfaceTest {
protected:
    // Keys of the user's own, so no account notice shows unless a test asks.
    void useOwnKeys()
    {
        m_bed.fixture.keychain->setSecret(QStringLiteral("speech"), SecretKey::elevenLabsAPIKey);
        m_bed.fixture.keychain->setSecret(QStringLiteral("chat"), SecretKey::deepSeekAPIKey);
        m_bed.fixture.settings->setUseOwnKeys(true);
    }

    // Entry 0 is one minute old, entry 1 two minutes, and so on, counted back from the bed's
    // clock. The files go straight into the library, so a running model does not know of them yet.
    void writeToday(int count)
    {
        QList<test::SidebarJournal::Spec> specs;
        for (int index = 0; index < count; ++index) {
            specs.append(
                {.secondsBefore = (index + 1) * minute, .title = QStringLiteral("Entry %1").arg(index)});
        }
        test::SidebarJournal::write(m_bed.fixture.library,
                                    test::SidebarJournal::entries(specs, m_bed.fixture.clock->now()));
    }

    // Always the same 760 by 720, which the checks of places below rely on. A second call would
    // replace the page and end references to the first.
    HomeView& shownView()
    {
        if (!m_bed.model) {
            m_bed.makeModel();
        }
        m_view = std::make_unique<HomeView>(m_bed.model->homeContext());
        m_view->resize(760, 720);
        test::HomeTestBed::show(*m_view);
        return *m_view;
    }

    // The page's refresh is queued behind the signals that ask for it.
    void settle() { QCoreApplication::processEvents(); }
    // Lets the queued refreshes run until the page shows what it should.
    static void awaitShown(const std::function<bool()>& condition)
    {
        // A failed wait ends only this helper and marks the test as failed; the lines after the
        // call still run.
        ASSERT_TRUE(processEventsUntil(condition));
    }
    // Adds entries the way another device would, and has the model list them.
    void addToday(int count)
    {
        writeToday(count);
        // The store reads its folder again first, and the model then takes the new list from the
        // store.
        m_bed.model->store()->reload();
        m_bed.model->reloadEntries();
    }

    // Declared before the page and so destroyed after it, since the page works on this bed's
    // model.
    test::HomeTestBed m_bed;
    std::unique_ptr<HomeView> m_view;
};

} // namespace

// The clock is fake, so fifteen seconds pass in steps on either side of the limit: 14.9 s is still
// awake, and 0.2 s more makes 15.1 s and asleep.
TEST_F(HomeViewTest, TheMascotDozesAfterFifteenStillSecondsAndOnePointerMoveWakesIt)
{
    useOwnKeys();
    HomeView& view = shownView();
    test::FakeClock& clock = *m_bed.fixture.clock;

    clock.advance(14.9);
    settle();
    EXPECT_FALSE(view.drowsy());
    clock.advance(0.2);
    settle();
    EXPECT_TRUE(view.drowsy());
    EXPECT_EQ(view.glimmState(), GlimmState::resting);
    EXPECT_EQ(view.recordArea()->inputs().glimmState, GlimmState::resting);

    // Over any part of the page, the record button included.
    QTest::mouseMove(view.recordArea(), view.recordArea()->buttonCenter.toPoint());
    // The page itself wakes at once with the move; the record area only learns of it with the
    // queued refresh, hence the `settle()` before its inputs are read.
    EXPECT_FALSE(view.drowsy());
    settle();
    EXPECT_EQ(view.recordArea()->inputs().glimmState, GlimmState::idle);

    // The count starts again from the move.
    clock.advance(10);
    QTest::mouseMove(&view, QPoint(20, 20));
    clock.advance(10);
    EXPECT_FALSE(view.drowsy());
    clock.advance(5.2);
    EXPECT_TRUE(view.drowsy());
}

// Dozing is ruled out while recording, however long nothing moves, and the time spent recording
// must not count afterwards, or the mascot would fall asleep the moment the save was done.
TEST_F(HomeViewTest, ALongRecordingNeverDozesAndAfterItsSaveTheCountStartsFromTheLastChange)
{
    useOwnKeys();
    HomeView& view = shownView();
    test::FakeClock& clock = *m_bed.fixture.clock;
    m_bed.startRecording();
    settle();
    // Twelve rounds of 10 s put 120 s on the page's clock, eight times the limit, while the
    // recording itself grows by just 1.2 s.
    for (int second = 0; second < 120; second += 10) {
        m_bed.record(0.1);
        clock.advance(10);
    }
    EXPECT_FALSE(view.drowsy());
    EXPECT_EQ(view.glimmState(), GlimmState::listening);

    m_bed.record(2);
    m_bed.model->stopRecording(AppModel::StopReason::user);
    // Stopping finishes through the event loop, so the test waits until the recorder is idle
    // before it starts to count.
    ASSERT_TRUE(processEventsUntil([&] { return m_bed.recorder().state() == VoiceRecorder::State::idle; }));
    settle();
    // The save took no time on the page's clock: the last change was just now.
    clock.advance(14.9);
    EXPECT_FALSE(view.drowsy());
    clock.advance(0.2);
    EXPECT_TRUE(view.drowsy());
}

// One page goes through loading, loaded and a notice, first with a companion and then without. The
// bubble and the idle panel's welcome share one condition, and the companion decides which of them
// speaks.
TEST_F(HomeViewTest, TheWelcomeShowsOnlyForALoadedEmptyJournalWithoutNotices)
{
    useOwnKeys();
    // Still loading: the list is empty, but nothing is known yet.
    m_bed.model = m_bed.fixture.make();
    HomeView loading(m_bed.model->homeContext());
    EXPECT_FALSE(m_bed.model->isLoaded());
    EXPECT_FALSE(loading.showsBubble());
    EXPECT_FALSE(loading.recordArea()->inputs().showsBubble);
    EXPECT_FALSE(loading.idlePanel()->showsWelcome());
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*m_bed.model));

    // With a companion, it speaks the welcome itself.
    awaitShown([&] { return loading.recordArea()->inputs().showsBubble; });
    EXPECT_TRUE(loading.showsBubble());
    EXPECT_FALSE(loading.idlePanel()->showsWelcome());

    // Any notice takes the welcome's place.
    m_bed.model->setMicDenied(true);
    awaitShown([&] { return !loading.recordArea()->inputs().showsBubble; });
    EXPECT_FALSE(loading.showsBubble());
    EXPECT_FALSE(loading.idlePanel()->showsWelcome());
    // The notice only held the welcome back: once it is gone, the bubble returns.
    m_bed.model->setMicDenied(false);
    awaitShown([&] { return loading.recordArea()->inputs().showsBubble; });

    // Without one, the idle panel says it.
    m_bed.model->settings().setStoredCompanionHidden(true);
    // Hiding the companion moves the welcome from the bubble to the panel, so it is never said
    // twice.
    awaitShown([&] { return loading.idlePanel()->showsWelcome(); });
    EXPECT_EQ(loading.recordArea()->inputs().companion, std::nullopt);
    EXPECT_FALSE(loading.recordArea()->inputs().showsBubble);
    m_bed.model->setMicDenied(true);
    awaitShown([&] { return !loading.idlePanel()->showsWelcome(); });
}

TEST_F(HomeViewTest, TheGlowsFollowTheAppearanceAndTheDecoration)
{
    // The calm strengths are 0.6 of the playful ones: 0.18 becomes 0.108 in light and 0.12 becomes
    // 0.072 in dark. Minimal decoration has no glow at all, which is an empty value and not 0.
    const struct {
        DecorationLevel decoration;
        bool dark;
        std::optional<double> strength;
    } cases[] = {
        {DecorationLevel::playful, false, 0.18},         {DecorationLevel::playful, true, 0.12},
        {DecorationLevel::calm, false, 0.108},           {DecorationLevel::calm, true, 0.072},
        {DecorationLevel::minimal, false, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const std::optional<double> strength = HomeView::glowStrength(testCase.decoration, testCase.dark);
        // Has to stop the test on a mismatch, because the comparison below reads both values once
        // one of them is there.
        ASSERT_EQ(strength.has_value(), testCase.strength.has_value());
        if (strength) {
            EXPECT_DOUBLE_EQ(*strength, *testCase.strength);
        }
    }

    HomeView& view = shownView();
    m_bed.model->settings().setDecorationOverride(DecorationLevel::playful);
    StyleEnvironment::setColorScheme(&view, ColorScheme::dark);
    // A missing glow reads as 0 here and fails the comparison, instead of an empty value being
    // read.
    EXPECT_DOUBLE_EQ(view.shownGlowStrength().value_or(0), 0.12);
    m_bed.model->settings().setDecorationOverride(DecorationLevel::calm);
    StyleEnvironment::setColorScheme(&view, ColorScheme::light);
    EXPECT_DOUBLE_EQ(view.shownGlowStrength().value_or(0), 0.108);
}

// Two reasons to clear the stage are tried one after the other, and a recording overrides each of
// them. Each change is followed by `settle()`, since the inputs come with the refresh.
TEST_F(HomeViewTest, MinimalDecorationAndTheComposerClearTheStageOnlyWhileNothingRecords)
{
    useOwnKeys();
    HomeView& view = shownView();
    AppSettings& settings = m_bed.model->settings();
    EXPECT_EQ(view.recordArea()->inputs().companion, GlimmCharacter::luna);

    settings.setDecorationOverride(DecorationLevel::minimal);
    settle();
    EXPECT_EQ(view.recordArea()->inputs().companion, std::nullopt);
    m_bed.startRecording();
    settle();
    // The decoration is still minimal; the recording alone brings the companion back, and
    // discarding it clears the stage again.
    EXPECT_EQ(view.recordArea()->inputs().companion, GlimmCharacter::luna);
    m_bed.recorder().discard();
    settle();
    EXPECT_EQ(view.recordArea()->inputs().companion, std::nullopt);

    // Leaves minimal decoration first, so that the open composer is the only reason for the empty
    // stage.
    settings.setDecorationOverride(DecorationLevel::calm);
    m_bed.model->setShowingComposer(true);
    settle();
    EXPECT_EQ(view.recordArea()->inputs().companion, std::nullopt);
    m_bed.startRecording();
    settle();
    EXPECT_EQ(view.recordArea()->inputs().companion, GlimmCharacter::luna);
}

TEST_F(HomeViewTest, TheStarShowsOnlyOnADayWithEntriesAndNotUnderMinimalDecoration)
{
    useOwnKeys();
    HomeView& view = shownView();
    // Held by reference through the whole test, so the header has to keep one star and show or
    // hide it.
    DayStar& star = *view.dayHeader()->star();
    EXPECT_FALSE(star.isShown());

    addToday(1);
    awaitShown([&] { return star.isShown(); });
    // The day still has its entry, so only the decoration can hide the star here, and changing
    // that back must show it again.
    m_bed.model->settings().setDecorationOverride(DecorationLevel::minimal);
    awaitShown([&] { return !star.isShown(); });
    m_bed.model->settings().setDecorationOverride(DecorationLevel::calm);
    awaitShown([&] { return star.isShown(); });
}

TEST_F(HomeViewTest, ThePanelSlotFollowsTheRecorderAndKeepsItsPlace)
{
    useOwnKeys();
    HomeView& view = shownView();
    // A copy of the rows while idle. Comparing it with the rows during and after the recording
    // shows that nothing on the page jumps when the panels change places.
    const HomeView::Rows idle = view.rows();
    EXPECT_EQ(idle.header.top(), HomeView::verticalInset);
    EXPECT_EQ(idle.header.left(), HomeView::sideInset);
    EXPECT_EQ(idle.header.width(), 760 - 2 * HomeView::sideInset);
    // `bottom()` of a `QRect` is its last pixel row, one less than top plus height. A header
    // ending on row 9 and a record row starting at 30 leave 30 - 9 - 1 = 20 free.
    EXPECT_GE(idle.recordRow.top() - idle.header.bottom() - 1, HomeView::spaceAboveRecordArea);
    EXPECT_EQ(idle.panelSlot.top(), idle.recordRow.bottom() + 1);
    EXPECT_EQ(idle.panelSlot.height(), HomeView::panelSlotHeight);
    // The record button sits in the middle of its row.
    const QPointF button = QPointF(view.recordArea()->pos()) + RecordArea::buttonCenter;
    // 380 is half the page's width of 760. Half a pixel is allowed, as the button's centre is
    // given in fractions while widgets sit on whole pixels.
    EXPECT_NEAR(button.x(), 380, 0.5);
    EXPECT_NEAR(button.y(), idle.recordRow.top() + RecordArea::footprint / 2, 0.5);
    ASSERT_NE(view.idlePanel(), nullptr);
    EXPECT_EQ(view.idlePanel()->geometry(), idle.panelSlot);

    m_bed.startRecording();
    settle();
    ASSERT_NE(view.recordingPanel(), nullptr);
    EXPECT_EQ(view.idlePanel(), nullptr);
    EXPECT_EQ(view.rows(), idle);
    // The panel begins above its slot to give the wave room, while the slot itself stays where it
    // was.
    EXPECT_EQ(view.recordingPanel()->geometry().top(), idle.panelSlot.top() - RecordingPanel::waveOverlap);

    m_bed.recorder().pause();
    settle();
    // A pause keeps the recording panel; only the end of the recording brings the idle one back.
    EXPECT_NE(view.recordingPanel(), nullptr);
    EXPECT_EQ(view.glimmState(), GlimmState::paused);
    m_bed.recorder().discard();
    settle();
    EXPECT_NE(view.idlePanel(), nullptr);
    EXPECT_EQ(view.rows(), idle);
}

// Two notices make the rows tall enough to matter. The page is then tried at 1200 and at 500
// pixels, both with 60 pixels kept free at the foot through its contents margins.
TEST_F(HomeViewTest, AShortPageScrollsItsRowsAtTheirLeastSpacingAndKeepsTheBottomRoomClear)
{
    useOwnKeys();
    HomeView& view = shownView();
    m_bed.model->setMicDenied(true);
    m_bed.model->setRecordingError(QStringLiteral("The recording could not be saved."));
    awaitShown([&] { return view.notices()->shown().size() == 2; });
    const QWidget& content = *view.scrollArea()->widget();
    const int foot = HomeView::verticalInset + HomeView::spaceBelow;
    constexpr int chipRoom = 60;

    // Tall enough: no scrolling, and room kept at the foot that the space
    // below the rows already has moves nothing.
    view.resize(760, 1200);
    const HomeView::Rows tall = view.rows();
    EXPECT_FALSE(view.scrolls());
    EXPECT_EQ(content.height(), 1200);
    // With height to spare the gap grows beyond its least size; on the short page below it is
    // exactly that size.
    EXPECT_GT(tall.recordRow.top() - tall.header.bottom() - 1, HomeView::spaceAboveRecordArea);
    view.setContentsMargins(0, 0, 0, chipRoom);
    EXPECT_EQ(view.rows(), tall);
    // The notices end at 1140 or above, so they already keep clear of the 60 pixels at the foot.
    EXPECT_LE(tall.notices.bottom() + 1, 1200 - chipRoom);

    // Too short: each row at its least spacing, the whole of it reachable,
    // and the viewport ending where the kept room begins.
    view.resize(760, 500);
    const HomeView::Rows shortRows = view.rows();
    EXPECT_TRUE(view.scrolls());
    EXPECT_EQ(shortRows.recordRow.top() - shortRows.header.bottom() - 1, HomeView::spaceAboveRecordArea);
    // The content is as tall as the rows and the space below them, no longer as tall as the page.
    // `bottom() + 1` turns the last pixel row into a height.
    EXPECT_EQ(content.height(), shortRows.notices.bottom() + 1 + foot);
    // 500 less the 60 kept free leaves 440 for the scroll area, so its rows cannot slide under
    // what stands at the foot.
    EXPECT_EQ(view.scrollArea()->height(), 500 - chipRoom);
    // Scrolled all the way down, the lower edge of the content meets that of the viewport, so no
    // row is out of reach.
    EXPECT_EQ(view.scrollArea()->verticalScrollBar()->maximum(),
              content.height() - view.scrollArea()->viewport()->height());
    view.setContentsMargins(0, 0, 0, 0);
    EXPECT_EQ(view.scrollArea()->height(), 500);
}

TEST_F(HomeViewTest, TheDiscardQuestionKeepsOrEndsTheRecording)
{
    useOwnKeys();
    HomeView& view = shownView();
    // Checks the question and presses the button with the given text. It returns right after the
    // click, so the failure at its end is reached only when no button matched.
    const auto answer = [&](const char* title) {
        QMessageBox* box = view.discardConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Discard this recording?");
        EXPECT_EQ(box->informativeText(), "Nothing will be saved.");
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QLatin1String(title)) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    };

    m_bed.startRecording();
    m_bed.record(12);
    settle();
    view.recordingPanel()->discardButton()->click();
    answer("Keep Recording");
    // The box goes away through the event loop. It has to be gone before the button is pressed
    // again, so that the second answer goes to a new question.
    ASSERT_TRUE(processEventsUntil([&] { return view.discardConfirmation() == nullptr; }));
    EXPECT_EQ(m_bed.recorder().state(), VoiceRecorder::State::recording);

    view.recordingPanel()->discardButton()->click();
    answer("Discard");
    // The recording ends within the click itself, so no wait is needed here, unlike for the box.
    EXPECT_EQ(m_bed.recorder().state(), VoiceRecorder::State::idle);
    ASSERT_TRUE(processEventsUntil([&] { return view.discardConfirmation() == nullptr; }));
    // The store's own list is asked, not the model's, to show that the discarded recording left no
    // entry behind.
    EXPECT_TRUE(m_bed.model->store()->listAll(true).isEmpty());
}

} // namespace jg
