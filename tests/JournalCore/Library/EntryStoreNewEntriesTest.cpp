/*
 * Checks how EntryStore creates entries: from an audio file, from typed text, and from a prepared
 * entry with a recording and photos. The tests run against a real temporary library and compare
 * the returned Entry with the files on disk and with what a newly opened store loads. Failures
 * come from bad input or from FaultyFileSystemCalls, which makes chosen renames or links fail.
 * After a failed creation the tests look for two things: the source files are still there, and no
 * entry folder was left behind. Later tests cover how ids are chosen and how typed text is trimmed
 * and staged.
 */
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/ImageFixtures.h"

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace jg {

using namespace EntryStoreFixtures;
using ImageFixtures::encoded;
using ImageFixtures::leftRedRightBlue;

namespace {

// Gives each test its own temporary folder. The library sits in the subfolder Journal, while
// recordings, photos and scratch files lie beside it, so entryFolders() does not count them.
class EntryStoreNewEntriesTest : public ::testing::Test {
protected:
    // Each call builds a separate store over the same library folder. Loading through a second one
    // therefore shows what reached the disk, not what the first store holds in memory.
    std::shared_ptr<EntryStore> openStore(EntryStoreOptions options = {})
    {
        return std::make_shared<EntryStore>(m_folder.path() + "/Journal", std::move(options));
    }

    // Writes the source again on each call, which loops rely on, since a moving import consumes
    // the file.
    QString recording(const QString& name = "memo.caf", const QByteArray& bytes = "AAC bytes of a memo")
    {
        return writeFile(m_folder.path() + "/recorder/" + name, bytes);
    }

    // Entry folders present on disk, as year/id.
    QStringList entryFolders() const
    {
        QStringList folders;
        const QString entries = m_folder.path() + "/Journal/entries";
        // namesIn also reports hidden names, so a leftover hidden folder inside a year folder
        // shows up here as well.
        for (const QString& year : namesIn(entries)) {
            for (const QString& id : namesIn(entries + "/" + year)) {
                folders.append(year + "/" + id);
            }
        }
        return folders;
    }

    // Deletes the folder and its contents when the test's fixture is destroyed.
    QTemporaryDir m_folder;
};

// A maker that hands out the given ids in turn, then repeats the last one.
std::function<QString(const QDateTime&)> idsInTurn(QStringList ids, int* calls = nullptr)
{
    // The lambda is mutable because it advances its own position. With three ids the fourth call
    // takes min(3, 2) = 2, the last id again. The list must not be empty, and a counter passed in
    // must outlive the store that holds the maker.
    return [ids = std::move(ids), calls, next = 0](const QDateTime&) mutable {
        if (calls) {
            ++*calls;
        }
        return ids.at(std::min<qsizetype>(next++, ids.size() - 1));
    };
}

} // namespace

// MARK: - Voice entries

TEST_F(EntryStoreNewEntriesTest, ImportedAudioBecomesARecordedVoiceEntryNamedAudioM4a)
{
    const auto store = openStore();
    const QDateTime createdAt = march14(9, 26, 53, 589);

    // Copying and moving must give the same entry and differ only in whether the source survives.
    // The source is written anew in each round.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QString source = recording("memo.caf");

        const Entry entry = store->importAudio(source, createdAt, 12.5, move, QStringLiteral("mac"));

        const QString stored = store->entryFolderURL(entry.id) + "/audio.m4a";
        EXPECT_EQ(readFile(stored), "AAC bytes of a memo");
        EXPECT_EQ(QFileInfo::exists(source), !move);
        EXPECT_TRUE(EntryID::isValid(entry.id));
        // Builds an id with the one-letter suffix "x" and cuts that letter off, which leaves the
        // part derived from the creation time. The real suffix is not predictable, so only this
        // prefix is compared. The time is taken in the system's zone.
        EXPECT_TRUE(
            entry.id.startsWith(EntryID::make(createdAt, QTimeZone::systemTimeZone(), "x").chopped(1)));
        EXPECT_EQ(entry.schemaVersion, 1);
        EXPECT_EQ(entry.createdAt, createdAt);
        EXPECT_EQ(entry.updatedAt, createdAt);
        EXPECT_EQ(entry.revision, 1);
        EXPECT_FALSE(entry.deleted);
        EXPECT_EQ(entry.title, "");
        EXPECT_EQ(entry.source, EntrySource::voice);
        EXPECT_EQ(entry.client, "mac");
        EXPECT_EQ(entry.duration, 12.5);
        EXPECT_EQ(entry.language, std::nullopt);
        // The recorded size must be that of the stored file, here 19 bytes.
        EXPECT_EQ(entry.audio, (AudioInfo{"audio.m4a", QFileInfo(stored).size(), std::nullopt}));
        EXPECT_TRUE(entry.attachments.isEmpty());
        EXPECT_EQ(entry.transcript, (Transcript{"", std::nullopt, std::nullopt}));
        EXPECT_EQ(entry.summary, std::nullopt);
        EXPECT_EQ(entry.mood, std::nullopt);
        EXPECT_TRUE(entry.tags.isEmpty());
        EXPECT_EQ(entry.pipeline,
                  (PipelineState{PipelineStage::recorded, std::nullopt, 0, std::nullopt, createdAt}));
        // A fresh store has to read the entry back from its JSON, so equality shows that no field
        // is lost on the way, including the 589 milliseconds of the creation time.
        EXPECT_EQ(openStore()->load(entry.id), entry);
        // Nothing but the record, its rendering and the audio; no temporary file left.
        EXPECT_EQ(namesIn(store->entryFolderURL(entry.id)),
                  (QStringList{"audio.m4a", "entry.json", "entry.md"}));
    }
    // Both rounds used the same creation time, so this also shows that the second entry got an id
    // of its own and did not replace the first.
    EXPECT_EQ(store->listAll().size(), 2);
}

TEST_F(EntryStoreNewEntriesTest, DurationsThatAreNotANonNegativeNumberAreStoredAsZero)
{
    const auto store = openStore();
    // NaN needs its own case because it compares false with everything: a plain "less than zero"
    // test would let it through.
    const double durations[] = {-3, std::nan(""), -std::numeric_limits<double>::infinity()};
    for (const double duration : durations) {
        SCOPED_TRACE(duration);
        // The import moves the file, so recording() has to supply a new one for each duration.
        EXPECT_EQ(store->importAudio(recording(), march14(9), duration, true, std::nullopt).duration, 0);
    }
    // Zero is the lowest valid duration and is stored unchanged.
    EXPECT_EQ(store->importAudio(recording(), march14(9), 0, true, std::nullopt).duration, 0);
}

TEST_F(EntryStoreNewEntriesTest, MissingAudioSourceChangesNothing)
{
    const auto store = openStore();
    try {
        store->importAudio(m_folder.path() + "/gone/memo.caf", march14(9), 1, true, std::nullopt);
        // Reached only when no exception was thrown; without it the test would pass silently on a
        // successful import.
        ADD_FAILURE() << "imported";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        // The message names the file without its folder.
        EXPECT_EQ(error.text(), "Audio file not found: memo.caf");
    }
    EXPECT_TRUE(entryFolders().isEmpty());
}

TEST_F(EntryStoreNewEntriesTest, NewEntryWhoseSaveFailsLeavesItsSourceAndNoFolderBehind)
{
    // The flags pick the call and the fault: typed uses createText, otherwise importAudio runs
    // with the given move flag. In the second row the source also cannot be hard-linked.
    const struct {
        const char* name;
        bool typed;
        bool move;
        bool sourceOnAnotherFileSystem;
    } cases[] = {
        {"move", false, true, false},
        {"move across file systems", false, true, true},
        {"copy", false, false, false},
        {"typed text", true, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FaultyFileSystemCalls calls;
        // Breaks the step that puts the record in place, since entry.json is renamed to its final
        // name. An entry must not appear without it.
        calls.failRename([](const QString&, const QString& to) { return to.endsWith("/entry.json"); }, EIO);
        const QString source = recording("memo.caf", "the only copy");
        if (testCase.sourceOnAnotherFileSystem) {
            // EXDEV is what the system reports for a link across file systems, so this stands for
            // a source on another disk without needing one.
            calls.failLink([source](const QString& from, const QString&) { return from == source; }, EXDEV);
        }
        // The store keeps using the fault object through this pointer. It is declared after calls,
        // so it is destroyed first.
        const auto store = openStore({&calls});

        EXPECT_THROW(testCase.typed ? store->createText("Hello", march14(9), false, std::nullopt)
                                    : store->importAudio(source, march14(9), 3, testCase.move, std::nullopt),
                     JournalError);

        // Holds for the moving cases too: the source may be given up only once the entry is saved.
        EXPECT_EQ(readFile(source), "the only copy");
        EXPECT_EQ(namesIn(QFileInfo(source).path()), QStringList{"memo.caf"});
        // Not even a hidden scratch folder is left in the year folder.
        EXPECT_TRUE(entryFolders().isEmpty()) << entryFolders().join(", ").toStdString();
        EXPECT_TRUE(store->listAll(true).isEmpty());
    }
}

// MARK: - Entries made with their files

TEST_F(EntryStoreNewEntriesTest, AnEntryMadeWithItsFilesHoldsThemAllAndLeavesOutOnlyAPhotoThatFails)
{
    // Sends scratch files into the test's folder so that leftovers can be counted. The override
    // outlasts this store and is reset at the end, so that later tests do not inherit it.
    PrivateScratch::setFolderOverride(m_folder.path() + "/scratch");
    const auto store = openStore();
    const QString png = writeFile(m_folder.path() + "/export/a.png", encoded(leftRedRightBlue(8, 6), "png"));
    const QString bmp = writeFile(m_folder.path() + "/export/b.bmp", encoded(leftRedRightBlue(6, 8), "bmp"));
    const QString notAPhoto = writeFile(m_folder.path() + "/export/c.jpg", "not a picture");
    Entry entry = sampleEntry("2025-03-14_090000_files", march14(9));
    // The sample brings attachments of its own; without this they would mix with those made from
    // the photo paths.
    entry.attachments.clear();
    EntryStore::NewEntryFiles files;
    files.recordingPath = recording("memo.mp3", "MP3 bytes");
    files.audioFileName = "audio.mp3";
    QString described;
    // The store calls this with the entry being made and the path of its copy of the recording.
    // What it changes in the entry ends up in the saved record, as the duration of 4 shows.
    files.describeRecording = [&](Entry& made, const QString& copy) {
        described = copy;
        made.duration = 4;
    };
    // The broken file stands in the middle, so the test can tell whether the photo after it is
    // still taken and how it is numbered.
    files.photoPaths = {png, notAPhoto, bmp};

    const EntryStore::NewEntryResult result = store->createWithFiles(entry, files);

    EXPECT_EQ(result.entry, store->load(entry.id));
    EXPECT_EQ(result.entry.revision, 1);
    EXPECT_EQ(result.entry.duration, 4);
    ASSERT_TRUE(result.entry.audio.has_value());
    EXPECT_EQ(result.entry.audio->fileName, "audio.mp3");
    EXPECT_EQ(result.entry.audio->byteSize, 9);
    EXPECT_EQ(readFile(store->audioURL(result.entry)), "MP3 bytes");
    // Described while the folder was still hidden.
    EXPECT_NE(QFileInfo(described).path(), store->entryFolderURL(entry.id));
    EXPECT_EQ(QFileInfo(described).fileName(), "audio.mp3");
    ASSERT_EQ(result.failedPhotos.size(), 1);
    // The first member of the pair is the position in photoPaths, counted from zero, so 1 means
    // c.jpg.
    EXPECT_EQ(result.failedPhotos.first().first, 1);
    QStringList names;
    for (const AttachmentInfo& photo : result.entry.attachments) {
        names.append(photo.fileName);
        EXPECT_EQ(photo.addedAt, result.entry.updatedAt);
        EXPECT_EQ(QFileInfo(store->attachmentURL(entry.id, photo.fileName)).size(), photo.byteSize);
    }
    // Numbers follow the photos that were kept, not their positions: b.bmp is third in the list
    // but becomes image-2. The PNG keeps its format, while the BMP is stored as JPEG.
    EXPECT_EQ(names, (QStringList{"image-1.png", "image-2.jpg"}));
    EXPECT_EQ(namesIn(store->attachmentsFolderURL(entry.id)), names);
    EXPECT_EQ(entryFolders(), QStringList{"2025/" + entry.id});
    EXPECT_EQ(namesIn(m_folder.path() + "/scratch"), QStringList());
    PrivateScratch::setFolderOverride(QString());
}

TEST_F(EntryStoreNewEntriesTest, AnEntryWhoseRecordingFailsLeavesNothingAndItsSourcesInPlace)
{
    PrivateScratch::setFolderOverride(m_folder.path() + "/scratch");
    const auto store = openStore();
    const QString png = writeFile(m_folder.path() + "/export/a.png", encoded(leftRedRightBlue(8, 6), "png"));
    // This entry makes the third case fail and also serves as a witness: after each failure it
    // must be the one folder left, with its content unchanged.
    const Entry taken = store->create(sampleEntry("2025-03-14_080000_taken", march14(8)));
    const struct {
        const char* name;
        QString id;
        std::optional<QString> recordingPath;
        bool describeFails;
    } cases[] = {
        {"the recording is gone", "2025-03-14_090000_gone", m_folder.path() + "/recorder/gone.m4a", false},
        {"its description fails", "2025-03-14_090000_probe", recording(), true},
        {"the id is taken", taken.id, std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Entry entry = sampleEntry(testCase.id, march14(9));
        entry.attachments.clear();
        EntryStore::NewEntryFiles files;
        files.recordingPath = testCase.recordingPath;
        // Throws in the second case only, as a caller would on finding the recording unusable.
        files.describeRecording = [&](Entry&, const QString&) {
            if (testCase.describeFails) {
                throw JournalError::storage("The recording is empty: memo.caf");
            }
        };
        files.photoPaths = {png};

        EXPECT_THROW(store->createWithFiles(entry, files), JournalError);

        EXPECT_EQ(entryFolders(), QStringList{"2025/" + taken.id});
        EXPECT_EQ(store->load(taken.id), taken);
        EXPECT_EQ(namesIn(m_folder.path() + "/scratch"), QStringList());
        EXPECT_TRUE(QFileInfo::exists(png));
    }
    PrivateScratch::setFolderOverride(QString());
}

TEST_F(EntryStoreNewEntriesTest, MoveFromAnotherFileSystemCopiesAndThenConsumesTheSource)
{
    FaultyFileSystemCalls calls;
    const QString source = recording("memo.caf", "far away");
    // Only links from the source fail, so the rest of the import runs normally and the store has
    // to fall back to copying the bytes.
    calls.failLink([source](const QString& from, const QString&) { return from == source; }, EXDEV);
    const auto store = openStore({&calls});

    const Entry entry = store->importAudio(source, march14(9), 3, true, std::nullopt);

    EXPECT_EQ(readFile(store->audioURL(entry)), "far away");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(namesIn(store->entryFolderURL(entry.id)), (QStringList{"audio.m4a", "entry.json", "entry.md"}));
}

// MARK: - Entry ids

TEST_F(EntryStoreNewEntriesTest, TwentyTakenCandidatesFailWithoutLeavingAFolder)
{
    const QString taken = "2025-03-14_090000_taken";
    int calls = 0;
    EntryStoreOptions options;
    // With a single id in the list, each candidate the store asks for is the taken one.
    options.makeEntryID = idsInTurn({taken}, &calls);
    const auto store = openStore(std::move(options));
    store->save(sampleEntry(taken, march14(9)));
    const QString source = recording();

    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "text" : "audio");
        // Counts from zero for each kind of entry, so calls made earlier do not disturb the total.
        calls = 0;
        try {
            typed ? store->createText("Hello", march14(9), false, std::nullopt)
                  : store->importAudio(source, march14(9), 1, true, std::nullopt);
            ADD_FAILURE() << "allocated";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::storage);
            EXPECT_EQ(error.text(), "Could not allocate an entry id");
        }
        // Exactly 20 candidates are tried before giving up, which keeps a maker that repeats
        // itself from looping for ever.
        EXPECT_EQ(calls, 20);
        EXPECT_EQ(entryFolders(), QStringList{"2025/" + taken});
        EXPECT_TRUE(QFileInfo::exists(source));
    }
}

TEST_F(EntryStoreNewEntriesTest, AnIDWhoseFolderIsOnDiskIsNotReusedEvenWhenItsEntryIsUnreadable)
{
    const QString unreadable = "2025-03-14_090000_broken";
    const QString cachedOnly = "2025-03-14_090000_cached";
    const QString free = "2025-03-14_090000_freeid";
    // Written before the store is opened and holding no valid JSON, so the id cannot be recognised
    // as taken from a readable entry, just from its folder.
    writeFile(m_folder.path() + "/Journal/entries/2025/" + unreadable + "/entry.json", "garbage");
    int calls = 0;
    EntryStoreOptions options;
    // The first two candidates are taken in different ways, one by a broken folder and one by an
    // entry saved through this store. The third is free, hence three calls.
    options.makeEntryID = idsInTurn({unreadable, cachedOnly, free}, &calls);
    const auto store = openStore(std::move(options));
    store->save(sampleEntry(cachedOnly, march14(9)));

    EXPECT_EQ(store->createText("Hello", march14(9), false, std::nullopt).id, free);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(readFile(m_folder.path() + "/Journal/entries/2025/" + unreadable + "/entry.json"), "garbage");
}

TEST_F(EntryStoreNewEntriesTest, EntriesOfTheSameSecondDifferOnlyInSuffixAndSortByCreationTimeThenID)
{
    const auto store = openStore();
    const Entry first = store->createText("First", march14(9, 0, 0, 100), false, std::nullopt);
    const Entry second = store->createText("Second", march14(9, 0, 0, 900), false, std::nullopt);
    const Entry third = store->createText("Third", march14(9, 0, 0, 900), false, std::nullopt);

    // The first 17 characters are date and time to the second, as in 2025-03-14_090000, so the
    // milliseconds do not show in the id.
    EXPECT_EQ(first.id.left(17), second.id.left(17));
    EXPECT_NE(second.id, third.id);
    const QList<Entry> listed = store->listAll();
    ASSERT_EQ(listed.size(), 3);
    // Newest comes first. The second and third entries share the same millisecond, so the id
    // decides between them, the greater one first.
    EXPECT_EQ(listed.at(0).id, std::max(second.id, third.id));
    EXPECT_EQ(listed.at(1).id, std::min(second.id, third.id));
    EXPECT_EQ(listed.at(2).id, first.id);
}

// MARK: - Written entries

TEST_F(EntryStoreNewEntriesTest, TypedTextIsTrimmedAndFinishedAtOnceOrLeftForTidying)
{
    const auto store = openStore();
    const QDateTime createdAt = march14(9);

    // The third argument chooses the path: false finishes the entry at once and takes a title from
    // the text, true leaves it in the refining stage with an empty title.
    const Entry finished = store->createText("  Hello world \n", createdAt, false, QStringLiteral("mac"));
    const Entry forTidying = store->createText("  Hello world \n", createdAt, true, std::nullopt);

    for (const Entry& entry : {finished, forTidying}) {
        EXPECT_EQ(entry.transcript, (Transcript{"Hello world", std::nullopt, "typed"}));
        EXPECT_EQ(entry.source, EntrySource::text);
        EXPECT_EQ(entry.revision, 1);
        EXPECT_EQ(entry.createdAt, createdAt);
        EXPECT_EQ(entry.updatedAt, createdAt);
        EXPECT_EQ(entry.duration, 0);
        EXPECT_EQ(entry.audio, std::nullopt);
        EXPECT_EQ(entry.pipeline.updatedAt, createdAt);
        EXPECT_EQ(entry.pipeline.attempts, 0);
        EXPECT_EQ(openStore()->load(entry.id), entry);
    }
    EXPECT_EQ(finished.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(finished.title, "Hello world");
    EXPECT_EQ(finished.client, "mac");
    EXPECT_EQ(forTidying.pipeline.stage, PipelineStage::refining);
    EXPECT_EQ(forTidying.title, "");
    EXPECT_EQ(forTidying.client, std::nullopt);
}

TEST_F(EntryStoreNewEntriesTest, BlankTextIsRefused)
{
    const auto store = openStore();
    // A null string and one of mere whitespace both count as empty, because the text is trimmed
    // before it is judged.
    for (const QString& text : {QString(), QString(" \n\t \r\n ")}) {
        try {
            store->createText(text, march14(9), false, std::nullopt);
            ADD_FAILURE() << "created";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.text(), "The entry is empty");
        }
    }
    EXPECT_TRUE(entryFolders().isEmpty());
}

TEST(EntryStoreFileSizeTest, SizeIsReadFromTheFileOrZero)
{
    QTemporaryDir folder;
    EXPECT_EQ(EntryStore::fileSize(writeFile(folder.path() + "/five", "12345")), 5);
    // A missing file gives 0 instead of an error, so the result alone does not tell it from an
    // empty file.
    EXPECT_EQ(EntryStore::fileSize(folder.path() + "/missing"), 0);
}

} // namespace jg
