/*
 * Synthesises a sine tone and encodes it as AAC, either as separate packets for a callback or as
 * an M4A file. Both ways open an encoder and share runEncoder, which generates the samples, feeds
 * them in and passes finished packets to a lambda. They differ in where the decoder configuration
 * goes and in what the lambda does with a packet. libav failures are turned into
 * std::runtime_error, and the owning handles release everything on the way out.
 */
#include "JournalMedia/ToneCodec.h"

#include "JournalMedia/AacEncoding.h"
#include "JournalMedia/LibavHandles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <QFile>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace jg {

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

void check(int status, const char* step)
{
    if (status < 0) {
        fail(QString::fromLatin1(step) + QStringLiteral(" failed (") + AacEncoding::errorText(status) +
             QLatin1Char(')'));
    }
}

// Turns the encoder's own exception into the runtime_error used here. As fail() never returns, no
// value is needed after the catch.
AacEncoding::Encoder openEncoder(const MediaCodecs::Tone& tone, AacEncoding::Configuration configuration)
{
    try {
        return AacEncoding::openEncoder(tone.sampleRate, tone.channels, tone.bitRate, configuration);
    } catch (const AacEncoding::OpenFailed& failed) {
        fail(QStringLiteral("aac encoder ") + QString::fromLatin1(failed.what()) +
             QStringLiteral(" failed (") + AacEncoding::errorText(failed.status()) + QLatin1Char(')'));
    }
}

// Feeds the tone frame by frame, then flushes; each packet goes to `onPacket`
// with its time stamps in samples.
void runEncoder(AVCodecContext* encoder, const MediaCodecs::Tone& tone,
                const std::function<void(AVPacket*)>& onPacket)
{
    const LibavHandles::Frame frame(av_frame_alloc());
    const LibavHandles::Packet packet(av_packet_alloc());
    if (!frame || !packet) {
        fail(QStringLiteral("no audio buffer"));
    }
    // libav reports a frame size of 0 for an encoder that takes any number of samples; 1024 is
    // used then.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = tone.sampleRate;
    frame->nb_samples = frameSize;
    check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "audio layout");
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        fail(QStringLiteral("no audio buffer"));
    }
    const auto drain = [&] {
        for (;;) {
            const int status = avcodec_receive_packet(encoder, packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return;
            }
            check(status, "aac encoding");
            onPacket(packet.get());
            av_packet_unref(packet.get());
        }
    };
    // Phase advance per sample in radians: 440 Hz at 44100 Hz gives about 0.0627.
    const double step = 2 * std::numbers::pi * tone.frequency / tone.sampleRate;
    // Half a second at 44100 Hz is 22050 samples: with frames of 1024 that makes 21 full frames
    // and a last one of 546.
    const qint64 total = std::llround(tone.seconds * tone.sampleRate);
    for (qint64 start = 0; start < total; start += frameSize) {
        // Done while nb_samples still has the full size, because a replacement buffer is allocated
        // for that many samples.
        check(av_frame_make_writable(frame.get()), "audio frame");
        frame->nb_samples = int(std::min<qint64>(frameSize, total - start));
        for (int channel = 0; channel < tone.channels; ++channel) {
            auto* samples = reinterpret_cast<float*>(frame->data[channel]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                // The phase comes from the sample's position in the whole tone, not in the frame,
                // so the wave runs on without a click at frame borders.
                samples[i] = float(tone.amplitude * std::sin(double(start + i) * step));
            }
        }
        frame->pts = start;
        check(avcodec_send_frame(encoder, frame.get()), "aac encoding");
        drain();
    }
    // Without this flush the samples the encoder holds back, the end of the tone, would be lost.
    check(avcodec_send_frame(encoder, nullptr), "aac encoding");
    drain();
}

} // namespace

void ToneCodec::encode(const MediaCodecs::Tone& tone,
                       const std::function<void(const QByteArray& packet)>& onPacket)
{
    const AacEncoding::Encoder encoder = openEncoder(tone, AacEncoding::Configuration::inEveryFrame);
    runEncoder(encoder.get(), tone, [&](AVPacket* packet) {
        // QByteArray copies the bytes, so the receiver may keep them after the packet is released.
        onPacket(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size));
    });
}

void ToneCodec::writeM4A(const QString& path, const MediaCodecs::Tone& tone)
{
    const AacEncoding::Encoder encoder = openEncoder(tone, AacEncoding::Configuration::inContainer);
    AVFormatContext* rawOutput = nullptr;
    // The muxer is named outright, so the path's extension does not decide the format.
    check(avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", QFile::encodeName(path).constData()),
          "m4a muxer");
    const LibavHandles::Output output(rawOutput);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr) {
        fail(QStringLiteral("no audio buffer"));
    }
    // The track must be described before the header is written, since the header step sets the
    // muxer up from it.
    check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "m4a track");
    stream->time_base = encoder->time_base;
    check(avio_open(&output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "m4a open");
    check(avformat_write_header(output.get(), nullptr), "m4a header");
    runEncoder(encoder.get(), tone, [&](AVPacket* packet) {
        packet->stream_index = 0;
        // avformat_write_header may replace the stream's time base, so it is read again here: 1024
        // in units of 1/48000 becomes 1920 in units of 1/90000.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        // av_write_frame leaves the packet with the caller, so runEncoder still releases it.
        check(av_write_frame(output.get(), packet), "m4a write");
    });
    // Writes the index of the samples; without it the file cannot be played.
    check(av_write_trailer(output.get()), "m4a trailer");
}

} // namespace jg
