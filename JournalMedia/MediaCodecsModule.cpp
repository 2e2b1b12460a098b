// The media module's one entry point: the loader (MediaModule) looks up
// jg_media_codecs and asks it for the codecs of its interface version.

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalMedia/AacEncoding.h"
#include "JournalMedia/AudioCodecs.h"
#include "JournalMedia/AudioFileReader.h"
#include "JournalMedia/HeifCodec.h"
#include "JournalMedia/LibavHandles.h"
#include "JournalMedia/ToneCodec.h"

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace jg {

namespace {

// One AAC encoding run: encode() for each block of samples, then finish() once. A single frame and
// a single packet are reused throughout, so an object serves one stream and one caller at a time.
// Failures throw MediaCodecs::Failed with the step and libav's status.
class LibavAacStream final : public MediaCodecs::AacStream {
public:
    LibavAacStream(int sampleRate, int channels, qint64 bitRate, MediaCodecs::Configuration configuration)
        : m_context(AacEncoding::openEncoder(sampleRate, channels, bitRate, configuration))
    {
        // The handles' member initialisers have already run here; throwing releases whichever of
        // them was allocated, and the encoder too.
        if (!m_frame || !m_packet) {
            throw MediaCodecs::Failed("allocation", AVERROR(ENOMEM));
        }
        AVFrame* frame = m_frame.get();
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate;
        // Sets the capacity of the buffer allocated below: `count` in encode() must not exceed
        // frameSamples.
        frame->nb_samples = frameSamples;
        check(av_channel_layout_copy(&frame->ch_layout, &m_context->ch_layout), "frame layout");
        check(av_frame_get_buffer(frame, 0), "frame buffer");
    }

    void encode(const float* const* planes, int count, const PacketSink& onPacket) override
    {
        AVFrame* frame = m_frame.get();
        // The encoder may still hold a reference to the last buffer, and writing into it would
        // change samples already queued. A replacement buffer is sized by the nb_samples left from
        // the previous call, so this comes before the new count is set, and a short frame must not
        // be followed by a longer one.
        check(av_frame_make_writable(frame), "frame writable");
        // Only the last frame may be short; the encoder pads it.
        frame->nb_samples = count;
        for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
            std::copy(planes[channel], planes[channel] + count,
                      reinterpret_cast<float*>(frame->data[channel]));
        }
        // Time stamps count samples: blocks of 1024, 1024 and 500 get 0, 1024 and 2048.
        frame->pts = m_nextPts;
        m_nextPts += count;
        // Draining after each send leaves the encoder ready for the next frame; with packets left
        // waiting, a send could return EAGAIN, which check() treats as a failure.
        check(avcodec_send_frame(m_context.get(), frame), "encode");
        drain(onPacket);
    }

    // The null frame makes the encoder give out the samples it held back. It takes no input
    // afterwards, so a later encode() or second finish() throws.
    void finish(const PacketSink& onPacket) override
    {
        check(avcodec_send_frame(m_context.get(), nullptr), "flush");
        drain(onPacket);
    }

private:
    static void check(int status, const char* step)
    {
        if (status < 0) {
            throw MediaCodecs::Failed(step, status);
        }
    }

    void drain(const PacketSink& onPacket)
    {
        AVPacket* packet = m_packet.get();
        for (;;) {
            const int status = avcodec_receive_packet(m_context.get(), packet);
            // EAGAIN means the encoder wants more input, EOF that the flush is complete; neither
            // is an error.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return;
            }
            check(status, "receive");
            try {
                // The bytes are valid only during this call, so a sink that keeps them must copy
                // them.
                onPacket(packet->data, packet->size);
            } catch (...) {
                av_packet_unref(packet);
                throw;
            }
            av_packet_unref(packet);
        }
    }

    AacEncoding::Encoder m_context;
    LibavHandles::Frame m_frame{av_frame_alloc()};
    LibavHandles::Packet m_packet{av_packet_alloc()};
    qint64 m_nextPts = 0;
};

// Holds no state of its own: calls are forwarded to the codec functions, and what one stream or
// reader needs lives in the object returned for it.
class ModuleCodecs final : public MediaCodecs {
public:
    void setLog(void (*log)(const QString& line)) override { AudioCodecs::setLog(log); }

    QString errorText(int status) const override { return AacEncoding::errorText(status); }

    std::unique_ptr<AacStream> openAacStream(int sampleRate, int channels, qint64 bitRate,
                                             Configuration configuration) const override
    {
        // Never null: a failure to open the encoder arrives as an exception from the constructor.
        return std::make_unique<LibavAacStream>(sampleRate, channels, bitRate, configuration);
    }

    void beginWork() const override { AudioCodecs::beginWork(); }

    std::optional<Written> remux(const QString& source, const QString& target, bool adts) const override
    {
        return AudioCodecs::remux(source, target, adts);
    }

    std::optional<Written> reencode(const QString& source, const QString& target, bool adts) const override
    {
        return AudioCodecs::reencode(source, target, adts);
    }

    bool readsBack(const QString& path, const Written& expected) const override
    {
        return AudioCodecs::readsBack(path, expected);
    }

    std::optional<double> containerDuration(const QString& path, bool needsDecoder) const override
    {
        return AudioCodecs::containerDuration(path, needsDecoder);
    }

    std::unique_ptr<AudioReader> openAudioReader(const QString& path) const override
    {
        // Null when the file holds no audio stream that can be decoded.
        return AudioFileReader::open(path);
    }

    void encodeTone(const Tone& tone,
                    const std::function<void(const QByteArray& packet)>& onPacket) const override
    {
        ToneCodec::encode(tone, onPacket);
    }

    void writeToneM4A(const QString& path, const Tone& tone) const override
    {
        ToneCodec::writeM4A(path, tone);
    }

    bool isHeif(QByteArrayView head) const override { return HeifCodec::isHeif(head); }

    std::optional<QSize> heifSize(const QString& path) const override { return HeifCodec::size(path); }

    std::optional<QImage> decodeHeif(const QString& path, qint64 maximumPixels) const override
    {
        return HeifCodec::decode(path, maximumPixels);
    }
};

} // namespace

} // namespace jg

// C linkage keeps the symbol name unmangled for the lookup by name, and the visibility attribute
// exports it even from a library built with hidden symbols.
extern "C" __attribute__((visibility("default"))) jg::MediaCodecs* jg_media_codecs(int version)
{
    return jg::LoadableModule::moduleInterface<jg::MediaCodecs, jg::ModuleCodecs>(version);
}
