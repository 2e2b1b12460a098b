/*
 * Runs recovery passes over a temporary library and checks what becomes of recordings left in its
 * recovery folder: a new entry, another try later, a move to unrecoverable/, or nothing. The tests
 * lay out segments, exports and markers, give them an age against a fixed clock, run a pass, and
 * compare its report, the remaining files and the log on standard error. Ages come from
 * modification times, so a file has to be aged after its last write. Later tests cover recordings
 * still in use, names that point elsewhere, passes on several threads, and the notices that carry
 * bad news to the user.
 */
#include "JournalGlimm/Recording/RecoveryService.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "support/AudioFixtures.h"
#include "support/EntryStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/StandardErrorCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>

// Stands in the global namespace because the test library finds printers through the argument's
// type, and Qt's list type lives there.
void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// Names of the shape a pass accepts as ids. The markers made below give both recordings the same
// creation time, 08:30:00, whatever the time in the id.
const QString first = QStringLiteral("2025-03-14_083000_abcde");
const QString second = QStringLiteral("2025-03-14_084500_fghjk");

// Gives each test its own library in a temporary folder, a clock that stands still, and helpers
// that build the files a recorder or a broken-off pass would leave.
class RecoveryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A setting of the whole class and not of one store, so TearDown takes it back; restored
        // entries are expected to carry it.
        EntryStore::setDefaultClient(QStringLiteral("mac"));
        m_store = std::make_unique<EntryStore>(libraryFolder());
    }

    void TearDown() override { EntryStore::setDefaultClient(std::nullopt); }

    QString libraryFolder() const { return m_folder.path() + "/Journal"; }
    QString recoveryFolder() const { return m_store->recoveryFolderURL(); }
    QString inRecovery(const QString& name) const { return recoveryFolder() + "/" + name; }
    // Names the path without creating it, which lets one test put a link there first.
    QString unrecoverableFolder() const { return inRecovery("unrecoverable"); }

    // Sets the file's modification time to `secondsAgo` before the pass's clock.
    void age(const QString& path, double secondsAgo) const
    {
        // Counted back from the fixed 09:00:00 and not from real time: 61 s ago means 08:58:59.
        // Working in milliseconds keeps 9.999 s apart from 10 s.
        const qint64 milliseconds = m_now.toMSecsSinceEpoch() - qint64(secondsAgo * 1000);
        timespec times[2];
        times[0].tv_sec = milliseconds / 1000;
        // The milliseconds left over from the whole seconds, as nanoseconds.
        times[0].tv_nsec = long(milliseconds % 1000) * 1'000'000;
        // The call takes an access time and a modification time; both get the same value.
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    RecordingMarker marker(const QString& id, const std::optional<QStringList>& segments = std::nullopt,
                           const std::optional<QString>& state = QStringLiteral("interrupted")) const
    {
        // The recording lasted 2 s by the marker's own account, whatever audio a test puts beside
        // it. A test that needs another length or a checksum changes the returned value before
        // writing it.
        return {id, m_createdAt, segments, 2.0, state, m_createdAt.addSecs(2)};
    }

    void writeMarker(const RecordingMarker& marker, double secondsAgo = 120) const
    {
        // A pass compares the id inside the marker with this file name, so both are taken from the
        // same value.
        const QString path = inRecovery(marker.id + ".recording.json");
        marker.write(path);
        // The usual 120 s lies beyond both limits: 10 s for audio that may still grow and 60 s for
        // a marker without audio.
        age(path, secondsAgo);
    }

    // A segment of real AAC; `keepBytes` cuts it as a crash in mid-write would.
    QString writeSegment(const QString& name, double secondsAgo = 120, std::optional<qint64> keepBytes = {},
                         double seconds = 1.0) const
    {
        const QString path = inRecovery(name);
        AudioFixtures::writeADTS(path, {.seconds = seconds});
        if (keepBytes) {
            AudioFixtures::truncateFile(path, *keepBytes);
        }
        // Comes last, since writing or cutting the file would set its time to the present again.
        age(path, secondsAgo);
        return path;
    }

    // The export a stop (or an earlier pass) made of the given segments.
    void writeExport(const QString& id, const QStringList& segmentNames, double secondsAgo = 120) const
    {
        // Keeps the order of the names, which is the order in which the audio is joined.
        QStringList paths;
        for (const QString& name : segmentNames) {
            paths.append(inRecovery(name));
        }
        // Reads the real segment files, so a test has to call this before it deletes or overwrites
        // them.
        AudioExport::exportRecording(paths, inRecovery(id + ".joined.aac"), inRecovery(id + ".m4a"), true);
        age(inRecovery(id + ".m4a"), secondsAgo);
    }

    RecoveryService::Report recover(const std::optional<QString>& skipping = std::nullopt,
                                    std::function<bool(const QString&)> isLive = {})
    {
        // One whole pass on the calling thread with the fixed clock. `skipping` names the
        // recorder's own recording; `isLive` lets a test declare others in use while the pass
        // runs. The notices object is shared by all passes of a test, so it gathers their records.
        return RecoveryService::recoverWithReport(
            *m_store, skipping,
            {.now = [this] { return m_now; }, .isLive = std::move(isLive), .notices = &m_notices});
    }

    QList<Entry> entries() { return m_store->listAll(true); }

    QTemporaryDir m_folder;
    // Declared after the folder, so the store is gone before the folder is removed.
    std::unique_ptr<EntryStore> m_store;
    RecoveryNotices m_notices;
    const QDateTime m_createdAt = march14(8, 30, 0);
    // Half an hour after the recording began, so an entry's creation time and its update time
    // can't be mistaken for each other.
    const QDateTime m_now = march14(9, 0, 0);
};

double durationOf(const QString& path)
{
    // Unreadable audio gives -1, which no comparison with a real length accepts.
    return AudioExport::duration(path).value_or(-1);
}

QString digestOf(const QString& path)
{
    // Hexadecimal text, the form in which markers and entries hold their checksum.
    return QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
}

} // namespace

// MARK: - Restoring

TEST_F(RecoveryServiceTest, ACrashedRecordingBecomesOneEntryWithTheMarkersTimeAndTheAudioChecksum)
{
    // Two segments; the second was cut off in the middle of a frame.
    writeSegment(first + ".aac");
    const QString cut = writeSegment(first + ".part2.aac");
    // Takes 100 bytes off the end, so the last frame is incomplete. The cut changes the file's
    // time, hence the second ageing.
    AudioFixtures::truncateFile(cut, QFileInfo(cut).size() - 100);
    age(cut, 120);
    // Measured before the pass, because the pass deletes the segments once the entry holds their
    // audio.
    const double expected = durationOf(inRecovery(first + ".aac")) + durationOf(cut);
    writeMarker(marker(first, QStringList{first + ".aac", first + ".part2.aac"}));

    StandardErrorCapture errors;
    const RecoveryService::Report report = recover();

    ASSERT_EQ(report.recovered.size(), 1);
    EXPECT_TRUE(report.unrecoverable.isEmpty());
    EXPECT_TRUE(report.retryLater.isEmpty());
    const Entry entry = m_store->load(report.recovered.first());
    // The entry is dated by the marker, and the time of the pass shows only in the update time.
    EXPECT_EQ(entry.createdAt, m_createdAt);
    EXPECT_EQ(entry.updatedAt, m_now);
    EXPECT_EQ(entry.revision, 2);
    EXPECT_EQ(entry.source, EntrySource::voice);
    EXPECT_EQ(entry.client, QStringLiteral("mac"));
    EXPECT_EQ(entry.pipeline.stage, PipelineStage::recorded);
    EXPECT_NEAR(entry.duration, expected, 0.05);
    ASSERT_TRUE(entry.audio.has_value());
    const QString audio = m_store->audioURL(entry);
    EXPECT_EQ(entry.audio->sha256, digestOf(audio));
    EXPECT_NEAR(durationOf(audio), expected, 0.05);
    // Segments, join file, export and marker are all gone.
    EXPECT_EQ(namesIn(recoveryFolder()), QStringList());
    EXPECT_TRUE(errors.text().contains("recovery: restored " + entry.id.toUtf8() + " from 2 segment(s), " +
                                       QByteArray::number(entry.duration, 'f', 1) + " s\n"));

    // A second pass finds nothing left to do.
    EXPECT_EQ(recover(), RecoveryService::Report());
    EXPECT_EQ(entries().size(), 1);
}

// A pass starts from markers. Audio without one is neither imported nor deleted, even when its
// name is a valid id, and a folder that doesn't exist counts as having nothing to do.
TEST_F(RecoveryServiceTest, AnEmptyOrMissingRecoveryFolderGivesAnEmptyReport)
{
    writeFile(inRecovery("stray.aac"), "not a recording");
    writeFile(inRecovery(first + ".m4a"), "an export without a marker");
    EXPECT_EQ(recover(), RecoveryService::Report());
    EXPECT_EQ(namesIn(recoveryFolder()), QStringList({first + ".m4a", "stray.aac"}));

    QDir(recoveryFolder()).removeRecursively();
    EXPECT_EQ(recover(), RecoveryService::Report());
    EXPECT_TRUE(entries().isEmpty());
}

// MARK: - Age rules

TEST_F(RecoveryServiceTest, AgeThresholdsDecideWhetherARecordingIsLeftForLater)
{
    // Two of these leave the files where they are: `retryLater` is reported and logged, while
    // `leftSilently` shows up in neither the report nor the log.
    enum class Outcome { recovered, retryLater, leftSilently, unrecoverable };
    struct Case {
        const char* name;
        bool withSegment;
        double secondsAgo; // of the segment, or of the marker without one
        Outcome outcome;
    };
    // The two limits treat their edge differently. A segment exactly 10 s old is already taken,
    // but a marker exactly 60 s old is still left alone; it takes 61 s to give up on it.
    const Case cases[] = {
        {"segment written 9 s ago may still grow", true, 9, Outcome::retryLater},
        {"segment written 9.999 s ago may still grow", true, 9.999, Outcome::retryLater},
        {"segment written 10 s ago is done", true, 10, Outcome::recovered},
        {"marker without audio for 60 s may get its first segment", false, 60, Outcome::leftSilently},
        {"marker without audio for 61 s never will", false, 61, Outcome::unrecoverable},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Every case starts with an empty recovery folder and no entries, or the counts below
        // would include those of the case before.
        QDir(recoveryFolder()).removeRecursively();
        QDir().mkpath(recoveryFolder());
        for (const Entry& entry : entries()) {
            m_store->purge(entry.id);
        }
        if (test.withSegment) {
            writeSegment(first + ".aac", test.secondsAgo);
            // The marker is 300 s old in all the segment cases, so what decides between retry and
            // recovery is the age of the segment.
            writeMarker(marker(first, QStringList{first + ".aac"}), 300);
        } else {
            writeMarker(marker(first, QStringList()), test.secondsAgo);
        }

        StandardErrorCapture errors;
        const RecoveryService::Report report = recover();

        EXPECT_EQ(report.recovered.size(), test.outcome == Outcome::recovered ? 1 : 0);
        EXPECT_EQ(report.retryLater,
                  test.outcome == Outcome::retryLater ? QStringList{first} : QStringList());
        EXPECT_EQ(report.unrecoverable.size(), test.outcome == Outcome::unrecoverable ? 1 : 0);
        EXPECT_EQ(entries().size(), test.outcome == Outcome::recovered ? 1 : 0);
        const bool left = test.outcome == Outcome::retryLater || test.outcome == Outcome::leftSilently;
        // When a recording is restored its marker is deleted, and when it is given up the marker
        // moves to unrecoverable/. In both cases it leaves this folder.
        EXPECT_EQ(QFileInfo::exists(inRecovery(first + ".recording.json")), left);
        if (test.outcome == Outcome::retryLater) {
            EXPECT_TRUE(QFileInfo::exists(inRecovery(first + ".aac")));
            EXPECT_TRUE(errors.text().contains("recovery: " + first.toUtf8() +
                                               " was written less than 10 s ago; leaving it for now\n"));
        }
        if (test.outcome == Outcome::leftSilently) {
            // A recorder that has just written its marker is normal, so a pass doesn't mention it.
            EXPECT_FALSE(errors.text().contains("recovery: "));
        }
        if (test.outcome == Outcome::unrecoverable) {
            EXPECT_EQ(report.unrecoverable.first().reason, QStringLiteral("no audio file"));
            EXPECT_EQ(namesIn(unrecoverableFolder()), QStringList{first + ".recording.json"});
        }
    }
}

// MARK: - Unrecoverable recordings

TEST_F(RecoveryServiceTest, RecordingsWithoutReadableFramesMoveAsideUnderFreeNumberedNames)
{
    // Names already taken from earlier runs.
    writeFile(unrecoverableFolder() + "/" + first + ".aac", "older");
    writeFile(unrecoverableFolder() + "/" + first + "-2.aac", "older still");

    StandardErrorCapture errors;
    // The plain name and "-2" are taken, so the first round must choose "-3" and the second,
    // finding that taken too, "-4".
    for (const QString& expected : {first + "-3.aac", first + "-4.aac"}) {
        writeFile(inRecovery(first + ".aac"), "no frames here at all");
        // Six bytes that begin like an ADTS sync word but are too few for its header of at least
        // seven. The marker doesn't list this second segment; the pass must find it by its name in
        // the folder.
        writeFile(inRecovery(first + ".part2.aac"), QByteArray(6, '\xff'));
        age(inRecovery(first + ".aac"), 120);
        age(inRecovery(first + ".part2.aac"), 120);
        RecordingMarker written = marker(first, QStringList{first + ".aac"});
        // Differs from the helper's 2 s, which shows that the record's length is read from the
        // marker.
        written.elapsed = 4.5;
        writeMarker(written);

        const RecoveryService::Report report = recover();

        ASSERT_EQ(report.unrecoverable.size(), 1);
        const RecoveryService::Report::Unrecoverable& record = report.unrecoverable.first();
        EXPECT_EQ(record.id, first);
        EXPECT_EQ(record.createdAt, m_createdAt);
        EXPECT_EQ(record.elapsed, 4.5);
        EXPECT_EQ(record.reason, QStringLiteral("no readable audio frames"));
        // Compared in canonical form, since the temporary folder may itself be reached through a
        // link.
        EXPECT_EQ(QFileInfo(record.folder).canonicalFilePath(),
                  QFileInfo(unrecoverableFolder()).canonicalFilePath());
        ASSERT_EQ(record.files.size(), 3);
        EXPECT_EQ(record.files.at(0), expected);
        // Checked by their beginnings only, because these names are free in the first round and
        // need a number in the second.
        EXPECT_TRUE(record.files.at(1).startsWith(first + ".part2"));
        EXPECT_TRUE(record.files.at(2).startsWith(first + ".recording"));
        // All three files have moved, so the next round writes the same names into a clean folder.
        EXPECT_EQ(namesIn(recoveryFolder()), QStringList{"unrecoverable"});
        EXPECT_TRUE(report.recovered.isEmpty());
        EXPECT_TRUE(errors.text().contains("recovery: " + first.toUtf8() +
                                           " could not be recovered (no readable audio frames); kept in "
                                           "unrecoverable/: " +
                                           record.files.join(", ").toUtf8() + "\n"));
    }
    EXPECT_EQ(readFile(unrecoverableFolder() + "/" + first + ".aac"), "older");
    // The home page lists the recording once, however often it was moved.
    ASSERT_EQ(m_notices.items().size(), 1);
    // The record of the first round stays; the second round's "-4" doesn't replace it.
    EXPECT_EQ(m_notices.items().first().files.first(), first + "-3.aac");
    EXPECT_TRUE(entries().isEmpty());
}

// The segments alone would make this recording unrecoverable. The pass has to look at the export
// before it gives up, even though the marker still says "stopping" and holds no checksum.
TEST_F(RecoveryServiceTest, UnreadableSegmentsWithAReadableExportStillBecomeAnEntry)
{
    writeSegment(first + ".aac");
    // Made while the segment is still good; the next line ruins the segment.
    writeExport(first, {first + ".aac"});
    writeFile(inRecovery(first + ".aac"), "overwritten by garbage");
    age(inRecovery(first + ".aac"), 120);
    writeMarker(marker(first, QStringList{first + ".aac"}, QStringLiteral("stopping")));

    const RecoveryService::Report report = recover();

    EXPECT_EQ(report.recovered.size(), 1);
    EXPECT_TRUE(report.unrecoverable.isEmpty());
    EXPECT_EQ(namesIn(recoveryFolder()), QStringList());
}

// MARK: - Exactly once

// A pass (or a stop) cut off at any step leaves one of these folders; each must
// end as exactly one entry however often recovery runs afterwards.
TEST_F(RecoveryServiceTest, EveryStateAnInterruptedSaveLeavesBecomesExactlyOneEntry)
{
    // `sourceStillThere` means that the entry exists and the export it was made from is still in
    // the folder; with `yes` the export has gone into the library.
    enum class Imported { no, sourceStillThere, yes };
    // Describes a folder by what is left of a complete save: the loop first builds both segments
    // and the export, then takes away or adds what the case asks for.
    struct Case {
        const char* name;
        std::optional<QString> state;
        QStringList leftSegments; // of the two segments the export was made from
        bool exportPresent;
        Imported imported;
        bool exportLeftovers; // a joined file and a partial export beside them
        QString logLine;
    };
    const QString exported = QStringLiteral("exported");
    const QString restored = QStringLiteral("recovery: restored ");
    const QString removedMarker = "recovery: removed the marker of the already imported " + first;
    // Ordered by how far the save got, from a half-written export to an entry whose marker merely
    // remains. The export that is lost although the marker says "exported" has to be made again
    // from the segments.
    const Case cases[] = {
        {"cut off while exporting",
         QStringLiteral("stopping"),
         {".aac", ".part2.aac"},
         false,
         Imported::no,
         true,
         restored},
        {"exported, then cut off before the segments went",
         QStringLiteral("stopping"),
         {".aac", ".part2.aac"},
         true,
         Imported::no,
         true,
         restored},
        {"segments partly deleted after the export",
         exported,
         {".part2.aac"},
         true,
         Imported::no,
         false,
         restored},
        {"segments deleted, import failed", exported, {}, true, Imported::no, false, " from 0 segment(s), "},
        {"segments kept, marked exported, export lost",
         exported,
         {".aac", ".part2.aac"},
         false,
         Imported::no,
         false,
         restored},
        {"entry made, its export not yet removed",
         exported,
         {".aac", ".part2.aac"},
         true,
         Imported::sourceStillThere,
         false,
         restored},
        {"imported, marker not yet deleted", exported, {}, false, Imported::yes, false, removedMarker},
        {"imported, leftover segment and marker not yet deleted",
         exported,
         {".part2.aac"},
         false,
         Imported::yes,
         false,
         removedMarker},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QDir(recoveryFolder()).removeRecursively();
        QDir().mkpath(recoveryFolder());
        for (const Entry& entry : entries()) {
            m_store->purge(entry.id);
        }
        writeSegment(first + ".aac");
        // Half as long as the first segment, so the whole is about 1.5 s. An entry made from this
        // leftover segment alone would last about 0.5 s and fail the length check.
        writeSegment(first + ".part2.aac", 120, {}, 0.5);
        writeExport(first, {first + ".aac", first + ".part2.aac"});
        const QString exportPath = inRecovery(first + ".m4a");
        // Length and checksum are taken now, because the import or the removal below may take the
        // export away.
        const double wholeRecording = durationOf(exportPath);
        const QString checksum = digestOf(exportPath);
        // The fourth argument decides whether the import removes its source. It is true for `yes`
        // and false for `sourceStillThere`, which leaves the export beside the finished entry.
        if (test.imported != Imported::no) {
            m_store->importAudio(exportPath, m_createdAt, wholeRecording, test.imported == Imported::yes,
                                 std::nullopt);
        } else if (!test.exportPresent) {
            QFile::remove(exportPath);
        }
        for (const QString& suffix : {QStringLiteral(".aac"), QStringLiteral(".part2.aac")}) {
            if (!test.leftSegments.contains(suffix)) {
                QFile::remove(inRecovery(first + suffix));
            }
        }
        if (test.exportLeftovers) {
            // Neither file holds usable audio. The pass must work past them and also leave none of
            // them behind.
            writeFile(inRecovery(first + ".joined.aac"), "half a join");
            writeFile(inRecovery(first + ".m4a.exporting"), "half an export");
        }
        // The marker lists both segments even where a case has deleted one or both, as a marker
        // written before the deletion would.
        RecordingMarker written =
            marker(first, QStringList{first + ".aac", first + ".part2.aac"}, test.state);
        // The checksum is what ties an exported marker to its entry, so it is written only in that
        // state.
        if (test.state == exported) {
            written.sha256 = checksum;
        }
        writeMarker(written);

        StandardErrorCapture errors;
        // Both passes run before anything is checked, so the single entry expected below is what
        // remains after the second one.
        const RecoveryService::Report firstPass = recover();
        const RecoveryService::Report secondPass = recover();

        // A recording that is fully imported isn't reported as recovered again; its marker is only
        // cleaned up. If the export is still there, the pass reports the recording as recovered,
        // yet there must still be one entry.
        EXPECT_EQ(firstPass.recovered.size(), test.imported == Imported::yes ? 0 : 1);
        EXPECT_TRUE(firstPass.retryLater.isEmpty());
        EXPECT_TRUE(firstPass.unrecoverable.isEmpty());
        EXPECT_EQ(secondPass, RecoveryService::Report());
        const QList<Entry> all = entries();
        ASSERT_EQ(all.size(), 1);
        // The entry holds the whole recording, not what was left of its segments.
        EXPECT_NEAR(all.first().duration, wholeRecording, 0.01);
        EXPECT_NEAR(durationOf(m_store->audioURL(all.first())), wholeRecording, 0.01);
        // This also holds where the pass exported anew, so the test relies on the same segments
        // giving the same bytes each time.
        if (test.imported != Imported::yes) {
            EXPECT_EQ(all.first().audio->sha256, checksum);
        }
        EXPECT_EQ(namesIn(recoveryFolder()), QStringList());
        EXPECT_TRUE(errors.text().contains(test.logLine.toUtf8())) << errors.text().toStdString();
    }
}

// A marker that says "exported" is no proof that the audio reached the library. The pass has to
// find an entry with that checksum; one that merely has the same creation time isn't enough.
TEST_F(RecoveryServiceTest, AnExportedMarkerIsRemovedOnlyWhenItsEntryIsFound)
{
    writeSegment(first + ".aac");
    writeExport(first, {first + ".aac"});
    // The checksum of an export that existed once. Both the export and its segment are then
    // deleted, so no audio of this recording remains.
    const QString checksum = digestOf(inRecovery(first + ".m4a"));
    QFile::remove(inRecovery(first + ".m4a"));
    QFile::remove(inRecovery(first + ".aac"));
    // An entry of the same second whose audio is another recording's.
    writeSegment(second + ".aac", 120, {}, 0.5);
    writeExport(second, {second + ".aac"});
    QFile::remove(inRecovery(second + ".aac"));
    // Imported with the first recording's creation time but another length, so a search by time
    // alone would find this entry and wrongly drop the marker.
    m_store->importAudio(inRecovery(second + ".m4a"), m_createdAt, 1, true, std::nullopt);
    RecordingMarker written = marker(first, QStringList(), QStringLiteral("exported"));
    written.sha256 = checksum;
    writeMarker(written);

    StandardErrorCapture errors;
    const RecoveryService::Report report = recover();

    // Its audio is nowhere: the user hears of it instead of losing it quietly.
    ASSERT_EQ(report.unrecoverable.size(), 1);
    EXPECT_EQ(report.unrecoverable.first().reason, QStringLiteral("no audio file"));
    EXPECT_FALSE(errors.text().contains("already imported"));
    // Still the other recording's entry and no more.
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(RecoveryServiceTest, LeftoversOfAKilledPassGoOnceTheyAreAMinuteOld)
{
    // Any unique part will do; it gives the name the shape of a temporary file from a marker's
    // write.
    const QString uuid = "0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    const QString markerTemporary = "." + first + ".recording.json." + uuid + ".tmp";
    // Three kinds of leftovers: a marker's temporary file, joined segments, and unfinished
    // exports. None of them has a marker, so the cleaning can't depend on one.
    for (const QString& name : {markerTemporary, first + ".joined.aac", first + ".m4a.exporting",
                                second + ".joined.aac", second + ".m4a.exporting"}) {
        writeFile(inRecovery(name), "left over");
        // One second past the limit of a minute.
        age(inRecovery(name), 61);
    }
    // Brought back under the limit, so this one file has to survive while its neighbours go.
    age(inRecovery(second + ".joined.aac"), 30);
    writeFile(inRecovery("notes.tmp"), "not ours");
    // Ten minutes old and still kept: a file has to match the names a pass or recorder uses, and
    // the ending ".tmp" isn't enough.
    age(inRecovery("notes.tmp"), 600);

    StandardErrorCapture errors;
    EXPECT_EQ(recover(), RecoveryService::Report());

    // The join of `second` may belong to an export that is running right now.
    EXPECT_EQ(namesIn(recoveryFolder()), (QStringList{second + ".joined.aac", "notes.tmp"}));
    EXPECT_TRUE(errors.text().contains("recovery: removed the leftover " + first.toUtf8() + ".joined.aac\n"));
}

// Checks the state between export and import. The failed pass must leave the recording both as an
// export and as segments, so that the next pass can finish without loss and without a second
// entry.
TEST_F(RecoveryServiceTest, AFailedImportLosesNothingAndTheNextPassImportsTheExport)
{
    writeSegment(first + ".aac");
    writeMarker(marker(first, QStringList{first + ".aac"}));
    {
        // Every id this store makes is taken, so its import fails.
        const Entry blocker = m_store->importAudio(writeFile(m_folder.path() + "/x.m4a", "x"), m_createdAt, 1,
                                                   true, std::nullopt);
        // Opened on the same library, with an id maker that keeps giving the blocker's id. The
        // export succeeds as usual and the failure comes at the import.
        EntryStore crowded(libraryFolder(),
                           {.fileSystem = nullptr, .processorCount = 0, .makeEntryID = [&](const QDateTime&) {
                                return blocker.id;
                            }});
        StandardErrorCapture errors;
        const RecoveryService::Report report = RecoveryService::recoverWithReport(
            crowded, std::nullopt, {.now = [this] { return m_now; }, .isLive = {}, .notices = &m_notices});

        // A failed import is reported as something to try again and not as unrecoverable, as the
        // audio is still good.
        EXPECT_EQ(report.retryLater, QStringList{first});
        EXPECT_TRUE(report.recovered.isEmpty());
        EXPECT_TRUE(errors.text().contains("recovery: could not import " + first.toUtf8() + ": "));
        // The export holds the recording now and the marker says so with its
        // checksum; the segments stay until an entry holds the audio.
        EXPECT_TRUE(AudioExport::isReadable(inRecovery(first + ".m4a")));
        EXPECT_TRUE(AudioExport::isReadable(inRecovery(first + ".aac")));
        const RecordingMarker left = RecordingMarker::read(inRecovery(first + ".recording.json"));
        EXPECT_TRUE(left.hasState(RecordingMarker::State::exported));
        // With this checksum a later pass can tell whether an entry already holds this export.
        EXPECT_EQ(left.sha256, digestOf(inRecovery(first + ".m4a")));
        EXPECT_EQ(left.createdAt, m_createdAt);
        // Frees the id and takes away the helper entry, so that the count at the end covers the
        // recovered recording alone.
        m_store->purge(blocker.id);
    }

    // The ordinary store makes fresh ids, so the same files now go through.
    const RecoveryService::Report report = recover();

    EXPECT_EQ(report.recovered.size(), 1);
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(namesIn(recoveryFolder()), QStringList());
}

// MARK: - Live recordings

TEST_F(RecoveryServiceTest, TheRecordersRecordingIsLeftAloneEvenWhenItsFilesAreOld)
{
    // An hour old, far past each limit, so age can't be what protects these files.
    writeSegment(first + ".aac", 3600);
    writeMarker(marker(first, QStringList{first + ".aac"}, QStringLiteral("pausedForSleep")), 3600);
    // Has no audio, so a pass would move it to unrecoverable/ if it weren't declared live.
    writeMarker(marker(second, QStringList()), 3600);
    const QStringList before = namesIn(recoveryFolder());

    StandardErrorCapture errors;
    // The two ways of protecting a recording side by side: the first by the id to skip, the second
    // by the callback.
    EXPECT_EQ(recover(first, [](const QString& id) { return id == second; }), RecoveryService::Report());

    EXPECT_EQ(namesIn(recoveryFolder()), before);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(errors.text().contains("recovery: "));
}

// The callback has to be asked again after the export and before the import. A single question at
// the start of the pass would import a recording that the recorder has since taken up.
TEST_F(RecoveryServiceTest, ARecordingTheRecorderTakesUpDuringThePassIsNotImported)
{
    writeSegment(first + ".aac");
    writeMarker(marker(first, QStringList{first + ".aac"}));
    writeSegment(second + ".aac");
    writeMarker(marker(second, QStringList{second + ".aac"}));

    // The second recording counts as live from the moment its export exists,
    // which is after the pass began and after it first looked at that marker.
    const RecoveryService::Report report = recover(std::nullopt, [&](const QString& id) {
        // The answer changes with the pass's own progress: false while there is no export, true
        // from then on. No second thread is needed to hit the right moment.
        return id == second && QFileInfo::exists(inRecovery(second + ".m4a"));
    });

    ASSERT_EQ(report.recovered.size(), 1);
    EXPECT_EQ(entries().size(), 1);
    // The source audio and the marker stay for the recorder. The first recording, which isn't
    // live, has become an entry as usual.
    EXPECT_TRUE(QFileInfo::exists(inRecovery(second + ".aac")));
    EXPECT_TRUE(QFileInfo::exists(inRecovery(second + ".recording.json")));
}

// MARK: - Hostile files

TEST_F(RecoveryServiceTest, NamesTakenFromAMarkerNeverReachOutsideTheRecoveryFolder)
{
    // Files a hostile marker might aim at.
    const QString libraryFile = writeFile(libraryFolder() + "/entries/keep.aac", AudioFixtures::adtsTone());
    // Both files hold readable audio and are aged below, so if a pass did reach them it would have
    // no other reason to leave them alone.
    const QString outsideFile = writeFile(m_folder.path() + "/outside.aac", AudioFixtures::adtsTone());
    age(libraryFile, 3600);
    age(outsideFile, 3600);

    struct Case {
        const char* name;
        QString markerName;
        QByteArray json;
    };
    const QByteArray created = R"("createdAt":"2025-03-14T08:30:00Z")";
    // A marker counts when its file name is a valid id and the id inside is the same. The first
    // two break the second condition; in the third both agree, but the text isn't an id.
    const Case cases[] = {
        {"id that climbs out", first + ".recording.json", R"({)" + created + R"(,"id":"../../outside"})"},
        {"id of another recording", first + ".recording.json",
         R"({)" + created + R"(,"id":")" + second.toUtf8() + R"("})"},
        {"file name that is no id", "..%2f.recording.json", R"({)" + created + R"(,"id":"..%2f"})"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = writeFile(inRecovery(test.markerName), test.json);
        age(path, 3600);
        StandardErrorCapture errors;

        // An unreadable marker is logged and left in place. It appears nowhere in the report, not
        // even as unrecoverable.
        EXPECT_EQ(recover(), RecoveryService::Report());

        EXPECT_TRUE(errors.text().contains("recovery: unreadable marker " + test.markerName.toUtf8() + "\n"));
        EXPECT_TRUE(QFileInfo::exists(path));
        QFile::remove(path);
    }

    // A readable marker whose segment list points elsewhere: the listed names
    // are ignored, so the recording has no audio and is moved aside alone.
    writeMarker(marker(first, QStringList{"../entries/keep.aac", "../../outside.aac", outsideFile,
                                          first + ".aac/../../../outside.aac"}),
                3600);
    // The list tried a relative path into the library, a path out of it, an absolute path, and one
    // that begins with the right file name and then climbs. The segments of a recording are found
    // by name in the recovery folder instead.
    const RecoveryService::Report report = recover();

    ASSERT_EQ(report.unrecoverable.size(), 1);
    EXPECT_EQ(report.unrecoverable.first().reason, QStringLiteral("no audio file"));
    // Only the marker moved, so none of the listed files was taken along.
    EXPECT_EQ(report.unrecoverable.first().files, QStringList{first + ".recording.json"});
    EXPECT_EQ(readFile(libraryFile), AudioFixtures::adtsTone());
    EXPECT_EQ(readFile(outsideFile), AudioFixtures::adtsTone());
    EXPECT_TRUE(entries().isEmpty());
}

// Moving files through a link would carry them out of the library. The pass has to treat the link
// as a folder it could not create, log that, and leave the recording where it is.
TEST_F(RecoveryServiceTest, AnUnrecoverableFolderThatIsALinkReceivesNothing)
{
    const QString elsewhere = m_folder.path() + "/elsewhere";
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, unrecoverableFolder()));
    writeFile(inRecovery(first + ".aac"), "no frames");
    // Old enough to be given up, so the link is what stops the move.
    age(inRecovery(first + ".aac"), 120);
    writeMarker(marker(first, QStringList{first + ".aac"}));

    StandardErrorCapture errors;
    const RecoveryService::Report report = recover();

    // Nothing was moved, so nothing may be reported as kept in unrecoverable/.
    EXPECT_TRUE(report.unrecoverable.isEmpty());
    EXPECT_EQ(namesIn(elsewhere), QStringList());
    EXPECT_TRUE(QFileInfo::exists(inRecovery(first + ".aac")));
    EXPECT_TRUE(QFileInfo::exists(inRecovery(first + ".recording.json")));
    EXPECT_TRUE(errors.text().contains("recovery: could not create unrecoverable/: "));
}

// MARK: - Overlapping passes

TEST_F(RecoveryServiceTest, PassesOverOneLibraryRunOneAtATimeAndImportOnce)
{
    writeSegment(first + ".aac");
    writeMarker(marker(first, QStringList{first + ".aac"}));
    // A second store object of the same library, as a second opening would make.
    EntryStore sameLibrary(libraryFolder());

    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<int> passesStarted = 0;
    // Called from inside a pass, which makes it a probe: if it is entered while another call is
    // still in it, two passes are running at once.
    const auto isLive = [&](const QString&) {
        if (++inside > 1) {
            overlapped = true;
        }
        // Give the other thread every chance to enter while this pass is in.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --inside;
        return false;
    };
    const auto pass = [&](EntryStore& store) {
        // Each thread counts itself and spins until the other has arrived, so the two passes start
        // as close together as possible.
        ++passesStarted;
        while (passesStarted.load() < 2) {
            std::this_thread::yield();
        }
        return RecoveryService::recoverWithReport(
            store, std::nullopt, {.now = [this] { return m_now; }, .isLive = isLive, .notices = &m_notices});
    };
    RecoveryService::Report one;
    RecoveryService::Report other;
    std::thread a([&] { one = pass(*m_store); });
    std::thread b([&] { other = pass(sameLibrary); });
    a.join();
    b.join();

    EXPECT_FALSE(overlapped.load());
    // Which thread wins is open. The other finds the recording already imported and reports
    // nothing, hence the sum.
    EXPECT_EQ(one.recovered.size() + other.recovered.size(), 1);
    EXPECT_TRUE(one.retryLater.isEmpty() && other.retryLater.isEmpty());
    // The entry may have been made through the other store object, so this one has to read the
    // library again.
    m_store->reload();
    EXPECT_EQ(entries().size(), 1);
    EXPECT_EQ(namesIn(recoveryFolder()), QStringList());
}

// Holds one pass inside its callback and runs a second pass over another library meanwhile. If the
// two shared a lock, the second couldn't finish until the first gave up waiting.
TEST_F(RecoveryServiceTest, PassesOverDifferentLibrariesDoNotWaitForEachOther)
{
    EntryStore otherLibrary(m_folder.path() + "/Other");
    // The first pass needs a marker, or it would have nothing to ask the callback about and would
    // never stop there.
    writeMarker(marker(first, QStringList()), 3600);

    std::mutex mutex;
    std::condition_variable changed;
    bool firstInside = false;
    bool otherDone = false;
    bool otherFinishedWhileFirstWaited = false;
    std::thread waiting([&] {
        RecoveryService::recoverWithReport(*m_store, std::nullopt,
                                           {.now = [this] { return m_now; },
                                            .isLive =
                                                [&](const QString&) {
                                                    std::unique_lock lock(mutex);
                                                    firstInside = true;
                                                    changed.notify_all();
                                                    // Waiting lets go of the mutex, so the main thread
                                                    // can go on. The limit of 10 s turns a shared lock
                                                    // into a failed test instead of one that hangs, and
                                                    // the result is false if the time ran out.
                                                    otherFinishedWhileFirstWaited =
                                                        changed.wait_for(lock, std::chrono::seconds(10),
                                                                         [&] { return otherDone; });
                                                    // Declares the recording live, so the pass leaves it
                                                    // alone and ends.
                                                    return true;
                                                },
                                            .notices = &m_notices});
    });
    {
        // The pass over the first library is inside its lock now.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstInside; });
    }
    // Runs on the main thread, while the other pass is known to be waiting.
    RecoveryService::recoverWithReport(otherLibrary, std::nullopt, {.now = [this] {
                                           return m_now;
                                       }});
    {
        // Set under the mutex, so the change can't slip in between the waiting thread's check and
        // its sleep.
        const std::lock_guard lock(mutex);
        otherDone = true;
    }
    changed.notify_all();
    // The result is written by the other thread, so it is read only after the join.
    waiting.join();

    EXPECT_TRUE(otherFinishedWhileFirstWaited);
}

// MARK: - Notices

TEST_F(RecoveryServiceTest, NoticesListEachRecordingOnceAndReachTheirOwnThread)
{
    RecoveryNotices notices;
    QSignalSpy spy(&notices, &RecoveryNotices::itemsChanged);
    const RecoveryService::Report::Unrecoverable a{first, m_createdAt, 1.5, "/f", {"a.aac"}, "no audio file"};
    // The same recording moved a second time under another file name. It must count as the one
    // already listed, although the records differ.
    RecoveryService::Report::Unrecoverable aAgain = a;
    aAgain.files = {"a-2.aac"};
    const RecoveryService::Report::Unrecoverable b{second, m_createdAt, std::nullopt,
                                                   "/f",   {},          "no audio file"};

    notices.add({a, aAgain});
    notices.add({a});
    // One signal for the three records so far: the repeat in the first call adds nothing, and the
    // second call changes nothing.
    EXPECT_EQ(spy.count(), 1);
    notices.add({b, a});
    // This call brings one new record and one known one, which makes a single further signal.
    EXPECT_EQ(spy.count(), 2);
    ASSERT_EQ(notices.items().size(), 2);
    // The record first added is kept, with its own file name, and the order is that of arrival.
    EXPECT_EQ(notices.items().at(0), a);
    EXPECT_EQ(notices.items().at(1), b);
    notices.clear();
    notices.clear();
    // Only the first clear() changed the list; clearing an empty one sends no signal.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(notices.items().isEmpty());

    // A pass on a worker thread hands its records to the notices' thread.
    writeMarker(marker(first, QStringList()), 3600);
    // The notices belong to the thread that made them, here the main one, so the worker must not
    // change the list itself.
    std::thread worker([&] {
        RecoveryService::recoverWithReport(
            *m_store, std::nullopt, {.now = [this] { return m_now; }, .isLive = {}, .notices = &notices});
    });
    worker.join();
    // Still empty although the pass has ended: the record waits in the main thread's event queue
    // until events are processed.
    EXPECT_TRUE(notices.items().isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(notices.items().size(), 1);
    EXPECT_EQ(notices.items().first().id, first);
}

} // namespace jg
