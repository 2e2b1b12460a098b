/*
 * Decodes one audio stream of a file into interleaved float samples at the stream's own rate, with
 * at most two channels. Opening sets up the demuxer, decoder and resampler in that order, since
 * each takes its settings from the one before. After that, reading pulls: packets are decoded only
 * until enough samples wait in m_ready, which is shared by reading, probing and seeking. A seek
 * empties that buffer and leaves a target time, and the next decoded frames are trimmed against
 * it. Once too many packets are refused, decoding stops for good, and a seek does not undo that.
 */
#include "JournalMedia/AudioFileReader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace jg {

namespace {

// Refused packets that make a file unplayable: this many, and as many as
// were taken; or this many of the first ones with none taken.
constexpr int refusalsToFail = 8;
constexpr int firstRefusalsToFail = 3;
// Sources with more channels are mixed down by the resampler, so a 6-channel file is delivered as
// 2.
constexpr int maxChannels = 2;

} // namespace

std::unique_ptr<AudioFileReader> AudioFileReader::open(const QString& path)
{
    std::unique_ptr<AudioFileReader> decoder(new AudioFileReader);
    if (!decoder->openStream(path)) {
        return nullptr;
    }
    return decoder;
}

AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::openStream(const QString& path)
{
    m_input = LibavHandles::openAudioFile(path, path.endsWith(QLatin1String(".aac"), Qt::CaseInsensitive));
    if (!m_input) {
        return false;
    }
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || codec == nullptr) {
        return false;
    }
    const AVStream* stream = m_input->streams[m_stream];
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(m_decoder.get(), codec, nullptr) < 0) {
        return false;
    }
    m_sampleRate = m_decoder->sample_rate;
    m_channels = std::min(m_decoder->ch_layout.nb_channels, maxChannels);
    if (m_sampleRate <= 0 || m_channels <= 0) {
        return false;
    }
    // The stream's duration counts in its own time base: 441000 ticks of 1/44100 s make 10 s. The
    // container's value, in AV_TIME_BASE units, is only the fallback; with neither, m_duration
    // stays as it was.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        m_duration = double(stream->duration) * av_q2d(stream->time_base);
    } else if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0) {
        m_duration = double(m_input->duration) / AV_TIME_BASE;
    }
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    return m_packet && m_frame && openResampler();
}

bool AudioFileReader::openResampler()
{
    AVChannelLayout inputLayout{};
    // An unspecified order gives only a channel count, so the default layout for that count stands
    // in, as the resampler needs to know the speaker positions to mix.
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inputLayout, m_decoder->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&inputLayout, &m_decoder->ch_layout) < 0) {
        return false;
    }
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, m_channels);
    SwrContext* resampler = nullptr;
    const int allocated = swr_alloc_set_opts2(&resampler, &outputLayout, AV_SAMPLE_FMT_FLT, m_sampleRate,
                                              &inputLayout, m_decoder->sample_fmt, m_sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    m_resampler.reset(resampler);
    return allocated >= 0 && m_resampler && swr_init(m_resampler.get()) >= 0;
}

// Appends to samples and returns the number of frames added, not of floats. A count below the one
// asked for means the stream ended or failed.
qsizetype AudioFileReader::read(std::vector<float>& samples, qsizetype frames)
{
    const size_t wanted = size_t(frames) * size_t(m_channels);
    while (m_ready.size() < wanted && decodeMore()) {
    }
    const size_t taken = std::min(wanted, m_ready.size()) / size_t(m_channels) * size_t(m_channels);
    samples.insert(samples.end(), m_ready.begin(), m_ready.begin() + qsizetype(taken));
    m_ready.erase(m_ready.begin(), m_ready.begin() + qsizetype(taken));
    return qsizetype(taken) / m_channels;
}

// Decodes until the first samples appear. They stay in m_ready, so a later read still delivers
// them.
bool AudioFileReader::decodesAudio()
{
    while (m_ready.empty() && decodeMore()) {
    }
    return !m_failed && !m_ready.empty();
}

// Handles one packet of the chosen stream, or the end. True means only that decoding has not
// failed, not that samples were added, so callers loop on the size of m_ready.
bool AudioFileReader::decodeMore()
{
    if (m_ended || m_failed) {
        return false;
    }
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        const bool end = read < 0;
        if (!end && m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet.get());
            continue;
        }
        // A null packet at the end makes the decoder hand out the frames it still holds back.
        const int sent = avcodec_send_packet(m_decoder.get(), end ? nullptr : m_packet.get());
        av_packet_unref(m_packet.get());
        if (sent < 0 && sent != AVERROR_EOF) {
            noteRefused();
            return !m_failed;
        }
        for (;;) {
            const int received = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                break;
            }
            if (received < 0) {
                noteRefused();
                break;
            }
            ++m_accepted;
            takeFrame(m_frame.get());
            av_frame_unref(m_frame.get());
        }
        if (end) {
            // What the resampler still holds, then nothing more.
            takeFrame(nullptr);
            m_ended = true;
        }
        return !m_failed;
    }
}

void AudioFileReader::takeFrame(const AVFrame* frame)
{
    const int inputCount = frame ? frame->nb_samples : 0;
    // This is an upper bound, so the buffer is grown to it first and cut back to the converted
    // count afterwards.
    const int room = swr_get_out_samples(m_resampler.get(), inputCount);
    if (room <= 0) {
        return;
    }
    const size_t before = m_ready.size();
    m_ready.resize(before + size_t(room) * size_t(m_channels));
    auto* output = reinterpret_cast<uint8_t*>(m_ready.data() + before);
    const int converted =
        swr_convert(m_resampler.get(), &output, room,
                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputCount);
    m_ready.resize(before + size_t(std::max(converted, 0)) * size_t(m_channels));
    if (m_seekTarget < 0 || frame == nullptr) {
        return;
    }
    // After a seek the stream starts at a packet before the position asked
    // for: what lies before it is dropped.
    const qint64 stamp = frame->best_effort_timestamp;
    // Without a timestamp the frame can't be placed, so trimming is given up and all of it is
    // kept.
    if (stamp == AV_NOPTS_VALUE) {
        m_seekTarget = -1;
        return;
    }
    // With a target of 10 s, a frame starting at 9.98 s and 48000 Hz stereo, 960 frames or 1920
    // floats are early. Of a 1024-frame packet's 2048 floats, 128 remain.
    const double start = double(stamp) * av_q2d(m_input->streams[m_stream]->time_base);
    const qsizetype early =
        qsizetype(std::llround(std::max(0.0, m_seekTarget - start) * m_sampleRate)) * m_channels;
    const qsizetype fresh = qsizetype(m_ready.size() - before);
    // The whole frame lies before the target, so the target stays set for the next one.
    if (early >= fresh) {
        m_ready.resize(before);
        return;
    }
    m_ready.erase(m_ready.begin() + qsizetype(before), m_ready.begin() + qsizetype(before) + early);
    m_seekTarget = -1;
}

void AudioFileReader::noteRefused()
{
    ++m_refused;
    if ((m_refused >= refusalsToFail && m_refused >= m_accepted) ||
        (m_accepted == 0 && m_refused >= firstRefusalsToFail)) {
        m_failed = true;
    }
}

void AudioFileReader::seek(double seconds)
{
    const double target = std::max(0.0, seconds);
    const AVStream* stream = m_input->streams[m_stream];
    // Rounding down, together with the backward flag, aims at or before the target, so that the
    // surplus can be trimmed.
    const auto stamp = qint64(std::floor(target / av_q2d(stream->time_base)));
    av_seek_frame(m_input.get(), m_stream, stamp, AVSEEK_FLAG_BACKWARD);
    // Clears frames from the old position, and also lets a decoder that was drained at the end
    // take packets again.
    avcodec_flush_buffers(m_decoder.get());
    m_ready.clear();
    m_ended = false;
    m_seekTarget = target;
    // A new resampler drops any samples the old one still held from before the jump.
    openResampler();
}

} // namespace jg
