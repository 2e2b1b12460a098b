/*
 * Drives a power monitor and a voice recorder through sleep, wake and power off, with a fake
 * logind sending the signals, and also with a logind that is missing or refuses. The fixture
 * supplies the bus address, a fake microphone paced in real time and a log recorder. Where logind
 * is needed it is started before the monitor, because the monitor asks for its lock when it
 * starts. Results are read from the fake's list of locks, the recorder's state and the lines that
 * begin with "power: ". The handlers need the event loop to run, so tests wait for a condition or
 * a log line before they check.
 */
#include "JournalGlimm/Recording/PowerMonitor.h"

#include "JournalGlimm/Recording/SystemPowerNotifier.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/FakeAudioSource.h"
#include "support/FakeLogind.h"
#include "support/LogRecorder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::FakeLogind;
using test::processEventsFor;
using test::processEventsUntil;

// Each prefix stops after the opening parenthesis, so it matches whatever source or reason
// follows: this one finds both "will sleep (power notifier)" and "will sleep (test)".
const QString willSleepPrefix = QStringLiteral("power: will sleep (");
const QString didWakePrefix = QStringLiteral("power: did wake (");
const QString unavailablePrefix = QStringLiteral("power: logind unavailable (");

// Every test runs against a fake logind on a private session bus
// (scripts/with-session-bus), never against the machine's own.
class PowerMonitorTest : public ::testing::Test {
protected:
    // Without a private session bus the test is skipped, not failed. GTEST_SKIP returns from here,
    // so the address is read only after the check has passed, and the test body does not run.
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        m_busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        m_input.setPace(FakeAudioInput::Pace::realTime);
    }

    // Called by the tests that need it and not by SetUp, so that a test can also have a bus
    // without logind. It returns nothing because a fatal assertion can stand only in a void
    // function.
    void startFakeLogind()
    {
        m_logind = std::make_unique<FakeLogind>(m_busAddress);
        ASSERT_TRUE(m_logind->setUpError().isEmpty()) << m_logind->setUpError().toStdString();
    }

    // An empty address is replaced by the private bus, so a test that wants another bus sets it in
    // the options and it is kept. The termination signal is left unwatched whatever the caller
    // passed.
    std::unique_ptr<PowerMonitor> makeMonitor(PowerMonitor::Options options = {})
    {
        if (options.busAddress.isEmpty()) {
            options.busAddress = m_busAddress;
        }
        options.watchesTerminationSignal = false;
        return std::make_unique<PowerMonitor>(options);
    }

    // The recorder draws its audio from the fixture's one fake input, so two recorders in the same
    // test share it.
    std::unique_ptr<VoiceRecorder> makeRecorder()
    {
        VoiceRecorder::Options options;
        options.audioSource = m_input.factory();
        return std::make_unique<VoiceRecorder>(options);
    }

    // The state is checked straight after start, with no events processed in between: the recorder
    // has to be recording by the time start returns.
    void startRecording(VoiceRecorder& recorder)
    {
        recorder.start(m_library.filePath(QStringLiteral("recovery")));
        ASSERT_EQ(recorder.state(), VoiceRecorder::State::recording);
    }

    // Starts the monitor and waits until it holds its delay lock.
    void startMonitor(PowerMonitor& monitor, VoiceRecorder* recorder)
    {
        monitor.start(recorder);
        ASSERT_TRUE(m_logind->waitForLockCount(1, 5s));
    }

    // The locals of a test body, such as the recorder and the monitor, are destroyed before these
    // members, so the fake input, the fake logind and the log outlive them.
    QString m_busAddress;
    FakeAudioInput m_input;
    std::unique_ptr<FakeLogind> m_logind;
    QTemporaryDir m_library;
    test::LogRecorder m_log;
};

// Follows one delay lock from the monitor's start, through the sleep signal, to its release. The
// log line gives the recorder's state before and after the handler ran, which shows that the pause
// happened inside it.
TEST_F(PowerMonitorTest, HoldsADelayLockAndReleasesItAsSoonAsTheRecorderPausedForSleep)
{
    startFakeLogind();
    auto recorder = makeRecorder();
    startRecording(*recorder);
    PowerMonitor::Options options;
    // A deadline far away: a release now can only come from the handler.
    options.acknowledgeDeadline = 30s;
    auto monitor = makeMonitor(options);
    startMonitor(*monitor, recorder.get());

    // This is a copy taken before the signal, so its releasedAt stays empty. Later checks have to
    // ask the fake for the lock again.
    const FakeLogind::Lock lock = m_logind->locks().at(0);
    EXPECT_EQ(lock.what, "sleep");
    EXPECT_EQ(lock.who, "Journal Glimm");
    EXPECT_EQ(lock.why, "Saving the recording");
    EXPECT_EQ(lock.mode, "delay");
    EXPECT_FALSE(lock.releasedAt);

    m_logind->sendPrepareForSleep(true);
    // The wait gives up after 5 s, far short of the 30 s deadline, so a lock that was released
    // only at the deadline would fail here.
    ASSERT_TRUE(processEventsUntil([&] { return m_logind->locks().at(0).releasedAt.has_value(); }, 5s));

    EXPECT_EQ(
        m_log.linesStartingWith(willSleepPrefix),
        QStringList{"power: will sleep (power notifier); recorder recording -> paused, pause reason sleep, "
                    "segments 1"});
    EXPECT_EQ(recorder->pauseReason(), VoiceRecorder::PauseReason::sleep);
    recorder->discard();
}

TEST_F(PowerMonitorTest, ReleasesTheDelayLockAtTheDeadlineWhileTheGuiThreadIsBlocked)
{
    startFakeLogind();
    auto recorder = makeRecorder();
    startRecording(*recorder);
    auto monitor = makeMonitor();
    startMonitor(*monitor, recorder.get());

    // The time is taken before the signal goes out, so the measured hold includes the delivery and
    // cannot come out shorter than the real one.
    const Clock::time_point sent = Clock::now();
    m_logind->sendPrepareForSleep(true);
    // Unlike processEventsFor, this sleep runs no events. The handler on this thread cannot pause
    // the recorder meanwhile, so the release has to happen without it.
    std::this_thread::sleep_for(3s);
    const Clock::time_point unblocked = Clock::now();

    const std::optional<Clock::time_point> released = m_logind->locks().at(0).releasedAt;
    ASSERT_TRUE(released) << "the lock was still held while the GUI thread was blocked";
    EXPECT_LT(*released, unblocked);
    // A release 1000 ms after the signal passes and one after 900 ms fails. A lock kept until 3100
    // ms would have no release time yet when it was read above.
    EXPECT_GE(*released - sent, 950ms) << "released before the deadline";

    // The GUI thread catches up: the recorder pauses, and the late
    // completion finds nothing left to release.
    ASSERT_TRUE(m_log.waitFor(willSleepPrefix));
    EXPECT_EQ(recorder->state(), VoiceRecorder::State::paused);
    processEventsFor(200ms);
    EXPECT_EQ(m_log.linesStartingWith(willSleepPrefix).size(), 1);
    // The fake keeps released locks in its list, so a count of 1 means that no second lock was
    // taken. No wake was sent that would call for one.
    EXPECT_EQ(m_logind->lockCount(), 1);
    recorder->discard();
}

// Runs one sleep and one wake with an auto stop 0.4 s after the wake. The wake callback, the
// logged stop time, the second lock and the stop itself are checked in turn.
TEST_F(PowerMonitorTest, AWakeArmsTheAutoStopThatFiresOnceAndTakesANewDelayLock)
{
    startFakeLogind();
    auto recorder = makeRecorder();
    recorder->setAutoStopAfterSleep(0.4);
    int autoStops = 0;
    recorder->setOnAutoStop([&] { ++autoStops; });
    startRecording(*recorder);
    auto monitor = makeMonitor();
    int wakes = 0;
    monitor->setOnWake([&] { ++wakes; });
    startMonitor(*monitor, recorder.get());

    m_logind->sendPrepareForSleep(true);
    ASSERT_TRUE(m_log.waitFor(willSleepPrefix));
    // The exact moment the handler used is not known, so the clock is read on both sides of the
    // wake and the logged time is checked against that window.
    const QDateTime beforeWake = QDateTime::currentDateTimeUtc();
    m_logind->sendPrepareForSleep(false);
    const std::optional<QString> woke = m_log.waitFor(didWakePrefix);
    const QDateTime afterWake = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(woke);
    EXPECT_EQ(wakes, 1);
    const QRegularExpression wakeLine(QStringLiteral(
        "^power: did wake \\(power notifier\\); recorder paused, pause reason sleep, auto stop at "
        "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\+0000$"));
    const QRegularExpressionMatch match = wakeLine.match(*woke);
    ASSERT_TRUE(match.hasMatch()) << woke->toStdString();
    QDateTime autoStopAt = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed text carries no zone and would count as local time. Setting the spec keeps the
    // digits and makes them UTC, as the "+0000" in the line says.
    autoStopAt.setTimeSpec(Qt::UTC);
    // 0.4 s after the wake, written in whole seconds.
    EXPECT_GE(autoStopAt, beforeWake.addSecs(-1));
    // For a wake at 12:00:00.700 the stop is due at 12:00:01.100 and logged as 12:00:01. That is
    // later than 11:59:59.700 and earlier than 12:00:01.700, so both bounds hold.
    EXPECT_LE(autoStopAt, afterWake.addSecs(1));

    // The next sleep needs a lock of its own.
    ASSERT_TRUE(m_logind->waitForLockCount(2, 5s));

    ASSERT_TRUE(processEventsUntil([&] { return autoStops == 1; }));
    // Twice the delay of 0.4 s passes here, so a stop that armed itself again would show up as a
    // second count.
    processEventsFor(800ms);
    EXPECT_EQ(autoStops, 1);
    EXPECT_EQ(wakes, 1);
    // No second sleep was announced, so the new lock has to be still held after the auto stop has
    // fired.
    EXPECT_FALSE(m_logind->locks().at(1).releasedAt);
    recorder->discard();
}

// Calls the two handlers directly with "test" as the source, so the wording of the lines does not
// depend on when a bus signal arrives.
TEST_F(PowerMonitorTest, SleepAndWakeLinesDescribeTheRecorderInEveryState)
{
    startFakeLogind();
    struct Case {
        const char* name;
        std::function<void(VoiceRecorder&)> prepare; // none: no recorder at all
        QString willSleep;
        QString didWakeStart;
    };
    const auto record = [this](VoiceRecorder& recorder) {
        startRecording(recorder);
    };
    const auto pauseByUser = [this](VoiceRecorder& recorder) {
        startRecording(recorder);
        recorder.pause();
    };
    // A dash stands for a missing recorder. Only the recorder that was recording changes state and
    // gets a stop time; one that the user paused keeps the reason "user", so the wake plans no
    // stop for it.
    const QList<Case> cases = {
        {"no recorder", nullptr, "recorder - -> -, pause reason none, segments 0",
         "recorder -, pause reason none, auto stop at none"},
        {"idle", [](VoiceRecorder&) {}, "recorder idle -> idle, pause reason none, segments 0",
         "recorder idle, pause reason none, auto stop at none"},
        {"paused by the user", pauseByUser, "recorder paused -> paused, pause reason user, segments 1",
         "recorder paused, pause reason user, auto stop at none"},
        {"recording", record, "recorder recording -> paused, pause reason sleep, segments 1",
         "recorder paused, pause reason sleep, auto stop at 2"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new log recorder for each case keeps the lines of earlier cases out of the
        // comparisons, which expect exactly one line of each kind.
        test::LogRecorder log;
        auto recorder = makeRecorder();
        if (testCase.prepare) {
            testCase.prepare(*recorder);
        }
        auto monitor = makeMonitor();
        // A recorder exists in every case but is handed over only if the case has a prepare
        // function. The first case has none, so the handlers have to cope with a null recorder.
        monitor->start(testCase.prepare ? recorder.get() : nullptr);

        monitor->handleWillSleep(QStringLiteral("test"));
        monitor->handleDidWake(QStringLiteral("test"));

        EXPECT_EQ(log.linesStartingWith(willSleepPrefix),
                  QStringList{QStringLiteral("power: will sleep (test); ") + testCase.willSleep});
        const QStringList woke = log.linesStartingWith(didWakePrefix);
        ASSERT_EQ(woke.size(), 1);
        // Compared as a prefix because the last case ends in a time that changes with each run:
        // "auto stop at 2" fits any year from 2000 to 2999 but not "none".
        EXPECT_TRUE(
            woke.first().startsWith(QStringLiteral("power: did wake (test); ") + testCase.didWakeStart))
            << woke.first().toStdString();
        recorder->discard();
    }
}

// Each notice starts the hold again. With notices at 0 ms and 500 ms and a hold of 4000 ms, the
// flag falls at about 4500 ms.
TEST_F(PowerMonitorTest, APowerOffAnnouncementCountsUntilTheHoldAfterTheLatestOne)
{
    startFakeLogind();
    PowerMonitor::Options options;
    // The hold is long against the gap between the two notices, so a loaded
    // machine cannot let the first hold run out before the second notice.
    options.powerOffHold = 4000ms;
    auto monitor = makeMonitor(options);
    QSignalSpy changes(monitor.get(), &PowerMonitor::isPoweringOffChanged);
    startMonitor(*monitor, nullptr);

    m_logind->sendPrepareForShutdown(true);
    ASSERT_TRUE(processEventsUntil([&] { return monitor->isPoweringOff(); }, 5s));
    EXPECT_EQ(
        m_log.linesStartingWith(QStringLiteral("power: will power off")),
        QStringList{"power: will power off (log out, restart or shut down); quitting saves without asking"});

    processEventsFor(500ms);
    monitor->handleWillPowerOff();
    const Clock::time_point second = Clock::now();

    // Counted from the second notice, not the first.
    ASSERT_TRUE(processEventsUntil([&] { return !monitor->isPoweringOff(); }, 10s));
    // Had the hold run from the first notice, the flag would have fallen about 3500 ms after the
    // second one, well below this bound. The 50 ms below the full hold are slack for timers.
    EXPECT_GE(Clock::now() - second, 3950ms);
    // One change to true and one back to false. The second notice came while the flag was already
    // set, so it extends the hold without a signal.
    EXPECT_EQ(changes.size(), 2);

    // A cancelled shut-down changes nothing.
    m_logind->sendPrepareForShutdown(false);
    processEventsFor(300ms);
    EXPECT_FALSE(monitor->isPoweringOff());
    // Each of the two notices logged its line, and the cancellation added none.
    EXPECT_EQ(m_log.linesStartingWith(QStringLiteral("power: will power off")).size(), 2);
}

// The fake logind is not started here, so the private bus serves as the one without logind. Both
// cases have to end in the same two log lines and leave a monitor whose handlers still work.
TEST_F(PowerMonitorTest, WithoutLogindTheMonitorLogsOneLineAndTheRestStillWorks)
{
    // The socket path points into the temporary folder, where nothing creates a socket, so
    // connecting fails.
    const QString noBus = QStringLiteral("unix:path=") + m_library.filePath(QStringLiteral("no-bus-here"));
    struct Case {
        const char* name;
        QString busAddress;
    };
    // A bus that cannot be reached, and a bus that has no logind on it.
    for (const Case& testCase : {Case{"no bus", noBus}, Case{"no logind", m_busAddress}}) {
        SCOPED_TRACE(testCase.name);
        test::LogRecorder log;
        auto recorder = makeRecorder();
        startRecording(*recorder);
        PowerMonitor::Options options;
        options.busAddress = testCase.busAddress;
        auto monitor = makeMonitor(options);
        monitor->start(recorder.get());

        ASSERT_TRUE(log.waitFor(unavailablePrefix));
        // Gives a repeated complaint time to appear, so that two lines really mean one for the
        // start and one for the missing logind.
        processEventsFor(300ms);
        const QStringList lines = log.linesStartingWith(QStringLiteral("power: "));
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.at(0), "power: watching sleep/wake, power off and SIGTERM");
        EXPECT_TRUE(lines.at(1).endsWith("); sleep and wake are not watched")) << lines.at(1).toStdString();

        // Sleep still reaches the recorder through the notifier's own path.
        std::atomic<int> acknowledged{0};
        // The callback reports that the sleep message was acknowledged. The reason checked below
        // shows that the recorder has been paused by then.
        monitor->notifier()->simulate(SystemPowerNotifier::SimulatedMessage::willSleep,
                                      [&] { ++acknowledged; });
        ASSERT_TRUE(processEventsUntil([&] { return acknowledged == 1; }, 5s));
        EXPECT_EQ(recorder->pauseReason(), VoiceRecorder::PauseReason::sleep);
        // With no logind to announce a power off, the handler is called directly; the flag does
        // not depend on the bus.
        monitor->handleWillPowerOff();
        EXPECT_TRUE(monitor->isPoweringOff());
        recorder->discard();
    }
}

TEST_F(PowerMonitorTest, WhenLogindRefusesTheLockSleepAndWakeAreStillHandled)
{
    startFakeLogind();
    // Has to be set before the monitor starts, because that is when it asks for the lock.
    m_logind->refuseInhibit(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    auto recorder = makeRecorder();
    startRecording(*recorder);
    auto monitor = makeMonitor();
    // The startMonitor helper would wait for a lock that is not granted here, so the monitor is
    // started directly.
    monitor->start(recorder.get());

    const std::optional<QString> refused = m_log.waitFor(QStringLiteral("power: no sleep delay lock ("));
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "power: no sleep delay lock (org.freedesktop.DBus.Error.AccessDenied: refused by the test); "
              "sleep is not held back for the recording");

    m_logind->sendPrepareForSleep(true);
    ASSERT_TRUE(m_log.waitFor(willSleepPrefix));
    EXPECT_EQ(recorder->pauseReason(), VoiceRecorder::PauseReason::sleep);
    m_logind->sendPrepareForSleep(false);
    ASSERT_TRUE(m_log.waitFor(didWakePrefix));
    // Without the lock the sleep cannot be delayed, but the signals still arrive, so the wake
    // plans an auto stop just as it does with a lock.
    EXPECT_TRUE(recorder->autoStopAt());
    recorder->discard();
}

TEST_F(PowerMonitorTest, ASecondStartOnlyChangesTheRecorderTheHandlersActOn)
{
    startFakeLogind();
    auto first = makeRecorder();
    auto second = makeRecorder();
    startRecording(*first);
    startRecording(*second);
    auto monitor = makeMonitor();
    startMonitor(*monitor, first.get());
    monitor->start(second.get());
    processEventsFor(300ms);

    // One lock and one "watching" line show that the second start did not register with logind
    // again.
    EXPECT_EQ(m_logind->lockCount(), 1);
    EXPECT_EQ(m_log.linesStartingWith(QStringLiteral("power: watching")).size(), 1);

    m_logind->sendPrepareForSleep(true);
    ASSERT_TRUE(m_log.waitFor(willSleepPrefix));
    // Both recorders were running when the signal came. The first is no longer the monitor's
    // concern and records on; only the second is paused.
    EXPECT_EQ(first->state(), VoiceRecorder::State::recording);
    EXPECT_EQ(second->state(), VoiceRecorder::State::paused);
    first->discard();
    second->discard();
}

TEST_F(PowerMonitorTest, IdleSleepIsHeldOffWhileARecordingRunsAndNotForProcessing)
{
    startFakeLogind();
    auto monitor = makeMonitor();
    startMonitor(*monitor, nullptr);
    // The provider is set on the class, so it applies to the recorder created next. It has to be
    // in place before the recording starts, since that is when the hold is asked for.
    VoiceRecorder::setActivityProvider(monitor->activityProvider());
    auto recorder = makeRecorder();

    startRecording(*recorder);
    ASSERT_TRUE(m_logind->waitForLockCount(2, 5s));
    // Lock 0 is the monitor's own delay lock and lock 1 the hold taken for the recording. The hold
    // blocks sleep outright, while the delay lock only postpones it.
    const FakeLogind::Lock hold = m_logind->locks().at(1);
    EXPECT_EQ(hold.what, "idle:sleep");
    EXPECT_EQ(hold.who, "Journal Glimm");
    EXPECT_EQ(hold.why, "Journal Glimm is recording");
    EXPECT_EQ(hold.mode, "block");

    recorder->pause();
    EXPECT_TRUE(m_logind->waitForRelease(1, 5s));

    // Writing an entry lets the system sleep when idle: nothing to hold.
    VoiceRecorder::setProcessing(true);
    processEventsFor(300ms);
    VoiceRecorder::setProcessing(false);
    // Still the two locks from before: processing took none, not even one that was released again,
    // as that would stay in the list.
    EXPECT_EQ(m_logind->lockCount(), 2);
    // The delay lock for the next sleep stays.
    EXPECT_FALSE(m_logind->locks().at(0).releasedAt);

    // Cleared while the monitor that supplied the provider is still alive. Left in place, it would
    // stay on the class after this test.
    VoiceRecorder::setActivityProvider({});
    recorder->discard();
}

// The question is put to the class, so no monitor or recorder is needed; with no session save
// under way the answer has to be false.
TEST_F(PowerMonitorTest, NoQuitIsASystemQuitOutsideASessionSave)
{
    EXPECT_FALSE(PowerMonitor::isSystemQuitEvent());
}

} // namespace

} // namespace jg
