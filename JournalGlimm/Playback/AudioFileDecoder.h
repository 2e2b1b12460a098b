#pragma once

#include "JournalCore/Media/MediaCodecs.h"
#include "JournalGlimm/Playback/TimeStretch.h"

#include <memory>
#include <QString>
#include <vector>

namespace jg {

// Reads an audio file's samples for playback, from any position and at any
// speed, as interleaved 32-bit float at the file's own rate, mono or stereo
// as the file. The decoding runs in the media module, loaded on first use.
// A speed other than 1 stretches time and keeps the pitch (TimeStretch).
// Reads the file as it goes; one owner at a time, any one thread.
class AudioFileDecoder {
public:
    // A file holding no audio stream that can be decoded gives none. Throws
    // JournalError when the media module cannot be loaded.
    static std::unique_ptr<AudioFileDecoder> open(const QString& path);

    int sampleRate() const { return m_reader->sampleRate(); }
    int channels() const { return m_reader->channels(); }
    // Seconds of the file by its container; 0 when it does not say.
    double duration() const { return m_reader->duration(); }

    // Appends up to `frames` frames (one sample per channel) from the
    // current position to `samples` and returns how many it appended: fewer
    // only at the end of the file or when decoding failed.
    qsizetype read(std::vector<float>& samples, qsizetype frames);
    // Decodes ahead until some samples are ready (kept for read()); false
    // when the file gives none.
    bool decodesAudio() { return m_reader->decodesAudio(); }
    // No more samples will come.
    bool atEnd() const { return m_stretch.atEnd(); }
    // The decoder refused the file's packets (as often as it took them, or
    // every one of the first few): it does not hold audio this decoder plays.
    bool failed() const { return m_reader->failed(); }

    // Goes to `seconds` from the start (clamped at 0); what read() gives next
    // starts there.
    void seek(double seconds);
    // Samples read from now on play at `speed` (1 is normal), following on
    // from those before without a break.
    void setSpeed(double speed) { m_stretch.setRate(speed); }
    // Seconds of the file that the next frame read() gives stands for.
    double position() const { return m_origin + m_stretch.inputPosition() / sampleRate(); }

private:
    explicit AudioFileDecoder(std::unique_ptr<MediaCodecs::AudioReader> reader);

    std::unique_ptr<MediaCodecs::AudioReader> m_reader;
    TimeStretch m_stretch;
    std::vector<float> m_decoded;
    // Where the last seek went.
    double m_origin = 0;
};

} // namespace jg
