/*
 * Drives a simulated sleep through PowerMonitor and checks how a VoiceRecorder fed by a fake audio
 * source pauses, wakes, resumes or stops on its own. Results are judged mainly by the log lines
 * the simulation writes, so a test waits for the last line it expects and then reads the earlier
 * ones. The recorder must exist before the monitor is started, because the monitor is handed a
 * plain pointer to it. The sleep is simulated once a recording or demo is running.
 */
#include "JournalGlimm/Recording/SimulatedSleep.h"

#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsFor;

// Separates the simulation's lines from the monitor's own "power: " lines, so the tests can count
// and index them.
const QString prefix = QStringLiteral("simulate-sleep: ");

// The simulated sleep needs no bus: it injects into the notifier, which
// works (and logs that logind is missing) without one.
class SimulatedSleepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VoiceRecorder::Options recorderOptions;
        m_input.setPace(FakeAudioInput::Pace::realTime);
        recorderOptions.audioSource = m_input.factory();
        m_recorder = std::make_unique<VoiceRecorder>(recorderOptions);
    }

    void TearDown() override { m_recorder->discard(); }

    void startMonitor(std::chrono::milliseconds acknowledgeDeadline = 1000ms)
    {
        PowerMonitor::Options options;
        // The path lies in a fresh temporary directory where nothing creates a bus socket, so the
        // result does not depend on the machine's own system bus.
        options.busAddress = QStringLiteral("unix:path=") + m_library.filePath(QStringLiteral("no-bus-here"));
        options.watchesTerminationSignal = false;
        options.acknowledgeDeadline = acknowledgeDeadline;
        m_monitor = std::make_unique<PowerMonitor>(options);
        m_monitor->start(m_recorder.get());
    }

    void startRecording()
    {
        m_recorder->start(m_library.filePath(QStringLiteral("recovery")));
        ASSERT_EQ(m_recorder->state(), VoiceRecorder::State::recording);
    }

    // The acknowledgement time of the "system acknowledged" line.
    static double acknowledgedMilliseconds(const QString& line)
    {
        // The pattern needs exactly one fraction digit: "acknowledged after 12.3 ms;" gives 12.3.
        // Without a match the test is marked failed and the empty capture converts to 0.
        static const QRegularExpression pattern(QStringLiteral("acknowledged after (\\d+\\.\\d) ms;"));
        const QRegularExpressionMatch match = pattern.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        return match.captured(1).toDouble();
    }

    QTemporaryDir m_library;
    test::LogRecorder m_log;
    FakeAudioInput m_input;
    // Members are destroyed in reverse order, so the monitor goes before the recorder it points
    // to. Keep this order.
    std::unique_ptr<VoiceRecorder> m_recorder;
    std::unique_ptr<PowerMonitor> m_monitor;
};

TEST(SimulatedSleepSecondsTest, SecondsAreWrittenInTheShortestFormWithAFractionDigit)
{
    // A whole number gains ".0", 0.25 keeps both its digits, and 1e20 must be written out without
    // an exponent.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {2, "2.0"},
        {0, "0.0"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {1.5, "1.5"},
        {600, "600.0"},
        {1e20, "100000000000000000000.0"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SimulatedSleep::secondsText(testCase.seconds), testCase.text) << testCase.seconds;
    }
}

TEST_F(SimulatedSleepTest, PlaysSleepWakeAndResumeThroughThePowerPath)
{
    // With a deadline this far away only the GUI thread's handler can
    // acknowledge in time.
    startMonitor(30s);
    startRecording();

    m_monitor->simulateSleep(0.2, 0.3, 0.3);
    // This is the last of the four lines, so the other three are in the log once it appears.
    ASSERT_TRUE(m_log.waitFor(prefix + QStringLiteral("resumed")));

    const QStringList lines = m_log.linesStartingWith(prefix);
    // Fatal on purpose, since the indexed reads below need all four lines.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), "simulate-sleep: recording (demo=false); sleeping in 0.2 s");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^simulate-sleep: system acknowledged after \\d+\\.\\d ms; "
                                          "state=paused reason=sleep elapsed=\\d+\\.\\d\\d s segments=1$"))
            .match(lines.at(1))
            .hasMatch())
        << lines.at(1).toStdString();
    // 30000 ms is the deadline passed to startMonitor, so a smaller value means the handler
    // acknowledged, not the deadline.
    EXPECT_LT(acknowledgedMilliseconds(lines.at(1)), 30000);
    const QRegularExpressionMatch woke =
        QRegularExpression(QStringLiteral("^simulate-sleep: woke; state=paused reason=sleep autoStopAt="
                                          "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\+0000$"))
            .match(lines.at(2));
    ASSERT_TRUE(woke.hasMatch()) << lines.at(2).toStdString();
    QDateTime autoStopAt = QDateTime::fromString(woke.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed text carries no zone and is taken as local time. This relabels the same clock
    // digits as UTC, to match the +0000 in the line.
    autoStopAt.setTimeSpec(Qt::UTC);
    // The stop is due 600 s after the sleep or wake, and a little time has passed since, so a
    // value such as 599 is normal. The tolerance of 3 s also covers the whole seconds in the text.
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(autoStopAt), 600, 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^simulate-sleep: resumed; state=recording segments=2 "
                                                  "elapsed=\\d+\\.\\d\\d s$"))
                    .match(lines.at(3))
                    .hasMatch())
        << lines.at(3).toStdString();

    // The same path as a real sleep: the monitor's own lines, in order.
    const QStringList all = m_log.lines();
    // Gives the index of the first line with this start, or the number of lines if there is none.
    // A missing "power: " line therefore fails the comparisons below.
    const auto position = [&](const QString& start) {
        return std::find_if(all.begin(), all.end(),
                            [&](const QString& line) { return line.startsWith(start); }) -
               all.begin();
    };
    EXPECT_LT(position(QStringLiteral("power: will sleep (power notifier); recorder recording -> paused")),
              position(prefix + QStringLiteral("system acknowledged")));
    EXPECT_LT(position(QStringLiteral("power: did wake (power notifier); recorder paused")),
              position(prefix + QStringLiteral("woke")));
}

TEST_F(SimulatedSleepTest, WithTheGuiThreadBusyTheDeadlineAcknowledgesAfterAboutASecond)
{
    startMonitor();
    startRecording();
    // The GUI thread stays busy right inside the will-sleep handler, long
    // enough past the deadline that a late deadline thread on a loaded
    // machine is still told apart from the handler's own acknowledgement.
    QObject::connect(m_recorder.get(), &VoiceRecorder::stateChanged, m_recorder.get(), [this] {
        if (m_recorder->state() == VoiceRecorder::State::paused) {
            std::this_thread::sleep_for(3000ms);
        }
    });

    m_monitor->simulateSleep(0.1, 0.1, std::nullopt);
    const std::optional<QString> acknowledged = m_log.waitFor(prefix + QStringLiteral("system acknowledged"));
    ASSERT_TRUE(acknowledged);
    const double milliseconds = acknowledgedMilliseconds(*acknowledged);
    // The deadline is 1000 ms, with 10 ms allowed for timing. The handler is blocked for 3000 ms,
    // so anything under 2900 ms must come from the deadline.
    EXPECT_GE(milliseconds, 990);
    EXPECT_LT(milliseconds, 2900);
}

TEST_F(SimulatedSleepTest, WithoutAResumeTheAutoStopEndsTheRecordingOnce)
{
    int autoStops = 0;
    // Replaces the 600 s wait with one short enough for a test.
    m_recorder->setAutoStopAfterSleep(0.3);
    m_recorder->setOnAutoStop([&] { ++autoStops; });
    startMonitor();
    startRecording();

    m_monitor->simulateSleep(0.1, 0.1, std::nullopt);
    ASSERT_TRUE(m_log.waitFor(prefix + QStringLiteral("woke")));
    ASSERT_TRUE(test::processEventsUntil([&] { return autoStops == 1; }));
    // More than twice the 0.3 s period, so a repeated stop would have time to show up in the
    // count.
    processEventsFor(700ms);

    EXPECT_EQ(autoStops, 1);
    // The sleeping, acknowledged and woke lines; a fourth would mean a resume was attempted.
    EXPECT_EQ(m_log.linesStartingWith(prefix).size(), 3);
}

TEST_F(SimulatedSleepTest, ARecordingResumedMeanwhileIsNotResumedAgain)
{
    startMonitor();
    startRecording();

    m_monitor->simulateSleep(0.1, 0.1, 0.5);
    ASSERT_TRUE(m_log.waitFor(prefix + QStringLiteral("woke")));
    // Resumes by hand before the simulation's own resume is due, which must then find the recorder
    // no longer paused.
    m_recorder->resume();
    const std::optional<QString> last = m_log.waitFor(prefix + QStringLiteral("not paused"));
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, "simulate-sleep: not paused any more (state=recording); not resuming");
    // One segment from before the sleep and one from the manual resume; a second resume could add
    // a third.
    EXPECT_EQ(m_recorder->segments().size(), 2);
}

TEST_F(SimulatedSleepTest, ADemoRecordingIsSleptLikeARealOne)
{
    startMonitor();
    m_recorder->startDemo();

    m_monitor->simulateSleep(0.1, 0.1, std::nullopt);
    ASSERT_TRUE(m_log.waitFor(prefix + QStringLiteral("woke")));

    const QStringList lines = m_log.linesStartingWith(prefix);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "simulate-sleep: recording (demo=true); sleeping in 0.1 s");
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("state=paused reason=sleep")))
        << lines.at(1).toStdString();
    // A demo reports no segments even while paused, unlike the real recording above, which reports
    // one.
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("segments=0"))) << lines.at(1).toStdString();
    m_recorder->stopDemo();
}

} // namespace

} // namespace jg
