#pragma once

#include "JournalGlimm/Recording/AudioInput.h"

#include <memory>
#include <QString>

namespace jg {

// A stand-in for the microphone. The sources it makes play a sine tone at a
// chosen level into the recorder's callbacks, as a real device would.
//
// With the manual pace (the default) nothing arrives until the test calls
// deliver(), which runs the callback on the calling thread: the test decides
// exactly how much audio was captured. The other paces start a thread of their
// own per running source, like a real capture thread.
class FakeAudioInput {
public:
    enum class Pace { manual, realTime, asFastAsPossible };

    FakeAudioInput();
    ~FakeAudioInput();

    FakeAudioInput(const FakeAudioInput&) = delete;
    FakeAudioInput& operator=(const FakeAudioInput&) = delete;

    // Makes sources that play this input's tone; they may outlive the input.
    AudioSourceFactory factory() const;

    // The tone's RMS level in dB relative to full scale (what a meter's
    // average power reads: a sine at -10 dBFS peaks at about -7 dBFS); minus
    // infinity is digital silence.
    void setLevel(double decibels);
    void setFrequency(double hertz);
    void setFormat(PcmSampleFormat format);
    void setPace(Pace pace);
    // Sources fail to start, as with no device or no audio server.
    void setFailsToStart(bool fails);

    int sourcesMade() const;
    int starts() const;
    bool isRunning() const;
    qint64 framesDelivered() const;

    // Manual pace: plays `seconds` of the tone into the running source, in
    // chunks of `chunkFrames`, and returns the frames delivered (0 when no
    // source runs).
    qint64 deliver(double seconds, int chunkFrames = 480);
    // Ends the running stream as a device that goes away does.
    void failRunning(const QString& message = QStringLiteral("the fake input went away"));

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace jg
