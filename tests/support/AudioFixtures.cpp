#include "support/AudioFixtures.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <QFile>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace jg {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("audio fixture: " + what);
}

void check(int status, const char* what)
{
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof text);
        fail(std::string(what) + ": " + text);
    }
}

int sampleRateIndex(int sampleRate)
{
    constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                             22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < 13; ++i) {
        if (rates[i] == sampleRate) {
            return i;
        }
    }
    fail("no ADTS index for " + std::to_string(sampleRate) + " Hz");
}

QByteArray adtsHeader(int frameLength, int rateIndex, int channels)
{
    constexpr int aacLowProfile = 1; // object type 2, stored minus one
    QByteArray header(7, '\0');
    header[0] = char(0xFF);
    header[1] = char(0xF1); // MPEG-4, layer 0, no CRC
    header[2] = char((aacLowProfile << 6) | (rateIndex << 2) | ((channels >> 2) & 0x01));
    header[3] = char(((channels & 0x03) << 6) | ((frameLength >> 11) & 0x03));
    header[4] = char((frameLength >> 3) & 0xFF);
    header[5] = char(((frameLength & 0x07) << 5) | 0x1F);
    header[6] = char(0xFC); // buffer fullness all ones, one raw data block
    return header;
}

struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Encodes the tone with the native AAC encoder (planar float, 1024-sample
// frames) and hands every packet to `onPacket`, time stamps in 1/rate.
class ToneEncoder {
public:
    explicit ToneEncoder(const AudioFixtures::Tone& tone) : m_tone(tone)
    {
        // The encoder's statistics lines would only clutter the test output.
        av_log_set_level(AV_LOG_ERROR);
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (codec == nullptr) {
            fail("no aac encoder");
        }
        m_context.reset(avcodec_alloc_context3(codec));
        if (!m_context) {
            fail("no codec context");
        }
        m_context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_context->sample_rate = tone.sampleRate;
        av_channel_layout_default(&m_context->ch_layout, tone.channels);
        m_context->bit_rate = tone.bitRate;
        m_context->profile = FF_PROFILE_AAC_LOW;
        m_context->time_base = AVRational{1, tone.sampleRate};
        m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(m_context.get(), codec, nullptr), "open aac encoder");
    }

    AVCodecContext* context() const { return m_context.get(); }

    void run(const std::function<void(AVPacket*)>& onPacket)
    {
        const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        if (!frame || !packet) {
            fail("out of memory");
        }
        const int frameSize = m_context->frame_size > 0 ? m_context->frame_size : 1024;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_tone.sampleRate;
        frame->nb_samples = frameSize;
        check(av_channel_layout_copy(&frame->ch_layout, &m_context->ch_layout), "frame layout");
        check(av_frame_get_buffer(frame.get(), 0), "frame buffer");

        const qint64 total = std::llround(m_tone.seconds * m_tone.sampleRate);
        for (qint64 start = 0; start < total; start += frameSize) {
            check(av_frame_make_writable(frame.get()), "frame writable");
            frame->nb_samples = int(std::min<qint64>(frameSize, total - start));
            for (int channel = 0; channel < m_tone.channels; ++channel) {
                auto* samples = reinterpret_cast<float*>(frame->data[channel]);
                for (int i = 0; i < frame->nb_samples; ++i) {
                    const double t = double(start + i) / m_tone.sampleRate;
                    samples[i] = float(0.4 * std::sin(2 * std::numbers::pi * m_tone.frequency * t));
                }
            }
            frame->pts = start;
            check(avcodec_send_frame(m_context.get(), frame.get()), "send frame");
            drain(packet.get(), onPacket);
        }
        check(avcodec_send_frame(m_context.get(), nullptr), "flush encoder");
        drain(packet.get(), onPacket);
    }

private:
    void drain(AVPacket* packet, const std::function<void(AVPacket*)>& onPacket)
    {
        for (;;) {
            const int status = avcodec_receive_packet(m_context.get(), packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return;
            }
            check(status, "receive packet");
            onPacket(packet);
            av_packet_unref(packet);
        }
    }

    AudioFixtures::Tone m_tone;
    std::unique_ptr<AVCodecContext, CodecFree> m_context;
};

} // namespace

QByteArray AudioFixtures::adtsTone(const Tone& tone)
{
    const int rateIndex = sampleRateIndex(tone.sampleRate);
    QByteArray adts;
    ToneEncoder encoder(tone);
    encoder.run([&](AVPacket* packet) {
        const int frameLength = packet->size + 7;
        if (frameLength > 0x1FFF) {
            fail("AAC frame too long for ADTS");
        }
        adts.append(adtsHeader(frameLength, rateIndex, tone.channels));
        adts.append(reinterpret_cast<const char*>(packet->data), packet->size);
    });
    return adts;
}

QByteArray AudioFixtures::writeADTS(const QString& path, const Tone& tone)
{
    const QByteArray adts = adtsTone(tone);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(adts) != adts.size()) {
        fail("cannot write " + path.toStdString());
    }
    return adts;
}

void AudioFixtures::writeM4A(const QString& path, const Tone& tone)
{
    ToneEncoder encoder(tone);
    AVFormatContext* rawOutput = nullptr;
    check(avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", nullptr), "m4a muxer");
    const auto closeOutput = [](AVFormatContext* output) {
        if (output->pb != nullptr) {
            avio_closep(&output->pb);
        }
        avformat_free_context(output);
    };
    const std::unique_ptr<AVFormatContext, decltype(closeOutput)> output(rawOutput, closeOutput);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr) {
        fail("new stream");
    }
    check(avcodec_parameters_from_context(stream->codecpar, encoder.context()), "stream parameters");
    stream->time_base = encoder.context()->time_base;
    check(avio_open(&output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "open output");
    check(avformat_write_header(output.get(), nullptr), "write header");
    encoder.run([&](AVPacket* packet) {
        packet->stream_index = 0;
        av_packet_rescale_ts(packet, encoder.context()->time_base, stream->time_base);
        check(av_write_frame(output.get(), packet), "write packet");
    });
    check(av_write_trailer(output.get()), "write trailer");
}

QList<qint64> AudioFixtures::frameOffsets(const QByteArray& adts)
{
    QList<qint64> offsets;
    qint64 offset = 0;
    while (offset + 7 <= adts.size()) {
        const auto byte = [&](int i) {
            return quint8(adts[offset + i]);
        };
        const qint64 length =
            (qint64(byte(3) & 0x03) << 11) | (qint64(byte(4)) << 3) | (qint64(byte(5)) >> 5);
        if (length < 7) {
            break;
        }
        offsets.append(offset);
        offset += length;
    }
    return offsets;
}

void AudioFixtures::truncateFile(const QString& path, qint64 bytes)
{
    if (!QFile::resize(path, bytes)) {
        fail("cannot truncate " + path.toStdString());
    }
}

QByteArray AudioFixtures::syntheticFrame(int length, int sampleRateIndex, bool withCRC)
{
    const int headerSize = withCRC ? 9 : 7;
    QByteArray frame(std::max(length, headerSize), '\0');
    frame[0] = char(0xFF);
    frame[1] = char(withCRC ? 0xF0 : 0xF1);
    frame[2] = char((1 << 6) | ((sampleRateIndex & 0x0F) << 2));
    frame[3] = char((1 << 6) | ((length >> 11) & 0x03));
    frame[4] = char((length >> 3) & 0xFF);
    frame[5] = char(((length & 0x07) << 5) | 0x1F);
    frame[6] = char(0xFC);
    return frame;
}

} // namespace jg
