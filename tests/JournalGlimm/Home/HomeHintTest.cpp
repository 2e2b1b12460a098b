/*
 * Checks what the hint under the recorder says, both as a pure choice of content and as a live
 * widget. The widget tests build a model, show a HomeHint on its context, then drive the recorder
 * with simulated sound, sleep and device loss. Each change must reach the hint's content, and some
 * are also spoken through the announcements that the test bed collects. Time comes from a fake
 * clock, so the countdown can be stepped exactly.
 */
#include "JournalGlimm/Home/HomeHint.h"

#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/InterruptedHint.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using Kind = HomeHint::Content::Kind;
using PauseReason = VoiceRecorder::PauseReason;
using State = VoiceRecorder::State;

const QString silenceWarning = QStringLiteral("I can't hear you yet — check the microphone");

class HomeHintTest : public test::EnglishInterfaceTest {
protected:
    // The model must exist first, because the hint is built on its context. The fixture keeps
    // ownership, so the returned reference is good until the test ends or this is called again.
    HomeHint& shownHint(const QStringList& arguments = {})
    {
        m_bed.makeModel(arguments);
        m_hint = std::make_unique<HomeHint>(m_bed.model->homeContext());
        m_hint->resize(HomeHint::widest, HomeHint::boxHeight);
        test::HomeTestBed::show(*m_hint);
        return *m_hint;
    }

    const QStringList& spoken() { return m_bed.panels.announcements().spoken; }

    test::HomeTestBed m_bed;
    // Declared after m_bed so that the hint is destroyed before the model it was built on.
    std::unique_ptr<HomeHint> m_hint;
};

} // namespace

// Each row gives the inputs and the one kind that must win. A pause without a reason reads like a
// pause by the user, while sleep and a lost device get the interrupted form. That form has no text
// here, since InterruptedHint words it from the reason.
TEST_F(HomeHintTest, TheMostUrgentCaseDecidesWhatTheHintSays)
{
    const std::optional<QString> none;
    const std::optional<QString> transient = QStringLiteral("Too short, nothing saved");
    const struct {
        std::optional<QString> transient;
        State state;
        std::optional<PauseReason> reason;
        bool hearsNothing;
        bool hearsNothingLong;
        Kind kind;
        const char* text;
        // True in just one row: long silence offers the button, but not while a transient hint
        // covers the warning.
        bool soundSettings;
    } cases[] = {
        {none,
         State::idle,
         {},
         false,
         false,
         Kind::stateLine,
         "Click or press Space to start. Click again to finish.",
         false},
        {none,
         State::recording,
         {},
         false,
         false,
         Kind::stateLine,
         "Listening… click or press Space to finish.",
         false},
        {none, State::paused, PauseReason::user, false, false, Kind::stateLine,
         "Paused. Resume, or click the big button to finish.", false},
        {none,
         State::paused,
         {},
         false,
         false,
         Kind::stateLine,
         "Paused. Resume, or click the big button to finish.",
         false},
        {none, State::finishing, {}, false, false, Kind::stateLine, "Saving…", false},
        {none, State::paused, PauseReason::sleep, false, false, Kind::interrupted, "", false},
        {none, State::paused, PauseReason::deviceLost, false, false, Kind::interrupted, "", false},
        {none,
         State::recording,
         {},
         true,
         false,
         Kind::silence,
         "I can't hear you yet — check the microphone",
         false},
        {none,
         State::recording,
         {},
         true,
         true,
         Kind::silence,
         "I can't hear you yet — check the microphone",
         true},
        // A transient hint wins over everything.
        {transient, State::recording, {}, true, true, Kind::transient, "Too short, nothing saved", false},
        {transient, State::paused, PauseReason::sleep, false, false, Kind::transient,
         "Too short, nothing saved", false},
    };
    for (const auto& testCase : cases) {
        const HomeHint::Content content =
            HomeHint::contentFor(testCase.transient, testCase.state, testCase.reason, testCase.hearsNothing,
                                 testCase.hearsNothingLong);
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(content.kind, testCase.kind);
        EXPECT_EQ(content.text, QString::fromUtf8(testCase.text));
        EXPECT_EQ(content.offersSoundSettings, testCase.soundSettings);
        // The reason is passed on only for an interruption, so a pause by the user must leave it
        // empty.
        EXPECT_EQ(content.reason, testCase.kind == Kind::interrupted ? testCase.reason : std::nullopt);
    }
}

TEST_F(HomeHintTest, TheSleepCountdownShowsWholeMinutesRoundedUpAndAtLeastOne)
{
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    const struct {
        qint64 secondsLeft;
        int minutes;
    } cases[] = {{600, 10}, {61, 2}, {60, 1}, {30, 1}, {0, 1}, {-90, 1}};
    // 61 seconds round up to 2 minutes and 60 stay 1. A deadline reached or passed still shows 1,
    // never 0 or less.
    for (const auto& testCase : cases) {
        EXPECT_EQ(InterruptedHint::minutesLeft(now, now.addSecs(testCase.secondsLeft)), testCase.minutes)
            << testCase.secondsLeft;
    }
    EXPECT_EQ(InterruptedHint::detail(PauseReason::sleep, now.addSecs(61), now),
              "Resume, or Stop & Save. It saves itself in 2 min.");
    // Without a deadline the sentence about saving is left out, and a lost device does not mention
    // it even when there is one.
    EXPECT_EQ(InterruptedHint::detail(PauseReason::sleep, std::nullopt, now), "Resume, or Stop & Save.");
    EXPECT_EQ(InterruptedHint::detail(PauseReason::deviceLost, now.addSecs(61), now),
              "Connect a microphone and press Resume, or Stop & Save.");
    // Compares addresses, so the headline must use this very palette entry and not just an equal
    // colour.
    EXPECT_EQ(&InterruptedHint::headlineColor(PauseReason::deviceLost), &Palette::recordText());
    EXPECT_EQ(&InterruptedHint::headlineColor(PauseReason::sleep), &Palette::ink());
    EXPECT_EQ(InterruptedHint::symbol(PauseReason::sleep), "moon.zzz");
    EXPECT_EQ(InterruptedHint::symbol(PauseReason::deviceLost), "mic.slash");
}

TEST_F(HomeHintTest, APauseForSleepIsSpokenAndCountsDownEveryFifteenSeconds)
{
    HomeHint& hint = shownHint();
    VoiceRecorder& recorder = m_bed.recorder();
    test::FakeClock& clock = *m_bed.fixture.clock;
    m_bed.startRecording();
    m_bed.record(2);
    m_bed.sleepAndWake();
    EXPECT_EQ(hint.content().kind, Kind::interrupted);
    ASSERT_NE(hint.interruptedHint(), nullptr);
    EXPECT_EQ(spoken(), QStringList{"Paused while your computer slept"});
    // English words the Mac as a computer.
    EXPECT_EQ(InterruptedHint::headline(PauseReason::sleep), "Paused while your computer slept");
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Resume, or Stop & Save. It saves itself in 10 min.");

    // The line changes only at the ticks of its 15 s schedule.
    clock.advance(14);
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Resume, or Stop & Save. It saves itself in 10 min.");
    clock.advance(1);
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Resume, or Stop & Save. It saves itself in 10 min.");
    // Brings the time since the pause to 540 seconds, a multiple of 15, so a tick falls exactly
    // here. With 60 of the 600 seconds left, the line reads 1 min.
    clock.advance(540 - 15);
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Resume, or Stop & Save. It saves itself in 1 min.");
    // Now 660 seconds have passed, beyond the deadline, and the text holds at 1 min.
    clock.advance(120);
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Resume, or Stop & Save. It saves itself in 1 min.");

    recorder.resume();
    EXPECT_EQ(hint.content().kind, Kind::stateLine);
    // The interrupted part goes away on resume, so a pointer to it must not be kept across state
    // changes.
    EXPECT_EQ(hint.interruptedHint(), nullptr);
    EXPECT_EQ(spoken().size(), 1);
}

TEST_F(HomeHintTest, ALostMicrophoneIsSpokenOnceAndAPauseByTheUserIsNot)
{
    HomeHint& hint = shownHint();
    VoiceRecorder& recorder = m_bed.recorder();
    m_bed.startRecording();
    m_bed.record(1);
    recorder.pause();
    EXPECT_EQ(hint.content().text, "Paused. Resume, or click the big button to finish.");
    recorder.resume();
    EXPECT_TRUE(spoken().isEmpty());

    m_bed.input.failRunning();
    // The loss reaches the recorder through the event loop, so the test waits for the reason, for
    // at most 10 seconds, before it looks at the hint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.pauseReason() == PauseReason::deviceLost; }, 10000));
    EXPECT_EQ(hint.content().kind, Kind::interrupted);
    EXPECT_EQ(hint.interruptedHint()->reason(), PauseReason::deviceLost);
    EXPECT_EQ(hint.interruptedHint()->detailText(), "Connect a microphone and press Resume, or Stop & Save.");
    EXPECT_EQ(spoken(), QStringList{"Paused: the microphone went away"});
}

TEST_F(HomeHintTest, SilenceIsSpokenOncePerRecordingAndOffersTheSoundSettingsWhenLong)
{
    QStringList opened;
    // Notes the program and reports success instead of starting it, so the click below opens
    // nothing on the machine.
    m_bed.fixture.startDetached = [&](const QString& program, const QStringList&) {
        opened.append(program);
        return true;
    };
    HomeHint& hint = shownHint();
    VoiceRecorder& recorder = m_bed.recorder();
    m_bed.startRecording();
    // Three seconds of silence are not yet enough; the next 0.1 crosses the limit and brings the
    // warning.
    m_bed.recordSilence(3);
    EXPECT_FALSE(recorder.hearsNothing());
    m_bed.recordSilence(0.1);
    EXPECT_EQ(hint.content().kind, Kind::silence);
    EXPECT_EQ(spoken(), QStringList{silenceWarning});
    EXPECT_FALSE(hint.soundSettingsButton()->isVisible());

    // Makes 8.1 seconds of unbroken silence, which counts as long and adds the button to the
    // warning already shown.
    m_bed.recordSilence(5);
    ASSERT_TRUE(recorder.hearsNothingLong());
    EXPECT_TRUE(hint.soundSettingsButton()->isVisible());
    EXPECT_EQ(hint.soundSettingsButton()->text(), "Sound Settings…");
    QTest::mouseClick(hint.soundSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);

    // Speaking hides both; a second silence shows the warning unspoken.
    m_bed.record(0.5);
    EXPECT_EQ(hint.content().kind, Kind::stateLine);
    EXPECT_FALSE(hint.soundSettingsButton()->isVisible());
    // Sound restarted the count, so 4.5 seconds warn again but are too short for the button. The
    // warning was already spoken in this recording and is not repeated.
    m_bed.recordSilence(4.5);
    EXPECT_EQ(hint.content().kind, Kind::silence);
    EXPECT_EQ(spoken().size(), 1);

    // A transient hint takes the place of the warning while it lasts.
    m_bed.model->setTransientHint(QStringLiteral("Too short, nothing saved"));
    EXPECT_EQ(hint.content().kind, Kind::transient);
    // The silence has gone on underneath, so clearing the transient hint brings the warning back.
    m_bed.model->setTransientHint(std::nullopt);
    EXPECT_EQ(hint.content().kind, Kind::silence);

    // Back to idle: the next recording may warn again.
    m_bed.model->discardRecording();
    // The mark that the warning was spoken is cleared on return to idle, which lets the next
    // recording speak it a second time.
    EXPECT_FALSE(hint.announced());
    m_bed.startRecording();
    m_bed.recordSilence(3.1);
    EXPECT_EQ(spoken(), (QStringList{silenceWarning, silenceWarning}));
}

TEST_F(HomeHintTest, ALongHintWrapsToTwoLinesAndIsCutShortInItsBox)
{
    HomeHint& hint = shownHint();
    m_bed.model->setTransientHint(
        QString(QStringLiteral("a rather long hint that keeps going ")).repeated(8));
    // The text has 288 characters, far more than two lines hold, so the second line ends in an
    // ellipsis and the box keeps its height.
    const QStringList lines = hint.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(hint.height(), HomeHint::boxHeight);
    EXPECT_LE(hint.width(), HomeHint::widest);

    m_bed.model->setTransientHint(QStringLiteral("Recording discarded, nothing saved"));
    EXPECT_EQ(hint.shownLines(), QStringList{"Recording discarded, nothing saved"});
}

} // namespace jg
