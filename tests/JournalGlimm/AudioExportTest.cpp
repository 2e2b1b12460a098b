/*
 * Runs the export of recorded segments to a single M4A on real files in a temporary folder, then
 * reads back the destination, the intermediate joined file and the sources. The audio takes one of
 * two ways: a direct remux of a lone file, or a join of the ADTS frames first, when there are
 * several segments, when the caller asks for it, or when the remux of an AAC segment fails.
 * Failures arrive as RecorderError. Throughout, the segments must come out unchanged and the
 * intermediate files must be gone.
 */
#include "JournalGlimm/AudioExport.h"

#include "JournalCore/Log.h"
#include "JournalGlimm/RecorderError.h"
#include "JournalGlimm/RecordingFiles.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <thread>
#include <vector>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString recordingID = QStringLiteral("2026-03-01_081500_abcde");

// Collects log lines while it lives; FFmpeg may log from its own calls, so
// the sink is guarded.
class LogLines {
public:
    LogLines()
    {
        // The sink captures this object and replaces the one set before, so two collectors must
        // not overlap.
        setLogSink([this](const QString& line) {
            const QMutexLocker locker(&m_mutex);
            m_lines.append(line);
        });
    }
    // Takes the sink away before the members are destroyed, so a later log line cannot reach a
    // dead object.
    ~LogLines() { setLogSink({}); }
    QStringList lines() const
    {
        // Returns a copy made under the lock, so the caller can go through it while other threads
        // keep logging.
        const QMutexLocker locker(&m_mutex);
        return m_lines;
    }
    bool contains(const QString& line) const { return lines().contains(line); }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

class AudioExportTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.path() + u'/' + name; }
    // Index 1 gives the recording ID with .aac, the name the cut-frame test expects in the log.
    QString segment(int index) const { return path(RecordingMarker::segmentName(recordingID, index)); }
    QString joined() const { return path(RecordingFiles::joinedName(recordingID)); }
    QString output() const { return path(RecordingFiles::exportedName(recordingID)); }

    RecorderError::Code exportFailure(const QStringList& segments, bool joinAlways)
    {
        try {
            AudioExport::exportRecording(segments, joined(), output(), joinAlways);
        } catch (const RecorderError& error) {
            return error.code();
        }
        ADD_FAILURE() << "the export succeeded";
        // A success has already been recorded as a failure above. This code is one the callers do
        // not expect, so their comparison fails as well.
        return RecorderError::Code::alreadyRecording;
    }

    QTemporaryDir m_folder;
};

double secondsOf(const QByteArray& adts, double sampleRate)
{
    // An AAC frame holds 1024 samples per channel, so the length follows from the frame count
    // alone: 47 frames at 48000 Hz last 47 * 1024 / 48000, about 1.003 seconds.
    return double(AudioFixtures::frameOffsets(adts).size()) * 1024 / sampleRate;
}

// An M4A file: an MPEG-4 file whose major brand is "M4A ".
bool isM4A(const QString& path)
{
    // The file starts with a box: four bytes of size, the type "ftyp", then the major brand. A
    // shorter file yields shorter pieces that match neither text.
    const QByteArray head = readFile(path).left(12);
    return head.mid(4, 4) == "ftyp" && head.mid(8, 4) == "M4A ";
}

// The same seed gives the same bytes, so a failing case can be run again exactly.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        byte = char(random.bounded(256));
    }
    return bytes;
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
    // The code name, the sentence and what() are checked for each error, so a caller that sees
    // only a std::exception still gets the same sentence.
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.codeName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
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
        // An unreadable segment adds 0, which makes the sum too short and fails the comparison
        // below.
        sum += AudioExport::duration(segment(index)).value_or(0);
    }
    // ADTS frames each carry their own header, so the three files can be strung together and
    // counted as one. Both sides are pure frame arithmetic, hence the tiny tolerance; the exported
    // file gets a looser one.
    EXPECT_NEAR(sum, secondsOf(parts[0] + parts[1] + parts[2], 48000), 1e-9);

    const AudioExport::Exported exported =
        AudioExport::exportRecording({segment(1), segment(2), segment(3)}, joined(), output(), false);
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

    // The same segment goes through both ways, and the result says which was taken. The second
    // round writes over the first one's file, and the length must not depend on the route.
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
    // Leaves 10 bytes of the last frame: if it starts at byte 9000, the file ends at 9010. The
    // whole frames are then one fewer than the offsets, and the log must name exactly those 10
    // bytes.
    const qint64 cutAt = offsets.last() + 10;
    AudioFixtures::truncateFile(segment(1), cutAt);
    const double wholeFrames = double(offsets.size() - 1) * 1024 / 48000;
    const QString dropped = "adts: " + recordingID + ".aac: dropped 10 cut-off byte(s)";

    for (const bool joinAlways : {true, false}) {
        // A new collector for each round, so the retry line of one round cannot answer for the
        // other.
        LogLines log;
        const AudioExport::Exported exported =
            AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
        // True in both rounds: one asks for the join, the other falls back to it after the direct
        // remux fails.
        EXPECT_TRUE(exported.joined);
        EXPECT_NEAR(exported.duration, wholeFrames, 1e-6);
        EXPECT_NEAR(AudioExport::duration(output()).value_or(0), wholeFrames, 0.01);
        EXPECT_TRUE(log.contains(dropped)) << log.lines().join('\n').toStdString();
        // Without joining asked for, the direct remux refuses the cut frame first.
        EXPECT_EQ(log.contains("export: direct export failed; joining frames and retrying"), !joinAlways);
        EXPECT_FALSE(QFileInfo::exists(joined()));
        // The cut is left in the source as it was; the partial frame is dropped from the export
        // alone.
        EXPECT_EQ(QFileInfo(segment(1)).size(), cutAt);
    }
}

TEST_F(AudioExportTest, GarbageSegmentFailsTheExportAndLosesNothing)
{
    const QByteArray garbage = randomBytes(20000, 7);
    writeFile(segment(1), garbage);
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
    // Exactly the good segment's length, so nothing from the garbage was taken for frames.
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
        QByteArray frame = AudioFixtures::syntheticFrame(200);
        // The channel configuration is three bits wide, the lowest bit of byte 2 and the top two
        // of byte 3. Clearing them here and on the next line makes it 0.
        frame[2] = char(frame[2] & ~0x01);
        frame[3] = char(frame[3] & 0x3F); // channel configuration 0
        // The header without a CRC takes 7 of the 200 bytes, which leaves 193 for the payload. The
        // loop index as seed gives each frame different bytes.
        frame.replace(7, 193, randomBytes(193, quint32(i)));
        pceFrames += frame;
    }
    QByteArray crcFrames;
    QByteArray mixedRates;
    for (int i = 0; i < 20; ++i) {
        crcFrames += AudioFixtures::syntheticFrame(64, 3, true);
        // The remainder walks the rate index through 0 to 12, the values ADTS assigns to a
        // frequency, and then starts again, so neighbouring frames disagree.
        mixedRates += AudioFixtures::syntheticFrame(64, i % 13);
    }
    // The frame length field has 13 bits, so 8191 is its largest value, and 8184 bytes remain
    // after the header. The last case puts one tiny valid frame before bytes that follow no
    // format.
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
            // Either outcome is accepted, because a decoder-free copy may well take such frames. A
            // success must give a readable file of some length, and a failure must be exportFailed
            // with nothing left behind.
            try {
                const AudioExport::Exported exported =
                    AudioExport::exportRecording({segment(1)}, joined(), output(), joinAlways);
                EXPECT_GT(exported.duration, 0);
                EXPECT_TRUE(AudioExport::isReadable(output()));
                // Removed after a success, or the next round's check that a failure leaves no file
                // would find this one.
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
    // No segments at all, then one empty and one missing: there is not a single frame to save, and
    // each ends in the same error.
    EXPECT_EQ(exportFailure({}, false), RecorderError::Code::exportFailed);
    writeFile(segment(1), QByteArray());
    EXPECT_EQ(exportFailure({segment(1), path("missing.aac")}, false), RecorderError::Code::exportFailed);
    EXPECT_FALSE(QFileInfo::exists(joined()));

    // A previous export at the destination is replaced only by a verified one.
    writeFile(output(), "earlier export");
    // Segment 1 is still the empty file written above, so this export must fail, and the earlier
    // file has to survive it byte for byte.
    EXPECT_EQ(exportFailure({segment(1)}, true), RecorderError::Code::exportFailed);
    EXPECT_EQ(readFile(output()), "earlier export");

    // A destination folder that does not exist.
    AudioFixtures::writeADTS(segment(2), {.seconds = 0.3});
    // The joined file goes to a folder that exists while the destination's does not, so the
    // failure can come after joining, and the joined file must still be cleaned up.
    EXPECT_THROW(AudioExport::exportRecording({segment(2)}, joined(), path("gone/out.m4a"), true),
                 RecorderError);
    EXPECT_FALSE(QFileInfo::exists(joined()));
}

TEST_F(AudioExportTest, FileOtherThanAACIsExportedDirectlyAndItsFailureIsNotJoined)
{
    AudioFixtures::writeM4A(path("memo.m4a"), {.seconds = 0.8});
    // Joining is asked for, yet the result must say it did not happen: an M4A is no stream of ADTS
    // frames to join.
    const AudioExport::Exported exported =
        AudioExport::exportRecording({path("memo.m4a")}, joined(), output(), true);
    EXPECT_FALSE(exported.joined);
    EXPECT_NEAR(exported.duration, AudioExport::duration(path("memo.m4a")).value_or(0), 0.01);
    EXPECT_TRUE(isM4A(output()));

    writeFile(path(RecordingFiles::cafName(recordingID)), randomBytes(4000, 5));
    // The collector starts just before the failing export. The missing retry line shows that the
    // failure was final and the join was not tried on a file that is not AAC.
    LogLines log;
    EXPECT_EQ(exportFailure({path(RecordingFiles::cafName(recordingID))}, true),
              RecorderError::Code::exportFailed);
    EXPECT_FALSE(log.contains("export: direct export failed; joining frames and retrying"));
    EXPECT_FALSE(QFileInfo::exists(joined()));
}

TEST_F(AudioExportTest, DurationAndReadabilityOfAudioFiles)
{
    const QByteArray adts = AudioFixtures::writeADTS(path("tone.aac"), {.seconds = 1.0, .sampleRate = 16000});
    // The upper-case name checks that the extension is recognised whatever its case. Where the
    // file system ignores case the copy does nothing, and the name still leads to the same tone.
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

    // An empty duration stands for a file that cannot be measured. In these cases it goes together
    // with being unreadable.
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
        // Whether there is a duration is compared first; the values are looked at only when both
        // sides have one.
        EXPECT_EQ(duration.has_value(), c.duration.has_value()) << c.name.toStdString();
        if (duration && c.duration) {
            // The encoder adds its priming and padding to the tone.
            EXPECT_NEAR(*duration, *c.duration, 0.1) << c.name.toStdString();
        }
        EXPECT_EQ(AudioExport::isReadable(path(c.name)), c.readable) << c.name.toStdString();
    }
}

TEST_F(AudioExportTest, RecordingsExportSideBySide)
{
    // The IDs differ only in their last part, so each worker has its own segments, joined file and
    // destination in one shared folder.
    const QString ids[] = {"2026-03-01_081500_aaaaa", "2026-03-01_081500_bbbbb", "2026-03-01_081500_ccccc"};
    for (const QString& id : ids) {
        AudioFixtures::writeADTS(path(id + ".aac"), {.seconds = 0.6});
        AudioFixtures::writeADTS(path(id + ".part2.aac"), {.seconds = 0.4});
    }
    std::atomic<int> exported = 0;
    {
        // The inner scope matters: destroying the jthreads joins them, so all workers are done
        // before the count and the files are checked.
        std::vector<std::jthread> workers;
        for (const QString& id : ids) {
            workers.emplace_back([&, id] {
                // An exception leaving a thread would end the whole process. Caught here, it shows
                // as a count below 3.
                try {
                    const auto result =
                        AudioExport::exportRecording({path(id + ".aac"), path(id + ".part2.aac")},
                                                     path(id + ".joined.aac"), path(id + ".m4a"), true);
                    // The segments last about 0.6 and 0.4 seconds, together 1.0. The first alone
                    // would stay below 0.9, so passing means that both are in the file.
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

} // namespace jg
