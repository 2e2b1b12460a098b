#pragma once

#include "EnglishInterface.h"
#include "FakeAudioSource.h"
#include "FakePanels.h"
#include "ModelFixture.h"

#include <memory>

namespace jg::test {

// A test of a view that drives recordings through a real model with a
// loaded, empty library. The recorder either runs a demonstration (anywhere:
// no microphone, whole seconds set by ticking its meter) or records the fake
// input as a real recording, which only runs inside scripts/with-pulseaudio,
// whose private audio server gives the model an input device to allow. The
// floating panel and the notifications are stand-ins.
class RecordingModelTest : public EnglishInterfaceTest {
protected:
    void SetUp() override;

    // Whether a real recording can start here.
    static bool realRecordingAvailable();

    // A demonstration recording that has run `seconds` whole seconds.
    void runDemo(int seconds);
    // Ticks a running (not paused) demonstration on to `seconds` whole
    // seconds.
    void tickDemoTo(int seconds);
    // Plays `seconds` of the fake input into the running real recording.
    void record(double seconds);
    // Runs the event loop until the task has ended.
    static void finish(QCoro::Task<> task);

    FakeAudioInput input;
    FakePanels panels;
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace jg::test
