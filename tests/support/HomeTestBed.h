#pragma once

#include "FakeAudioSource.h"
#include "FakePanels.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "ModelFixture.h"

#include <memory>
#include <QStringList>
#include <QWidget>

namespace jg::test {

// What the home page's views are tested against: a real model on a library
// of its own whose recorder plays a fake input (no microphone, no audio
// server) on the fixture's fake clock, with the floating panels and the
// announcer faked and a look that never asks the desktop. Recordings are
// started on the recorder itself, since the model only starts one when the
// machine has an input device.
class HomeTestBed {
public:
    HomeTestBed();
    ~HomeTestBed();

    HomeTestBed(const HomeTestBed&) = delete;
    HomeTestBed& operator=(const HomeTestBed&) = delete;

    // Makes the model for these arguments and waits for its library.
    AppModel& makeModel(const QStringList& arguments = {});
    VoiceRecorder& recorder() const { return model->recorder(); }

    // Starts a recording in the library's recovery folder.
    void startRecording();
    // Plays `seconds` of the tone and lets the meter see it.
    void record(double seconds);
    // Plays `seconds` of digital silence, one meter tick at a time, so the
    // recorder's silence flags follow.
    void recordSilence(double seconds);
    // A paused recording as after the system slept and woke.
    void sleepAndWake();

    // Shows `view` in a window of its own and waits until it is exposed.
    static void show(QWidget& view);

    ModelFixture fixture;
    FakeAudioInput input;
    FakePanels panels;
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    std::unique_ptr<AppModel> model;
};

} // namespace jg::test
