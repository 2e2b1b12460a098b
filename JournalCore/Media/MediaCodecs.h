#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <stdexcept>
#include <vector>

namespace jg {

// The audio and image codecs that need FFmpeg and libheif. Those libraries and
// the hundred-odd libraries they pull in make up most of a start's dynamic
// linking, so they live in a module of their own (MediaModule) that is loaded
// at the first recording, export or decode; a start that does none of these
// loads none of them. Only types of Qt and the standard library cross this
// interface. Every function may run on any thread.
class MediaCodecs {
public:
    // Raised for the version of this interface the module was built with;
    // the loader refuses a module of another version.
    static constexpr int interfaceVersion = 2;

    // A codec step failed: what() names the step ("open", "encode") and
    // status() gives FFmpeg's error code, described by errorText().
    class Failed : public std::runtime_error {
    public:
        Failed(const char* step, int status) : std::runtime_error(step), m_status(status) {}
        int status() const { return m_status; }

    private:
        int m_status;
    };

    // An AAC-LC encoder for planar float samples in frames of frameSamples
    // (1024) per channel; one channel's frame is the interleaved float a
    // capture delivers. Throws Failed.
    class AacStream {
    public:
        static constexpr int frameSamples = 1024;
        using PacketSink = std::function<void(const unsigned char* data, int size)>;

        virtual ~AacStream() = default;
        // Encodes one frame of `count` samples per channel, one plane per
        // channel; only the last frame may be short. Each finished packet goes
        // to `onPacket`, in order; an exception from it passes through.
        virtual void encode(const float* const* planes, int count, const PacketSink& onPacket) = 0;
        // Encodes what the encoder holds back and hands out the last packets.
        virtual void finish(const PacketSink& onPacket) = 0;
    };

    // An audio file's samples for playback, from any position and at any
    // speed, as interleaved 32-bit float at the file's own rate, mono or
    // stereo as the file. A speed other than 1 is made by resampling, so the
    // pitch moves with it. One owner at a time, any one thread.
    class AudioReader {
    public:
        virtual ~AudioReader() = default;
        virtual int sampleRate() const = 0;
        virtual int channels() const = 0;
        // Seconds of the file by its container; 0 when it does not say.
        virtual double duration() const = 0;
        // Appends up to `frames` frames (one sample per channel) from the
        // current position and returns how many: fewer only at the end of
        // the file or when decoding failed.
        virtual qsizetype read(std::vector<float>& samples, qsizetype frames) = 0;
        // Decodes ahead until some samples are ready; false when the file
        // gives none.
        virtual bool decodesAudio() = 0;
        // No more samples will come.
        virtual bool atEnd() const = 0;
        // The decoder refused the file's packets: it holds no audio this
        // reader plays.
        virtual bool failed() const = 0;
        // Goes to `seconds` from the start (clamped at 0).
        virtual void seek(double seconds) = 0;
    };

    // Where a player finds the stream's decoder configuration: in the header
    // of every frame (ADTS, which the caller writes) or once, in a container.
    enum class Configuration { inEveryFrame, inContainer };

    // What went into a new M4A file, for checking it when it is read back.
    struct Written {
        qint64 packets = 0;
        qint64 samples = 0; // written, priming included
        qint64 start = 0;   // time stamp of the first sample; below 0 while the encoder primes
        int sampleRate = 0;
        double duration() const { return sampleRate > 0 ? double(start + samples) / sampleRate : 0; }
    };

    // A steady sine tone (see SineTone).
    struct Tone {
        double seconds = 1.0;
        int sampleRate = 48000;
        int channels = 1;
        double frequency = 440.0;
        qint64 bitRate = 64000;
        double amplitude = 0.4;
    };

    virtual ~MediaCodecs() = default;

    // Where FFmpeg's error lines go (its chatter is dropped); set by the
    // loader before anything else runs.
    virtual void setLog(void (*log)(const QString& line)) = 0;

    // ---- Audio ----
    // FFmpeg's own words for an error code ("Invalid argument").
    virtual QString errorText(int status) const = 0;
    // Opens an encoder for `channels` channels at `sampleRate` Hz and
    // `bitRate` bits per second. Throws Failed ("no aac encoder",
    // "allocation", "open").
    virtual std::unique_ptr<AacStream> openAacStream(int sampleRate, int channels, qint64 bitRate,
                                                     Configuration configuration) const = 0;
    // A fresh allowance of FFmpeg error lines for the calling thread's next
    // operation, so a damaged file cannot flood the log.
    virtual void beginWork() const = 0;
    // Copies the audio track's AAC frames into an M4A at `target`; `adts`
    // forces the ADTS reader. Nothing when they cannot be copied.
    virtual std::optional<Written> remux(const QString& source, const QString& target, bool adts) const = 0;
    // Decodes the audio track and encodes it afresh as AAC-LC into an M4A.
    virtual std::optional<Written> reencode(const QString& source, const QString& target,
                                            bool adts) const = 0;
    // Whether the M4A at `path` holds exactly one AAC track that decodes and
    // plays as long as `expected` says, within a frame's length.
    virtual bool readsBack(const QString& path, const Written& expected) const = 0;
    // The playing time of the best audio track of a container file; nothing
    // when the file cannot be read. With `needsDecoder`, a track without a
    // decoder gives nothing too.
    virtual std::optional<double> containerDuration(const QString& path, bool needsDecoder) const = 0;
    // A reader of the file's best audio stream; nothing when the file holds
    // no audio stream that can be decoded.
    virtual std::unique_ptr<AudioReader> openAudioReader(const QString& path) const = 0;
    // The tone's raw AAC packets, priming and padding frames included.
    // Throws std::runtime_error naming the failed step.
    virtual void encodeTone(const Tone& tone,
                            const std::function<void(const QByteArray& packet)>& onPacket) const = 0;
    // The tone muxed into an M4A at `path` (replaced). Throws std::runtime_error.
    virtual void writeToneM4A(const QString& path, const Tone& tone) const = 0;

    // ---- HEIF (HEIC, AVIF) ----
    // Whether a file starting with `head` (its first bytes) is HEIF.
    virtual bool isHeif(QByteArrayView head) const = 0;
    // The primary image's size after the file's own rotation and mirroring:
    // nothing when the file cannot be opened, an empty size when it has none.
    virtual std::optional<QSize> heifSize(const QString& path) const = 0;
    // The primary image decoded upright: nothing when the file cannot be
    // opened, a null image when it cannot be decoded or has more pixels than
    // `maximumPixels`.
    virtual std::optional<QImage> decodeHeif(const QString& path, qint64 maximumPixels) const = 0;
};

} // namespace jg
