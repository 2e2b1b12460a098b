#pragma once

#include <functional>
#include <memory>
#include <QString>

namespace jg {

// What the recorder captures: 48 kHz mono PCM. A source delivers whichever of
// the two sample formats its device gives; the recorder converts.
namespace AudioInput {
inline constexpr int sampleRate = 48000;
inline constexpr int channels = 1;
} // namespace AudioInput

enum class PcmSampleFormat { float32, int16 };

// One chunk of captured audio. The samples are only valid during the callback.
struct PcmChunk {
    const void* data = nullptr;
    qsizetype frames = 0; // mono: one sample per frame
    PcmSampleFormat format = PcmSampleFormat::float32;
};

// A running stream of microphone audio. The recorder makes one per segment and
// may stop and start it again (a pause by the user keeps the segment open).
class AudioSource {
public:
    struct Callbacks {
        // Called on the source's capture thread, never concurrently with itself.
        std::function<void(const PcmChunk&)> onAudio;
        // Called once, from any thread, when a started stream ends by itself
        // (the device went away, the audio server died). `message` is for the log.
        std::function<void(const QString& message)> onFailure;
    };

    virtual ~AudioSource() = default;

    // Starts delivering audio. Throws RecorderError::couldNotStart when the
    // device cannot be opened (no input device, no audio server).
    virtual void start(Callbacks callbacks) = 0;
    // Stops delivering; when this returns no callback runs any more. Safe to
    // call when not started.
    virtual void stop() = 0;
};

// Makes the source for a new segment.
using AudioSourceFactory = std::function<std::unique_ptr<AudioSource>()>;

namespace AudioInput {

// The system's default input through the audio server (PulseAudio or
// PipeWire), captured on a thread of its own. The device is chosen when the
// source starts, so each segment records from the input that is the default
// at that moment.
std::unique_ptr<AudioSource> makeSystemSource();

// A factory for makeSystemSource.
AudioSourceFactory systemSourceFactory();

// Whether the system reports at least one input device.
bool hasInputDevice();

} // namespace AudioInput

} // namespace jg
