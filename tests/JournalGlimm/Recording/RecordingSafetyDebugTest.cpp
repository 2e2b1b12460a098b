/*
 * Turns lists of command-line switches into debug settings and checks what two of these settings
 * do to a running recorder. The first test is a table: it parses a list of arguments and compares
 * the result with the expected settings field by field. The second applies a clock jump and a
 * device loss to a demo recording and moves a fake clock forward step by step. Its order matters:
 * the scenarios start their waits once a recording is seen, so the demo starts before the clock
 * moves.
 */
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"

#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using Script = SimulatedSleep::Script;
using ClockJump = RecordingSafetyDebug::ClockJump;

// Puts a program path in front, so the cases can list the switches alone while the parser still
// gets a list shaped like a process's own arguments.
RecordingSafetyDebug parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/usr/bin/journalglimm"));
    return RecordingSafetyDebug::parse(arguments);
}

TEST(RecordingSafetyDebugTest, ReadsEachSwitchByItsRules)
{
    struct Case {
        const char* name;
        QStringList arguments;
        RecordingSafetyDebug expected;
    };
    // Fields an expected value doesn't name keep their defaults, so a case also proves that its
    // switches left the other fields alone. A comma separates numbers here: "2,5" for the
    // power-off gives 2, the first number, and not two and a half, while "x,4" for the lost device
    // gives 4 because the unusable piece is dropped first.
    const QList<Case> cases = {
        {"nothing", {}, {}},
        {"auto-stop with a simulated sleep",
         {"--sleep-auto-stop", "5", "--simulate-sleep", "2,3"},
         {.simulatedSleep = Script{2, 3, std::nullopt}, .sleepAutoStop = 5}},
        {"three numbers of sleep", {"--simulate-sleep", "2,3,4"}, {.simulatedSleep = Script{2, 3, 4}}},
        {"one number of sleep is ignored", {"--simulate-sleep", "2"}, {}},
        {"numbers past the third are ignored",
         {"--simulate-sleep", "1,2,3,4"},
         {.simulatedSleep = Script{1, 2, 3}}},
        {"a clock jump of one number is ignored", {"--simulate-clock-jump", "5"}, {}},
        {"a clock jump of three numbers is ignored", {"--simulate-clock-jump", "2,5,9"}, {}},
        {"a clock jump of two numbers", {"--simulate-clock-jump", "2,0.5"}, {.clockJump = ClockJump{2, 0.5}}},
        {"pieces that are not numbers are skipped", {"--simulate-device-lost", "x,4"}, {.deviceLoss = 4}},
        {"empty pieces are dropped",
         {"--simulate-sleep", ",1,,2,"},
         {.simulatedSleep = Script{1, 2, std::nullopt}}},
        {"infinity and not-a-number are no numbers",
         {"--simulate-sleep", "inf,1,nan,2", "--simulate-power-off", "nan,3", "--sleep-auto-stop", "-inf"},
         {.simulatedSleep = Script{1, 2, std::nullopt}, .powerOff = 3}},
        {"read in the C locale, not with a decimal comma", {"--simulate-power-off", "2,5"}, {.powerOff = 2}},
        {"a zero or negative auto-stop is read (and not applied)",
         {"--sleep-auto-stop", "-1"},
         {.sleepAutoStop = -1}},
        {"the crash switch", {"--self-test-crash-record", "3"}, {.crashRecord = 3}},
        {"a switch last has no value", {"--simulate-power-off"}, {}},
        {"hide takes no value", {"--p1-hide-app"}, {.hideApp = true}},
        {"a later value wins", {"--simulate-power-off", "2", "--simulate-power-off", "7"}, {.powerOff = 7}},
        {"a later unusable single value empties the field",
         {"--simulate-device-lost", "4", "--simulate-device-lost", "x"},
         {}},
        {"a later unusable list keeps the earlier one",
         {"--simulate-sleep", "1,2", "--simulate-sleep", "3", "--simulate-clock-jump", "1,2",
          "--simulate-clock-jump", "3"},
         {.simulatedSleep = Script{1, 2, std::nullopt}, .clockJump = ClockJump{1, 2}}},
        {"a value is itself read as a switch",
         {"--simulate-power-off", "--simulate-device-lost", "6"},
         {.deviceLoss = 6}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const RecordingSafetyDebug parsed = parse(testCase.arguments);
        // Compared one field at a time, so that a failure names the field as well as the case.
        EXPECT_EQ(parsed.simulatedSleep, testCase.expected.simulatedSleep);
        EXPECT_EQ(parsed.sleepAutoStop, testCase.expected.sleepAutoStop);
        EXPECT_EQ(parsed.crashRecord, testCase.expected.crashRecord);
        EXPECT_EQ(parsed.clockJump, testCase.expected.clockJump);
        EXPECT_EQ(parsed.deviceLoss, testCase.expected.deviceLoss);
        EXPECT_EQ(parsed.powerOff, testCase.expected.powerOff);
        EXPECT_EQ(parsed.hideApp, testCase.expected.hideApp);
    }
}

// The scenarios wait on the model's continuous clock, which counts a real
// sleep of the system too: moving the clock alone drives them, without any
// wait in real time.
TEST(RecordingSafetyDebugTest, TheScenariosWaitOnTheModelsClock)
{
    const auto clock = std::make_shared<test::FakeClock>();
    VoiceRecorderOptions options;
    // With the meter loop off, the wakes counted below are those of the two scenarios: two while
    // they wait, none once both have ended.
    options.runsMeterLoop = false;
    RecordingSession session(options);
    VoiceRecorder& recorder = session.recorder();
    const test::LogRecorder log;

    // The device is to be lost 4 s into the recording; the clock jump comes after 2 s and measures
    // 5 s.
    parse({"--simulate-device-lost", "4", "--simulate-clock-jump", "2,5"})
        .apply({.recording = &session, .clock = clock});

    // No recording yet: both look again a tenth of a second later.
    EXPECT_EQ(clock->pendingWakes(), 2);
    // The fallback of -1 makes a missing wake fail the comparison.
    EXPECT_NEAR(clock->nextWakeIn().value_or(-1), 0.1, 1e-9);
    recorder.startDemo();
    // At this tick both scenarios find the recording and begin their real waits, 2 s and 4 s, so
    // the nearer wake is 2 s away.
    clock->advance(0.1);
    EXPECT_EQ(clock->pendingWakes(), 2);
    EXPECT_EQ(clock->nextWakeIn(), 2.0);

    clock->advance(2);
    // Checked before the clock moves again, because the line logged a second later begins with the
    // same prefix and would be in this list too.
    EXPECT_EQ(log.linesStartingWith("simulate-clock-jump: "),
              QStringList{"simulate-clock-jump: pushed the meter deadline 5.0 s into the past"});
    // Three seconds in: the jump scenario reports on the second after its push, and the recording
    // still runs because the device loss is due at four.
    clock->advance(1);
    const QStringList jumped = log.linesStartingWith("simulate-clock-jump: next ");
    ASSERT_EQ(jumped.size(), 1);
    EXPECT_TRUE(jumped.first().startsWith("simulate-clock-jump: next 1.00 s: "))
        << jumped.first().toStdString();
    EXPECT_EQ(recorder.state(), VoiceRecorder::State::recording);

    // The fourth second (2 + 1 + 1) brings the device loss, which pauses the recording and doesn't
    // end it.
    clock->advance(1);
    EXPECT_EQ(recorder.pauseReason(), VoiceRecorder::PauseReason::deviceLost);
    EXPECT_EQ(log.linesStartingWith("simulate-device-lost: "),
              QStringList{"simulate-device-lost: state=paused reason=deviceLost segments=0"});
    EXPECT_EQ(clock->pendingWakes(), 0);
    recorder.stopDemo();
}

} // namespace

} // namespace jg
