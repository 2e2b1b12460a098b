#include "JournalGlimm/AudioExport.h"

#include "JournalCore/JournalError.h"
#include "JournalCore/Log.h"
#include "JournalGlimm/RecorderError.h"
#include "JournalGlimm/RecordingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace jg {

namespace {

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
        log(QStringLiteral("export: ffmpeg: ") + text);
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

// Demuxers an audio file may be read with. Playlists, concatenation lists and
// image or network formats are refused, so a hostile file cannot make the
// reader open other files or URLs.
constexpr const char* audioFormats = "aac,mov,mp4,m4a,caf,mp3,wav,flac,ogg,aiff,w64,matroska,webm";

QByteArray fileURL(const QString& path)
{
    // The "file:" prefix keeps a path with a colon from being read as a protocol.
    return QByteArrayLiteral("file:") + QFile::encodeName(path);
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

struct FilterFree {
    void operator()(AVBSFContext* filter) const { av_bsf_free(&filter); }
};
using Filter = std::unique_ptr<AVBSFContext, FilterFree>;

bool hasAACExtension(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == u"aac";
}

// Opens an audio file with the file protocol and the audio demuxers only;
// `adts` forces the ADTS reader. Nothing when it cannot be opened or holds no
// stream information.
Input openInput(const QString& path, bool adts)
{
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", audioFormats, 0);
    std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)> options(&rawOptions, av_dict_free);
    const AVInputFormat* format = adts ? av_find_input_format("aac") : nullptr;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, fileURL(path).constData(), format, &rawOptions) < 0) {
        return nullptr;
    }
    Input input(context);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    return input;
}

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

// ---- Files ----

// Flushes a written file's bytes to disk.
bool flushFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

// Makes a rename inside `folder` durable. Best effort: some file systems
// refuse to flush a folder, and the file itself is already on disk.
void flushFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// Deletes a file when the scope ends, whatever the outcome.
class RemoveOnExit {
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~RemoveOnExit() { removeFile(m_path); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString m_path;
};

// ---- Remux ----

struct Remuxed {
    qint64 packets = 0;
    qint64 samples = 0; // copied, priming included
    qint64 start = 0;   // time stamp of the first sample; below 0 while the encoder primes
    int sampleRate = 0;
    double duration() const { return sampleRate > 0 ? double(start + samples) / sampleRate : 0; }
};

// Writes one packet that came out of the filter, with time stamps counted in
// samples so that joined segments play back to back without gaps. A source
// that starts with encoder priming (a negative first time stamp) keeps it, so
// the muxer trims it again as the source did.
bool writePacket(AVFormatContext* output, AVPacket* packet, AVRational inputTimeBase, Remuxed& done)
{
    const AVRational sampleTimeBase{1, done.sampleRate};
    if (done.packets == 0 && packet->dts != AV_NOPTS_VALUE) {
        const qint64 first = av_rescale_q(packet->dts, inputTimeBase, sampleTimeBase);
        done.start = first < 0 ? std::max<qint64>(first, -4 * ADTS::samplesPerFrame) : 0;
    }
    qint64 samples = packet->duration > 0 ? av_rescale_q(packet->duration, inputTimeBase, sampleTimeBase) : 0;
    if (samples <= 0) {
        samples = ADTS::samplesPerFrame;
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

bool drainFilter(AVBSFContext* filter, AVFormatContext* output, AVPacket* packet, AVRational inputTimeBase,
                 Remuxed& done)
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
std::optional<Remuxed> remux(const QString& source, const QString& target, bool adts)
{
    const Input input = openInput(source, adts);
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
        parameters->sample_rate > 1'000'000 || parameters->ch_layout.nb_channels <= 0) {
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

    AVFormatContext* rawOutput = nullptr;
    // "ipod" is the muxer of .m4a files: an MPEG-4 file with the M4A brand.
    if (avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", nullptr) < 0 || rawOutput == nullptr) {
        return std::nullopt;
    }
    const Output output(rawOutput);
    AVStream* outputStream = avformat_new_stream(output.get(), nullptr);
    if (outputStream == nullptr || avcodec_parameters_copy(outputStream->codecpar, filter->par_out) < 0) {
        return std::nullopt;
    }
    outputStream->codecpar->codec_tag = 0;
    outputStream->time_base = AVRational{1, parameters->sample_rate};

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    const int opened =
        avio_open2(&output->pb, fileURL(target).constData(), AVIO_FLAG_WRITE, nullptr, &rawOptions);
    av_dict_free(&rawOptions);
    if (opened < 0) {
        return std::nullopt;
    }
    if (avformat_write_header(output.get(), nullptr) < 0) {
        return std::nullopt;
    }

    Remuxed done;
    done.sampleRate = parameters->sample_rate;
    const Packet packet(av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    for (;;) {
        const int status = av_read_frame(input.get(), packet.get());
        if (status == AVERROR_EOF) {
            break;
        }
        if (status < 0) {
            return std::nullopt;
        }
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        if (av_bsf_send_packet(filter.get(), packet.get()) < 0) {
            av_packet_unref(packet.get());
            return std::nullopt;
        }
        if (!drainFilter(filter.get(), output.get(), packet.get(), inputStream->time_base, done)) {
            return std::nullopt;
        }
    }
    if (av_bsf_send_packet(filter.get(), nullptr) < 0 ||
        !drainFilter(filter.get(), output.get(), packet.get(), inputStream->time_base, done)) {
        return std::nullopt;
    }
    if (done.packets == 0 || av_write_trailer(output.get()) < 0) {
        return std::nullopt;
    }
    // Closing flushes the last buffered bytes; its error is a failed write.
    if (avio_closep(&output->pb) < 0) {
        return std::nullopt;
    }
    return done;
}

struct DecoderFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Whether the track's decoder configuration and first packets decode to
// audio: a file without a usable configuration would list fine and play
// nothing. Leaves the reader at the start again.
bool decodesFirstFrame(AVFormatContext* input)
{
    const AVCodecParameters* parameters = input->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    const std::unique_ptr<AVCodecContext, DecoderFree> decoder(avcodec_alloc_context3(codec));
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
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
bool readsBack(const QString& path, const Remuxed& expected)
{
    const Input input = openInput(path, false);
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
    const double tolerance = 2.0 * ADTS::samplesPerFrame / expected.sampleRate + expected.duration() * 0.001;
    return std::abs(*seconds - expected.duration()) <= tolerance;
}

QString parentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

AudioExport::Exported AudioExport::exportM4A(const QString& source, const QString& destination)
{
    beginFFmpegWork();
    const bool adts = hasAACExtension(source);
    std::optional<ADTS::Scan> scan;
    if (adts) {
        // Only whole frames go into the file: a segment with a cut-off tail is
        // left to the joiner, which drops the tail and says so.
        scan = ADTS::scanFile(source);
        if (!scan || scan->frames == 0 || scan->validBytes != scan->totalBytes) {
            throw RecorderError::exportFailed();
        }
    }
    // The file is written beside its destination and renamed into place only
    // once it is on disk and reads back, so the destination never holds a
    // partial or unreadable M4A, and an earlier file there survives a failure.
    const QString partial = destination + QStringLiteral(".exporting");
    removeFile(partial);
    const RemoveOnExit cleanup(partial);
    const std::optional<Remuxed> done = remux(source, partial, adts);
    if (!done || (scan && done->packets != scan->frames)) {
        throw RecorderError::exportFailed();
    }
    if (!flushFile(partial) || !readsBack(partial, *done)) {
        throw RecorderError::exportFailed();
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        throw RecorderError::exportFailed();
    }
    flushFolder(parentFolder(destination));
    return {done->duration(), false};
}

AudioExport::Exported AudioExport::exportRecording(const QStringList& segments, const QString& joinedPath,
                                                   const QString& output, bool joinAlways)
{
    if (segments.isEmpty()) {
        throw RecorderError::exportFailed();
    }
    QStringList aac;
    for (const QString& segment : segments) {
        if (hasAACExtension(segment)) {
            aac.append(segment);
        }
    }
    const bool direct = aac.isEmpty() || (segments.size() == 1 && aac.size() == 1 && !joinAlways);
    if (direct) {
        try {
            return exportM4A(segments.first(), output);
        } catch (const std::exception&) {
            if (aac.isEmpty()) {
                throw;
            }
            log(QStringLiteral("export: direct export failed; joining frames and retrying"));
        }
    }
    const ADTS::Scan joined = ADTS::join(aac, joinedPath);
    const RemoveOnExit cleanup(joinedPath);
    if (joined.frames == 0) {
        throw RecorderError::exportFailed();
    }
    Exported exported = exportM4A(joinedPath, output);
    exported.joined = true;
    return exported;
}

std::optional<double> AudioExport::duration(const QString& path)
{
    beginFFmpegWork();
    if (hasAACExtension(path)) {
        if (const auto scan = ADTS::scanFile(path); scan && scan->frames > 0) {
            return ADTS::duration(*scan);
        }
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        return std::nullopt;
    }
    const Input input = openInput(path, false);
    if (!input) {
        return std::nullopt;
    }
    const int index = bestAudioStream(input.get());
    if (index < 0) {
        return std::nullopt;
    }
    return streamDuration(input.get(), index);
}

bool AudioExport::isReadable(const QString& path)
{
    beginFFmpegWork();
    if (hasAACExtension(path)) {
        const auto scan = ADTS::scanFile(path);
        return scan && scan->frames > 0;
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        return false;
    }
    const Input input = openInput(path, false);
    if (!input) {
        return false;
    }
    const int index = bestAudioStream(input.get());
    if (index < 0 || avcodec_find_decoder(input->streams[index]->codecpar->codec_id) == nullptr) {
        return false;
    }
    const std::optional<double> seconds = streamDuration(input.get(), index);
    return seconds.has_value() && *seconds > 0;
}

} // namespace jg
