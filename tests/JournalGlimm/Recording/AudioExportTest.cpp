/*
 * Drives AudioExport with real files in a temporary folder: segments are generated, cut, damaged
 * or replaced by noise, then exported to M4A. The result is judged by its length and header and,
 * where the audio was encoded anew, by decoding it and measuring its pitch. Flags in the result
 * and log lines tell apart the ways to an M4A: a direct copy, a copy of joined frames, and a
 * re-encoding. Many tests also look at what is left in the folder, since sources must stay byte
 * for byte and temporary files must be gone.
 */
#include "JournalGlimm/Recording/AudioExport.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <stdexcept>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString recordingID = QStringLiteral("2026-03-01_081500_abcde");

// Collects log lines while it lives; FFmpeg may log from its own calls, so
// the sink is guarded.
class LogLines {
public:
    // The sink holds a bare pointer to this object, so the object must stay where it is for as
    // long as the sink is set.
    LogLines()
    {
        setLogSink([this](const QString& line) {
            const QMutexLocker locker(&m_mutex);
            m_lines.append(line);
        });
    }
    // The body runs before the members are destroyed, so the sink is replaced by an empty one
    // while the mutex and the list still exist.
    ~LogLines() { setLogSink({}); }
    // Hands out a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    QStringList lines() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    // Takes no lock of its own: lines() locks, and QMutex is not recursive, so holding it here
    // during that call would deadlock.
    bool contains(const QString& line) const { return lines().contains(line); }

private:
    // Mutable because the const lines() has to lock it too.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Gives each test its own folder and the paths of one recording in it. The names come from
// RecordingMarker and RecordingFiles, so most tests follow when the naming changes; the test of a
// cut segment spells out the first segment's name in its expected log line.
class AudioExportTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.path() + u'/' + name; }
    QString segment(int index) const { return path(RecordingMarker::segmentName(recordingID, index)); }
    QString joined() const { return path(RecordingFiles::joinedName(recordingID)); }
    QString output() const { return path(RecordingFiles::exportedName(recordingID)); }

    // Returns the code of the RecorderError that an export throws; any other exception goes on to
    // the test framework. When the export succeeds, the test is marked as failed with ADD_FAILURE,
    // since FAIL cannot be used in a function that returns a value. The code returned then is one
    // that no caller here expects, so the comparison there fails as well.
    RecorderError::Code exportFailure(const QStringList& segments, bool joinAlways)
    {
        try {
            AudioExport::exportRecording(segments, joined(), output(), joinAlways);
        } catch (const RecorderError& error) {
            return error.code();
        }
        ADD_FAILURE() << "the export succeeded";
        return RecorderError::Code::alreadyRecording;
    }

    // Made anew for each test and deleted with its contents afterwards.
    QTemporaryDir m_folder;
};

// An AAC frame here stands for 1024 samples per channel, so the length follows from the frame
// count: 48 frames at 48000 Hz are 1.024 s. Tests compare with this where they need more precision
// than the seconds asked for, because a tone has to fill whole frames.
double secondsOf(const QByteArray& adts, double sampleRate)
{
    return double(AudioFixtures::frameOffsets(adts).size()) * 1024 / sampleRate;
}

// An M4A file: an MPEG-4 file whose major brand is "M4A ".
bool isM4A(const QString& path)
{
    // Bytes 0 to 3 hold the size of the first box, 4 to 7 its type and 8 to 11 the brand. Content
    // shorter than that gives shorter pieces, which compare as false.
    const QByteArray head = readFile(path).left(12);
    return head.mid(4, 4) == "ftyp" && head.mid(8, 4) == "M4A ";
}

QByteArray randomBytes(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        byte = char(random.bounded(256));
    }
    return bytes;
}

// ---- Audio the copy cannot carry, and what an M4A sounds like ----

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("pcm fixture: " + what);
}

// FFmpeg reports errors as negative numbers; zero and above pass, so a stream index can be checked
// the same way. The exception unwinds through the owning pointers in the callers, which free what
// was opened so far.
void check(int status, const char* what)
{
    if (status < 0) {
        fail(what);
    }
}

struct OutputFree {
    void operator()(AVFormatContext* output) const
    {
        // avformat_free_context does not close the file, so that has to happen first. The pointer
        // is null when writePcm fails before or in avio_open.
        if (output->pb != nullptr) {
            avio_closep(&output->pb);
        }
        avformat_free_context(output);
    }
};

// A 440 Hz tone as uncompressed samples in a WAV or CAF file, written with
// libavformat's muxers: audio no AAC copy can take.
struct Pcm {
    // The order of the fields matters, because the table of PCM cases fills them by position:
    // container, codec, rate, channels, seconds.
    const char* container = "wav";           // "wav" or "caf"
    AVCodecID codec = AV_CODEC_ID_PCM_S16LE; // _S16LE, _S16BE or _F32LE
    int sampleRate = 48000;
    int channels = 1;
    double seconds = 1.0;
};

// Encodes one sample in the byte order the codec names. The value has to lie within -1 and 1,
// since the 16-bit forms would overflow beyond that; 0.4 becomes 13107. Four bytes are reserved
// for the float, and the integer formats give back the first two.
QByteArray pcmSample(AVCodecID codec, double value)
{
    QByteArray bytes(4, '\0');
    switch (codec) {
    case AV_CODEC_ID_PCM_S16LE:
        qToLittleEndian<qint16>(qint16(std::lround(value * 32767)), bytes.data());
        return bytes.left(2);
    case AV_CODEC_ID_PCM_S16BE:
        qToBigEndian<qint16>(qint16(std::lround(value * 32767)), bytes.data());
        return bytes.left(2);
    case AV_CODEC_ID_PCM_F32LE:
        qToLittleEndian<float>(float(value), bytes.data());
        return bytes;
    default:
        fail("unsupported sample format");
    }
}

void writePcm(const QString& path, const Pcm& pcm)
{
    // libavformat fills in a raw pointer. The unique_ptr takes it over right after the check, so a
    // failure in any later step still closes and frees the output.
    AVFormatContext* rawOutput = nullptr;
    check(avformat_alloc_output_context2(&rawOutput, nullptr, pcm.container, nullptr), "muxer");
    const std::unique_ptr<AVFormatContext, OutputFree> output(rawOutput);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr) {
        fail("stream");
    }
    AVCodecParameters* parameters = stream->codecpar;
    // The stream must be described before the header is written, because the muxer takes the
    // format from these fields. For 16-bit stereo, block_align is 2 * 16 / 8 = 4 bytes, one sample
    // of both channels.
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = pcm.codec;
    parameters->sample_rate = pcm.sampleRate;
    av_channel_layout_default(&parameters->ch_layout, pcm.channels);
    parameters->bits_per_coded_sample = av_get_bits_per_sample(pcm.codec);
    parameters->block_align = pcm.channels * parameters->bits_per_coded_sample / 8;
    stream->time_base = AVRational{1, pcm.sampleRate};
    check(avio_open(&output->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), "open");
    check(avformat_write_header(output.get(), nullptr), "header");

    // A length of 0 seconds skips the loop and leaves a file with a header and a trailer but no
    // audio, which the last test relies on.
    const qint64 total = std::llround(pcm.seconds * pcm.sampleRate);
    for (qint64 start = 0; start < total; start += 1024) {
        // A packet holds 1024 samples per channel and the last one whatever is left: 48000 samples
        // make 46 full packets and one of 896.
        const qint64 count = std::min<qint64>(1024, total - start);
        QByteArray samples;
        for (qint64 i = start; i < start + count; ++i) {
            const double value = 0.4 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / pcm.sampleRate);
            // Channels are interleaved and carry the same value, so mixing them down keeps the
            // pitch.
            for (int channel = 0; channel < pcm.channels; ++channel) {
                samples += pcmSample(pcm.codec, value);
            }
        }
        const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                                    [](AVPacket* p) { av_packet_free(&p); });
        // av_write_frame leaves the packet with its caller, so the payload allocated here is freed
        // by the unique_ptr at the end of each pass.
        check(av_new_packet(packet.get(), int(samples.size())), "packet");
        std::memcpy(packet->data, samples.constData(), size_t(samples.size()));
        packet->pts = packet->dts = start;
        packet->duration = count;
        // avformat_write_header may replace the time base that was asked for, so timestamps
        // counted in samples are converted to the one the stream has now.
        av_packet_rescale_ts(packet.get(), AVRational{1, pcm.sampleRate}, stream->time_base);
        check(av_write_frame(output.get(), packet.get()), "write");
    }
    // Must come last: sizes that were not known while writing, such as the length of the audio
    // data, are completed here.
    check(av_write_trailer(output.get()), "trailer");
}

// What a player gets out of an audio file: its tracks, the first audio
// track's format, its decoded length (priming trimmed) and the pitch of its
// first channel.
struct Heard {
    unsigned int tracks = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    double frequency = 0;
};

// Decodes the audio track with FFmpeg directly, so the result does not rest on what AudioExport
// says about its own file. A file that does not open gives an empty Heard, which the tests notice
// by its zero tracks; failures in setting up the decoder throw.
Heard listenTo(const QString& path)
{
    Heard heard;
    AVFormatContext* rawInput = nullptr;
    if (avformat_open_input(&rawInput, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return heard;
    }
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
        rawInput, [](AVFormatContext* context) { avformat_close_input(&context); });
    check(avformat_find_stream_info(input.get(), nullptr), "stream info");
    heard.tracks = input->nb_streams;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    check(index, "audio track");
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    heard.codec = parameters->codec_id;
    heard.sampleRate = parameters->sample_rate;
    heard.channels = parameters->ch_layout.nb_channels;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    const std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
        avcodec_alloc_context3(codec), [](AVCodecContext* context) { avcodec_free_context(&context); });
    check(avcodec_parameters_to_context(decoder.get(), parameters), "decoder parameters");
    check(avcodec_open2(decoder.get(), codec, nullptr), "decoder");
    const std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                             [](AVFrame* f) { av_frame_free(&f); });
    const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                                [](AVPacket* p) { av_packet_free(&p); });
    std::vector<float> first; // the first channel, as floats
    // Takes out the frames the decoder has ready until it wants more input or reports the end. The
    // first plane belongs to the first channel, so the vector's size counts samples per channel,
    // whatever the number of channels.
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            if (frame->format != AV_SAMPLE_FMT_FLTP) {
                fail("decoder gives no planar float");
            }
            const auto* samples = reinterpret_cast<const float*>(frame->extended_data[0]);
            first.insert(first.end(), samples, samples + frame->nb_samples);
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // A packet the decoder refuses is passed over, so damage shows as a shorter length and not
        // as an exception.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            receive();
        }
        // av_read_frame hands over a new reference each time, which must be dropped before the
        // packet is filled again, also for packets of other streams.
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input has ended, so that it gives out the frames it
    // still holds. Without it the end of the audio could be missing from the length.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();

    heard.seconds = double(first.size()) / heard.sampleRate;
    // Periods between the first and the last upward crossing; the swing
    // through ±0.1 keeps coding noise around zero from counting twice.
    std::vector<size_t> crossings;
    bool below = false;
    for (size_t i = 0; i < first.size(); ++i) {
        // The tone's first rise from zero is not counted, because no dip below -0.1 came before
        // it. Values between the two limits change nothing.
        if (first[i] < -0.1f) {
            below = true;
        } else if (below && first[i] > 0.1f) {
            below = false;
            crossings.push_back(i);
        }
    }
    if (crossings.size() > 2) {
        // The crossings enclose one period fewer than their number. At 48000 Hz, 101 crossings
        // spread over 10909 samples span about 0.2273 s, and 100 periods in that time give 440 Hz.
        // With two crossings or fewer the frequency stays 0.
        const double span = double(crossings.back() - crossings.front()) / heard.sampleRate;
        heard.frequency = double(crossings.size() - 1) / span;
    }
    return heard;
}

// Makes an ADTS frame undecodable while its header stays valid: its payload
// now opens with an LFE element, which a mono stream has no channel for.
void damageFrame(QByteArray& adts, qint64 offset)
{
    // An ADTS header without a checksum has 7 bytes, so this is the first byte of the payload; a
    // frame with a checksum would need another offset. The top three bits name the element, and
    // 0x60 sets them to 3, the LFE element. No length changes, so the frames after it are still
    // found.
    adts[offset + 7] = char(0x60);
}

} // namespace

TEST(RecorderErrorTest, EachErrorReadsAsItsSentence)
{
    const struct {
        RecorderError error;
        const char* name;
        const char* text;
    } cases[] = {
        {RecorderError::alreadyRecording(), "alreadyRecording", "A recording is already running."},
        {RecorderError::couldNotStart(), "couldNotStart",
         "The microphone could not start. Check your input device."},
        {RecorderError::notRecording(), "notRecording", "Nothing is being recorded."},
        {RecorderError::exportFailed(), "exportFailed", "The recording could not be saved as audio."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.codeName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        // what() has to give the same sentence as errorDescription(), for code that catches the
        // error as a plain std::exception.
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST_F(AudioExportTest, ThreeSegmentsBecomeOneM4AAsLongAsTheirSum)
{
    const QByteArray parts[] = {
        AudioFixtures::writeADTS(segment(1), {.seconds = 1.0}),
        AudioFixtures::writeADTS(segment(2), {.seconds = 0.5, .frequency = 660}),
        AudioFixtures::writeADTS(segment(3), {.seconds = 1.5, .frequency = 880}),
    };
    double sum = 0;
    for (int index = 1; index <= 3; ++index) {
        sum += AudioExport::duration(segment(index)).value_or(0);
    }
    // ADTS segments put end to end are themselves an ADTS stream, so one frame count over all the
    // bytes gives the expected sum. The tolerance leaves room for floating-point rounding and
    // nothing else.
    EXPECT_NEAR(sum, secondsOf(parts[0] + parts[1] + parts[2], 48000), 1e-9);

    const AudioExport::Exported exported =
        AudioExport::exportRecording({segment(1), segment(2), segment(3)}, joined(), output(), false);
    // Joining was not asked for, but several segments need it anyway.
    EXPECT_TRUE(exported.joined);
    EXPECT_NEAR(exported.duration, sum, 0.1);
    EXPECT_TRUE(isM4A(output()));
    EXPECT_TRUE(AudioExport::isReadable(output()));
    EXPECT_NEAR(AudioExport::duration(output()).value_or(0), sum, 0.1);
    EXPECT_FALSE(QFileInfo::exists(joined()));
    EXPECT_FALSE(QFileInfo::exists(output() + ".exporting"));
    // The segments stay for the caller, who deletes them once it has the file.
    for (int index = 1; index <= 3; ++index) {
        EXPECT_EQ(readFile(segment(index)), parts[index - 1]);
    }
}

TEST_F(AudioExportTest, OneWholeSegmentIsRemuxedDirectlyUnlessJoiningIsAskedFor)
{
    AudioFixtures::writeADTS(segment(1), {.seconds = 1.0, .sampleRate = 44100, .channels = 2});
    const double seconds = AudioExport::duration(segment(1)).value_or(0);

    // The second pass finds the first pass's file at the output path, so it also shows that an
    // export replaces an earlier one.
    for (const bool joinAlways : {false, true}) {
        const AudioExport::Exported exported =
            AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
        EXPECT_EQ(exported.joined, joinAlways);
        EXPECT_NEAR(exported.duration, seconds, 1e-6);
        EXPECT_NEAR(AudioExport::duration(output()).value_or(0), seconds, 0.01);
        EXPECT_FALSE(QFileInfo::exists(joined()));
    }
}

TEST_F(AudioExportTest, SegmentCutMidFrameExportsItsWholeFramesAndLogsTheDroppedBytes)
{
    const QByteArray adts = AudioFixtures::writeADTS(segment(1), {.seconds = 1.0});
    const QList<qint64> offsets = AudioFixtures::frameOffsets(adts);
    // Keeps the 7 header bytes and 3 payload bytes of the last frame, which are the 10 bytes the
    // expected log line reports.
    const qint64 cutAt = offsets.last() + 10;
    AudioFixtures::truncateFile(segment(1), cutAt);
    // The cut frame does not count: of 48 frames 47 would remain, and 47 * 1024 / 48000 is about
    // 1.003 s.
    const double wholeFrames = double(offsets.size() - 1) * 1024 / 48000;
    const QString dropped = "adts: " + recordingID + ".aac: dropped 10 cut-off byte(s)";

    for (const bool joinAlways : {true, false}) {
        // A new collector for each pass keeps the retry line of one pass from counting in the
        // other.
        LogLines log;
        const AudioExport::Exported exported =
            AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
        EXPECT_TRUE(exported.joined);
        EXPECT_NEAR(exported.duration, wholeFrames, 1e-6);
        EXPECT_NEAR(AudioExport::duration(output()).value_or(0), wholeFrames, 0.01);
        EXPECT_TRUE(log.contains(dropped)) << log.lines().join('\n').toStdString();
        // Without joining asked for, the direct remux refuses the cut frame first.
        EXPECT_EQ(log.contains("export: direct export failed; joining frames and retrying"), !joinAlways);
        EXPECT_FALSE(QFileInfo::exists(joined()));
        EXPECT_EQ(QFileInfo(segment(1)).size(), cutAt);
    }
}

TEST_F(AudioExportTest, GarbageSegmentFailsTheExportAndLosesNothing)
{
    const QByteArray garbage = randomBytes(20000, 7);
    writeFile(segment(1), garbage);
    // Noise has to fail on both routes, when the export starts with a direct copy and when it
    // starts by joining.
    EXPECT_EQ(exportFailure({segment(1)}, false), RecorderError::Code::exportFailed);
    EXPECT_EQ(exportFailure({segment(1)}, true), RecorderError::Code::exportFailed);
    EXPECT_FALSE(QFileInfo::exists(output()));
    EXPECT_FALSE(QFileInfo::exists(output() + ".exporting"));
    EXPECT_FALSE(QFileInfo::exists(joined()));
    EXPECT_EQ(readFile(segment(1)), garbage);

    // Beside a good segment, a garbage one is skipped and the good one saved.
    const QByteArray good = AudioFixtures::writeADTS(segment(2), {.seconds = 0.5});
    const AudioExport::Exported exported =
        AudioExport::exportRecording({segment(1), segment(2)}, joined(), output(), false);
    // The tight tolerance shows that the garbage adds nothing to the length, not even a single
    // frame.
    EXPECT_NEAR(exported.duration, secondsOf(good, 48000), 1e-6);
    EXPECT_EQ(readFile(segment(1)), garbage);
}

TEST_F(AudioExportTest, HostileFramesNeverCrashAndAFailureLeavesNoFile)
{
    // Valid-looking headers around payloads that are not AAC: channel layouts
    // that need a program config element, CRC headers, rates that disagree,
    // random bytes, and the largest frame a header can describe.
    QByteArray pceFrames;
    for (int i = 0; i < 20; ++i) {
        // The random payload replaces 193 bytes, 200 less the 7 of the header, so the frame keeps
        // the length its header states. The channel configuration has three bits, the lowest of
        // byte 2 and the top two of byte 3, and clearing both parts makes it 0.
        QByteArray frame = AudioFixtures::syntheticFrame(200);
        frame[2] = char(frame[2] & ~0x01);
        frame[3] = char(frame[3] & 0x3F); // channel configuration 0
        frame.replace(7, 193, randomBytes(193, quint32(i)));
        pceFrames += frame;
    }
    QByteArray crcFrames;
    QByteArray mixedRates;
    for (int i = 0; i < 20; ++i) {
        crcFrames += AudioFixtures::syntheticFrame(64, 3, true);
        // The rate index runs from 0 to 12 and starts again, so neighbouring frames state
        // different sample rates.
        mixedRates += AudioFixtures::syntheticFrame(64, i % 13);
    }
    const QByteArray cases[] = {
        pceFrames,
        crcFrames,
        mixedRates,
        AudioFixtures::syntheticFrame(8191).replace(7, 8184, randomBytes(8184, 3)),
        AudioFixtures::syntheticFrame(8) + randomBytes(5000, 11),
    };
    for (const QByteArray& data : cases) {
        writeFile(segment(1), data);
        for (const bool joinAlways : {false, true}) {
            // Either outcome is allowed, but it has to be a clean one: a readable file with some
            // length, or exportFailed and no file. An exception of another type fails the test.
            try {
                const AudioExport::Exported exported =
                    AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
                EXPECT_GT(exported.duration, 0);
                EXPECT_TRUE(AudioExport::isReadable(output()));
                // A failed export keeps an earlier file, so one left here would make the catch
                // branch of a later pass report a leftover that is none.
                QFile::remove(output());
            } catch (const RecorderError& error) {
                EXPECT_EQ(error.code(), RecorderError::Code::exportFailed);
                EXPECT_FALSE(QFileInfo::exists(output()));
            }
            EXPECT_FALSE(QFileInfo::exists(joined()));
            EXPECT_EQ(readFile(segment(1)), data);
        }
    }
}

TEST_F(AudioExportTest, FailedExportsThrowExportFailedAndKeepAnEarlierFile)
{
    // Two inputs with nothing to export: no segments at all, then an empty segment beside a
    // missing one.
    EXPECT_EQ(exportFailure({}, false), RecorderError::Code::exportFailed);
    writeFile(segment(1), QByteArray());
    EXPECT_EQ(exportFailure({segment(1), path("missing.aac")}, false), RecorderError::Code::exportFailed);
    EXPECT_FALSE(QFileInfo::exists(joined()));

    // A previous export at the destination is replaced only by a verified one.
    writeFile(output(), "earlier export");
    EXPECT_EQ(exportFailure({segment(1)}, true), RecorderError::Code::exportFailed);
    EXPECT_EQ(readFile(output()), "earlier export");

    // A destination folder that does not exist.
    AudioFixtures::writeADTS(segment(2), {.seconds = 0.3});
    // The joined file would go to a folder that exists and the M4A to one that does not, so a
    // joined file written before the failure must still be removed.
    EXPECT_THROW(AudioExport::exportRecording({segment(2)}, joined(), path("gone/out.m4a"), true),
                 RecorderError);
    EXPECT_FALSE(QFileInfo::exists(joined()));
}

TEST_F(AudioExportTest, FileOtherThanAACIsExportedDirectlyAndItsFailureIsNotJoined)
{
    AudioFixtures::writeM4A(path("memo.m4a"), {.seconds = 0.8});
    // Joining is asked for, yet joined comes back false, since an M4A is not a run of ADTS frames
    // that could be put together.
    const AudioExport::Exported exported =
        AudioExport::exportRecording({path("memo.m4a")}, joined(), output(), true);
    EXPECT_FALSE(exported.joined);
    EXPECT_NEAR(exported.duration, AudioExport::duration(path("memo.m4a")).value_or(0), 0.01);
    EXPECT_TRUE(isM4A(output()));

    writeFile(path(RecordingFiles::cafName(recordingID)), randomBytes(4000, 5));
    LogLines log;
    EXPECT_EQ(exportFailure({path(RecordingFiles::cafName(recordingID))}, true),
              RecorderError::Code::exportFailed);
    // The missing log line shows that the failure was final and was not followed by an attempt to
    // join.
    EXPECT_FALSE(log.contains("export: direct export failed; joining frames and retrying"));
    EXPECT_FALSE(QFileInfo::exists(joined()));
}

TEST_F(AudioExportTest, DurationAndReadabilityOfAudioFiles)
{
    const QByteArray adts = AudioFixtures::writeADTS(path("tone.aac"), {.seconds = 1.0, .sampleRate = 16000});
    // Checks that the extension is recognised in capitals too. On a file system that ignores case
    // the copy does nothing, since the target already exists, and both names then read the same
    // file.
    QFile::copy(path("tone.aac"), path("TONE.AAC"));
    AudioFixtures::writeM4A(path("tone.m4a"), {.seconds = 1.2, .sampleRate = 44100});
    writeFile(path("empty.aac"), QByteArray());
    writeFile(path("empty.m4a"), QByteArray());
    writeFile(path("garbage.aac"), randomBytes(3000, 1));
    writeFile(path("garbage.m4a"), randomBytes(3000, 2));
    writeFile(path("notes.mp3"), "Dear diary, this is not audio.\n");
    // A playlist dressed as audio must not lead the reader to other files.
    writeFile(path("playlist.m4a"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                                        path("tone.aac").toUtf8() + "\n#EXT-X-ENDLIST\n");

    const struct {
        QString name;
        std::optional<double> duration;
        bool readable;
    } cases[] = {
        {"tone.aac", secondsOf(adts, 16000), true},
        {"TONE.AAC", secondsOf(adts, 16000), true},
        {"tone.m4a", 1.2, true},
        {"missing.m4a", std::nullopt, false},
        {"missing.aac", std::nullopt, false},
        {"empty.aac", std::nullopt, false},
        {"empty.m4a", std::nullopt, false},
        {"garbage.aac", std::nullopt, false},
        {"garbage.m4a", std::nullopt, false},
        {"notes.mp3", std::nullopt, false},
        {"playlist.m4a", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::optional<double> duration = AudioExport::duration(path(c.name));
        EXPECT_EQ(duration.has_value(), c.duration.has_value()) << c.name.toStdString();
        // The lengths are compared when both exist; a mismatch in that has already been reported
        // by the check before.
        if (duration && c.duration) {
            // The encoder adds its priming and padding to the tone.
            EXPECT_NEAR(*duration, *c.duration, 0.1) << c.name.toStdString();
        }
        EXPECT_EQ(AudioExport::isReadable(path(c.name)), c.readable) << c.name.toStdString();
    }
}

TEST_F(AudioExportTest, RecordingsExportSideBySide)
{
    const QString ids[] = {"2026-03-01_081500_aaaaa", "2026-03-01_081500_bbbbb", "2026-03-01_081500_ccccc"};
    for (const QString& id : ids) {
        AudioFixtures::writeADTS(path(id + ".aac"), {.seconds = 0.6});
        AudioFixtures::writeADTS(path(id + ".part2.aac"), {.seconds = 0.4});
    }
    std::atomic<int> exported = 0;
    {
        // The threads are joined when the vector is destroyed at the end of this block, so the
        // count after it is read once the last export is done.
        std::vector<std::jthread> workers;
        for (const QString& id : ids) {
            // The id is copied into each thread, while the counter is shared by reference and so
            // has to be atomic. Segments, joined file and output all carry the id, so the exports
            // share a folder but no file.
            workers.emplace_back([&, id] {
                // An exception leaving the thread function would end the whole test process. It is
                // swallowed here and shows as a count below 3.
                try {
                    const auto result =
                        AudioExport::exportRecording({path(id + ".aac"), path(id + ".part2.aac")},
                                                     path(id + ".joined.aac"), path(id + ".m4a"), true);
                    // Segments of 0.6 s and 0.4 s make about 1 s, so more than 0.9 means that both
                    // went in.
                    if (result.duration > 0.9) {
                        ++exported;
                    }
                } catch (const std::exception&) {
                }
            });
        }
    }
    EXPECT_EQ(exported, 3);
    for (const QString& id : ids) {
        EXPECT_TRUE(AudioExport::isReadable(path(id + ".m4a")));
    }
}

TEST_F(AudioExportTest, PcmRecordingIsReencodedIntoAacM4AOfTheSameLengthAndPitch)
{
    const QString caf = RecordingFiles::cafName(recordingID);
    // The outer rate and channel count are those expected in the M4A; they differ from the
    // source's in the last two cases.
    const struct {
        QString name;
        Pcm pcm;
        int sampleRate;
        int channels;
    } cases[] = {
        {"memo.wav", {"wav", AV_CODEC_ID_PCM_S16LE, 48000, 1, 1.0}, 48000, 1},
        {caf, {"caf", AV_CODEC_ID_PCM_S16BE, 44100, 2, 0.7}, 44100, 2},
        {caf, {"caf", AV_CODEC_ID_PCM_F32LE, 22050, 1, 1.3}, 22050, 1},
        // A rate AAC has no tables for is resampled to 48 kHz, and more
        // channels than two are mixed down to stereo.
        {"memo.wav", {"wav", AV_CODEC_ID_PCM_S16LE, 50000, 1, 0.5}, 48000, 1},
        {"memo.wav", {"wav", AV_CODEC_ID_PCM_S16LE, 48000, 6, 0.6}, 48000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(c.pcm.sampleRate) + " Hz, " +
                     std::to_string(c.pcm.channels) + " channel(s)");
        writePcm(path(c.name), c.pcm);
        const QByteArray source = readFile(path(c.name));
        // Without this, a file from an earlier case could satisfy the checks that follow.
        QFile::remove(output());

        const AudioExport::Exported exported =
            AudioExport::exportRecording({path(c.name)}, joined(), output(), true);
        EXPECT_TRUE(exported.reencoded);
        // Joining was asked for here too, but PCM files hold no ADTS frames to join.
        EXPECT_FALSE(exported.joined);
        EXPECT_NEAR(exported.duration, c.pcm.seconds, 0.1);
        EXPECT_TRUE(isM4A(output()));
        EXPECT_NEAR(AudioExport::duration(output()).value_or(0), c.pcm.seconds, 0.1);

        const Heard heard = listenTo(output());
        EXPECT_EQ(heard.tracks, 1u);
        EXPECT_EQ(heard.codec, AV_CODEC_ID_AAC);
        EXPECT_EQ(heard.sampleRate, c.sampleRate);
        EXPECT_EQ(heard.channels, c.channels);
        EXPECT_NEAR(heard.seconds, c.pcm.seconds, 0.1);
        // The pitch tells real resampling from a changed label: samples taken at 50000 Hz but
        // played at 48000 Hz would sound at 440 * 48 / 50 = 422.4 Hz, outside the 5 Hz allowed.
        // The length would not give it away, as 0.5 s would become about 0.52 s.
        EXPECT_NEAR(heard.frequency, 440, 5);

        EXPECT_FALSE(QFileInfo::exists(joined()));
        EXPECT_FALSE(QFileInfo::exists(output() + ".exporting"));
        EXPECT_EQ(readFile(path(c.name)), source);
    }
}

TEST_F(AudioExportTest, SegmentThatCannotBeCopiedIsReencodedUnlessMostOfItIsDamaged)
{
    const QByteArray tone = AudioFixtures::adtsTone({.seconds = 1.0});
    // These offsets hold for the damaged copies as well, because damageFrame changes a byte and no
    // length.
    const QList<qint64> offsets = AudioFixtures::frameOffsets(tone);
    const double seconds = secondsOf(tone, 48000);

    // A damaged first frame makes the copied file fail its read-back; the
    // decoder skips that frame and takes the rest.
    QByteArray firstDamaged = tone;
    damageFrame(firstDamaged, offsets[0]);
    for (const bool joinAlways : {false, true}) {
        writeFile(segment(1), firstDamaged);
        LogLines log;
        const AudioExport::Exported exported =
            AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
        EXPECT_TRUE(exported.reencoded);
        EXPECT_EQ(exported.joined, joinAlways);
        // The frames themselves are well formed, so joining them again would not help; the failed
        // copy leads to re-encoding without that retry.
        EXPECT_FALSE(log.contains("export: direct export failed; joining frames and retrying"));
        EXPECT_NEAR(exported.duration, seconds, 0.1);
        const Heard heard = listenTo(output());
        EXPECT_EQ(heard.tracks, 1u);
        EXPECT_EQ(heard.codec, AV_CODEC_ID_AAC);
        EXPECT_EQ(heard.channels, 1);
        EXPECT_NEAR(heard.frequency, 440, 5);
        EXPECT_FALSE(QFileInfo::exists(joined()));
        EXPECT_EQ(readFile(segment(1)), firstDamaged);
    }

    // Half the frames damaged is no longer a recording to re-encode.
    QByteArray halfDamaged = tone;
    // Starting at frame 0 and taking every second one damages 24 of 48 frames, or 25 of 49.
    for (qsizetype frame = 0; frame < offsets.size(); frame += 2) {
        damageFrame(halfDamaged, offsets[frame]);
    }
    writeFile(segment(1), halfDamaged);
    writeFile(output(), "earlier export");
    EXPECT_EQ(exportFailure({segment(1)}, false), RecorderError::Code::exportFailed);
    EXPECT_EQ(readFile(output()), "earlier export");
    EXPECT_EQ(readFile(segment(1)), halfDamaged);
}

TEST_F(AudioExportTest, WhenCopyAndReencodingBothFailNothingIsWrittenAndTheSourceStays)
{
    QByteArray allDamaged = AudioFixtures::adtsTone({.seconds = 0.5});
    // The offsets are worked out once, before the loop changes the bytes, and the damage moves no
    // frame.
    for (const qint64 offset : AudioFixtures::frameOffsets(allDamaged)) {
        damageFrame(allDamaged, offset);
    }
    // GSM 6.10 in a WAV file: a codec the decoder could read but the export
    // keeps out of reach, like every codec no recording of ours is made with.
    QByteArray gsm = "RIFF" + QByteArray(4, '\0') + "WAVEfmt " + QByteArray::fromHex("14000000") +
                     QByteArray::fromHex("3100"
                                         "0100"
                                         "401f0000"
                                         "59060000"
                                         "4100"
                                         "0000"
                                         "0200"
                                         "4001") +
                     "data" + QByteArray::fromHex("b20c0000") + randomBytes(65 * 50, 9);
    // The RIFF size counts what follows its own field, so it is the file size less 8: here 3298
    // bytes in all give 3290. Four zero bytes kept its place until the total was known.
    qToLittleEndian<quint32>(quint32(gsm.size() - 8), gsm.data() + 4);

    // A CAF file with a proper header but no samples, so both the copy and the encoder come away
    // with nothing.
    writePcm(path("empty.caf"), {.container = "caf", .seconds = 0});
    const struct {
        QString name;
        QByteArray bytes; // empty: already written
    } cases[] = {
        {RecordingMarker::segmentName(recordingID, 1), allDamaged},
        {"memo.wav", gsm},
        {"empty.caf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (!c.bytes.isEmpty()) {
            writeFile(path(c.name), c.bytes);
        }
        const QByteArray source = readFile(path(c.name));
        // Each source is exported twice: with no earlier file none may appear, and with one it has
        // to survive unchanged.
        for (const bool earlierFile : {false, true}) {
            QFile::remove(output());
            if (earlierFile) {
                writeFile(output(), "earlier export");
            }
            EXPECT_EQ(exportFailure({path(c.name)}, false), RecorderError::Code::exportFailed);
            EXPECT_EQ(QFileInfo::exists(output()), earlierFile);
            if (earlierFile) {
                EXPECT_EQ(readFile(output()), "earlier export");
            }
            EXPECT_FALSE(QFileInfo::exists(output() + ".exporting"));
            EXPECT_FALSE(QFileInfo::exists(joined()));
            EXPECT_EQ(readFile(path(c.name)), source);
        }
    }
}

} // namespace jg
