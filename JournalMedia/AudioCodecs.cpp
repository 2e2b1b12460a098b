#include "JournalMedia/AudioCodecs.h"

#include "JournalMedia/AacEncoding.h"
#include "JournalMedia/LibavHandles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace jg {

namespace {

// The framing of the recorder's AAC: samples per frame, and the rates by
// sampling-frequency index.
constexpr int samplesPerAacFrame = 1024;
constexpr std::array<int, 13> aacSampleRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000,  7350};

using Written = MediaCodecs::Written;

// A file may claim any rate or channel count; beyond these it is not audio
// we could have recorded or imported, and the resampler refuses more channels.
constexpr int maxSampleRate = 1'000'000;
constexpr int maxChannels = 64;

std::atomic<void (*)(const QString&)> logFunction = nullptr;

// ---- FFmpeg plumbing ----

// FFmpeg prints to standard error by default, unredacted and outside the
// rolling log; its errors go through our log instead and the chatter is
// dropped. A damaged file can make the decoder complain once per frame, so
// each call of ours lets only its first few lines through.
constexpr int ffmpegLinesPerCall = 5;
thread_local int ffmpegLinesLeft = 0;

void forwardFFmpegLog(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR || ffmpegLinesLeft <= 0) {
        return;
    }
    --ffmpegLinesLeft;
    thread_local int printPrefix = 1;
    char line[1024];
    if (av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix) < 0) {
        return;
    }
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.isEmpty()) {
        if (const auto write = logFunction.load()) {
            write(QStringLiteral("export: ffmpeg: ") + text);
        }
    }
}

// Installs the process-wide callback once and opens a fresh allowance of
// lines for the calling operation on this thread.
void beginFFmpegWork()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forwardFFmpegLog); });
    ffmpegLinesLeft = ffmpegLinesPerCall;
}

using LibavHandles::Codec;
using LibavHandles::Frame;
using LibavHandles::Input;
using LibavHandles::Output;
using LibavHandles::Packet;
using LibavHandles::Resampler;

struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using Fifo = std::unique_ptr<AVAudioFifo, FifoFree>;

struct FilterFree {
    void operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
};
using Filter = std::unique_ptr<AVBSFContext, FilterFree>;

int bestAudioStream(AVFormatContext* input)
{
    return av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
}

// The exact length of a stream in seconds, from the container's track length,
// else from the sum of its packets' durations; nothing when neither is known.
std::optional<double> streamDuration(AVFormatContext* input, int index)
{
    const AVStream* stream = input->streams[index];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
        input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const double seconds = double(stream->duration) * av_q2d(stream->time_base);
        if (std::isfinite(seconds) && seconds > 0) {
            return seconds;
        }
    }
    Packet packet(av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    qint64 total = 0;
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == index && packet->duration > 0) {
            total += packet->duration;
        }
        av_packet_unref(packet.get());
    }
    const double seconds = double(total) * av_q2d(stream->time_base);
    if (std::isfinite(seconds) && seconds > 0) {
        return seconds;
    }
    return std::nullopt;
}

enum class NextPacket { read, end, failed };

// Reads the next packet of stream `index` into `packet`, passing over the
// other streams' packets.
NextPacket readStreamPacket(AVFormatContext* input, AVPacket* packet, int index)
{
    for (;;) {
        const int status = av_read_frame(input, packet);
        if (status == AVERROR_EOF) {
            return NextPacket::end;
        }
        if (status < 0) {
            return NextPacket::failed;
        }
        if (packet->stream_index == index) {
            return NextPacket::read;
        }
        av_packet_unref(packet);
    }
}

// ---- Writing the M4A ----

// Writes one AAC packet, copied or freshly encoded, with time stamps counted
// in samples so that joined segments play back to back without gaps. A source
// that starts with encoder priming (a negative first time stamp) keeps it, so
// the muxer trims it again as the source did.
bool writePacket(AVFormatContext* output, AVPacket* packet, AVRational inputTimeBase, Written& done)
{
    const AVRational sampleTimeBase{1, done.sampleRate};
    if (done.packets == 0 && packet->dts != AV_NOPTS_VALUE) {
        const qint64 first = av_rescale_q(packet->dts, inputTimeBase, sampleTimeBase);
        done.start = first < 0 ? std::max<qint64>(first, -4 * samplesPerAacFrame) : 0;
    }
    qint64 samples = packet->duration > 0 ? av_rescale_q(packet->duration, inputTimeBase, sampleTimeBase) : 0;
    if (samples <= 0) {
        samples = samplesPerAacFrame;
    }
    packet->stream_index = 0;
    packet->pts = done.start + done.samples;
    packet->dts = done.start + done.samples;
    packet->duration = samples;
    packet->pos = -1;
    av_packet_rescale_ts(packet, sampleTimeBase, output->streams[0]->time_base);
    if (av_write_frame(output, packet) < 0) {
        return false;
    }
    done.samples += samples;
    ++done.packets;
    return true;
}

// Creates an M4A file at `target` with one audio track described by
// `parameters`, time stamps counted in samples, and writes its header.
// Nothing when any step fails.
Output openOutput(const QString& target, const AVCodecParameters* parameters, int sampleRate)
{
    AVFormatContext* rawOutput = nullptr;
    // "ipod" is the muxer of .m4a files: an MPEG-4 file with the M4A brand.
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", nullptr) < 0 || rawOutput == nullptr) {
        return nullptr;
    }
    Output output(rawOutput);
    AVStream* outputStream = avformat_new_stream(output.get(), nullptr);
    if (outputStream == nullptr || avcodec_parameters_copy(outputStream->codecpar, parameters) < 0) {
        return nullptr;
    }
    outputStream->codecpar->codec_tag = 0;
    outputStream->time_base = AVRational{1, sampleRate};

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&output->pb, LibavHandles::fileURL(target).constData(), AVIO_FLAG_WRITE,
                                  nullptr, &rawOptions);
    av_dict_free(&rawOptions);
    if (opened < 0 || avformat_write_header(output.get(), nullptr) < 0) {
        return nullptr;
    }
    return output;
}

// Writes the trailer (a plain M4A is unreadable without it) and closes the
// file; closing flushes the last buffered bytes, so its error is a failed write.
bool closeOutput(AVFormatContext* output)
{
    return av_write_trailer(output) >= 0 && avio_closep(&output->pb) >= 0;
}

bool drainFilter(AVBSFContext* filter, AVFormatContext* output, AVPacket* packet, AVRational inputTimeBase,
                 Written& done)
{
    for (;;) {
        const int status = av_bsf_receive_packet(filter, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
            return true;
        }
        if (status < 0) {
            return false;
        }
        const bool written = writePacket(output, packet, inputTimeBase, done);
        av_packet_unref(packet);
        if (!written) {
            return false;
        }
    }
}

// Copies the AAC track of `source` into a new M4A file at `target`, turning
// ADTS headers into the track's decoder configuration. No audio is decoded or
// re-encoded. Nothing when any step fails; `target` may then hold a partial file.
std::optional<Written> remux(const QString& source, const QString& target, bool adts)
{
    const Input input = LibavHandles::openAudioFile(source, adts);
    if (!input) {
        return std::nullopt;
    }
    const int index = bestAudioStream(input.get());
    if (index < 0) {
        return std::nullopt;
    }
    const AVStream* inputStream = input->streams[index];
    const AVCodecParameters* parameters = inputStream->codecpar;
    if (parameters->codec_id != AV_CODEC_ID_AAC || parameters->sample_rate <= 0 ||
        parameters->sample_rate > maxSampleRate || parameters->ch_layout.nb_channels <= 0) {
        return std::nullopt;
    }

    const AVBitStreamFilter* adtsToASC = av_bsf_get_by_name("aac_adtstoasc");
    AVBSFContext* rawFilter = nullptr;
    if (adtsToASC == nullptr || av_bsf_alloc(adtsToASC, &rawFilter) < 0) {
        return std::nullopt;
    }
    const Filter filter(rawFilter);
    if (avcodec_parameters_copy(filter->par_in, parameters) < 0) {
        return std::nullopt;
    }
    filter->time_base_in = inputStream->time_base;
    if (av_bsf_init(filter.get()) < 0) {
        return std::nullopt;
    }

    const Output output = openOutput(target, filter->par_out, parameters->sample_rate);
    if (!output) {
        return std::nullopt;
    }

    Written done;
    done.sampleRate = parameters->sample_rate;
    const Packet packet(av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    NextPacket next;
    while ((next = readStreamPacket(input.get(), packet.get(), index)) == NextPacket::read) {
        if (av_bsf_send_packet(filter.get(), packet.get()) < 0) {
            av_packet_unref(packet.get());
            return std::nullopt;
        }
        if (!drainFilter(filter.get(), output.get(), packet.get(), inputStream->time_base, done)) {
            return std::nullopt;
        }
    }
    if (next == NextPacket::failed) {
        return std::nullopt;
    }
    if (av_bsf_send_packet(filter.get(), nullptr) < 0 ||
        !drainFilter(filter.get(), output.get(), packet.get(), inputStream->time_base, done)) {
        return std::nullopt;
    }
    if (done.packets == 0 || !closeOutput(output.get())) {
        return std::nullopt;
    }
    return done;
}

// ---- Re-encode ----

// Decoders the re-encoding may run: what the audio containers read above
// carry. A hostile file naming any other codec reaches no other decoder.
bool isDecodableAudio(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW:
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return true;
    default:
        return false;
    }
}

// The input's own rate when AAC has it, so nothing is resampled that need
// not be; 48 kHz otherwise.
int aacSampleRate(int inputRate)
{
    const bool supported =
        std::find(aacSampleRates.begin(), aacSampleRates.end(), inputRate) != aacSampleRates.end();
    return supported ? inputRate : 48000;
}

// 96 kbit/s for a mono voice, 160 kbit/s for stereo, but never more than the
// six bits per sample and channel an AAC frame can hold at low rates.
qint64 aacBitRate(int sampleRate, int channels)
{
    return std::min<qint64>(64000LL * channels + 32000, 6LL * sampleRate * channels);
}

// Decodes the audio track of a file and encodes it afresh as AAC-LC (planar
// float in frames of 1024 samples, mono or stereo as the input) into an M4A:
// the way out for audio whose frames cannot be copied. One use per object.
class Reencoder {
public:
    Reencoder() = default;
    ~Reencoder() { av_channel_layout_uninit(&m_resamplerLayout); }
    Reencoder(const Reencoder&) = delete;
    Reencoder& operator=(const Reencoder&) = delete;

    std::optional<Written> run(const QString& source, const QString& target, bool adts);

private:
    enum class Decoded { ok, rejected, failed };

    bool openDecoder(const AVCodecParameters* parameters);
    bool openEncoder(int inputRate, int inputChannels);
    bool openOutputFile(const QString& target);
    Decoded decode(const AVPacket* packet);
    bool take(const AVFrame* frame);
    bool matchesResampler(const AVFrame* frame) const;
    bool openResampler(const AVFrame* frame);
    bool convert(const uint8_t* const* samples, int count);
    bool drainResampler();
    bool encodeQueued(bool all);
    bool encode(const AVFrame* frame);

    Codec m_decoder;
    AacEncoding::Encoder m_encoder;
    Resampler m_resampler;
    AVChannelLayout m_resamplerLayout{}; // the input layout the resampler was made for
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    Fifo m_queue; // resampled samples waiting for a whole encoder frame
    Frame m_decoded{av_frame_alloc()};
    Frame m_converted{av_frame_alloc()};
    int m_convertedCapacity = 0;
    Frame m_toEncode{av_frame_alloc()};
    Packet m_packet{av_packet_alloc()};
    Output m_output;
    qint64 m_samplesEncoded = 0;
    Written m_written;
};

bool Reencoder::openDecoder(const AVCodecParameters* parameters)
{
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    return m_decoder && avcodec_parameters_to_context(m_decoder.get(), parameters) >= 0 &&
           avcodec_open2(m_decoder.get(), codec, nullptr) >= 0;
}

bool Reencoder::openEncoder(int inputRate, int inputChannels)
{
    const int rate = aacSampleRate(inputRate);
    const int channels = inputChannels == 1 ? 1 : 2;
    try {
        m_encoder = AacEncoding::openEncoder(rate, channels, aacBitRate(rate, channels),
                                             AacEncoding::Configuration::inContainer);
    } catch (const AacEncoding::OpenFailed&) {
        return false;
    }
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : samplesPerAacFrame;
    m_queue.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 2 * frameSize));
    if (!m_queue || !m_toEncode || !m_decoded || !m_converted || !m_packet) {
        return false;
    }
    m_toEncode->format = AV_SAMPLE_FMT_FLTP;
    m_toEncode->sample_rate = rate;
    m_toEncode->nb_samples = frameSize;
    return av_channel_layout_copy(&m_toEncode->ch_layout, &m_encoder->ch_layout) >= 0 &&
           av_frame_get_buffer(m_toEncode.get(), 0) >= 0;
}

bool Reencoder::openOutputFile(const QString& target)
{
    const std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> parameters(
        avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    if (!parameters || avcodec_parameters_from_context(parameters.get(), m_encoder.get()) < 0) {
        return false;
    }
    m_output = openOutput(target, parameters.get(), m_encoder->sample_rate);
    m_written.sampleRate = m_encoder->sample_rate;
    return bool(m_output);
}

// Sends one packet (nothing: the end of the input) and takes every frame it
// gives. A packet the decoder refuses is reported, not fatal: a damaged frame
// costs its few milliseconds, as it would in any player.
Reencoder::Decoded Reencoder::decode(const AVPacket* packet)
{
    const int sent = avcodec_send_packet(m_decoder.get(), packet);
    if (sent == AVERROR(ENOMEM)) {
        return Decoded::failed;
    }
    if (sent < 0 && sent != AVERROR_EOF) {
        return Decoded::rejected;
    }
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return Decoded::ok;
        }
        if (received == AVERROR(ENOMEM)) {
            return Decoded::failed;
        }
        if (received < 0) {
            return Decoded::rejected;
        }
        const bool taken = take(m_decoded.get());
        av_frame_unref(m_decoded.get());
        if (!taken) {
            return Decoded::failed;
        }
    }
}

// Resamples a decoded frame into the queue and encodes every whole frame the
// queue then holds. A stream whose format changes midway (joined recordings
// made on different devices) gets a resampler for each stretch.
bool Reencoder::take(const AVFrame* frame)
{
    if (frame->nb_samples <= 0) {
        return true;
    }
    if (!matchesResampler(frame)) {
        if ((m_resampler && !drainResampler()) || !openResampler(frame)) {
            return false;
        }
    }
    return convert(frame->extended_data, frame->nb_samples) && encodeQueued(false);
}

bool Reencoder::matchesResampler(const AVFrame* frame) const
{
    return m_resampler && frame->format == m_resamplerFormat && frame->sample_rate == m_resamplerRate &&
           av_channel_layout_compare(&frame->ch_layout, &m_resamplerLayout) == 0;
}

bool Reencoder::openResampler(const AVFrame* frame)
{
    m_resampler.reset();
    av_channel_layout_uninit(&m_resamplerLayout);
    const int channels = frame->ch_layout.nb_channels;
    if (frame->sample_rate <= 0 || frame->sample_rate > maxSampleRate || channels <= 0 ||
        channels > maxChannels || av_channel_layout_copy(&m_resamplerLayout, &frame->ch_layout) < 0) {
        return false;
    }
    m_resamplerFormat = frame->format;
    m_resamplerRate = frame->sample_rate;
    // Without named channels the mix to mono or stereo needs a guess, and the
    // usual layout for that many channels is the one players make too.
    AVChannelLayout inputLayout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inputLayout, channels);
    } else if (av_channel_layout_copy(&inputLayout, &frame->ch_layout) < 0) {
        return false;
    }
    SwrContext* resampler = nullptr;
    const int allocated =
        swr_alloc_set_opts2(&resampler, &m_encoder->ch_layout, AV_SAMPLE_FMT_FLTP, m_encoder->sample_rate,
                            &inputLayout, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    m_resampler.reset(resampler);
    return allocated >= 0 && m_resampler && swr_init(m_resampler.get()) >= 0;
}

// Converts `count` input samples (none: what the resampler still holds) and
// queues the result.
bool Reencoder::convert(const uint8_t* const* samples, int count)
{
    const int capacity = swr_get_out_samples(m_resampler.get(), count);
    if (capacity < 0) {
        return false;
    }
    if (capacity == 0) {
        return true;
    }
    if (capacity > m_convertedCapacity) {
        av_frame_unref(m_converted.get());
        m_converted->format = AV_SAMPLE_FMT_FLTP;
        m_converted->sample_rate = m_encoder->sample_rate;
        m_converted->nb_samples = capacity;
        if (av_channel_layout_copy(&m_converted->ch_layout, &m_encoder->ch_layout) < 0 ||
            av_frame_get_buffer(m_converted.get(), 0) < 0) {
            m_convertedCapacity = 0;
            return false;
        }
        m_convertedCapacity = capacity;
    }
    const int converted = swr_convert(m_resampler.get(), m_converted->data, capacity,
                                      const_cast<const uint8_t**>(samples), count);
    if (converted < 0) {
        return false;
    }
    return converted == 0 || av_audio_fifo_write(m_queue.get(), reinterpret_cast<void**>(m_converted->data),
                                                 converted) == converted;
}

bool Reencoder::drainResampler()
{
    for (;;) {
        const int before = av_audio_fifo_size(m_queue.get());
        if (!convert(nullptr, 0)) {
            return false;
        }
        if (av_audio_fifo_size(m_queue.get()) == before) {
            return encodeQueued(false);
        }
    }
}

// Encodes the queued samples in whole encoder frames; with `all`, also the
// short last frame.
bool Reencoder::encodeQueued(bool all)
{
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : samplesPerAacFrame;
    for (;;) {
        const int queued = av_audio_fifo_size(m_queue.get());
        if (queued == 0 || (queued < frameSize && !all)) {
            return true;
        }
        const int count = std::min(queued, frameSize);
        if (av_frame_make_writable(m_toEncode.get()) < 0 ||
            av_audio_fifo_read(m_queue.get(), reinterpret_cast<void**>(m_toEncode->data), count) != count) {
            return false;
        }
        m_toEncode->nb_samples = count;
        m_toEncode->pts = m_samplesEncoded;
        m_samplesEncoded += count;
        if (!encode(m_toEncode.get())) {
            return false;
        }
    }
}

// Sends one frame (nothing: the end) to the encoder and writes every packet
// it gives. The encoder's packets begin 1024 samples early with its priming,
// which the muxer records so that players skip it.
bool Reencoder::encode(const AVFrame* frame)
{
    if (avcodec_send_frame(m_encoder.get(), frame) < 0) {
        return false;
    }
    for (;;) {
        const int status = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
            return true;
        }
        if (status < 0) {
            return false;
        }
        const bool written = writePacket(m_output.get(), m_packet.get(), m_encoder->time_base, m_written);
        av_packet_unref(m_packet.get());
        if (!written) {
            return false;
        }
    }
}

// Nothing when any step fails, when no audio decodes, or when the decoder
// refuses as many packets as it takes: a mostly damaged file is left for
// recovery as it is rather than saved as a few scraps. `target` may then hold
// a partial file.
std::optional<Written> Reencoder::run(const QString& source, const QString& target, bool adts)
{
    const Input input = LibavHandles::openAudioFile(source, adts);
    if (!input) {
        return std::nullopt;
    }
    const int index = bestAudioStream(input.get());
    if (index < 0) {
        return std::nullopt;
    }
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    if (!isDecodableAudio(parameters->codec_id) || parameters->sample_rate <= 0 ||
        parameters->sample_rate > maxSampleRate || parameters->ch_layout.nb_channels <= 0 ||
        parameters->ch_layout.nb_channels > maxChannels) {
        return std::nullopt;
    }
    for (unsigned int other = 0; other < input->nb_streams; ++other) {
        if (int(other) != index) {
            input->streams[other]->discard = AVDISCARD_ALL;
        }
    }
    if (!openDecoder(parameters) ||
        !openEncoder(parameters->sample_rate, parameters->ch_layout.nb_channels) || !openOutputFile(target)) {
        return std::nullopt;
    }

    const Packet packet(av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    qint64 taken = 0;
    qint64 rejected = 0;
    NextPacket next;
    while ((next = readStreamPacket(input.get(), packet.get(), index)) == NextPacket::read) {
        const Decoded decoded = decode(packet.get());
        av_packet_unref(packet.get());
        if (decoded == Decoded::failed) {
            return std::nullopt;
        }
        if (decoded == Decoded::ok) {
            ++taken;
        } else {
            ++rejected;
        }
    }
    if (next == NextPacket::failed) {
        return std::nullopt;
    }
    if (decode(nullptr) == Decoded::failed || rejected >= taken || !m_resampler || !drainResampler() ||
        !encodeQueued(true) || !encode(nullptr)) {
        return std::nullopt;
    }
    if (m_written.packets == 0 || !closeOutput(m_output.get())) {
        return std::nullopt;
    }
    return m_written;
}

std::optional<Written> reencode(const QString& source, const QString& target, bool adts)
{
    Reencoder reencoder;
    return reencoder.run(source, target, adts);
}

// Whether the track's decoder configuration and first packets decode to
// audio: a file without a usable configuration would list fine and play
// nothing. Leaves the reader at the start again.
bool decodesFirstFrame(AVFormatContext* input)
{
    const AVCodecParameters* parameters = input->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    const Codec decoder(avcodec_alloc_context3(codec));
    const Frame frame(av_frame_alloc());
    const Packet packet(av_packet_alloc());
    if (codec == nullptr || !decoder || !frame || !packet ||
        avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return false;
    }
    bool decoded = false;
    // The first packets may only prime the decoder; a few are enough.
    for (int attempt = 0; attempt < 8 && !decoded; ++attempt) {
        if (av_read_frame(input, packet.get()) < 0) {
            break;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0) {
            return false;
        }
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received < 0 && received != AVERROR(EAGAIN)) {
            return false;
        }
        decoded = received == 0 && frame->nb_samples > 0;
    }
    return decoded && av_seek_frame(input, 0, 0, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Reads a written M4A back: exactly one AAC audio track whose length agrees
// with what was copied into it.
bool readsBack(const QString& path, const Written& expected)
{
    const Input input = LibavHandles::openAudioFile(path, false);
    if (!input || input->nb_streams != 1) {
        return false;
    }
    const AVCodecParameters* parameters = input->streams[0]->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_AUDIO || parameters->codec_id != AV_CODEC_ID_AAC ||
        avcodec_find_decoder(parameters->codec_id) == nullptr) {
        return false;
    }
    if (!decodesFirstFrame(input.get())) {
        return false;
    }
    const std::optional<double> seconds = streamDuration(input.get(), 0);
    if (!seconds) {
        return false;
    }
    // Within a frame's length either way, a little more for long recordings.
    const double tolerance = 2.0 * samplesPerAacFrame / expected.sampleRate + expected.duration() * 0.001;
    return std::abs(*seconds - expected.duration()) <= tolerance;
}

} // namespace

void AudioCodecs::setLog(void (*log)(const QString& line))
{
    logFunction.store(log);
}

void AudioCodecs::beginWork()
{
    beginFFmpegWork();
}

std::optional<Written> AudioCodecs::remux(const QString& source, const QString& target, bool adts)
{
    return jg::remux(source, target, adts);
}

std::optional<Written> AudioCodecs::reencode(const QString& source, const QString& target, bool adts)
{
    return jg::reencode(source, target, adts);
}

bool AudioCodecs::readsBack(const QString& path, const Written& expected)
{
    return jg::readsBack(path, expected);
}

std::optional<double> AudioCodecs::containerDuration(const QString& path, bool needsDecoder)
{
    const Input input = LibavHandles::openAudioFile(path, false);
    if (!input) {
        return std::nullopt;
    }
    const int index = bestAudioStream(input.get());
    if (index < 0 ||
        (needsDecoder && avcodec_find_decoder(input->streams[index]->codecpar->codec_id) == nullptr)) {
        return std::nullopt;
    }
    return streamDuration(input.get(), index);
}

} // namespace jg
