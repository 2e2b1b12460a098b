#include "RecordingModelTest.h"

#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "LogRecorder.h"

namespace jg::test {

void RecordingModelTest::SetUp()
{
    EnglishInterfaceTest::SetUp();
    // A finished entry is also announced by a desktop notification: keep it
    // from reaching a desktop this test may run on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const std::shared_ptr<FakeClock> clock = fixture.clock;
    fixture.recorder = {
        .audioSource = input.factory(), .clock = [clock] { return clock->now(); }, .runsMeterLoop = false};
    model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
}

bool RecordingModelTest::realRecordingAvailable()
{
    return qgetenv("JG_PRIVATE_PULSE") == "1" && qgetenv("JG_PULSE_UNAVAILABLE").isEmpty();
}

void RecordingModelTest::runDemo(int seconds)
{
    model->recorder().startDemo();
    tickDemoTo(seconds);
}

void RecordingModelTest::tickDemoTo(int seconds)
{
    // Ticks add 0.05 s each; counting whole seconds avoids their rounding.
    VoiceRecorder& recorder = model->recorder();
    while (recorder.state() == VoiceRecorder::State::recording && recorder.elapsedSeconds() < seconds) {
        recorder.meterTick();
    }
}

void RecordingModelTest::record(double seconds)
{
    input.deliver(seconds);
    model->recorder().meterTick();
}

void RecordingModelTest::finish(QCoro::Task<> task)
{
    ASSERT_TRUE(processEventsUntil([&] { return task.isReady(); }));
}

} // namespace jg::test
