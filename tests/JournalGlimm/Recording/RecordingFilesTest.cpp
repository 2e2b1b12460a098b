/*
 * Checks how the files of a recording are named, listed, scanned, joined and set aside. The
 * recording's id ties them together: a JSON marker stores it with a list of segments, and the
 * listing turns that list and the folder's contents into a playing order. The frame scan then
 * finds how much of a segment is whole, and the join copies just those parts into one output.
 * Files given up on move into a subfolder under a free name. The fixture keeps its recovery folder
 * one level inside a temporary directory, so files placed beside it show whether a name or path
 * can lead out.
 */
#include "JournalGlimm/Recording/RecordingFiles.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// Both are valid ids. The second belongs to a neighbouring recording in the same folder, whose
// files must not be taken for those of the first.
const QString filesRecordingID = QStringLiteral("2026-03-01_081500_abcde");
const QString otherID = QStringLiteral("2026-03-01_090000_fghjk");

// Collects log lines while it lives.
class FilesLogLines {
public:
    // The sink captures this object, so it has to stay where it is and alive for as long as lines
    // may be logged.
    FilesLogLines()
    {
        setLogSink([this](const QString& line) { m_lines.append(line); });
    }
    // Sets an empty sink and not the one that was there before, so the lifetimes of two of these
    // objects must not overlap.
    ~FilesLogLines() { setLogSink({}); }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// The recovery folder does not exist at first. It appears with the first file that touch writes,
// so a test that writes none has to create it itself.
class RecordingFilesTest : public ::testing::Test {
protected:
    QString folder() const { return m_folder.path() + QStringLiteral("/recovery"); }
    QString path(const QString& name) const { return folder() + u'/' + name; }
    QString touch(const QString& name, const QByteArray& bytes = "x") { return writeFile(path(name), bytes); }
    // Checks that each path lies directly in the recovery folder before cutting it down to its
    // name. A file with the right name in the wrong place would otherwise go unnoticed.
    QStringList names(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& p : paths) {
            EXPECT_EQ(QFileInfo(p).absolutePath(), folder());
            result.append(QFileInfo(p).fileName());
        }
        return result;
    }

    QTemporaryDir m_folder;
};

// Puts frames back to back, each as long in total as its number says: frames({100, 120, 90}) gives
// 310 bytes. The scan reads rate index 3 as 48000 Hz and 4 as 44100 Hz.
QByteArray frames(std::initializer_list<int> lengths, int rateIndex = 3)
{
    QByteArray data;
    for (const int length : lengths) {
        data += AudioFixtures::syntheticFrame(length, rateIndex);
    }
    return data;
}

// The text needs its "Z", because Qt takes an ISO time without a zone as local time.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

} // namespace

// ---- Names ----

TEST_F(RecordingFilesTest, SegmentNamesAndTheirPlayingOrder)
{
    // The first segment carries no part number, and index 0 gives the same name as 1; numbers show
    // from the second segment on.
    EXPECT_EQ(RecordingMarker::segmentName(filesRecordingID, 1), filesRecordingID + ".aac");
    EXPECT_EQ(RecordingMarker::segmentName(filesRecordingID, 0), filesRecordingID + ".aac");
    EXPECT_EQ(RecordingMarker::segmentName(filesRecordingID, 2), filesRecordingID + ".part2.aac");

    // A part number that cannot be read, or is negative, gives the largest index. Such a file
    // sorts behind the numbered parts and is still kept in the recording.
    const qint64 last = std::numeric_limits<qint64>::max();
    const struct {
        QString name;
        qint64 index;
    } cases[] = {
        {filesRecordingID + ".aac", 1},         {filesRecordingID + ".part2.aac", 2},
        {filesRecordingID + ".part10.aac", 10}, {filesRecordingID + ".partx.aac", last},
        {filesRecordingID + ".part.aac", last}, {filesRecordingID + ".part-3.aac", last},
        {filesRecordingID + ".odd.aac", last},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingFiles::partIndex(c.name, filesRecordingID), c.index) << c.name.toStdString();
    }
}

TEST_F(RecordingFilesTest, OnlyBareNamesOfAValidRecordingIDCountAsItsFiles)
{
    EXPECT_EQ(RecordingFiles::markerName(filesRecordingID), filesRecordingID + ".recording.json");
    EXPECT_EQ(RecordingFiles::joinedName(filesRecordingID), filesRecordingID + ".joined.aac");
    EXPECT_EQ(RecordingFiles::exportedName(filesRecordingID), filesRecordingID + ".m4a");

    // The text before ".recording.json" has to be a valid id by itself, so a path in front, an
    // empty id or a further ending such as ".tmp" gives no id.
    const struct {
        QString name;
        std::optional<QString> id;
    } markers[] = {
        {filesRecordingID + ".recording.json", filesRecordingID},
        {"notanid.recording.json", std::nullopt},
        {"../" + filesRecordingID + ".recording.json", std::nullopt},
        {filesRecordingID + ".recording.json.tmp", std::nullopt},
        {filesRecordingID + ".aac", std::nullopt},
        {".recording.json", std::nullopt},
    };
    for (const auto& c : markers) {
        EXPECT_EQ(RecordingFiles::idFromMarkerName(c.name), c.id) << c.name.toStdString();
    }

    // A segment name starts with a valid id, ends in lower-case ".aac" and holds no path
    // separator. The joined file does not count, or its audio would be played a second time next
    // to the segments it was made from. In the last two rows the name fits the id, but the id
    // itself is not valid.
    const struct {
        QString name;
        QString id;
        bool segment;
    } segments[] = {
        {filesRecordingID + ".aac", filesRecordingID, true},
        {filesRecordingID + ".part2.aac", filesRecordingID, true},
        {filesRecordingID + ".partx.aac", filesRecordingID, true},
        {filesRecordingID + ".joined.aac", filesRecordingID, false},
        {filesRecordingID + ".m4a", filesRecordingID, false},
        {filesRecordingID + ".AAC", filesRecordingID, false},
        {otherID + ".aac", filesRecordingID, false},
        {filesRecordingID + ".x/../../escape.aac", filesRecordingID, false},
        {"../" + filesRecordingID + ".aac", filesRecordingID, false},
        {"../x.aac", "..", false},
        {"x.aac", "x", false},
    };
    for (const auto& c : segments) {
        EXPECT_EQ(RecordingFiles::isSegmentName(c.name, c.id), c.segment) << c.name.toStdString();
    }
}

// ---- Listing ----

TEST_F(RecordingFilesTest, MarkerListDecidesOrderAndLaterSegmentsFollowByPartIndex)
{
    // Part 10 is created before part 9, and the joined, exported, marker and CAF files lie among
    // the segments, so neither the order of creation nor the shared id is enough to get the list
    // right.
    for (const char* suffix : {".aac", ".part2.aac", ".part10.aac", ".part9.aac", ".joined.aac", ".m4a",
                               ".recording.json", ".caf"}) {
        touch(filesRecordingID + suffix);
    }
    touch(otherID + ".aac");
    touch(otherID + ".part2.aac");

    // Listed files that exist come first, in the marker's order; the remaining segments follow by
    // part number. A list of part 9 and the first segment is thus continued with parts 2 and 10.
    // The comparison is by number: as text, "part10" would come before "part9".
    const struct {
        std::optional<QStringList> listed;
        QStringList expected;
    } cases[] = {
        {QStringList{filesRecordingID + ".aac"},
         {filesRecordingID + ".aac", filesRecordingID + ".part2.aac", filesRecordingID + ".part9.aac",
          filesRecordingID + ".part10.aac"}},
        {std::nullopt,
         {filesRecordingID + ".aac", filesRecordingID + ".part2.aac", filesRecordingID + ".part9.aac",
          filesRecordingID + ".part10.aac"}},
        {QStringList{filesRecordingID + ".part9.aac", filesRecordingID + ".aac"},
         {filesRecordingID + ".part9.aac", filesRecordingID + ".aac", filesRecordingID + ".part2.aac",
          filesRecordingID + ".part10.aac"}},
        // Gone from disk: left out.
        {QStringList{filesRecordingID + ".part3.aac", filesRecordingID + ".aac"},
         {filesRecordingID + ".aac", filesRecordingID + ".part2.aac", filesRecordingID + ".part9.aac",
          filesRecordingID + ".part10.aac"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(RecordingMarker::audioFiles(folder(), filesRecordingID, c.listed)), c.expected);
    }
}

TEST_F(RecordingFilesTest, CafFileIsTheRecordingOnlyWithoutAnySegment)
{
    touch(filesRecordingID + ".caf");
    touch(filesRecordingID + ".joined.aac");
    // The marker lists a segment that is not on disk, and the joined file is no segment, so the
    // CAF file is all that is left to play.
    EXPECT_EQ(names(RecordingMarker::audioFiles(folder(), filesRecordingID,
                                                QStringList{filesRecordingID + ".aac"})),
              QStringList{filesRecordingID + ".caf"});
    // A single segment is enough to displace the CAF file, even if it is a later part and the
    // first one is missing.
    touch(filesRecordingID + ".part2.aac");
    EXPECT_EQ(names(RecordingMarker::audioFiles(folder(), filesRecordingID, std::nullopt)),
              QStringList{filesRecordingID + ".part2.aac"});
    // A folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(
        RecordingMarker::audioFiles(m_folder.path() + "/missing", filesRecordingID, std::nullopt).isEmpty());
}

// The marker's list is treated as outside input. Names with a path, names of another recording,
// folders, empty names and repeats drop out, which leaves the one real segment.
TEST_F(RecordingFilesTest, NamesFromAHostileMarkerNeverLeaveTheRecoveryFolder)
{
    touch(filesRecordingID + ".aac");
    // Both files outside the folder really exist, so it is their names that have to keep them out
    // and not a failed look-up on disk.
    writeFile(m_folder.path() + "/outside.aac", "x");
    writeFile(m_folder.path() + "/" + filesRecordingID + ".part2.aac", "x");
    QDir(folder()).mkdir(filesRecordingID + ".part3.aac"); // a folder is no audio file
    const QStringList listed{
        "../outside.aac",
        "../" + filesRecordingID + ".part2.aac",
        m_folder.path() + "/outside.aac",
        otherID + ".aac",
        filesRecordingID + ".aac",
        filesRecordingID + ".aac", // listed twice, played once
        filesRecordingID + ".part3.aac",
        "",
    };
    EXPECT_EQ(names(RecordingMarker::audioFiles(folder(), filesRecordingID, listed)),
              QStringList{filesRecordingID + ".aac"});
    // An id that is not an entry id names nothing at all.
    touch("x.aac");
    // The file exists and the list names it, but "x" is not a valid id, so the result is empty.
    EXPECT_TRUE(RecordingMarker::audioFiles(folder(), "x", QStringList{"x.aac"}).isEmpty());
    EXPECT_TRUE(RecordingMarker::audioFiles(folder(), "../recovery/x", std::nullopt).isEmpty());
}

// ---- Marker ----

TEST_F(RecordingFilesTest, WrittenMarkerIsOneSortedLineWithWholeSecondDates)
{
    RecordingMarker marker;
    marker.id = filesRecordingID;
    // The fraction is cut off and not rounded: 08:15:00.789 is written as 08:15:00.
    marker.createdAt = utc("2026-03-01T08:15:00.789Z");
    marker.segments = QStringList{filesRecordingID + ".aac", filesRecordingID + ".part2.aac"};
    marker.elapsed = 42.5;
    marker.state = RecordingMarker::rawValue(RecordingMarker::State::pausedForSleep);
    // A time at one hour east of UTC: 09:15:42.120 there has to be written as 08:15:42 with a "Z".
    marker.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 42, 120), QTimeZone(3600));

    const QString markerPath = path(RecordingFiles::markerName(filesRecordingID));
    QDir().mkpath(folder());
    marker.write(markerPath);
    // Compared byte for byte, so the alphabetical order of the keys, the missing spaces and the
    // missing line break at the end are all part of the format.
    EXPECT_EQ(readFile(markerPath), "{\"createdAt\":\"2026-03-01T08:15:00Z\",\"elapsed\":42.5,\"id\":\"" +
                                        filesRecordingID.toUtf8() + "\",\"segments\":[\"" +
                                        filesRecordingID.toUtf8() + ".aac\",\"" + filesRecordingID.toUtf8() +
                                        ".part2.aac\"],\"state\":\"pausedForSleep\",\"updatedAt\":"
                                        "\"2026-03-01T08:15:42Z\"}");
    // The marker is alone in the folder, so the write has left no temporary file behind.
    EXPECT_EQ(namesIn(folder()), QStringList{RecordingFiles::markerName(filesRecordingID)});

    // Only whole seconds reach the file, so what is read back equals the marker only after both
    // dates have lost their fraction.
    RecordingMarker expected = marker;
    expected.createdAt = utc("2026-03-01T08:15:00Z");
    expected.updatedAt = utc("2026-03-01T08:15:42Z");
    EXPECT_EQ(RecordingMarker::read(markerPath), expected);
    EXPECT_TRUE(RecordingMarker::read(markerPath).hasState(RecordingMarker::State::pausedForSleep));

    // A value JSON cannot hold is refused before the file is touched.
    RecordingMarker broken = marker;
    broken.elapsed = std::nan("");
    EXPECT_THROW(broken.write(markerPath), JSONCodingError);
    EXPECT_EQ(RecordingMarker::read(markerPath), expected);
}

// These strings are stored in marker files. Renaming one would keep markers already on disk from
// being recognised in that state, so each spelling is checked in both directions.
TEST_F(RecordingFilesTest, MarkerStatesKeepTheirRawValues)
{
    using State = RecordingMarker::State;
    const struct {
        State state;
        const char* raw;
    } cases[] = {
        {State::recording, "recording"},
        {State::paused, "paused"},
        {State::pausedForSleep, "pausedForSleep"},
        {State::deviceLost, "deviceLost"},
        {State::interrupted, "interrupted"},
        {State::stopping, "stopping"},
        {State::exported, "exported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingMarker::rawValue(c.state), QString::fromLatin1(c.raw));
        EXPECT_EQ(RecordingMarker::stateFromRawValue(QString::fromLatin1(c.raw)), c.state);
    }
    // The match is case-sensitive, and an unknown word gives no state instead of an error.
    EXPECT_EQ(RecordingMarker::stateFromRawValue("Exported"), std::nullopt);
}

// Decoding is lenient about what is absent and strict about what is there. An optional field that
// is missing or null stays unset and an unknown key is ignored, but a present field of the wrong
// type makes the whole marker fail.
TEST_F(RecordingFilesTest, DecodingNeedsOnlyAValidIDAndCreationDate)
{
    const QByteArray id = filesRecordingID.toUtf8();
    const RecordingMarker minimal =
        RecordingMarker::decode("{\"id\":\"" + id + "\",\"createdAt\":\"2026-03-01T08:15:00Z\"}");
    EXPECT_EQ(minimal.id, filesRecordingID);
    EXPECT_EQ(minimal.createdAt, utc("2026-03-01T08:15:00Z"));
    EXPECT_FALSE(minimal.segments || minimal.elapsed || minimal.state || minimal.updatedAt);

    // 09:15 at +01:00 is the same instant as 08:15 UTC, so this marker has to equal the minimal
    // one.
    const RecordingMarker withNulls = RecordingMarker::decode(
        "{\"id\":\"" + id +
        "\",\"createdAt\":\"2026-03-01T09:15:00+01:00\",\"segments\":null,\"elapsed\":null,"
        "\"state\":null,\"updatedAt\":null,\"future\":[1,2]}");
    EXPECT_EQ(withNulls, minimal);

    // A date with fractional seconds is refused on reading, which fits the writer cutting them
    // off. The last text but one lacks nothing except its closing brace, as a file cut short
    // might.
    const QByteArray refused[] = {
        "{\"id\":\"" + id + "\"}",
        "{\"createdAt\":\"2026-03-01T08:15:00Z\"}",
        "{\"id\":\"" + id + "\",\"createdAt\":12}",
        "{\"id\":\"" + id + "\",\"createdAt\":\"yesterday\"}",
        "{\"id\":\"" + id + "\",\"createdAt\":\"2026-03-01T08:15:00.250Z\"}",
        "{\"id\":\"" + id + "\",\"createdAt\":\"2026-03-01T08:15:00Z\",\"segments\":\"a.aac\"}",
        "{\"id\":\"" + id + "\",\"createdAt\":\"2026-03-01T08:15:00Z\",\"updatedAt\":\"soon\"}",
        "{\"id\":\"../../etc\",\"createdAt\":\"2026-03-01T08:15:00Z\"}",
        "{\"id\":\"" + id + "\",\"createdAt\":\"2026-03-01T08:15:00Z\"",
        "",
    };
    for (const QByteArray& json : refused) {
        EXPECT_THROW(RecordingMarker::decode(json), JSONCodingError) << json.toStdString();
    }
}

TEST_F(RecordingFilesTest, MarkerMustBeNamedForItsOwnID)
{
    RecordingMarker marker;
    marker.id = filesRecordingID;
    marker.createdAt = utc("2026-03-01T08:15:00Z");
    // The contents are a valid marker, but the file is named for the other id, so reading it has
    // to fail.
    writeFile(path(RecordingFiles::markerName(otherID)), marker.encoded());
    EXPECT_THROW(RecordingMarker::read(path(RecordingFiles::markerName(otherID))), JSONCodingError);
    // No file has this name, and the error type differs from the one above, so a caller can tell a
    // missing marker from a bad one.
    EXPECT_THROW(RecordingMarker::read(path(RecordingFiles::markerName(filesRecordingID))), JournalError);
}

// ---- Scanning ----

TEST_F(RecordingFilesTest, ScanCountsWholeValidFramesUntilTheFirstBadOffset)
{
    // The base for the rows below: 100 + 120 + 90 = 310 bytes in three whole frames.
    const QByteArray three = frames({100, 120, 90});
    // The expected numbers are the whole frames, the bytes they cover, the bytes in total and the
    // sample rate. The scan stops at the first offset without a valid whole frame and does not
    // search for the next one. That is why seven bytes of garbage in front of three good frames
    // give no frames at all, and why a fourth frame cut to 5 bytes leaves 310 valid bytes of 315.
    const struct {
        const char* what;
        QByteArray data;
        ADTS::Scan expected;
    } cases[] = {
        {"empty", QByteArray(), {0, 0, 0, 0}},
        {"six bytes", QByteArray(6, char(0xFF)), {0, 0, 6, 0}},
        {"garbage first", "garbage" + three, {0, 0, 7 + 310, 0}},
        {"three whole frames", three, {3, 310, 310, 48000}},
        {"cut-off fourth frame", three + frames({60}).left(5), {3, 310, 315, 48000}},
        {"rate index 13 ends", three + frames({50}, 13), {3, 310, 360, 48000}},
        {"rate index 15 ends", three + frames({50}, 15), {3, 310, 360, 48000}},
        {"later rate not compared", three + frames({50}, 4), {4, 360, 360, 48000}},
        {"first frame sets rate", frames({50}, 4) + three, {4, 360, 360, 44100}},
        {"length below 8 ends", three + frames({7}), {3, 310, 317, 48000}},
        {"length 8 is whole", three + frames({8}), {4, 318, 318, 48000}},
        {"length past the end", three + frames({400}).left(200), {3, 310, 510, 48000}},
        {"CRC needs 10", three + AudioFixtures::syntheticFrame(9, 3, true), {3, 310, 319, 48000}},
        {"CRC frame of 10", three + AudioFixtures::syntheticFrame(10, 3, true), {4, 320, 320, 48000}},
        {"layer bits set", three + QByteArray::fromHex("FFF7") + frames({40}).mid(2), {3, 310, 350, 48000}},
    };
    // The smallest lengths are tested from both sides. A plain header takes 7 bytes, so a length
    // of 7 holds no audio and ends the scan, while 8 passes; with a CRC the header takes 9, so 10
    // is the least. The reported rate is that of the first frame, and later frames with another
    // valid rate are still counted.
    for (const auto& c : cases) {
        EXPECT_EQ(ADTS::scan(c.data), c.expected) << c.what;
    }
}

TEST_F(RecordingFilesTest, ScanOfEncodedAudioFindsEveryFrameAndItsRate)
{
    const QByteArray adts = AudioFixtures::adtsTone({.seconds = 0.5, .sampleRate = 44100});
    const ADTS::Scan scan = ADTS::scan(adts);
    EXPECT_EQ(scan.frames, AudioFixtures::frameOffsets(adts).size());
    EXPECT_EQ(scan.validBytes, adts.size());
    EXPECT_EQ(scan.sampleRate, 44100);
    // The tolerance is three frames of 1024 samples, about 0.07 s at 44100 Hz, because an encoder
    // adds some samples at the start and fills up the last frame.
    EXPECT_NEAR(ADTS::duration(scan), 0.5, 3.0 * 1024 / 44100);

    // A scan touches only headers, so data of any size that is all headers
    // and no valid length is rejected at once.
    EXPECT_EQ(ADTS::scan(QByteArray(1 << 20, char(0xFF))).frames, 0);

    // A missing file and a folder give no scan at all, while an empty file gives a scan of zeros,
    // so unreadable and empty input can be told apart.
    EXPECT_EQ(ADTS::scanFile(m_folder.path() + "/missing.aac"), std::nullopt);
    EXPECT_EQ(ADTS::scanFile(m_folder.path()), std::nullopt);
    EXPECT_EQ(ADTS::scanFile(writeFile(path("empty.aac"), QByteArray())), ADTS::Scan{});
}

// ---- Joining ----

TEST_F(RecordingFilesTest, JoinWritesOnlyWholeFramesAndLogsTheCutOffBytes)
{
    const QByteArray first = frames({100, 120, 90});
    const QByteArray second = frames({80, 70, 60});
    // Adds the first 5 bytes of a 60-byte frame, as if recording had broken off there: 315 bytes
    // on disk, of which 310 are usable.
    const QString a = touch(filesRecordingID + ".aac", first + frames({60}).left(5));
    const QString b = touch(filesRecordingID + ".part2.aac", second);
    const QString output = path(RecordingFiles::joinedName(filesRecordingID));
    // The output already exists, so the join has to replace its contents and not append to them.
    writeFile(output, "stale bytes of an earlier join");

    FilesLogLines log;
    // The missing file in the middle is passed over without an error or a log line. The rest adds
    // up to 3 + 3 = 6 frames and 310 + 210 = 520 bytes.
    const ADTS::Scan joined = ADTS::join({a, m_folder.path() + "/missing.aac", b}, output);
    EXPECT_EQ(joined, (ADTS::Scan{6, 520, 520, 48000}));
    EXPECT_EQ(readFile(output), first + second);
    EXPECT_EQ(log.lines(), QStringList{"adts: " + filesRecordingID + ".aac: dropped 5 cut-off byte(s)"});
}

TEST_F(RecordingFilesTest, JoinLogsARateMismatchAndStillJoinsBoth)
{
    const QByteArray high = frames({100, 100}, 3);
    const QByteArray low = frames({90}, 4);
    const QString a = touch("a.aac", high);
    const QString b = touch("b.aac", low);
    FilesLogLines log;
    const ADTS::Scan joined = ADTS::join({a, b}, path("joined.aac"));
    // The result carries the rate of the first file, although the last 90 of the 290 bytes have
    // another one. The mismatch shows only in the log.
    EXPECT_EQ(joined, (ADTS::Scan{3, 290, 290, 48000}));
    EXPECT_EQ(readFile(path("joined.aac")), high + low);
    EXPECT_EQ(log.lines(), QStringList{"adts: b.aac is 44100.0 Hz, not 48000.0 Hz"});
}

// Garbage, an empty file, a missing file and a folder each add nothing. The output is created all
// the same, so a caller has to look at the frame count and not at whether the file exists.
TEST_F(RecordingFilesTest, JoinOfNothingUsableGivesAnEmptyFileAndAnUncreatableOutputThrows)
{
    const QString garbage = touch("garbage.aac", "not audio at all");
    const QString empty = touch("empty.aac", QByteArray());
    const ADTS::Scan joined = ADTS::join({garbage, empty, path("missing.aac"), folder()}, path("joined.aac"));
    EXPECT_EQ(joined, ADTS::Scan{});
    EXPECT_TRUE(QFileInfo(path("joined.aac")).isFile());
    EXPECT_EQ(QFileInfo(path("joined.aac")).size(), 0);

    // Written out as try and catch because the error's code matters too, and EXPECT_THROW checks
    // only its type. Without an exception the line after the join reports the failure.
    try {
        ADTS::join({garbage}, m_folder.path() + "/no/such/folder/joined.aac");
        ADD_FAILURE() << "no error";
    } catch (const RecorderError& error) {
        EXPECT_EQ(error.code(), RecorderError::Code::exportFailed);
    }
}

// ---- Unrecoverable recordings ----

TEST_F(RecordingFilesTest, UnrecoverableItemsTakeTheFirstFreeNumberedName)
{
    const QString unrecoverable = RecordingFiles::unrecoverableFolderURL(folder());
    EXPECT_EQ(unrecoverable, folder() + "/unrecoverable");

    // The number goes before the last extension, so ".recording.json" becomes ".recording-2.json",
    // and at the end of a name without one. Counting starts at 2, as the plain name is the first.
    const struct {
        QString name;
        QStringList targets; // names received by three recordings of the same name
    } cases[] = {
        {filesRecordingID + ".aac",
         {filesRecordingID + ".aac", filesRecordingID + "-2.aac", filesRecordingID + "-3.aac"}},
        {filesRecordingID + ".recording.json",
         {filesRecordingID + ".recording.json", filesRecordingID + ".recording-2.json",
          filesRecordingID + ".recording-3.json"}},
        {"noextension", {"noextension", "noextension-2", "noextension-3"}},
    };
    for (const auto& c : cases) {
        QStringList received;
        for (int round = 0; round < 3; ++round) {
            // The contents differ in each round, so reading the target back shows that this
            // round's file arrived there and not one moved earlier.
            const QByteArray contents = QByteArray::number(round);
            touch(c.name, contents);
            const QString target = RecordingFiles::moveToUnrecoverable(folder(), path(c.name));
            received.append(target);
            EXPECT_FALSE(QFileInfo::exists(path(c.name)));
            EXPECT_EQ(readFile(unrecoverable + "/" + target), contents);
        }
        EXPECT_EQ(received, c.targets);
    }
    // A name not yet taken comes back unchanged. For the segment the plain name, -2 and -3 are in
    // use after the three rounds, so -4 is the first free one.
    EXPECT_EQ(RecordingFiles::freeName(unrecoverable, "fresh.aac"), "fresh.aac");
    EXPECT_EQ(RecordingFiles::freeName(unrecoverable, filesRecordingID + ".aac"),
              filesRecordingID + "-4.aac");
}

TEST_F(RecordingFilesTest, TheUnrecoverableFolderIsCreatedUserOnly)
{
    writeFile(path("lost.aac"), "audio");
    RecordingFiles::moveToUnrecoverable(folder(), path("lost.aac"));
    const QFile::Permissions permissions =
        QFileInfo(RecordingFiles::unrecoverableFolderURL(folder())).permissions();
    // Takes away the user and owner bits and expects nothing to remain, so any access for the
    // group or for others fails. Qt reports the current user's rights beside the owner's, which is
    // why both sets are masked.
    EXPECT_EQ(permissions & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner |
                              QFile::WriteOwner | QFile::ExeOwner),
              QFile::Permissions());
}

TEST_F(RecordingFilesTest, OnlyItemsDirectlyInsideTheRecoveryFolderAreMoved)
{
    const QString outside = writeFile(m_folder.path() + "/entry.m4a", "keep me");
    const QString nested = writeFile(folder() + "/sub/x.aac", "keep me too");
    // An item has to be a direct child of the folder. A path that starts with the folder but
    // leaves it again through ".." is refused like one that lies plainly outside, and so is a file
    // one level deeper.
    for (const QString& item : {outside, nested, folder() + "/../entry.m4a", folder() + "/unrecoverable"}) {
        EXPECT_THROW(RecordingFiles::moveToUnrecoverable(folder(), item), JournalError) << item.toStdString();
    }
    // A refusal has to leave the files in place with their contents unchanged.
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_EQ(readFile(nested), "keep me too");

    // A missing item is an error, and nothing is created in its place.
    EXPECT_THROW(RecordingFiles::moveToUnrecoverable(folder(), path("gone.aac")), JournalError);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/unrecoverable/gone.aac"));

    // A file where the folder should be cannot be replaced.
    QTemporaryDir other;
    writeFile(other.path() + "/unrecoverable", "a file");
    writeFile(other.path() + "/x.aac", "audio");
    EXPECT_THROW(RecordingFiles::moveToUnrecoverable(other.path(), other.path() + "/x.aac"), JournalError);
    // The failed move leaves the item where it was, so the audio is not lost when the target
    // folder cannot be made.
    EXPECT_EQ(readFile(other.path() + "/x.aac"), "audio");
}

} // namespace jg
