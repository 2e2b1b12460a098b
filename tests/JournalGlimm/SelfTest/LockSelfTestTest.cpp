// The app-lock self-test: run by the built application on a library of its
// own, and in process on models without a main window.
#include "JournalGlimm/SelfTest/LockSelfTest.h"

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/AppRun.h"
#include "support/FakeAudioSource.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/PrivatePulse.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::AppRun;
using test::processEventsUntil;

// Ends with a space, and withoutPrefix() cuts exactly its length, so the expected texts below
// start at the first word after it.
const QString lockPrefix = QStringLiteral("self-test-lock: ");

// Every check label of a run with a main window, in step order, with what
// the labels report in brackets and quotes masked.
const QStringList allLabels{
    "event monitor, 15 s timer and N observers installed",
    "a --library launch starts unlocked",
    "setting off: deactivation does not lock",
    "setting off: 6 min idle does not lock",
    "setting off: sleep does not lock",
    "Immediately: no lock while the app is in front",
    "Immediately: deactivation locks (…)",
    "lock screen is in the main window (…)",
    "toolbar hidden while locked",
    "the lock screen holds the keyboard (…)",
    "focus taken away while locked comes back to the lock screen",
    "Return, Enter and Space unlock",
    "Esc does nothing",
    "quit, hide, minimize, close, full screen and pause shortcuts pass",
    "export, new entry, settings, find, jump, copy and letters are swallowed",
    "real Esc, '…' and ⌘E key events were kept from the window (…)",
    "failed unlock stays locked: '…'",
    "prompt reason '…'",
    "next unlock() unlocks and clears the error",
    "5 min: 4 min idle does not lock",
    "5 min: 6 min idle locks (…)",
    "Space on the lock screen unlocks (…)",
    "AppModel's Space / Esc / ⌘Z handling stands aside while locked (…)",
    "coming back after 6 min in the background locks before counting as activity (…)",
    "activity resets the idle clock",
    "demo recording started",
    "6 min idle does not lock while recording",
    "recording stopped: the next check locks (…)",
    "lockOnSleep: sleep locks",
    "lockOnSleep: screen lock locks",
    "lockOnSleep: wake makes sure it is locked",
    "sleep during a recording does not lock yet",
    "the sleep lock applies when the recording ends",
    "lockOnSleep off: sleep and screen lock do not lock",
    "lockNow() locks with the setting off",
    "lockNow() locks while recording; the recording keeps going (…)",
    "Pause from the lock card pauses, still locked",
    "Stop & Save from the lock card stops it, still locked",
    "activation prompts by itself; cancel stays locked quietly",
    "no second prompt right after a cancel (…)",
    "the next activation prompts again and unlocks",
    "lock closes the composer and keeps its draft",
    "unlock reopens the composer with the text",
    "Write… while locked: the composer is put away again",
    "a delete asked for while locked is cancelled",
    "Export Journal… while locked: the folder panel is cancelled (…)",
    "…and opens after unlocking",
    "lock closes the Settings window",
    "unlock reopens Settings",
    "lockEnabled / lockAfterMinutes / lockOnSleep persist (…)",
    "lock settings restored to the saved values",
    "Lock after labels",
};

// These repeat entries of allLabels but keep the leading "ok ", because they are looked up among
// unmasked result lines. A reworded check has to change in both lists.
const QStringList keyDecisionLabels{
    "ok Return, Enter and Space unlock",
    "ok Esc does nothing",
    "ok quit, hide, minimize, close, full screen and pause shortcuts pass",
    "ok export, new entry, settings, find, jump, copy and letters are swallowed",
};

QStringList scenarioLines(const QString& output)
{
    return test::scenarioLines(output, lockPrefix);
}

// Cuts by length and does not look at what it removes, so each line passed in must start with
// lockPrefix. runScenario() meets this by asking the log recorder for lines with that prefix.
QStringList withoutPrefix(const QStringList& lines)
{
    QStringList stripped;
    for (const QString& line : lines) {
        stripped.append(line.mid(lockPrefix.size()));
    }
    return stripped;
}

// Turns result lines into the labels of allLabels by masking the parts that vary between runs. The
// 15 s of the timer has no mask and so stays part of the expected text.
QStringList lockMaskedLabels(const QStringList& lines)
{
    // The quote pattern is greedy on purpose: in 'That didn't match. Try again.' it runs to the
    // last quote and gives '…'. A lazy one would stop at the apostrophe and leave "t match. Try
    // again.'" behind.
    return test::checkLabels(
        lines, {{QRegularExpression(QStringLiteral("\\([^)]+\\)")), QStringLiteral("(…)")},
                {QRegularExpression(QStringLiteral("'.*'")), QStringLiteral("'…'")},
                {QRegularExpression(QStringLiteral("\\d+ observers")), QStringLiteral("N observers")}});
}

// Returns the first match. It is for lines whose tail differs between runs, where an exact
// comparison cannot be written.
QString lineStartingWith(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.startsWith(start)) {
            return line;
        }
    }
    // No match gives an empty string, which the caller's size() > 0 test turns into a failure.
    return {};
}

} // namespace

// Starts the application as a child process and judges it from outside, by exit code and output.
// The masked labels prove that each step ran and in which order; the exact lines checked
// afterwards cover wording that the masks hide.
TEST(LockSelfTestRunTest, ALibraryLaunchPassesEveryCheckInStepOrder)
{
    // The three folders are declared before the run, so they are destroyed after it and exist for
    // as long as the process object does.
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir library;
    const QString h = home.path();
    // HOME and the XDG folders all point below one temporary folder, which keeps the run away from
    // the settings and data of the user running the tests. LANGUAGE is set to English because the
    // labels and messages are compared as English text.
    AppRun run(runtime.path(),
               {QStringLiteral("--library"), library.path(), QStringLiteral("--self-test-lock"),
                QStringLiteral("--no-env")},
               {{QStringLiteral("HOME"), h},
                {QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/.config")},
                {QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/.local/share")},
                {QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/.cache")},
                {QStringLiteral("XDG_STATE_HOME"), h + QStringLiteral("/.local/state")},
                {QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("150")},
                {QStringLiteral("GL_SELFTEST_HOLD"), QString()}});
    // An assertion rather than an expectation, since the exit code and the complete output mean
    // something only once the process has ended.
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    const QString output = run.output();
    const QStringList lines = scenarioLines(output);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Both lists are joined into one string, so a missing, extra or moved check fails the
    // comparison and shows up as a difference between lines.
    EXPECT_EQ(lockMaskedLabels(lines).join('\n').toStdString(), allLabels.join('\n').toStdString());
    // Guards the index arithmetic below: with fewer than three lines, size() - 3 would be
    // negative.
    ASSERT_GE(lines.size(), 3) << output.toStdString();
    // The run closes in a fixed order: the caption line, the verdict, then "complete". With n
    // lines these sit at n - 3, n - 2 and n - 1.
    EXPECT_TRUE(lines[lines.size() - 3].startsWith("caption '")) << output.toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"}))
        << output.toStdString();
    // The Space counts among the kept keys and prompts once.
    EXPECT_TRUE(lineStartingWith(lines, "ok Space on the lock screen unlocks (kept 1, prompts 1, "
                                        "app active ")
                    .size() > 0)
        << output.toStdString();
    // The label comparison masked the quoted text, so the message itself is pinned here on the raw
    // line.
    EXPECT_TRUE(lines.contains("ok failed unlock stays locked: 'That didn't match. Try again.'"));
    EXPECT_TRUE(lines.contains("ok real Esc, 'a' and ⌘E key events were kept from the window (3 of 3)"));
    // The lock's own sweeper ended the folder panel, long before the safety
    // timer would have.
    EXPECT_TRUE(output.contains("lock: cancelling a file panel opened while locked")) << output.toStdString();
    // Searches the whole output and not just the scenario's lines, because such a message need not
    // carry the self-test prefix.
    EXPECT_FALSE(output.contains("export: ")) << output.toStdString();
}

// In process, on models whose windows the test never makes.
class LockSelfTestModelTest : public ::testing::Test {
protected:
    // The variables are set before makeModel() creates anything that could connect to a bus. They
    // belong to the whole process and are not restored, so later tests in the same binary see
    // these addresses too.
    void SetUp() override
    {
        // Nothing may reach a desktop this test runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }

    // Each test calls this itself, after it has adjusted m_fixture. The assertion inside leaves
    // only this helper when loading fails; the calling test carries on.
    void makeModel()
    {
        m_model = m_fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*m_model));
        // As the application's start does: the automatic rules act only for
        // a lock that knows its model.
        m_model->appLock().start(m_model.get());
    }

    // Runs the scenario until it asks to quit; its lines without the prefix.
    QStringList runScenario()
    {
        // A counter instead of a flag, so that a second quit request is noticed as well as a
        // missing one.
        int quits = 0;
        m_task.emplace(LockSelfTest::run(*m_model, [&quits] { ++quits; }));
        EXPECT_TRUE(processEventsUntil(
            [&] {
                // Each poll moves the fixture's clock by 0.05, so a wait of 1 on that clock takes
                // 20 polls instead of real time.
                m_fixture.clock->advance(0.05);
                return quits > 0;
            },
            std::chrono::seconds(60)));
        EXPECT_EQ(quits, 1);
        // Collected after the scenario has asked to quit, so the closing lines are included.
        return withoutPrefix(m_logs.linesStartingWith(lockPrefix));
    }

    // Members are destroyed in reverse order: the task goes before the model it runs on, the model
    // before the fixture that made it, and the log recorder last.
    test::LogRecorder m_logs;
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::optional<QCoro::Task<>> m_task;
};

// The guard against a real recording is expected to end the run at its first failed check. The
// settings get known values beforehand, so any change made by the run would show.
TEST_F(LockSelfTestModelTest, ARealRecordingEndsTheRunBeforeAnyLockSettingChanges)
{
    // The returned text is the reason for skipping; an empty optional lets the test go on.
    if (const std::optional<QString> why = test::privatePulseUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    FakeAudioInput input;
    // Has to be in place before makeModel(), which builds the model from the fixture.
    m_fixture.recorder = {.audioSource = input.factory(), .runsMeterLoop = false};
    makeModel();
    AppSettings& settings = m_model->settings();
    settings.setLockEnabled(true);
    settings.setLockAfterMinutes(15);
    settings.setLockOnSleep(false);
    QCoro::Task<> starting = m_model->toggleRecording();
    // toggleRecording() is a coroutine, so the recorder's state is read only after the task has
    // finished.
    ASSERT_TRUE(processEventsUntil([&] { return starting.isReady(); }));
    ASSERT_EQ(m_model->recorder().state(), VoiceRecorder::State::recording);

    const QStringList lines = runScenario();
    // The four lines are the start line, the failed check, the summary and "complete". Asserting
    // the count also makes lines[0] valid.
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("start locked=false "));
    // The failed label appears twice, once on its own line and once in the summary, which counts a
    // single failure.
    EXPECT_EQ(lines.mid(1), QStringList({"FAIL no real recording is running",
                                         "1 check(s) failed: no real recording is running", "complete"}));
    EXPECT_TRUE(settings.lockEnabled());
    EXPECT_EQ(settings.lockAfterMinutes(), 15);
    EXPECT_FALSE(settings.lockOnSleep());
    EXPECT_TRUE(m_model->recorder().isActive());
    // The run must leave the recording going, so the test stops it itself and waits for the end
    // before the model is destroyed.
    QCoro::Task<> stopping = m_model->stopRecording(AppModel::StopReason::user);
    ASSERT_TRUE(processEventsUntil([&] { return stopping.isReady(); }));
}

// The model has no main window here, so steps that post keys to one have to be left out, while the
// key decisions, which need no window, are still checked.
TEST_F(LockSelfTestModelTest, WithoutAMainWindowTheLockScreenStepsAreSkippedAndTheRestRuns)
{
    makeModel();
    ASSERT_EQ(m_model->mainWindow(), nullptr);
    const QStringList lines = runScenario();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains("info: no main window; lock screen checks skipped")) << all.toStdString();
    for (const QString& label : keyDecisionLabels) {
        EXPECT_TRUE(lines.contains(label)) << label.toStdString();
    }
    // No key event was posted, so none was kept.
    EXPECT_FALSE(all.contains("real Esc")) << all.toStdString();
    EXPECT_FALSE(all.contains("Space on the lock screen")) << all.toStdString();
    // The counter on the lock confirms what the absent lines suggest: no key reached it.
    EXPECT_EQ(m_model->appLock().swallowedKeys(), 0);
    // The later steps ran as usual.
    EXPECT_TRUE(lines.contains("ok failed unlock stays locked: 'That didn't match. Try again.'"))
        << all.toStdString();
    EXPECT_TRUE(lines.contains("ok next unlock() unlocks and clears the error")) << all.toStdString();
    EXPECT_TRUE(lines.contains("ok activation prompts by itself; cancel stays locked quietly"))
        << all.toStdString();
    // This is the last label in allLabels, so finding it shows that the run got through to its
    // final step.
    EXPECT_TRUE(lines.contains("ok Lock after labels")) << all.toStdString();
    EXPECT_EQ(lines.last(), "complete");
    // The scenario locks many times over, yet it has to hand the model back unlocked.
    EXPECT_FALSE(m_model->appLock().isLocked());
}

TEST_F(LockSelfTestModelTest, ALockEngagedAtTheStartIsUnlockedThroughTheFakeAndFailsTheCallCounts)
{
    makeModel();
    // Locks before the scenario starts, which breaks its first expectation and costs one more
    // unlock than its later counts allow for.
    m_model->appLock().lock(AppLock::Trigger::manual);
    const QStringList lines = runScenario();
    const QString all = lines.join('\n');
    EXPECT_TRUE(lines.contains("FAIL a --library launch starts unlocked")) << all.toStdString();
    // The trigger reads "deactivated" and not manual, so the lock set above was opened first and
    // this is a new one.
    EXPECT_TRUE(lines.contains("ok Immediately: deactivation locks (trigger deactivated)"))
        << all.toStdString();
    // Only the start and the two counts fail. (The demo recording counts
    // its seconds on the wall clock, which this test's clock does not move.)
    QStringList failed = lines.filter(QRegularExpression("^FAIL "));
    failed.removeIf(
        [](const QString& line) { return line.startsWith("FAIL lockNow() locks while recording"); });
    // An exact list, so one more failing check would be noticed. The second entry carries the
    // right message and still fails, because its check also counts calls.
    EXPECT_EQ(failed, QStringList({"FAIL a --library launch starts unlocked",
                                   "FAIL failed unlock stays locked: 'That didn't match. Try again.'",
                                   "FAIL next unlock() unlocks and clears the error"}))
        << all.toStdString();
    EXPECT_TRUE(lines.contains("FAIL failed unlock stays locked: 'That didn't match. Try again.'"))
        << all.toStdString();
    EXPECT_TRUE(lines.contains("FAIL next unlock() unlocks and clears the error")) << all.toStdString();
    EXPECT_EQ(lines.last(), "complete");
}

} // namespace jg
