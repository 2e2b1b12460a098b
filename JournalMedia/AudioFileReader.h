#pragma once

#include "JournalCore/Media/MediaCodecs.h"
#include "JournalMedia/LibavHandles.h"

#include <memory>
#include <QString>
#include <vector>

namespace jg {

// Reads an audio file's samples for playback, from any position: decoded
// with libavcodec and turned by libswresample into interleaved 32-bit float
// at the file's own rate, mono or stereo as the file. Reads the file as it
// goes; one owner at a time, any one thread.
class AudioFileReader final : public MediaCodecs::AudioReader {
public:
    // A file holding no audio stream that can be decoded gives none.
    static std::unique_ptr<AudioFileReader> open(const QString& path);
    ~AudioFileReader() override;

    int sampleRate() const override { return m_sampleRate; }
    int channels() const override { return m_channels; }
    // Seconds of the file by its container; 0 when it does not say.
    double duration() const override { return m_duration; }

    // Appends up to `frames` frames (one sample per channel) from the
    // current position to `samples` and returns how many it appended: fewer
    // only at the end of the file or when decoding failed.
    qsizetype read(std::vector<float>& samples, qsizetype frames) override;
    // Decodes ahead until some samples are ready (kept for read()); false
    // when the file gives none.
    bool decodesAudio() override;
    // No more samples will come.
    bool atEnd() const override { return m_ended && m_ready.empty(); }
    // The decoder refused the file's packets (as often as it took them, or
    // every one of the first few): it does not hold audio this decoder plays.
    bool failed() const override { return m_failed; }

    // Goes to `seconds` from the start (clamped at 0); what read() gives next
    // starts there.
    void seek(double seconds) override;

private:
    AudioFileReader() = default;
    bool openStream(const QString& path);
    bool openResampler();
    // Decodes the next packet of the stream into m_ready; false at the end or
    // once decoding failed.
    bool decodeMore();
    void takeFrame(const AVFrame* frame);
    void noteRefused();

    LibavHandles::Input m_input;
    LibavHandles::Codec m_decoder;
    LibavHandles::Resampler m_resampler;
    LibavHandles::Packet m_packet;
    LibavHandles::Frame m_frame;
    int m_stream = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    double m_duration = 0;
    // Decoded samples not yet read, interleaved.
    std::vector<float> m_ready;
    // Output frames still to be dropped after a seek, up to the position
    // asked for.
    double m_seekTarget = -1;
    bool m_ended = false;
    bool m_failed = false;
    int m_accepted = 0;
    int m_refused = 0;
};

} // namespace jg
