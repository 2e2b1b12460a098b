/*
 * Checks the parts of EntryStore that sync uses: installing downloaded files and versions, pruning
 * media, keeping conflict copies, and renaming photos. Downloads are written outside the library,
 * handed to the store, and then looked for on both sides, since a successful install consumes its
 * source and a refused one must leave it. The later tests follow a read, decide, write pattern:
 * the caller passes the entry it read, and the store throws EntryMovedOn if the stored one has
 * changed since. Whole-tree comparisons show that such a refusal writes nothing.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// Shared by most tests here. Its time part need not match the creation time given to sampleEntry,
// which is often nine o'clock sharp.
const QString entryID = QStringLiteral("2025-03-14_092653_k3m9x");

// Each test gets a new temporary folder with the library in Journal and the downloads beside it,
// so listing the library does not pick up waiting downloads.
class EntryStoreSyncTest : public ::testing::Test {
protected:
    std::shared_ptr<EntryStore> openStore(EntryStoreOptions options = {})
    {
        // Builds a new store on each call, so a second one shows what is on disk.
        return std::make_shared<EntryStore>(m_folder.path() + "/Journal", std::move(options));
    }

    // Files with the same name overwrite each other. A test that needs several downloads at once
    // must give them different names.
    QString download(const QByteArray& bytes, const QString& name = "download.part")
    {
        return writeFile(m_folder.path() + "/downloads/" + name, bytes);
    }

    QTemporaryDir m_folder;
};

} // namespace

// MARK: - Installing downloads

TEST_F(EntryStoreSyncTest, InstalledAudioReplacesTheOldFileAndConsumesTheDownload)
{
    const auto store = openStore();
    const Entry entry = store->save(sampleEntry(entryID, march14(9)));
    const QString target = store->entryFolderURL(entryID) + "/audio.m4a";
    // Put there directly, behind the store's back, so the install meets a file that it has to
    // replace.
    writeFile(target, "old audio");
    const QString source = download("new audio");

    store->installAudio(source, entryID, "audio.m4a");

    EXPECT_EQ(readFile(target), "new audio");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(namesIn(store->entryFolderURL(entryID)), (QStringList{"audio.m4a", "entry.json", "entry.md"}));
    // Installing a file leaves the record alone; it is the caller who saves an entry that names
    // the file.
    EXPECT_EQ(store->load(entryID), entry);

    // Into an entry that has no folder yet.
    store->installAudio(download("fresh"), "2025-03-15_080000_abcde", "voice.m4a");
    // No record was saved for this id, so the install has to create the entry folder itself.
    EXPECT_EQ(readFile(store->entryFolderURL("2025-03-15_080000_abcde") + "/voice.m4a"), "fresh");
}

TEST_F(EntryStoreSyncTest, DownloadFromAnotherFileSystemIsCopiedBesideTheTargetThenRenamedOverIt)
{
    FaultyFileSystemCalls calls;
    const QString source = download("new audio");
    // A rename that starts at the download fails as it would across file systems, while renames
    // inside the library still work. The store must therefore copy first.
    calls.failRename([source](const QString& from, const QString&) { return from == source; }, EXDEV);
    const auto store = openStore({&calls});
    store->save(sampleEntry(entryID, march14(9)));
    const QString target = store->entryFolderURL(entryID) + "/audio.m4a";
    writeFile(target, "old audio");

    store->installAudio(source, entryID, "audio.m4a");

    EXPECT_EQ(readFile(target), "new audio");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(namesIn(store->entryFolderURL(entryID)), (QStringList{"audio.m4a", "entry.json", "entry.md"}));
    // The log holds bare file names in the form "from -> to". The last rename must go from a
    // hidden temporary file beside the target to the target, so a half-copied file is never seen
    // under the final name.
    const QString last = calls.renames().last();
    EXPECT_TRUE(last.startsWith(".audio.m4a.") && last.endsWith(".tmp -> audio.m4a")) << last.toStdString();
}

TEST_F(EntryStoreSyncTest, FailedInstallKeepsTheOldFileAndTheDownload)
{
    const struct {
        const char* name;
        // EIO is a plain failure, while EXDEV sends the store on to copying, where the second
        // fault below is waiting.
        int firstRenameError;
    } cases[] = {{"rename fails", EIO}, {"copy's rename fails", EXDEV}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FaultyFileSystemCalls calls;
        // The first rule hits the rename onto audio.m4a with the error of the case. The second
        // hits the rename of the hidden copy, so the fallback fails as well.
        calls.failRename([](const QString&, const QString& to) { return to.endsWith("/audio.m4a"); },
                         testCase.firstRenameError, 1);
        calls.failRename([](const QString& from, const QString&) { return from.contains("/.audio.m4a."); },
                         EIO);
        const auto store = openStore({&calls});
        const QString target = store->entryFolderURL(entryID) + "/audio.m4a";
        // No entry was saved, so the folder holds just this file, and the last check would reveal
        // any temporary copy left in it.
        writeFile(target, "old audio");
        const QString source = download("new audio");

        EXPECT_THROW(store->installAudio(source, entryID, "audio.m4a"), JournalError);

        EXPECT_EQ(readFile(target), "old audio");
        EXPECT_EQ(readFile(source), "new audio");
        EXPECT_EQ(namesIn(store->entryFolderURL(entryID)), QStringList{"audio.m4a"});
    }
}

TEST_F(EntryStoreSyncTest, AudioNamesOutsideTheFolderOrOfTheEntrysOwnFilesAreRefusedAndNothingMoves)
{
    const auto store = openStore();
    const Entry entry = store->save(sampleEntry(entryID, march14(9)));
    // Puts a real conflict copy into the folder, so the last name in the list below would
    // overwrite an existing file if it were accepted.
    store->writeConflictCopy(entry, march14(10));
    const QString folder = store->entryFolderURL(entryID);
    const QStringList before = namesIn(folder);
    const QByteArray record = readFile(folder + "/entry.json");

    // The names fall into two groups: those that are empty or could lead out of the folder, and
    // those that belong to the entry's own files. ENTRY.JSON is there because it is the same file
    // as entry.json on a file system that ignores case.
    const QString refused[] = {"../x.m4a",
                               "..",
                               "",
                               "a\\b",
                               "entry.json",
                               "ENTRY.JSON",
                               "entry.md",
                               "entry.json.bak",
                               "attachments",
                               "conflict-20250314T100000000Z.json"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        // A fresh download per name, so each round proves by itself that its file was not
        // consumed.
        const QString source = download("hostile");
        EXPECT_THROW(store->installAudio(source, entryID, name), JournalError);
        EXPECT_TRUE(QFileInfo::exists(source));
    }
    EXPECT_EQ(namesIn(folder), before);
    EXPECT_EQ(readFile(folder + "/entry.json"), record);
    // This is where "../x.m4a" would land when resolved from the entry folder, one level up in the
    // year folder.
    EXPECT_FALSE(QFileInfo::exists(store->entriesURL() + "/2025/x.m4a"));
    // The entry id becomes part of the path as well, so it is checked just like the file name.
    EXPECT_THROW(store->installAudio(download("x"), "../escape", "audio.m4a"), JournalError);
}

TEST_F(EntryStoreSyncTest, InstalledPhotoCreatesTheAttachmentsFolder)
{
    const auto store = openStore();
    const QString source = download("jpeg bytes");

    // No entry has been saved, so the entry folder and the attachments folder inside it both have
    // to be created on the way.
    store->installAttachment(source, entryID, "image-1.jpg");

    EXPECT_EQ(readFile(store->attachmentURL(entryID, "image-1.jpg")), "jpeg bytes");
    EXPECT_FALSE(QFileInfo::exists(source));

    // A second install under the same name replaces the photo without an error.
    store->installAttachment(download("newer"), entryID, "image-1.jpg");
    EXPECT_EQ(readFile(store->attachmentURL(entryID, "image-1.jpg")), "newer");
}

TEST_F(EntryStoreSyncTest, InvalidPhotoNamesAreRefusedAndNothingMoves)
{
    const auto store = openStore();
    // Covers a way out of the folder, a hidden name, a space, and an empty name.
    for (const QString& name : {QString("../x.m4a"), QString(".hidden.jpg"), QString("a b.jpg"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        const QString source = download("photo");
        try {
            store->installAttachment(source, entryID, name);
            ADD_FAILURE() << "installed";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.text(), "Invalid attachment name: " + name);
        }
        EXPECT_TRUE(QFileInfo::exists(source));
    }
    // Not even a year folder exists, so the name is checked before any folder is made.
    EXPECT_TRUE(namesIn(store->entriesURL()).isEmpty());
}

// MARK: - Pruning and removing

TEST_F(EntryStoreSyncTest, PruneRemovesUnlistedPhotosButNotHiddenFiles)
{
    // Each row gives the files present, the names to keep, and what the prune should return and
    // leave behind.
    const struct {
        const char* name;
        QStringList present;
        QSet<QString> keeping;
        QStringList removed;
        QStringList left; // empty with folderGone
        bool folderGone;
    } cases[] = {
        {"keep one",
         {"image-1.jpg", "image-2.jpg", ".DS_Store"},
         {"image-2.jpg"},
         {"image-1.jpg"},
         {".DS_Store", "image-2.jpg"},
         false},
        {"keep nothing, hidden file stays",
         {"image-2.jpg", "image-1.jpg", ".DS_Store"},
         {},
         {"image-1.jpg", "image-2.jpg"},
         {".DS_Store"},
         false},
        {"keep nothing", {"image-1.jpg"}, {}, {"image-1.jpg"}, {}, true},
        {"keep a name not present", {"image-1.jpg"}, {"image-9.jpg"}, {"image-1.jpg"}, {}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A separate library for each row, so files left by one cannot change the outcome of the
        // next.
        QTemporaryDir library;
        EntryStore store(library.path());
        const QString folder = store.attachmentsFolderURL(entryID);
        for (const QString& name : testCase.present) {
            writeFile(folder + "/" + name, "x");
        }

        // The returned names are sorted: in the second row image-2.jpg is written first, yet
        // image-1.jpg is expected first.
        EXPECT_EQ(store.pruneAttachmentFiles(entryID, testCase.keeping), testCase.removed);

        // The folder goes only when there is nothing to keep and nothing remains in it. The last
        // row empties it too, but asked to keep image-9.jpg, so the empty folder stays, and a
        // hidden file also holds it in place.
        EXPECT_EQ(QFileInfo::exists(folder), !testCase.folderGone);
        EXPECT_EQ(namesIn(folder), testCase.left);
    }
}

TEST_F(EntryStoreSyncTest, PruneOfAnEntryWithoutPhotosRemovesNothing)
{
    const auto store = openStore();
    EXPECT_TRUE(store->pruneAttachmentFiles(entryID, {}).isEmpty());
    // A malformed id is an error, unlike a valid id without photos, which gives an empty list.
    EXPECT_THROW(store->pruneAttachmentFiles("bad", {}), JournalError);
}

TEST_F(EntryStoreSyncTest, RemovingAudioAndPhotosLeavesTheRecord)
{
    const auto store = openStore();
    Entry entry = sampleEntry(entryID, march14(9));
    // A name other than audio.m4a shows that removeAudio follows the record and not a fixed name.
    entry.audio = AudioInfo{"voice.m4a", 1, std::nullopt};
    entry = store->save(entry);
    const QString folder = store->entryFolderURL(entryID);
    writeFile(folder + "/voice.m4a", "a");
    writeFile(folder + "/attachments/image-1.jpg", "p");

    store->removeAudio(entry);
    store->removeAttachmentFiles(entryID);
    // Nothing left to remove is no error.
    store->removeAudio(entry);
    store->removeAttachmentFiles(entryID);

    // The attachments folder itself is gone as well, not just the photo inside it.
    EXPECT_EQ(namesIn(folder), (QStringList{"entry.json", "entry.md"}));
    // The record still names voice.m4a although the file is gone; removing media does not edit the
    // entry.
    EXPECT_EQ(store->load(entryID), entry);
}

// MARK: - Conflict copies

TEST_F(EntryStoreSyncTest, ConflictCopiesOfOneStampAreNumberedFromTwo)
{
    const auto store = openStore();
    const Entry entry = store->save(sampleEntry(entryID, march14(9)));
    const QDateTime stamp = march14(9, 26, 53, 589);
    const QString folder = store->entryFolderURL(entryID);

    const QString first = store->writeConflictCopy(entry, stamp);
    const QString second = store->writeConflictCopy(entry, stamp);
    const QString third = store->writeConflictCopy(entry, stamp);
    // Written last but stamped earliest, so the listing below cannot pass by merely following the
    // order of writing.
    const QString earlier = store->writeConflictCopy(entry, march14(8));

    // The stamp is the UTC time with date, time and milliseconds run together: 09:26:53.589
    // becomes 092653589.
    EXPECT_EQ(first, folder + "/conflict-20250314T092653589Z.json");
    EXPECT_EQ(second, folder + "/conflict-20250314T092653589Z-2.json");
    EXPECT_EQ(third, folder + "/conflict-20250314T092653589Z-3.json");
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(first)), entry);
    // Unlike the entry's record, a conflict copy gets no backup file.
    EXPECT_FALSE(QFileInfo::exists(first + ".bak"));
    // Plain name order: "-" sorts before ".", so numbered copies come before the first.
    EXPECT_EQ(store->conflictCopies(entryID), (QStringList{earlier, second, third, first}));
    // Listing is lenient: a malformed id and an entry without a folder both give an empty list
    // instead of an exception.
    EXPECT_TRUE(store->conflictCopies("bad").isEmpty());
    EXPECT_TRUE(store->conflictCopies("2025-03-14_092653_nofolder").isEmpty());

    // Never taken for entries.
    EXPECT_EQ(openStore()->listAll(true).size(), 1);
    EXPECT_EQ(store->load(entryID), entry);
}

TEST_F(EntryStoreSyncTest, ConflictCopyCreatesAMissingEntryFolder)
{
    const auto store = openStore();
    const Entry entry = sampleEntry(entryID, march14(9));
    const QString copy = store->writeConflictCopy(entry, march14(10));
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(copy)), entry);
    // A folder that holds a conflict copy but no entry.json does not count as an entry, neither in
    // the listing nor for exists().
    EXPECT_TRUE(store->listAll(true).isEmpty());
    EXPECT_FALSE(store->exists(entryID));
}

TEST_F(EntryStoreSyncTest, ConflictCopyKeepsItsVersionsMediaBesideItWhateverHappensToTheEntry)
{
    const auto store = openStore();
    // The later changes to loser are made in memory and not saved, so the stored record knows
    // nothing of this audio or these photos.
    Entry loser = store->save(sampleEntry(entryID, march14(9)));
    loser.audio = AudioInfo{"voice.m4a", 5, std::nullopt};
    loser.attachments.append(AttachmentInfo{"photo-1.jpg", "photo", 3, std::nullopt, std::nullopt,
                                            std::nullopt, march14(9), std::nullopt});
    const QString audio = writeFile(store->audioURL(entryID, "voice.m4a"), "voice");
    const QString photo = writeFile(store->attachmentURL(entryID, "photo-1.jpg"), "jpg");
    const QString fetched = download("png", "photo-2.png");

    EntryStore::ConflictCopyMedia media;
    media.audioPath = audio;
    // The three paths differ on purpose: one lies in the entry's own folder, one is a download,
    // and one does not exist.
    media.attachmentPaths = {
        {"photo-1.jpg", photo}, {"photo-2.png", fetched}, {"photo-3.jpg", "/nowhere.jpg"}};
    const QString copy = store->writeConflictCopy(loser, march14(10), media);

    // The media folder's name follows from the copy's path, with .media in place of .json, so no
    // record of it is needed.
    const QString kept = EntryStore::conflictCopyMediaFolder(copy);
    EXPECT_EQ(kept, store->entryFolderURL(entryID) + "/conflict-20250314T100000000Z.media");
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(copy)), loser);
    EXPECT_EQ(namesIn(kept), (QStringList{"attachments", "voice.m4a"}));
    // The photo with no file behind it is left out without an error; the copy keeps what can be
    // found.
    EXPECT_EQ(namesIn(kept + "/attachments"), (QStringList{"photo-1.jpg", "photo-2.png"}));
    EXPECT_EQ(readFile(kept + "/voice.m4a"), "voice");
    EXPECT_EQ(readFile(kept + "/attachments/photo-2.png"), "png");
    // The given files stay where they are.
    EXPECT_EQ(readFile(audio), "voice");
    EXPECT_EQ(readFile(fetched), "png");

    // A copy of the same stamp takes the next number, and the entry's own
    // clean-ups never reach the kept media.
    EXPECT_TRUE(store->writeConflictCopy(loser, march14(10)).endsWith("conflict-20250314T100000000Z-2.json"));
    // An empty keep set prunes the entry's own photos, and the deletion after it is the most
    // thorough clean-up an entry gets. Both must stop short of the media folder of the copy.
    store->pruneAttachmentFiles(entryID, {});
    store->markDeleted(entryID, march14(11));
    EXPECT_EQ(readFile(kept + "/voice.m4a"), "voice");
    EXPECT_EQ(readFile(kept + "/attachments/photo-1.jpg"), "jpg");
    // No audio file may take the name of a copy's media folder.
    EXPECT_THROW(store->audioURL(entryID, "conflict-20250314T100000000Z.media"), JournalError);
}

TEST_F(EntryStoreSyncTest, ConflictCopyWithAMediaNameThatMayNotBeStoredWritesNothing)
{
    const auto store = openStore();
    store->save(sampleEntry(entryID, march14(9)));
    const QString folder = store->entryFolderURL(entryID);
    const QStringList before = namesIn(folder);
    const QString file = download("bytes");

    Entry hostile = sampleEntry(entryID, march14(9));
    EntryStore::ConflictCopyMedia photoMedia;
    // The slash would turn the name into a path through another folder.
    photoMedia.attachmentPaths = {{"a/b.jpg", file}};
    EXPECT_THROW(store->writeConflictCopy(hostile, march14(10), photoMedia), JournalError);

    // The name for the kept audio comes from the entry's record, while audioPath supplies just the
    // bytes. A harmless path therefore does not make up for a bad name.
    hostile.audio = AudioInfo{"../x.m4a", 5, std::nullopt};
    EntryStore::ConflictCopyMedia audioMedia;
    audioMedia.audioPath = file;
    EXPECT_THROW(store->writeConflictCopy(hostile, march14(10), audioMedia), JournalError);

    // Neither a JSON file nor a media folder has appeared, so the names are checked before the
    // first write.
    EXPECT_EQ(namesIn(folder), before);
    EXPECT_FALSE(QFileInfo::exists(store->entriesURL() + "/2025/x.m4a"));
}

// MARK: - Sync writes checked against what sync read

namespace {

// Every path below the folder with the bytes of each file, to show that
// nothing changed.
QStringList treeOf(const QString& folder)
{
    QStringList tree;
    // Hidden files are included so that forgotten temporary files show up as a difference.
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // Folders are listed too. They have no bytes to read, so they appear as their path and a
        // trailing space, as in "attachments ".
        tree.append(QDir(folder).relativeFilePath(path) + u' ' + QString::fromUtf8(readFile(path)));
    }
    // QDirIterator promises no order, so the list is sorted to make two walks comparable.
    tree.sort();
    return tree;
}

// Describes a photo by its size and, if asked, by the hex SHA-256 digest of its bytes. Without the
// digest the record has just the size to compare a file with.
AttachmentInfo photoRecord(const QString& name, const QByteArray& bytes, bool withDigest = true)
{
    return AttachmentInfo{name,
                          "photo",
                          bytes.size(),
                          withDigest
                              ? std::optional(QString::fromLatin1(
                                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
                              : std::nullopt,
                          std::nullopt,
                          std::nullopt,
                          march14(9),
                          std::nullopt};
}

} // namespace

// Sync decides on the basis of an entry it read earlier. If a person edits the entry in between,
// carrying out the old decision would overwrite the edit, so each of these calls must refuse.
TEST_F(EntryStoreSyncTest, SyncWritesFindingTheEntryChangedSinceItWasReadWriteNothing)
{
    const auto store = openStore();
    Entry read = sampleEntry(entryID, march14(9));
    read.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    read.attachments = {photoRecord("image-1.jpg", "photo")};
    // Takes over what the store returned, so read equals the stored entry at this point and only
    // the later edit makes it stale.
    read = store->save(read);
    writeFile(store->audioURL(read), "voice");
    writeFile(store->attachmentURL(entryID, "image-1.jpg"), "photo");
    Entry remote = read;
    remote.revision = 7;
    remote.transcript.raw = "From the other side";
    remote.attachments = {photoRecord("image-2.jpg", "other photo")};

    // The lambdas capture by reference and run later, after the edit. When they are created,
    // nothing is written yet.
    const struct {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"install a version",
         [&] {
             store->installVersion(read, remote, {});
         }},
        {"install a version where there was none",
         [&] {
             // Passing nullopt claims that no entry existed when sync looked. One does, so the
             // claim is as stale as an outdated version.
             store->installVersion(std::nullopt, remote, {});
         }},
        {"install a file",
         [&] {
             store->installFile(read, {download("bytes"), "image-2.jpg", true, std::nullopt});
         }},
        {"adopt a deletion",
         [&] {
             store->adoptDeletion(read, 9, march14(11));
         }},
        {"keep the stored version as a conflict copy",
         [&] {
             EntryStore::ConflictCopyMedia media;
             media.audioPath = store->audioURL(read);
             // The last argument is true because the version kept here is the stored one, so it
             // must still match. Versions found elsewhere are passed with false.
             store->keepConflictCopy(read, march14(12), media, true);
         }},
        {"remove a live entry's media",
         [&] {
             // This call takes no earlier version. It is refused because the entry is not deleted,
             // and its media still belongs to it.
             store->removeDeletedMedia(entryID, "audio.m4a");
         }},
    };
    // Edited after the decision read it.
    const Entry edited =
        store->update(entryID, march14(10), [](Entry& entry) { entry.title = "Typed meanwhile"; });
    // Taken after the edit, so the comparison covers the refused writes alone. Downloads lie
    // outside this tree and do not affect it.
    const QStringList before = treeOf(store->rootURL() + "/entries");
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        // The type matters: EntryMovedOn lets the caller tell a stale decision from a storage
        // failure.
        EXPECT_THROW(write.write(), EntryStore::EntryMovedOn);
        EXPECT_EQ(treeOf(store->rootURL() + "/entries"), before);
        EXPECT_EQ(store->load(entryID), edited);
    }
}

TEST_F(EntryStoreSyncTest,
       InstalledVersionPlacesItsFilesSavesAndPrunesWhatItDropsUnlessAFileItReplacesChanged)
{
    const auto store = openStore();
    const QString id = "2025-03-15_080000_abcde";
    // Nothing is stored under this id yet, which is what nullopt in the first install states.
    Entry arrived = sampleEntry(id, march14(9));
    arrived.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    arrived.attachments = {photoRecord("image-1.jpg", "first")};

    // A new entry's folder appears with its files and record in it.
    const Entry stored = store->installVersion(std::nullopt, arrived,
                                               {{download("voice", "a"), "audio.m4a", false, std::nullopt},
                                                {download("first", "b"), "image-1.jpg", true, std::nullopt}});
    EXPECT_EQ(store->load(id), stored);
    // Compares the whole folder with its bytes, so leftover temporary files or a wrongly placed
    // photo would both fail here.
    EXPECT_EQ(treeOf(store->entryFolderURL(id)),
              (QStringList{"attachments ", "attachments/image-1.jpg first", "audio.m4a voice",
                           "entry.json " + readFile(store->entryFileURL(id)),
                           "entry.md " + readFile(store->markdownURL(id))}));

    // A newer version replaces the photo the decision saw; a file no record
    // named is a person's and stays.
    writeFile(store->attachmentURL(id, "stray.jpg"), "stray");
    // Identifies the photo file as it was when the decision was made. It is handed back with the
    // install so that the store can tell whether the file is still the same.
    const auto seen = EntryStore::fileIdentity(store->attachmentURL(id, "image-1.jpg"));
    ASSERT_TRUE(seen);
    Entry newer = stored;
    newer.revision = 2;
    newer.attachments = {photoRecord("image-1.jpg", "first, again")};
    const QString replacement = download("first, again", "c");

    // Not while the photo is another than the one seen.
    writeFile(store->attachmentURL(id, "image-1.jpg"), "first, edited");
    // The record still matches what was read, but the photo on disk does not. Checking the entry
    // alone would have destroyed the edited picture.
    EXPECT_THROW(store->installVersion(stored, newer, {{replacement, "image-1.jpg", true, seen}}),
                 EntryStore::EntryMovedOn);
    // The refused download stays in place, so the same file can be used for the next attempt.
    EXPECT_EQ(readFile(replacement), "first, again");
    EXPECT_EQ(store->load(id), stored);

    // Reading the identity again stands for a new decision that has seen the edited photo, and now
    // the replacement goes through.
    const auto seenNow = EntryStore::fileIdentity(store->attachmentURL(id, "image-1.jpg"));
    EXPECT_EQ(store->installVersion(stored, newer, {{replacement, "image-1.jpg", true, seenNow}}).revision,
              2);
    EXPECT_EQ(readFile(store->attachmentURL(id, "image-1.jpg")), "first, again");
    EXPECT_FALSE(QFileInfo::exists(replacement));
    EXPECT_EQ(namesIn(store->attachmentsFolderURL(id)), (QStringList{"image-1.jpg", "stray.jpg"}));

    // The next drops the photo the stored record named.
    Entry newest = store->load(id);
    // An empty attachment list drops image-1.jpg, which the stored record named. The stray file
    // was named by neither record, so the prune passes it over.
    newest.revision = 3;
    newest.attachments.clear();
    store->installVersion(store->load(id), newest, {});
    EXPECT_EQ(namesIn(store->attachmentsFolderURL(id)), QStringList{"stray.jpg"});
}

TEST_F(EntryStoreSyncTest, LosingVersionIsKeptOnceAndOnlyWithFilesHoldingWhatItRecords)
{
    const auto store = openStore();
    Entry loser = store->save(sampleEntry(entryID, march14(9)));
    // The losing version is not the one in the store: this revision and its media exist in memory
    // only.
    loser.revision = 4;
    loser.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    // The first photo carries a digest, so its content can be checked; the second has none, and
    // its size of 5 bytes is the one test.
    loser.attachments = {photoRecord("image-1.jpg", "photo"), photoRecord("image-2.jpg", "other", false)};
    const QString folder = store->entryFolderURL(entryID);
    // What a crash left of an earlier copy: media without a record.
    writeFile(folder + "/conflict-20250314T080000000Z.media/attachments/image-1.jpg", "photo");

    // Found elsewhere: the audio and the first photo hold other bytes than
    // the version records (same size, another digest; another size).
    EntryStore::ConflictCopyMedia found;
    found.audioPath = download("voice");
    // "PHOTO" has the right 5 bytes but another digest, and "other!" has 6 bytes instead of 5.
    // Each must be rejected by a different check.
    found.attachmentPaths = {{"image-1.jpg", download("PHOTO", "1")},
                             {"image-2.jpg", download("other!", "2")}};
    const QString copy = store->keepConflictCopy(loser, march14(10), found, false);
    const QString media = EntryStore::conflictCopyMediaFolder(copy);
    // The audio is kept because "voice" has the recorded 5 bytes. The two photos are left out
    // instead of being stored under names that promise other content.
    EXPECT_EQ(treeOf(media), QStringList{"audio.m4a voice"});
    // Making a new copy also clears away media that has no record beside it.
    EXPECT_FALSE(QFileInfo::exists(folder + "/conflict-20250314T080000000Z.media"));

    // Decided again later: the same copy, completed with the right files.
    found.attachmentPaths = {{"image-1.jpg", download("photo", "3")},
                             {"image-2.jpg", download("other", "4")}};
    // The stamp is an hour later, yet the earlier copy is returned: an existing copy is recognised
    // by the version it holds, not by its time. Repeating the decision therefore adds missing
    // files and does not pile up copies.
    EXPECT_EQ(store->keepConflictCopy(loser, march14(11), found, false), copy);
    EXPECT_EQ(treeOf(media), (QStringList{"attachments ", "attachments/image-1.jpg photo",
                                          "attachments/image-2.jpg other", "audio.m4a voice"}));
    EXPECT_EQ(store->conflictCopies(entryID), QStringList{copy});

    // Another version of the entry is another copy.
    loser.revision = 5;
    // One step in the revision is enough to make it a different version with a copy of its own.
    EXPECT_NE(store->keepConflictCopy(loser, march14(11), {}, false), copy);
    EXPECT_EQ(store->conflictCopies(entryID).size(), 2);
}

TEST_F(EntryStoreSyncTest, RenamedPhotoKeepsItsVersionAndRefusesATakenNameOrAStaleEntry)
{
    const auto store = openStore();
    Entry entry = sampleEntry(entryID, march14(9));
    entry.attachments = {AttachmentInfo{"image-1.png", "image", 5, std::nullopt, std::nullopt, std::nullopt,
                                        march14(9), "image/png"},
                         AttachmentInfo{"image-2.png", "image", 5, std::nullopt, std::nullopt, std::nullopt,
                                        march14(9), "image/png"}};
    entry = store->save(entry);
    writeFile(store->attachmentURL(entryID, "image-1.png"), "first");
    writeFile(store->attachmentURL(entryID, "image-2.png"), "other");

    // The new name differs from image-2.png in case alone. It counts as taken, since both would be
    // one file where the file system ignores case.
    EXPECT_THROW(store->renameAttachment(entry, "image-1.png", "Image-2.png"), JournalError);
    Entry stale = entry;
    // The revision is unchanged and just the text differs, so the check has to compare more than
    // revision numbers.
    stale.transcript.raw = "read before an edit";
    EXPECT_THROW(store->renameAttachment(stale, "image-1.png", "image-3.png"), EntryStore::EntryMovedOn);
    EXPECT_EQ(store->load(entryID), entry);

    const Entry renamed = store->renameAttachment(entry, "image-1.png", "image-3.png");
    // A rename is not an edit: revision and update time stay the same, so the entry does not look
    // newer than before.
    EXPECT_EQ(renamed.revision, entry.revision);
    EXPECT_EQ(renamed.updatedAt, entry.updatedAt);
    EXPECT_EQ(renamed.attachments.first().fileName, "image-3.png");
    EXPECT_EQ(store->load(entryID), renamed);
    EXPECT_EQ(namesIn(store->attachmentsFolderURL(entryID)), (QStringList{"image-2.png", "image-3.png"}));
    // The bytes moved along with the name, and the record loaded above already points to them.
    EXPECT_EQ(readFile(store->attachmentURL(entryID, "image-3.png")), "first");
}

TEST(EntryStoreStampTest, StampIsTheUTCTimeToTheMillisecond)
{
    // The zone is given in seconds, so 7200 is two hours ahead of UTC and 09:26:53.589 must come
    // out as 07:26:53.589.
    const QDateTime twoHoursAhead(QDate(2025, 3, 14), QTime(9, 26, 53, 589), QTimeZone(7200));
    EXPECT_EQ(EntryStore::compactStamp(twoHoursAhead), "20250314T072653589Z");
    // Each part is padded with zeros to full width, here 5 milliseconds to 005. With a fixed
    // width, stamps sort by name in order of time.
    EXPECT_EQ(EntryStore::compactStamp(march14(0, 0, 0, 5)), "20250314T000000005Z");
    // The last millisecond of a year must neither be rounded up nor spill into the next day.
    EXPECT_EQ(
        EntryStore::compactStamp(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc())),
        "20251231T235959999Z");
}

} // namespace jg
