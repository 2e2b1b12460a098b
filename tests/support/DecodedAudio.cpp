/*
 * Decodes an audio file to mono floats through libavformat and libavcodec, and measures level and
 * pitch on plain sample vectors. The decoder is fed the packets of one chosen stream, and after
 * each packet its ready frames are drained, their channels averaged and the result appended.
 * sampleAt brings the differing sample layouts to one float scale, and check turns a negative
 * library status into an exception. The measuring functions keep no state and know nothing of
 * files; dominantFrequency simply runs toneShare once per candidate.
 */
#include "support/DecodedAudio.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <QFile>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace jg {

namespace {

// Zero and positive values count as success, which is why a stream index can be passed here as
// well as a plain status.
void check(int status, const char* what)
{
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof text);
        throw std::runtime_error(std::string("decode: ") + what + ": " + text);
    }
}

float sampleAt(const AVFrame* frame, int channel, int index)
{
    const auto format = AVSampleFormat(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* base = planar ? frame->data[channel] : frame->data[0];
    // Packed frames interleave their channels: in stereo, index 3 of channel 1 sits at 3 * 2 + 1 =
    // 7, while a planar frame has it at 3 in that channel's own buffer.
    const int position = planar ? index : index * channels + channel;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(base)[position];
    case AV_SAMPLE_FMT_DBL:
        return float(reinterpret_cast<const double*>(base)[position]);
    case AV_SAMPLE_FMT_S16:
        return float(reinterpret_cast<const int16_t*>(base)[position]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        // The division runs in double because a float cannot hold every 32-bit integer exactly;
        // rounding then happens once, at the end.
        return float(double(reinterpret_cast<const int32_t*>(base)[position]) / 2147483648.0);
    default:
        throw std::runtime_error("decode: unexpected sample format");
    }
}

} // namespace

DecodedAudio::Samples DecodedAudio::decode(const QString& path)
{
    AVFormatContext* rawInput = nullptr;
    check(avformat_open_input(&rawInput, QFile::encodeName(path).constData(), nullptr, nullptr), "open");
    const auto closeInput = [](AVFormatContext* input) {
        avformat_close_input(&input);
    };
    // The pointer gets its owner only after the open succeeded, so the deleter never sees a
    // context that failed to open.
    const std::unique_ptr<AVFormatContext, decltype(closeInput)> input(rawInput, closeInput);
    check(avformat_find_stream_info(input.get(), nullptr), "stream info");
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    check(stream, "audio stream");

    const auto freeContext = [](AVCodecContext* context) {
        avcodec_free_context(&context);
    };
    const std::unique_ptr<AVCodecContext, decltype(freeContext)> context(avcodec_alloc_context3(codec),
                                                                         freeContext);
    check(avcodec_parameters_to_context(context.get(), input->streams[stream]->codecpar), "parameters");
    check(avcodec_open2(context.get(), codec, nullptr), "open decoder");

    const auto freeFrame = [](AVFrame* frame) {
        av_frame_free(&frame);
    };
    const auto freePacket = [](AVPacket* packet) {
        av_packet_free(&packet);
    };
    const std::unique_ptr<AVFrame, decltype(freeFrame)> frame(av_frame_alloc(), freeFrame);
    const std::unique_ptr<AVPacket, decltype(freePacket)> packet(av_packet_alloc(), freePacket);

    Samples result;
    result.sampleRate = context->sample_rate;
    // One packet may yield no frame, one or several, so this loops until the decoder wants more
    // input (EAGAIN) or has been emptied after the flush (EOF).
    const auto drain = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(context.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return;
            }
            check(status, "receive frame");
            const int channels = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                float sum = 0;
                for (int channel = 0; channel < channels; ++channel) {
                    sum += sampleAt(frame.get(), channel, i);
                }
                result.mono.push_back(sum / float(channels));
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            check(avcodec_send_packet(context.get(), packet.get()), "send packet");
            drain();
        }
        // The packet is reused, so its data is released before the next read, for packets of other
        // streams too.
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended; without it, frames it still holds
    // back would be missing from the end.
    check(avcodec_send_packet(context.get(), nullptr), "flush decoder");
    drain();
    return result;
}

double DecodedAudio::rmsDecibels(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    if (samples.empty() || sum <= 0) {
        return -std::numeric_limits<double>::infinity();
    }
    // The mean square is a power, hence 10 and not 20: a constant 0.5 gives 10 * log10(0.25),
    // about -6.02 dB.
    return 10 * std::log10(sum / double(samples.size()));
}

double DecodedAudio::toneShare(const std::vector<float>& samples, int sampleRate, double frequency)
{
    const size_t count = samples.size();
    if (count == 0 || sampleRate <= 0) {
        return 0;
    }
    // The phase step per sample: 1000 Hz at a rate of 8000 gives pi/4, and a coefficient of about
    // 1.414.
    const double omega = 2 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2 * std::cos(omega);
    double previous = 0;
    double beforePrevious = 0;
    double energy = 0;
    for (const float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
        energy += double(sample) * sample;
    }
    if (energy <= 0) {
        return 0;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A pure tone of amplitude A over N samples gives power (A·N/2)² and
    // energy A²·N/2, so this ratio is 1 for it.
    return 2 * power / (double(count) * energy);
}

double DecodedAudio::dominantFrequency(const std::vector<float>& samples, int sampleRate, double low,
                                       double high, double step)
{
    double best = low;
    // Lower than a share can be, so the first candidate is taken even for silence. Ties keep the
    // lower frequency, and `step` must be positive for the loop to end.
    double bestShare = -1;
    for (double frequency = low; frequency <= high; frequency += step) {
        const double share = toneShare(samples, sampleRate, frequency);
        if (share > bestShare) {
            bestShare = share;
            best = frequency;
        }
    }
    return best;
}

} // namespace jg
