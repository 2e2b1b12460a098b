/*
 * Runs EntryStore against a real folder tree in a temporary directory and checks both what its
 * calls return and what they leave on disk. Most tests build a library through one store, or by
 * writing entry files behind its back, then open a second store on the same folder to see what was
 * written rather than what the first holds in its cache. Failing disks, a chosen clock and named
 * crash points stand in for full disks, elapsed time and interrupted processes. The clean-up
 * starts with a store's first listing and runs beside its users, so a test lists first and then
 * calls waitUntilTidied before looking at the result. Hooks and file system objects are shared
 * with the store under test and have to outlive its use of them.
 */
#include "JournalCore/Library/EntryStore.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Library/MediaIntents.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <thread>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// Gives each test a temporary directory of its own, so that entry ids can be repeated from test to
// test without meeting. The helpers work below its "Journal" folder.
class EntryStoreTest : public ::testing::Test {
protected:
    // Each call makes a new store on the same folder, even while earlier ones are open. A store
    // that the caller doesn't keep is closed at the end of the statement, which matters to the
    // tests about what closing records.
    std::shared_ptr<EntryStore> openStore(EntryStoreOptions options = {})
    {
        return std::make_shared<EntryStore>(m_folder.path() + "/Journal", std::move(options));
    }

    // Writes an entry's file directly, as another process or a sync would.
    QString writeEntryFile(const Entry& entry, const QString& year = QString())
    {
        // The year folder comes from the first four characters of the id, so
        // "2025-03-14_090000_aaaaa" goes into entries/2025. A caller passes another year to put a
        // record where it doesn't belong.
        const QString folder = m_folder.path() + "/Journal/entries/" +
                               (year.isEmpty() ? entry.id.left(4) : year) + "/" + entry.id;
        return writeFile(folder + "/entry.json", JSONCoding::encode(entry));
    }

    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // membership.
    static QStringList idsOf(const QList<Entry>& entries)
    {
        QStringList ids;
        for (const Entry& entry : entries) {
            ids.append(entry.id);
        }
        return ids;
    }

    // Belongs to the fixture, so it outlives the stores that a test body holds as local variables;
    // the directory is removed after they have closed.
    QTemporaryDir m_folder;
};

// A disk that is full whenever the rendering is written, and only then.
class FullForRenderings : public FileSystemCalls {
public:
    // Makes the real open first and then notes whether the descriptor belongs to a temporary file
    // of the rendering, recognised by the "/.entry.md." in its path. The system reuses descriptor
    // numbers after a close, which isn't watched here, so an open of a different file has to clear
    // an old mark; otherwise a record that got the same number would fail too.
    int open(const QByteArray& path, int flags, mode_t mode) const override
    {
        const int fd = FileSystemCalls::open(path, flags, mode);
        const std::lock_guard guard(m_mutex);
        if (fd >= 0 && path.contains("/.entry.md.")) {
            m_renderingFiles.insert(fd);
        } else {
            m_renderingFiles.remove(fd);
        }
        return fd;
    }
    ssize_t write(int fd, const void* buffer, size_t size) const override
    {
        {
            // The lock covers just the look into the set, so writes from several threads don't
            // wait for one another during the real write.
            const std::lock_guard guard(m_mutex);
            if (m_renderingFiles.contains(fd)) {
                // Behaves as the system call does on a full disk: -1 as the result and the reason
                // in errno.
                errno = ENOSPC;
                return -1;
            }
        }
        return FileSystemCalls::write(fd, buffer, size);
    }

private:
    // Both fields are mutable because the overridden calls are const. The lock is needed because a
    // store's clean-up writes from another thread than the caller's.
    mutable std::mutex m_mutex;
    mutable QSet<int> m_renderingFiles;
};

// Sets the modification time of what is at `path` (not following a link).
void setModified(const QString& path, const QDateTime& when)
{
    // Splits the time into whole seconds and a rest in nanoseconds, since that is what utimensat
    // takes: 1500 ms becomes 1 s and 500,000,000 ns. Access and modification time get the same
    // value.
    const qint64 milliseconds = when.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = milliseconds / 1000;
    times[0].tv_nsec = long(milliseconds % 1000) * 1'000'000;
    times[1] = times[0];
    // A fatal assertion in a helper returns from the helper alone. The test is marked as failed
    // but goes on with the old modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Builds the expected text with the renderer itself, so a comparison shows which record a
// rendering was made from, not whether the layout is right.
QString renderingOf(const Entry& entry)
{
    return MarkdownRenderer::render(entry, QStringLiteral("attachments"));
}

// Runs `onPoint` at every named place the store passes while it lives, from
// whichever thread passes it.
std::function<void(std::string_view)> onCrashPoint;

// Installs a callback for the length of a scope. There is one global slot, so two hooks must not
// overlap: the later one would replace the earlier, and whichever ended first would remove the
// callback for both.
class CrashPointHook {
public:
    explicit CrashPointHook(std::function<void(std::string_view)> onPoint)
    {
        // The function is stored before the hook is installed. In the other order, a thread that
        // passed a point in between would call an empty std::function, which throws.
        onCrashPoint = std::move(onPoint);
        CrashPoint::install([](const char* name) { onCrashPoint(name); });
    }
    ~CrashPointHook()
    {
        // The reverse of the constructor: uninstall first, then drop the function and whatever it
        // captured.
        CrashPoint::install(nullptr);
        onCrashPoint = {};
    }
    // A copy would uninstall the shared hook in its own destructor while the original was still
    // meant to be in force.
    CrashPointHook(const CrashPointHook&) = delete;
    CrashPointHook& operator=(const CrashPointHook&) = delete;
};

// Holds a store's clean-up after its look until a store is closing, so that
// closing stops it with its work still to do.
class CleanUpHeldUntilClosing {
public:
    // Two threads meet here. The clean-up reaches "store.tidying-looked" and waits, and the wait
    // releases the mutex so that the closing thread can take it at "store.tidying-stopped", set
    // the flag and wake the other. While no store is closing, a held clean-up stays held, so
    // calling waitUntilTidied on that store would not return.
    CleanUpHeldUntilClosing()
        : m_hook([this](std::string_view name) {
              std::unique_lock guard(m_mutex);
              if (name == "store.tidying-stopped") {
                  m_closing = true;
                  m_changed.notify_all();
              } else if (name == "store.tidying-looked") {
                  m_changed.wait(guard, [this] { return m_closing; });
              }
          })
    {
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Stays true once set. A hold therefore works up to the first closing, and the clean-ups of
    // stores opened later pass through while the object still exists.
    bool m_closing = false;
    // Last: installed once the fields it uses exist, removed before they go.
    CrashPointHook m_hook;
};

} // namespace

// MARK: - Save and load

TEST_F(EntryStoreTest, SaveWritesTheRecordAndItsRenderingAndReturnsWhatAReadGives)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_092653_k3m9x", march14(9, 26, 53, 589));
    // The same instant as the sample's creation time, but written two hours east of UTC:
    // 11:26:53.589 at an offset of 7200 seconds is 09:26:53.589 UTC. The store has to turn it into
    // UTC without moving the instant or losing the milliseconds.
    entry.createdAt = QDateTime(QDate(2025, 3, 14), QTime(11, 26, 53, 589), QTimeZone(7200));

    const Entry stored = store->save(entry);

    const QString folder = store->entryFolderURL(entry.id);
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(folder + "/entry.json")), stored);
    // Checked separately because comparing two QDateTime values compares instants and would accept
    // an unchanged offset.
    EXPECT_EQ(stored.createdAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(stored.createdAt, entry.createdAt);
    EXPECT_TRUE(readFile(folder + "/entry.md").startsWith("---\n"));
    EXPECT_TRUE(readFile(folder + "/entry.md").contains("Morning walk"));
    // Read through a new store, so the value comes from the file and not from the cache of the
    // store that saved it.
    EXPECT_EQ(openStore()->load(entry.id), stored);
}

// The second save keeps the first record as entry.json.bak. The rendering gets no backup, since it
// can be made again from the record.
TEST_F(EntryStoreTest, SavingAgainKeepsThePreviousRecordAsBackup)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_092653_k3m9x", march14(9));
    store->save(entry);
    entry.title = "Second";
    store->save(entry);
    const QString file = store->entryFileURL(entry.id);
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(file + ".bak")).title, "Morning walk");
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(file)).title, "Second");
    EXPECT_FALSE(QFileInfo::exists(store->markdownURL(entry.id) + ".bak"));
}

// Covers three ways for a load to fail: nothing on disk, a record whose own id differs from its
// folder's name, and an id that could leave the library as a path. The mismatch counts as not
// found, and in each case the error carries the id that was asked for.
TEST_F(EntryStoreTest, LoadReportsMissingMismatchedAndInvalidEntries)
{
    const auto store = openStore();
    Entry other = sampleEntry("2025-03-14_092653_other", march14(9));
    const QString mismatched = "2025-03-14_092653_k3m9x";
    writeFile(store->entryFileURL(mismatched), JSONCoding::encode(other));

    const struct {
        QString id;
        JournalError::Kind kind;
    } cases[] = {
        {"2025-03-14_092653_nothere", JournalError::Kind::entryNotFound},
        {mismatched, JournalError::Kind::entryNotFound},
        {"../etc", JournalError::Kind::invalidEntryID},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.id.toStdString());
        try {
            store->load(testCase.id);
            // Reached when nothing was thrown. The try block is used instead of EXPECT_THROW
            // because the kind and the text of the error are checked too.
            ADD_FAILURE() << "loaded";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), testCase.kind);
            EXPECT_EQ(error.text(), testCase.id);
        }
    }
    // A mismatched record is left as it is.
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(store->entryFileURL(mismatched))).id, other.id);
}

// Both files are written before the store opens, so it has no cached copy to fall back on.
TEST_F(EntryStoreTest, CorruptRecordWithAGoodBackupIsLoadedFromTheBackupAndRepaired)
{
    const Entry entry = sampleEntry("2025-03-14_092653_k3m9x", march14(9));
    const QString file = writeEntryFile(entry);
    QFile::copy(file, file + ".bak");
    writeFile(file, "{\"id\": ");

    const auto store = openStore();

    EXPECT_EQ(store->load(entry.id), entry);
    // Equal bytes show that the repair restored the record from the backup and left the backup in
    // place.
    EXPECT_EQ(readFile(file), readFile(file + ".bak"));
}

// Separates "cannot be read now" from "damaged". With EACCES the content is unknown, so restoring
// a backup or moving the file aside could discard a good record; the load reports a storage error
// instead, and the scan goes on with the other entries.
TEST_F(EntryStoreTest, RecordThatCannotBeReadNowIsReportedByLoadAndSkippedByTheScan)
{
    auto calls = std::make_shared<FaultyFileSystemCalls>();
    const Entry readable = sampleEntry("2025-03-14_092653_aaaaa", march14(9));
    const Entry unreadable = sampleEntry("2025-03-14_092653_bbbbb", march14(10));
    writeEntryFile(readable);
    const QString file = writeEntryFile(unreadable);
    calls->failOpen(unreadable.id + "/entry.json", EACCES);

    const auto store = openStore({calls.get()});

    EXPECT_EQ(idsOf(store->listAll()), QStringList{readable.id});
    try {
        store->load(unreadable.id);
        ADD_FAILURE() << "loaded";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
    }
    // Not mistaken for a damaged file: nothing was moved aside or replaced.
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(file)), unreadable);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path() + "/.corrupt"));
}

// The first listing scans the folder and later ones use the result, so records written from
// outside stay unseen. A load goes to the disk for an id it doesn't know and adds what it finds to
// the list; reload brings in the rest.
TEST_F(EntryStoreTest, LoadFindsAnEntryWrittenByAnotherProcessButTheListShowsItOnlyAfterLoadOrReload)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    EXPECT_EQ(store->listAll().size(), 1);

    const Entry external = sampleEntry("2025-03-14_100000_bbbbb", march14(10));
    writeEntryFile(external);
    const Entry second = sampleEntry("2025-03-14_110000_ccccc", march14(11));
    writeEntryFile(second);
    EXPECT_EQ(store->listAll().size(), 1);

    EXPECT_EQ(store->load(external.id), external);
    EXPECT_EQ(idsOf(store->listAll()), (QStringList{external.id, "2025-03-14_090000_aaaaa"}));

    store->reload();
    EXPECT_EQ(idsOf(store->listAll()), (QStringList{second.id, external.id, "2025-03-14_090000_aaaaa"}));
}

// MARK: - Create and exists

TEST_F(EntryStoreTest, CreateRefusesAnIDThatIsCachedOrHasARecordOrBackupOnDisk)
{
    const auto store = openStore();
    const Entry cached = store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    // An entry with nothing but a backup still counts as taken. Creating over it would put a new
    // entry in the place of one that could be recovered.
    const Entry onlyBackup = sampleEntry("2025-03-14_090000_bbbbb", march14(9));
    writeFile(store->entryFileURL(onlyBackup.id) + ".bak", JSONCoding::encode(onlyBackup));

    for (const Entry& entry : {cached, onlyBackup}) {
        SCOPED_TRACE(entry.id.toStdString());
        try {
            store->create(entry);
            ADD_FAILURE() << "created";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::storage);
            EXPECT_EQ(error.text(), "Entry already exists: " + entry.id);
        }
    }
    // The refusal came before anything was written, so the record that is missing beside the
    // backup is still missing.
    EXPECT_FALSE(QFileInfo::exists(store->entryFileURL(onlyBackup.id)));
    // An id with a four-digit time and a one-letter ending doesn't have the shape of the others
    // and is refused although nothing of that name exists.
    EXPECT_THROW(store->create(sampleEntry("2025-03-14_0900_x", march14(9))), JournalError);

    const Entry fresh = store->create(sampleEntry("2025-03-14_090000_ccccc", march14(9)));
    EXPECT_EQ(store->load(fresh.id), fresh);
}

TEST_F(EntryStoreTest, ExistsLooksAtTheRecordOrItsBackupOnDisk)
{
    const auto store = openStore();
    const QString withRecord = "2025-03-14_090000_aaaaa";
    const QString withBackup = "2025-03-14_090000_bbbbb";
    const QString folderOnly = "2025-03-14_090000_ccccc";
    // "{}" is no valid entry, yet it counts: exists looks for the file and does not read it. A
    // folder without a record or backup does not count.
    writeFile(store->entryFileURL(withRecord), "{}");
    writeFile(store->entryFileURL(withBackup) + ".bak", "{}");
    QDir().mkpath(store->entryFolderURL(folderOnly));

    EXPECT_TRUE(store->exists(withRecord));
    EXPECT_TRUE(store->exists(withBackup));
    EXPECT_FALSE(store->exists(folderOnly));
    EXPECT_FALSE(store->exists("2025-03-14_090000_none"));
    EXPECT_FALSE(store->exists("../../etc/passwd"));
}

// MARK: - Update

TEST_F(EntryStoreTest, UpdateKeepsIDAndClientRaisesRevisionByOneAndReturnsTheStoredEntry)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.client = "mac";
    entry.revision = 4;
    store->save(entry);
    const QDateTime now = march14(12, 0, 0, 250);

    const Entry updated = store->update(entry.id, now, [](Entry& changed) {
        changed.id = "2025-03-14_090000_zzzzz";
        changed.client = "other";
        // The revision set by the change is the base for the increase: the saved 4 becomes 100 in
        // the callback and 101 in the stored entry, and the next update gives 102. The id and the
        // client, in contrast, are put back to their earlier values whatever the callback does to
        // them.
        changed.revision = 100;
        changed.title = "Edited";
    });

    EXPECT_EQ(updated.id, entry.id);
    EXPECT_EQ(updated.client, "mac");
    EXPECT_EQ(updated.revision, 101);
    // The time is the one passed to the call, milliseconds included, and not the clock's.
    EXPECT_EQ(updated.updatedAt, now);
    EXPECT_EQ(updated.title, "Edited");
    EXPECT_EQ(openStore()->load(entry.id), updated);
    EXPECT_FALSE(store->exists("2025-03-14_090000_zzzzz"));

    const Entry again = store->update(entry.id, now.addSecs(1), [](Entry&) {});
    EXPECT_EQ(again.revision, 102);
}

// The callback must work on a copy: it changes the title and then throws, and neither the file nor
// the cached entry may show the new title. An update of an id that isn't there fails as well.
TEST_F(EntryStoreTest, UpdateWhoseChangeFailsWritesNothing)
{
    const auto store = openStore();
    const Entry entry = store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    const QByteArray before = readFile(store->entryFileURL(entry.id));

    EXPECT_THROW(store->update(entry.id, march14(12),
                               [](Entry& changed) {
                                   changed.title = "Half done";
                                   throw JournalError::storage("refused");
                               }),
                 JournalError);

    EXPECT_EQ(readFile(store->entryFileURL(entry.id)), before);
    EXPECT_EQ(store->load(entry.id), entry);
    EXPECT_THROW(store->update("2025-03-14_090000_none", march14(12), [](Entry&) {}), JournalError);
}

// Adding one to the largest qint64 is undefined behaviour in C++ and would commonly give a
// negative number, which would make the newest state look like the oldest. Both update and
// markDeleted stop at the maximum.
TEST_F(EntryStoreTest, RevisionAtTheLargestValueStaysThereInsteadOfWrapping)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.revision = std::numeric_limits<qint64>::max();
    store->save(entry);

    EXPECT_EQ(store->update(entry.id, march14(12), [](Entry&) {}).revision,
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(store->markDeleted(entry.id, march14(13)).revision, std::numeric_limits<qint64>::max());
}

// MARK: - Delete and purge

TEST_F(EntryStoreTest, MarkDeletedLeavesOnlyTheRecordAndItsRendering)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.revision = 3;
    entry.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    entry.attachments = {AttachmentInfo{"image-1.jpg", "image", 3, {}, {}, {}, march14(9), "image/jpeg"},
                         AttachmentInfo{"image-2.png", "image", 3, {}, {}, {}, march14(9), "image/png"}};
    store->save(entry);
    // With a backup present, the test can also show that deleting keeps one.
    store->save(entry); // leaves a backup
    const QString folder = store->entryFolderURL(entry.id);
    writeFile(folder + "/audio.m4a", "audio");
    writeFile(folder + "/attachments/image-1.jpg", "jpg");
    writeFile(folder + "/attachments/image-2.png", "png");

    const Entry tombstone = store->markDeleted(entry.id, march14(15));

    // The attachments folder is gone too, since both files in it were named by the record and
    // nothing else was left there.
    EXPECT_EQ(namesIn(folder), (QStringList{"entry.json", "entry.json.bak", "entry.md"}));
    EXPECT_TRUE(tombstone.deleted);
    EXPECT_EQ(tombstone.audio, std::nullopt);
    EXPECT_TRUE(tombstone.attachments.isEmpty());
    EXPECT_EQ(tombstone.revision, 4);
    EXPECT_EQ(tombstone.updatedAt, march14(15));
    EXPECT_EQ(openStore()->load(entry.id), tombstone);

    // A tombstone can be deleted again: another revision.
    EXPECT_EQ(store->markDeleted(entry.id, march14(16)).revision, 5);
}

// What decides is the name in the record, not the look of a file name. The extra files are close
// to the recorded ones on purpose, such as "image-2.png" beside a recorded "image-1.png".
TEST_F(EntryStoreTest, MarkDeletedRemovesWhatTheRecordNamedAndLeavesAPersonsOwnFiles)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    entry.attachments = {AttachmentInfo{"image-1.png", "image", 3, {}, {}, {}, march14(9), "image/png"}};
    store->save(entry);
    const QString folder = store->entryFolderURL(entry.id);
    writeFile(folder + "/audio.m4a", "audio");
    writeFile(folder + "/attachments/image-1.png", "png");
    const QStringList own{"notes.txt", "audio-notes.txt", "audio.wav", "attachments/image-1 copy.png",
                          "attachments/image-2.png"};
    for (const QString& file : own) {
        writeFile(folder + "/" + file, file.toUtf8());
    }
    // This test gives the second entry no audio, so the audio.m4a in its folder has the usual name
    // but isn't the record's, and it has to survive.
    Entry typed = sampleEntry("2025-03-14_100000_bbbbb", march14(10));
    store->save(typed);
    const QString typedAudio = writeFile(store->entryFolderURL(typed.id) + "/audio.m4a", "a person's");

    store->markDeleted(entry.id, march14(15));
    store->markDeleted(typed.id, march14(15));

    EXPECT_FALSE(QFileInfo::exists(folder + "/audio.m4a"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/attachments/image-1.png"));
    for (const QString& file : own) {
        EXPECT_EQ(readFile(folder + "/" + file), file.toUtf8()) << file.toStdString();
    }
    EXPECT_EQ(readFile(typedAudio), "a person's");
    // Removing media is noted in this folder while it is under way. Once both deletions are
    // finished, no note may be left for a later clean-up to act on.
    EXPECT_EQ(namesIn(m_folder.path() + "/Journal/" + QString(MediaIntents::folderName)), QStringList());
}

TEST_F(EntryStoreTest, MarkDeletedWhoseSaveFailsKeepsEveryFileTheRecordNames)
{
    // Declared before the store, which gets just a pointer to it, so that it is destroyed after
    // the store.
    FaultyFileSystemCalls calls;
    // A new record goes into place by a rename, so failing renames that end at entry.json lets the
    // save get as far as its last step. The entry itself is written directly below, because a save
    // through this store would fail as well.
    calls.failRename([](const QString&, const QString& to) { return to.endsWith("/entry.json"); }, EIO);
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
    entry.attachments = {AttachmentInfo{"image-1.jpg", "image", 3, {}, {}, {}, march14(9), "image/jpeg"}};
    const QString recordFile = writeEntryFile(entry);
    const QString folder = QFileInfo(recordFile).path();
    writeFile(folder + "/audio.m4a", "audio");
    writeFile(folder + "/attachments/image-1.jpg", "jpg");
    const auto store = openStore({&calls});

    EXPECT_THROW(store->markDeleted(entry.id, march14(15)), JournalError);

    // The media must not go before the tombstone is stored. In the other order a failed save would
    // leave a live record that names files which no longer exist.
    EXPECT_EQ(readFile(folder + "/audio.m4a"), "audio");
    EXPECT_EQ(readFile(folder + "/attachments/image-1.jpg"), "jpg");
    EXPECT_EQ(JSONCoding::decode<Entry>(readFile(recordFile)), entry);
    EXPECT_EQ(store->load(entry.id), entry);
}

// The recorded file name comes from the disk and can hold anything. "entry.json" would make the
// deletion remove the record it has just written, and "../x.m4a", taken from entries/2025/ and the
// entry's folder, leads to entries/2025/x.m4a. Both entries still become tombstones, but neither
// name is followed.
TEST_F(EntryStoreTest, MarkDeletedOfARecordNamingAForeignAudioFileTouchesNoOtherFile)
{
    const auto store = openStore();
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.audio = AudioInfo{"entry.json", 5, std::nullopt};
    writeEntryFile(entry);
    const QString outside = writeFile(m_folder.path() + "/Journal/entries/2025/x.m4a", "keep");
    Entry escaping = sampleEntry("2025-03-14_090000_bbbbb", march14(9));
    escaping.audio = AudioInfo{"../x.m4a", 5, std::nullopt};
    writeEntryFile(escaping);

    const Entry tombstone = store->markDeleted(entry.id, march14(15));
    store->markDeleted(escaping.id, march14(15));

    EXPECT_TRUE(tombstone.deleted);
    EXPECT_EQ(openStore()->load(entry.id), tombstone);
    EXPECT_EQ(readFile(outside), "keep");
}

TEST_F(EntryStoreTest, PurgeRemovesTheWholeFolderAndTheCachedEntry)
{
    const auto store = openStore();
    const Entry entry = store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    // A conflict copy and an audio file are added so that the folder holds more than the record
    // and its rendering when it is purged.
    store->writeConflictCopy(entry, march14(10));
    writeFile(store->audioURL(entry), "audio");
    EXPECT_EQ(store->listAll().size(), 1);

    store->purge(entry.id);

    EXPECT_FALSE(QFileInfo::exists(store->entryFolderURL(entry.id)));
    EXPECT_TRUE(store->listAll(true).isEmpty());
    EXPECT_THROW(store->load(entry.id), JournalError);
    // Purging an entry that is already gone succeeds, so a purge can be repeated. A malformed id
    // is still an error.
    EXPECT_NO_THROW(store->purge(entry.id));
    EXPECT_THROW(store->purge("nope"), JournalError);
}

// MARK: - After a crash or a failed write

// entry.json is the record and entry.md only its rendering: once the record is
// replaced the change has happened, whatever becomes of the rendering.
TEST_F(EntryStoreTest, ARecordOnDiskIsStoredEvenWhenItsRenderingCannotBeWritten)
{
    const struct {
        const char* name;
        // A factory, so that each case gets a fresh object which lives as long as its round and is
        // destroyed after the store that uses it.
        std::function<std::unique_ptr<FileSystemCalls>()> makeCalls;
    } cases[] = {
        {"rename of entry.md fails",
         [] {
             auto calls = std::make_unique<FaultyFileSystemCalls>();
             calls->failRename([](const QString&, const QString& to) { return to.endsWith("/entry.md"); },
                               EIO);
             return calls;
         }},
        {"disk full while writing entry.md",
         [] {
             return std::make_unique<FullForRenderings>();
         }},
    };
    int round = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString fresh = QStringLiteral("2025-03-14_090000_fresh") + QString::number(round);
        // The number is raised here, after both ids have used it: the first round works with
        // fresh0 and older0, the second with fresh1 and older1.
        const QString older = QStringLiteral("2025-03-14_090000_older") + QString::number(round++);
        // Created through a store with a working disk, so this entry starts with a rendering. It
        // shows the outdated case, while the fresh entry, created on the failing disk, shows the
        // missing one.
        openStore()->create(sampleEntry(older, march14(9)));
        const std::unique_ptr<FileSystemCalls> calls = testCase.makeCalls();
        const auto store = openStore({calls.get()});
        const test::LogRecorder logs;

        const Entry created = store->create(sampleEntry(fresh, march14(9)));
        const Entry updated = store->update(fresh, march14(10), [](Entry& entry) { entry.title = "Second"; });
        const Entry changed =
            store->update(older, march14(11), [](Entry& entry) { entry.title = "Changed"; });

        EXPECT_EQ(created.revision, 1);
        EXPECT_EQ(updated.revision, 2);
        EXPECT_EQ(changed.revision, 2);
        const QList<Entry> listed = store->listAll();
        // Its own clean-up cannot write the renderings either.
        store->waitUntilTidied();
        for (const Entry& stored : {updated, changed}) {
            EXPECT_EQ(JSONCoding::decode<Entry>(readFile(store->entryFileURL(stored.id))), stored);
            EXPECT_EQ(store->load(stored.id), stored);
            EXPECT_TRUE(listed.contains(stored));
        }
        // One line for the create and one for the update of the fresh entry.
        EXPECT_EQ(logs.linesStartingWith("store: entry.md of " + fresh + " was not written").size(), 2);
        EXPECT_FALSE(QFileInfo::exists(store->markdownURL(fresh)));
        // The old rendering stays as it was rather than being emptied or removed. It matches the
        // record before the change, which is now the backup.
        EXPECT_EQ(
            readFile(store->markdownURL(older)),
            renderingOf(JSONCoding::decode<Entry>(readFile(store->entryFileURL(older) + ".bak"))).toUtf8());

        // The next opening writes the missing and the outdated rendering.
        const auto reopened = openStore();
        reopened->listAll();
        reopened->waitUntilTidied();
        EXPECT_EQ(readFile(store->markdownURL(fresh)), renderingOf(updated).toUtf8());
        EXPECT_EQ(readFile(store->markdownURL(older)), renderingOf(changed).toUtf8());
    }
}

// The age is measured against the clock given to the store, so the test sets file times relative
// to a fixed noon instead of waiting. A leftover of 61 seconds goes and one of 30 seconds stays,
// because a young temporary may belong to a write that is still running.
TEST_F(EntryStoreTest, TheCleanUpAfterTheFirstListingRemovesOnlyOurOwnLeftoversOnceTheyAreAMinuteOld)
{
    const QDateTime now = march14(12);
    const auto store = openStore({.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [&] {
                                      return now;
                                  }});
    Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    entry.attachments = {AttachmentInfo{"image-1.jpg", "image", 3, {}, {}, {}, march14(9), "image/jpeg"}};
    store->save(entry);
    const QString folder = store->entryFolderURL(entry.id);
    const QString year = QFileInfo(folder).path();
    writeFile(folder + "/attachments/image-1.jpg", "jpg");
    const QString uuid = "0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    const QStringList leftovers = {
        m_folder.path() + "/Journal/.library.json." + uuid + ".tmp",
        m_folder.path() + "/Journal/imports/.index.json." + uuid + ".tmp",
        m_folder.path() + "/Journal/imports/.index.json.bak." + uuid + ".tmp",
        folder + "/.entry.json." + uuid + ".tmp",
        folder + "/.entry.json.bak." + uuid + ".tmp",
        folder + "/.entry.md." + uuid + ".tmp",
        folder + "/attachments/.image-1.jpg." + uuid + ".tmp",
        // A new entry whose folder never went into place, and a purge cut off
        // after setting its folder aside.
        year + "/.2025-03-14_091500_bbbbb." + uuid + ".tmp",
        year + "/.2025-03-14_080000_ccccc." + uuid + ".tmp",
    };
    // Each of these misses one mark of the store's own leftovers: the dot, the name of a file it
    // writes, the identifier in upper case, or the age.
    const QStringList kept = {
        year + "/.DS_Store",
        m_folder.path() + "/Journal/imports/index.journal",
        folder + "/notes.tmp",
        folder + "/.entry.json." + uuid.toLower() + ".tmp",
        folder + "/.entry.md." + QString(uuid).replace("0F3A9C2B", "77777777") + ".tmp", // young
    };
    // The first seven leftovers are files. The last two are folders and are filled in the next
    // loop.
    for (const QString& path : leftovers.mid(0, 7) + kept) {
        writeFile(path, "left over");
    }
    for (const QString& scratch : leftovers.mid(7)) {
        // Cuts the id out of the scratch folder's name by skipping the dot and taking 23
        // characters, the length of "2025-03-14_091500_bbbbb". The records inside are thus valid,
        // and only the folder's name keeps them from being listed.
        const Entry inside = sampleEntry(QFileInfo(scratch).fileName().mid(1, 23), march14(8));
        writeFile(scratch + "/entry.json", JSONCoding::encode(inside));
        writeFile(scratch + "/entry.json.bak", JSONCoding::encode(inside));
    }
    // Done after all the writing, since creating a file inside a folder sets that folder's
    // modification time to the present.
    for (const QString& path : leftovers + kept) {
        setModified(path, now.addSecs(-61));
    }
    // Replaces the 61 seconds that the loop above has just given this file too.
    setModified(kept.last(), now.addSecs(-30));

    const auto reopened =
        openStore({.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [&] {
                       return now;
                   }});
    // Checked before waiting: a scratch folder isn't listed as an entry even while it is still
    // there.
    EXPECT_EQ(idsOf(reopened->listAll(true)), QStringList{entry.id});
    reopened->waitUntilTidied();

    for (const QString& path : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    for (const QString& path : kept) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(reopened->exists("2025-03-14_080000_ccccc"));
    EXPECT_EQ(readFile(folder + "/attachments/image-1.jpg"), "jpg");
}

// What a cut-off media write leaves goes at the next opening by its note:
// exactly the noted files no record names, once the note is a minute old,
// and never a file without a note, whatever its name.
TEST_F(EntryStoreTest, TheCleanUpRemovesTheNotedFilesNoRecordNamesAndNothingElse)
{
    // The kinds differ in what the record can tell the clean-up: it names media, it names none, or
    // it can't be read and the names are unknown.
    enum class Kind { live, tombstone, unreadable };
    struct Case {
        const char* what;
        Kind kind;
        QString file; // in the entry folder
        bool noted;   // an unfinished write noted it
        int notedSecondsAgo;
        bool removed;
    };
    const QList<Case> cases{
        {"a photo a cut-off add left", Kind::live, "attachments/image-2.jpg", true, 120, true},
        {"a photo a cut-off removal left", Kind::live, "attachments/image-3.png", true, 120, true},
        {"a noted photo the record names", Kind::live, "attachments/image-1.jpg", true, 120, false},
        {"a photo noted moments ago", Kind::live, "attachments/image-2.jpg", true, 30, false},
        {"a photo named like ours but not noted", Kind::live, "attachments/image-2.jpg", false, 120, false},
        {"a recording named like ours but not noted", Kind::live, "audio.aac", false, 120, false},
        {"a person's file in a tombstone", Kind::tombstone, "notes.txt", false, 120, false},
        {"a deleted entry's noted audio", Kind::tombstone, "audio.m4a", true, 120, true},
        {"a deleted entry's noted photo", Kind::tombstone, "attachments/image-1.jpg", true, 120, true},
        {"a noted photo beside a record that cannot be read", Kind::unreadable, "attachments/image-2.jpg",
         true, 120, false},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // A library for each case, case-1 onwards, so that no note or clean-up reaches into the
        // next one.
        const QString library = m_folder.path() + "/case-" + QString::number(++index);
        Entry entry = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
        QStringList named;
        if (testCase.kind != Kind::tombstone) {
            entry.audio = AudioInfo{"audio.m4a", 5, std::nullopt};
            entry.attachments = {
                AttachmentInfo{"image-1.jpg", "image", 3, {}, {}, {}, march14(9), "image/jpeg"}};
            // Media that the record names and that must survive whichever case runs. One case also
            // notes a file from this list, to show that the record outranks the note.
            named = {"audio.m4a", "attachments/image-1.jpg"};
        }
        entry.deleted = testCase.kind == Kind::tombstone;
        QString folder;
        QString note;
        {
            EntryStore writer(library);
            folder = writer.entryFolderURL(entry.id);
            writer.save(entry);
            // As a killed process leaves it: the note on disk, held by nobody.
            const MediaIntents intents(writer.rootURL() + "/" + QString(MediaIntents::folderName),
                                       FileSystemCalls::posix());
            if (testCase.noted) {
                // The returned object ends with this statement, but the file it wrote stays, and
                // its path is all that is kept. The note is dated back by the real clock, because
                // the store below is opened without a clock of its own.
                note = intents.note(MediaIntent{entry.id, "photo add", {testCase.file}}).path();
                setModified(note, QDateTime::currentDateTimeUtc().addSecs(-testCase.notedSecondsAgo));
            }
        }
        for (const QString& file : named + QStringList{testCase.file}) {
            writeFile(folder + "/" + file, "media");
        }
        if (testCase.kind == Kind::unreadable) {
            // Record and backup are both damaged, so nothing can be restored and nothing shows
            // which files are in use. The clean-up must then leave the media alone.
            writeFile(folder + "/entry.json", "{");
            writeFile(folder + "/entry.json.bak", "{");
        }

        EntryStore store(library);
        store.listAll();
        store.waitUntilTidied();

        EXPECT_EQ(QFileInfo::exists(folder + "/" + testCase.file), !testCase.removed);
        for (const QString& file : named) {
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + file)) << file.toStdString();
        }
        // A note is settled once nothing of it is left to do.
        const bool settled =
            testCase.noted && testCase.notedSecondsAgo > 60 && testCase.kind != Kind::unreadable;
        // Settled doesn't mean that a file was removed. For the noted photo which the record names
        // there is nothing to do, so the note goes and the photo stays. A young note, or one
        // beside an unreadable record, waits for a later opening.
        EXPECT_EQ(QFileInfo::exists(note), testCase.noted && !settled);
        if (testCase.kind == Kind::tombstone && testCase.removed) {
            // With its last file removed, the attachments folder has gone as well.
            EXPECT_EQ(namesIn(folder), (QStringList{"entry.json", "entry.md"}));
        }
    }
}

// A purge first sets the whole folder aside under a scratch name and then removes it. Deleting the
// files in place could be cut off with the backup still there, and the backup would then bring the
// entry back.
TEST_F(EntryStoreTest, APurgeCutOffAfterItsFolderWentAsideNeverBringsTheEntryBack)
{
    const auto store = openStore();
    const QString id = "2025-03-14_090000_aaaaa";
    store->save(sampleEntry(id, march14(9)));
    store->update(id, march14(10), [](Entry& entry) { entry.title = "Second"; });
    CrashPoint::install([](const char* name) {
        // Throwing at the named point leaves the disk as a process killed there would. The purge
        // lets the exception through unchanged, which the type in the check below shows.
        if (std::string_view(name) == "store.purge-set-aside") {
            throw std::runtime_error("cut off");
        }
    });
    EXPECT_THROW(store->purge(id), std::runtime_error);
    // Removed before the library is opened again, so that no later store passes a hook that
    // throws.
    CrashPoint::install(nullptr);

    // A clock two minutes ahead makes the folder set aside a moment ago old enough for the
    // clean-up.
    const auto reopened =
        openStore({.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [] {
                       return QDateTime::currentDateTimeUtc().addSecs(120);
                   }});
    EXPECT_FALSE(reopened->exists(id));
    EXPECT_THROW(reopened->load(id), JournalError);
    EXPECT_TRUE(reopened->listAll(true).isEmpty());
    reopened->waitUntilTidied();
    EXPECT_TRUE(namesIn(QFileInfo(reopened->entryFolderURL(id)).path()).isEmpty());
}

// The clean-up after a crash runs beside the store's users: what it found
// without the lock may be out of date by the time it takes the lock.
TEST_F(EntryStoreTest, TheCleanUpLooksAgainUnderTheLockBeforeItActs)
{
    const QDateTime now = march14(12);
    const QString id = "2025-03-14_090000_aaaaa";
    openStore()->save(sampleEntry(id, march14(9)));
    // Declared before the hook because the hook's function refers to it. It is empty until
    // openStore returns, which is early enough: the function uses it from the clean-up, and that
    // starts with the listing further down.
    std::shared_ptr<EntryStore> store;
    const QString folder = openStore()->entryFolderURL(id);
    // The record is dated 60 seconds before noon and the rendering an hour before, so at its first
    // look the clean-up finds the rendering outdated and plans to write it again.
    setModified(folder + "/entry.json", now.addSecs(-60));
    setModified(folder + "/entry.md", now.addSecs(-3600));
    const QString vanishing = folder + "/.entry.json.0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B.tmp";
    const QString touched = folder + "/.entry.md.1F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B.tmp";
    const QString old =
        QFileInfo(folder).path() + "/.2025-03-14_091500_bbbbb.2F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B.tmp";
    // All three are 61 seconds old at the first look and so are candidates for removal. Just one
    // is still a candidate when the clean-up acts.
    for (const QString& path : {vanishing, touched, old}) {
        writeFile(path, "left over");
        setModified(path, now.addSecs(-61));
    }
    Entry saved;
    // Between the look and the acting: a save rewrites the rendering, a
    // temporary goes, and another is written again (a write in progress).
    const CrashPointHook hook([&](std::string_view name) {
        if (name == "store.tidying-looked") {
            // This runs on the clean-up's own thread, in the middle of its work. The update can go
            // through because the look is made without the store's lock.
            saved = store->update(id, march14(13), [](Entry& entry) { entry.title = "Saved meanwhile"; });
            QFile::remove(vanishing);
            setModified(touched, now.addSecs(-10));
        }
    });
    const test::LogRecorder logs;
    store = openStore({.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [&] {
                           return now;
                       }});

    EXPECT_EQ(store->listAll().size(), 1);
    store->waitUntilTidied();

    EXPECT_EQ(saved.title, "Saved meanwhile");
    EXPECT_EQ(readFile(folder + "/entry.md"), renderingOf(saved).toUtf8());
    // The update has already written a current rendering. Writing it again from what the first
    // look found could have put the old title back.
    EXPECT_EQ(logs.linesStartingWith("store: wrote the missing"), QStringList());
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(touched));
    // The count is 1 for the scratch leftover. The vanished file is neither counted nor reported
    // as a failure, and the one touched 10 seconds before noon is young again.
    EXPECT_EQ(logs.linesStartingWith("store: removed"),
              QStringList{"store: removed 1 temporary file(s) left by an interrupted write"});
    EXPECT_EQ(logs.linesStartingWith("store: could not"), QStringList());
    // Closed here, while the hook and the variables it refers to still exist. Left to the end of
    // the scope, the store, declared earlier, would be destroyed after them.
    store.reset();
}

// Closing must not wait for work that can be done later, and giving it up must leave the files as
// they were. The test plants an outdated rendering and an old temporary, stops the first clean-up
// between looking and acting, and lets the second finish.
TEST_F(EntryStoreTest, ClosingAStoreStopsItsCleanUpAndTheNextOpeningDoesIt)
{
    const QDateTime now = march14(12);
    const QString id = "2025-03-14_090000_aaaaa";
    const Entry entry = openStore()->save(sampleEntry(id, march14(9)));
    const QString folder = openStore()->entryFolderURL(id);
    writeFile(folder + "/entry.md", "outdated");
    setModified(folder + "/entry.md", now.addSecs(-3600));
    const QString leftover = folder + "/.entry.json.0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B.tmp";
    writeFile(leftover, "left over");
    setModified(leftover, now.addSecs(-61));
    const auto openAtNoon = [&] {
        return openStore({.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = [&] {
                              return now;
                          }});
    };
    // Nothing to wait for before a listing started the clean-up.
    openAtNoon()->waitUntilTidied();

    // Installed after the setup above, so that it catches the clean-up of the next store that is
    // listed.
    const CleanUpHeldUntilClosing held;
    const test::LogRecorder logs;
    auto store = openAtNoon();
    EXPECT_EQ(store->listAll(), QList<Entry>{entry}) << "the listing does not wait for the clean-up";
    EXPECT_TRUE(QFileInfo::exists(leftover));
    // Closing passes the point that releases the held clean-up, which then finds the store closing
    // and stops without touching either file.
    store.reset();

    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_EQ(readFile(folder + "/entry.md"), "outdated");
    EXPECT_EQ(logs.lines(), QStringList());

    // The hold has been released for good by the closing above, so this clean-up runs to its end.
    store = openAtNoon();
    store->listAll();
    store->waitUntilTidied();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(readFile(folder + "/entry.md"), renderingOf(entry).toUtf8());
    EXPECT_EQ(logs.lines(), (QStringList{"store: removed 1 temporary file(s) left by an interrupted write",
                                         "store: wrote the missing or outdated entry.md of " + id}));
}

// What a clean close records: the instant before which the clean-up already
// looked; absent when no record is there.
std::optional<QDateTime> recordedCleanClose(const QString& library)
{
    const QString path = library + u'/' + LibraryLock::cleanCloseFileName;
    // A missing record is an expected answer and not an error: it stands for an open library or
    // one that was never closed cleanly.
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return JSONObjectReader(JSONCoding::sharedDecoder().decodeObject(readFile(path)))
        .requiredDate(QStringLiteral("tidiedBefore"));
}

// After a clean close the opening looks only into entry folders changed since;
// a session that never closed (a crash, or a library from before the record)
// leaves no record, and the next opening looks through everything again.
TEST_F(EntryStoreTest, AfterACleanCloseOnlyFoldersChangedSinceAreLookedThrough)
{
    const QString library = m_folder.path() + "/Journal";
    const QString untouched = "2025-03-14_090000_aaaaa";
    const QString edited = "2025-03-14_100000_bbbbb";
    const QString photographed = "2025-03-14_110000_ccccc";
    Entry withPhoto = sampleEntry(photographed, march14(11));
    withPhoto.attachments = {
        AttachmentInfo{"image-1.jpg", "image", 3, {}, {}, {}, march14(11), "image/jpeg"}};
    Entry editedEntry;
    {
        const auto store = openStore();
        store->save(sampleEntry(untouched, march14(9)));
        editedEntry = store->save(sampleEntry(edited, march14(10)));
        store->save(withPhoto);
        writeFile(store->attachmentURL(photographed, "image-1.jpg"), "jpg");
        store->listAll();
        store->waitUntilTidied();
        EXPECT_FALSE(recordedCleanClose(library)) << "a library without a record is looked through once";
    }
    // The scope above has closed the store after a finished clean-up, and this is what writes the
    // record. The rest of the test depends on it, hence the fatal assertion.
    ASSERT_TRUE(recordedCleanClose(library));

    // Left where no write of the store could have put it since the close: in
    // folders whose times are older than the close.
    const QString old = "0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QString unchangedFolder = library + "/entries/2025/" + untouched;
    const QString hidden = writeFile(unchangedFolder + "/.entry.json." + old + ".tmp", "left over");
    setModified(hidden, longAgo);
    // Set back after the file was written, because creating the file made the folder look changed.
    // With the old time the folder seems untouched since the close, so the leftover in it should
    // be passed over.
    setModified(unchangedFolder, longAgo);
    // Changed after the close: a rendering removed by hand, a temporary in
    // the attachments folder only, and a new entry's scratch folder.
    const QString photoFolder = library + "/entries/2025/" + photographed;
    // Set back before the next write. A file created in attachments changes the time of that
    // folder and not of its parent, so the attachments folder's own time is the one sign of a
    // change here.
    setModified(photoFolder, longAgo);
    const QString inAttachments = writeFile(photoFolder + "/attachments/.image-1.jpg." + old + ".tmp", "x");
    const QString scratch =
        writeFile(library + "/entries/2025/.2025-03-14_120000_ddddd." + old + ".tmp/entry.json", "x");
    // The times of the leftovers themselves are set back so that they are over a minute old and
    // can be removed. The scratch folder needs this as well as the file in it.
    for (const QString& path : {inAttachments, scratch, QFileInfo(scratch).path()}) {
        setModified(path, longAgo);
    }
    // Removing a file changes the modification time of its folder to the present, which is how the
    // opening learns that this entry needs a look.
    QFile::remove(library + "/entries/2025/" + edited + "/entry.md");

    {
        const auto store = openStore();
        EXPECT_FALSE(recordedCleanClose(library)) << "an open library carries no record";
        store->listAll();
        store->waitUntilTidied();
        // Still there because its folder is older than the recorded instant. It shows that the
        // shortcut was taken, not that the file is wanted.
        EXPECT_TRUE(QFileInfo::exists(hidden));
        EXPECT_FALSE(QFileInfo::exists(inAttachments));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(scratch).path()));
        EXPECT_EQ(readFile(store->markdownURL(edited)), renderingOf(editedEntry).toUtf8());
        EXPECT_EQ(readFile(store->attachmentURL(photographed, "image-1.jpg")), "jpg");
    }

    // What a crash leaves: no record.
    ASSERT_TRUE(QFile::remove(library + u'/' + LibraryLock::cleanCloseFileName));
    const auto store = openStore();
    store->listAll();
    store->waitUntilTidied();
    // Without a record there is no instant to compare with, so the same old folder is looked
    // through and its leftover found.
    EXPECT_FALSE(QFileInfo::exists(hidden));
}

// The record speaks for the whole process: stores on one folder share its
// session, and only a clean-up that finished moves the recorded instant on.
TEST_F(EntryStoreTest, TheCleanCloseIsRecordedByTheLastStoreAndOnlyForACleanUpThatFinished)
{
    const QString library = m_folder.path() + "/Journal";
    auto first = openStore();
    auto second = openStore();
    first->listAll();
    first->waitUntilTidied();
    first.reset();
    // The first store has finished its clean-up, but the second still has the library open. A
    // record now would claim a clean close while writes could still follow.
    EXPECT_FALSE(recordedCleanClose(library));
    second.reset();
    const std::optional<QDateTime> recorded = recordedCleanClose(library);
    ASSERT_TRUE(recorded);

    // A store closed while its clean-up still has work, and one that never
    // listed, leave the previous instant as it was.
    const QString leftover =
        writeFile(library + "/.library.json.0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B.tmp", "x");
    setModified(leftover, QDateTime::currentDateTimeUtc().addSecs(-120));
    const CleanUpHeldUntilClosing held;
    auto stopped = openStore();
    stopped->listAll();
    // The listing started a clean-up, and the hold stops it with the leftover in place. Moving the
    // instant on here would make the next opening pass over work that was never done.
    stopped.reset();
    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_EQ(recordedCleanClose(library), recorded);
    // Opens a store and closes it at once. Opening takes the record away, so closing has to write
    // the earlier instant back even though this store never looked through anything.
    openStore();
    EXPECT_EQ(recordedCleanClose(library), recorded);
}

// MARK: - Listing

TEST_F(EntryStoreTest, EmptyLibraryListsNothingAndScansOnlyOnce)
{
    // The store has to remember that it has scanned, separately from what it found. If an empty
    // result counted as "not scanned yet", each listing of an empty library would read the disk
    // again, and the entry written below would appear.
    const auto store = openStore();
    EXPECT_TRUE(store->listAll(false).isEmpty());
    EXPECT_TRUE(store->listAll(true).isEmpty());
    // Written behind the store's back after the first scan: not seen.
    writeEntryFile(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    EXPECT_TRUE(store->listAll(true).isEmpty());
}

// Two entries share 10:00, so the id decides between them, and "ccccc" comes before "bbbbb". The
// second comparison uses a new store, since a list kept in order by saves and one sorted after a
// scan have to agree.
TEST_F(EntryStoreTest, ListIsNewestFirstWithTheGreaterIDFirstAtEqualTimes)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    store->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
    store->save(sampleEntry("2025-03-14_100000_ccccc", march14(10)));

    const QStringList expected{"2025-03-14_100000_ccccc", "2025-03-14_100000_bbbbb",
                               "2025-03-14_090000_aaaaa"};
    EXPECT_EQ(idsOf(store->listAll()), expected);
    EXPECT_EQ(idsOf(openStore()->listAll()), expected);
}

TEST_F(EntryStoreTest, TombstonesAreListedInTheirPlaceOnlyWhenAskedFor)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    store->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
    store->save(sampleEntry("2025-03-14_110000_ccccc", march14(11)));
    store->listAll();
    store->markDeleted("2025-03-14_100000_bbbbb", march14(12));

    // The place comes from the creation time. The deletion at 12:00 is the latest change, yet the
    // tombstone stays between the entries of 11:00 and 9:00.
    EXPECT_EQ(idsOf(store->listAll(true)),
              (QStringList{"2025-03-14_110000_ccccc", "2025-03-14_100000_bbbbb", "2025-03-14_090000_aaaaa"}));
    EXPECT_EQ(idsOf(store->listAll(false)),
              (QStringList{"2025-03-14_110000_ccccc", "2025-03-14_090000_aaaaa"}));
    EXPECT_EQ(idsOf(store->listTombstones()), QStringList{"2025-03-14_100000_bbbbb"});
}

// The store makes each listing from the other or from its cache; a listing a
// caller still holds is never emptied by that.
TEST_F(EntryStoreTest, BothListingsStayWholeWhicheverIsAskedForFirstAndWhileOneIsHeld)
{
    const QStringList all{"2025-03-14_110000_ccccc", "2025-03-14_100000_bbbbb", "2025-03-14_090000_aaaaa"};
    const QStringList live{"2025-03-14_110000_ccccc", "2025-03-14_090000_aaaaa"};
    {
        const auto writer = openStore();
        writer->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
        writer->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
        writer->save(sampleEntry("2025-03-14_110000_ccccc", march14(11)));
        writer->markDeleted("2025-03-14_100000_bbbbb", march14(12));
    }
    for (const bool holdFirst : {false, true}) {
        SCOPED_TRACE(holdFirst ? "first listing held" : "nothing held");
        const auto store = openStore();
        std::optional<QList<Entry>> held;
        if (holdFirst) {
            // This copy shares its storage with the store's list. Building the other listing by
            // moving entries out of that storage would empty the caller's copy, which the checks
            // below would notice.
            held = store->listAll(true);
        }
        EXPECT_EQ(idsOf(store->listAll(false)), live);
        EXPECT_EQ(idsOf(store->listAll(true)), all);
        EXPECT_EQ(idsOf(store->listAll(false)), live);
        if (held) {
            EXPECT_EQ(idsOf(*held), all);
            // Looks at a text and not just at the ids, because a moved-from entry could lose its
            // texts first.
            EXPECT_EQ(held->at(1).transcript.raw, store->load("2025-03-14_100000_bbbbb").transcript.raw);
        }
    }
    const auto store = openStore();
    store->listAll(false);
    // Saved when only the listing without tombstones has been asked for. The new entry has to turn
    // up in that one and in the full listing made afterwards.
    store->save(sampleEntry("2025-03-14_120000_ddddd", march14(12)));
    EXPECT_EQ(idsOf(store->listAll(false)), QStringList{"2025-03-14_120000_ddddd"} + live);
    EXPECT_EQ(idsOf(store->listAll(true)), QStringList{"2025-03-14_120000_ddddd"} + all);
}

TEST_F(EntryStoreTest, TheListingWithTombstonesIsKeptBetweenCallsUntilTheLibraryChanges)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    store->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
    store->markDeleted("2025-03-14_090000_aaaaa", march14(11));
    store->listAll(false);

    const QList<Entry> first = store->listAll(true);
    const QList<Entry> second = store->listAll(true);
    // QList shares its storage between copies, so equal addresses mean that the second call
    // returned the same list and built nothing. The variables are const and read through
    // constData, since non-const access could detach a copy.
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(idsOf(second), (QStringList{"2025-03-14_100000_bbbbb", "2025-03-14_090000_aaaaa"}));

    store->update("2025-03-14_100000_bbbbb", march14(12), [](Entry& entry) { entry.title = "Changed"; });
    const QList<Entry> changed = store->listAll(true);
    // The earlier lists are still held, so the change has to go into storage of its own. An equal
    // address would mean that a list already handed out had been altered.
    EXPECT_NE(changed.constData(), first.constData());
    EXPECT_EQ(changed.at(0).title, "Changed");
    EXPECT_EQ(first.at(0).title, sampleEntry("2025-03-14_100000_bbbbb", march14(10)).title);
}

// A caller that wants the tombstones and one that does not, taking turns
// (sync and the window), share what the store made instead of having it made
// again at each call.
TEST_F(EntryStoreTest, ListingsAskedForInTurnAreEachMadeOncePerChange)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    store->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
    store->markDeleted("2025-03-14_090000_aaaaa", march14(11));
    const QList<Entry> live = store->listAll(false);
    const QList<Entry> all = store->listAll(true);
    // Asking for the other kind in between must not discard a listing. Both lists are still held,
    // so equal addresses can't come from freed memory that was used again.
    EXPECT_EQ(store->listAll(false).constData(), live.constData());
    EXPECT_EQ(store->listAll(true).constData(), all.constData());
}

// Each change is made to the lists in place; they must read as a fresh scan
// of the library reads them, and every entry must still be found by id.
TEST_F(EntryStoreTest, ChangesThatMoveEntriesLeaveTheListingsAsAFreshScanReadsThem)
{
    const auto store = openStore();
    // The hour becomes a six-digit time in the id: 9 gives 90000, padded to "090000", and 10 gives
    // "100000".
    for (const int hour : {9, 10, 11, 12}) {
        store->save(sampleEntry(QStringLiteral("2025-03-14_%1_aaaaa").arg(hour * 10000, 6, 10, QChar(u'0')),
                                march14(hour)));
    }
    store->listAll(true);
    // The changes build on each other, so their order counts: the restored entry is the one
    // deleted first, and the purge removes an entry that by then shares its time with a newer one.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"deleted",
         [&] {
             store->markDeleted("2025-03-14_100000_aaaaa", march14(13));
         }},
        {"moved later in time",
         [&] {
             Entry moved = store->load("2025-03-14_090000_aaaaa");
             // Moves the entry from the oldest place to the newest, from 9:00 to 15:00, while its
             // id still says 090000. Sorting by id would give a different order.
             moved.createdAt = march14(15);
             store->save(moved);
         }},
        {"restored from its tombstone",
         [&] {
             Entry restored = store->load("2025-03-14_100000_aaaaa");
             restored.deleted = false;
             store->save(restored);
         }},
        {"a new one at the same time as another",
         [&] {
             store->save(sampleEntry("2025-03-14_110000_bbbbb", march14(11)));
         }},
        {"edited in place",
         [&] {
             store->update("2025-03-14_120000_aaaaa", march14(16), [](Entry& entry) { entry.title = "New"; });
         }},
        {"purged",
         [&] {
             store->purge("2025-03-14_110000_aaaaa");
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // A new store for every change, so the lists kept up in place are compared with a scan of
        // the files as they are at that moment.
        const auto fresh = openStore();
        for (const bool includeDeleted : {false, true}) {
            EXPECT_EQ(store->listAll(includeDeleted), fresh->listAll(includeDeleted));
        }
        EXPECT_EQ(store->listTombstones(), fresh->listTombstones());
        // Inserting or removing an entry shifts the ones behind it. Loading every id shows that
        // lookups still lead to the right entry after the shift.
        for (const Entry& entry : fresh->listAll(true)) {
            EXPECT_EQ(store->load(entry.id), entry);
        }
    }
}

TEST_F(EntryStoreTest, AFirstListingWithoutTombstonesStillKnowsThemForLoadsAndTheFullListing)
{
    {
        const auto writer = openStore();
        writer->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
        writer->save(sampleEntry("2025-03-14_100000_bbbbb", march14(10)));
        writer->markDeleted("2025-03-14_090000_aaaaa", march14(11));
    }
    for (const int processors : {1, 4}) {
        SCOPED_TRACE(processors);
        const auto store = openStore({nullptr, processors});
        EXPECT_EQ(idsOf(store->listAll(false)), QStringList{"2025-03-14_100000_bbbbb"});
        // The first listing left the tombstone out, but a load must still find it, and the full
        // listing after it must have it in its place.
        EXPECT_TRUE(store->load("2025-03-14_090000_aaaaa").deleted);
        EXPECT_EQ(idsOf(store->listAll(true)),
                  (QStringList{"2025-03-14_100000_bbbbb", "2025-03-14_090000_aaaaa"}));
    }
}

TEST_F(EntryStoreTest, ScanSkipsWhatIsNotAnEntryOfItsYearFolder)
{
    const Entry good = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    writeEntryFile(good);
    // The three calls from here put sound records into year folders that don't match their ids:
    // another year, two digits, and letters. The year in the id has to be the folder's name.
    writeEntryFile(sampleEntry("2025-03-14_090000_wrong", march14(9)), "2024");
    writeEntryFile(sampleEntry("2025-03-14_090000_short", march14(9)), "25");
    writeEntryFile(sampleEntry("2025-03-14_090000_alpha", march14(9)), "abcd");
    const QString entries = m_folder.path() + "/Journal/entries";
    writeFile(entries + "/2025/.DS_Store", "x");
    writeFile(entries + "/2025/notes.txt", "x");
    writeFile(entries + "/.DS_Store", "x");
    // The folder says "other" and the record says "named". Neither id may be listed, and loading
    // the folder's id fails as well.
    writeFile(entries + "/2025/2025-03-14_090000_other/entry.json",
              JSONCoding::encode(sampleEntry("2025-03-14_090000_named", march14(9))));
    writeFile(entries + "/2025/2025-03-14_090000_empty/entry.json", "");

    const auto store = openStore();

    EXPECT_EQ(idsOf(store->listAll(true)), QStringList{good.id});
    EXPECT_THROW(store->load("2025-03-14_090000_other"), JournalError);
}

TEST_F(EntryStoreTest, DamagedRecordsAreLeftOutLoggedAndLeftAsTheyAre)
{
    const Entry good = sampleEntry("2025-03-14_090000_aaaaa", march14(9));
    writeEntryFile(good);
    const QByteArray whole = JSONCoding::encode(sampleEntry("2025-03-14_090000_huge0", march14(9)));
    // 50 MB of text in a record cut off before its end.
    QByteArray huge = whole.left(whole.indexOf("\"raw\": \"") + 8);
    // Added after the opening quote of the raw text, so the file ends inside a string of
    // 52,428,800 characters. Decoding has to fail on it and leave the scan running.
    huge.append(QByteArray(50 * 1024 * 1024, 'a'));
    // Written by something that knows no UTF-8: a Latin-1 "é" in the title.
    QByteArray latin1 = JSONCoding::encode(sampleEntry("2025-03-14_090000_latin", march14(9)));
    // In UTF-8 the byte E9 starts a sequence of three bytes, and here a quote follows it, so the
    // text is invalid. The replacement relies on the exact spacing of the encoder; if it found
    // nothing, the record would stay valid and be listed, and the test would fail.
    latin1.replace("\"title\": \"Morning walk\"", "\"title\": \"Caf\xE9\"");
    const struct {
        const char* id;
        QByteArray bytes;
    } damaged[] = {
        {"2025-03-14_090000_broke", "{\"id\": "},
        {"2025-03-14_090000_empty", ""},
        {"2025-03-14_090000_huge0", huge},
        {"2025-03-14_090000_latin", latin1},
    };
    const QString entries = m_folder.path() + "/Journal/entries/2025/";
    for (const auto& record : damaged) {
        writeFile(entries + record.id + "/entry.json", record.bytes);
    }

    const test::LogRecorder logs;
    const auto store = openStore();

    EXPECT_EQ(idsOf(store->listAll(true)), QStringList{good.id});
    for (const auto& record : damaged) {
        SCOPED_TRACE(record.id);
        // One line for each damaged record, so the scan neither hides a loss nor reports it twice.
        // These records have no backup to be repaired from.
        EXPECT_EQ(logs.linesStartingWith(QStringLiteral("store: left out ") + record.id).size(), 1);
        EXPECT_EQ(readFile(entries + record.id + "/entry.json"), record.bytes);
    }
}

// The list taken before the update is a value of its own: it goes on showing the old title while a
// new listing shows the new one.
TEST_F(EntryStoreTest, ResultsAreCopiesThatLaterChangesLeaveAlone)
{
    const auto store = openStore();
    store->save(sampleEntry("2025-03-14_090000_aaaaa", march14(9)));
    const QList<Entry> before = store->listAll();
    store->update("2025-03-14_090000_aaaaa", march14(10), [](Entry& entry) { entry.title = "Changed"; });
    EXPECT_EQ(before.first().title, "Morning walk");
    EXPECT_EQ(store->listAll().first().title, "Changed");
}

// A listing holds its texts as they were read, and packs them afterwards.
// Packing while the library changes leaves the listings as a fresh read of
// the library gives them, and lists handed out before keep what they held.
TEST_F(EntryStoreTest, PackingTheListedTextsLaterChangesNothingAnyReaderSees)
{
    const QString speech =
        QStringLiteral("So today I walked along the river, um, and thought about the week.\n").repeated(6);
    QList<Entry> written;
    // The time repeats every 50 entries, so six entries share each creation time and the number at
    // the end of the id decides their order. Every ninth entry is a tombstone, 34 in all.
    for (int i = 0; i < 300; ++i) {
        Entry entry = sampleEntry(QStringLiteral("2025-03-14_%1_p%2")
                                      .arg(90000 + i % 50, 6, 10, QChar('0'))
                                      .arg(i, 3, 10, QChar('0')),
                                  march14(9, i % 50));
        entry.transcript.raw = speech + QString::number(i);
        entry.transcript.tidy = QStringLiteral("A walk by the river.");
        entry.deleted = i % 9 == 0;
        writeEntryFile(entry);
        written.append(entry);
    }
    const auto store = openStore();
    const QList<Entry> live = store->listAll(false);
    const QList<Entry> all = store->listAll(true);
    ASSERT_EQ(all.size(), written.size());
    // Without this the test could pass with texts that were packed from the start and so show
    // nothing about packing them later.
    ASSERT_FALSE(all.first().transcript.raw.isPacked());

    // A text changed meanwhile is never swapped for the packed form of the
    // one it replaced.
    QSet<QString> changed;
    std::thread packing([&store] { EXPECT_TRUE(store->packTexts()); });
    // Visits 1, 38, 75 and so on up to 297. The last of them is a multiple of 9 and thus a
    // tombstone, so eight entries are changed while the other thread packs.
    for (int i = 1; i < written.size(); i += 37) {
        if (!written[i].deleted) {
            store->update(written[i].id, march14(12),
                          [i](Entry& entry) { entry.transcript.raw = QStringLiteral("Changed %1").arg(i); });
            changed.insert(written[i].id);
        }
    }
    // Joined before the next listing, so the checks see the state after both the packing and the
    // updates have finished.
    packing.join();

    const QList<Entry> packedAll = store->listAll(true);
    EXPECT_EQ(packedAll, openStore()->listAll(true));
    for (qsizetype i = 0; i < packedAll.size(); ++i) {
        const Entry& entry = packedAll[i];
        SCOPED_TRACE(entry.id.toStdString());
        // For a changed text just the content is checked. Whether it was packed depends on whether
        // the update came before or after the packing reached it.
        if (changed.contains(entry.id)) {
            EXPECT_TRUE(entry.transcript.raw.toString().startsWith(QStringLiteral("Changed")));
        } else {
            EXPECT_TRUE(entry.transcript.raw.isPacked());
            // The same index can be used for both lists, because the updates changed no creation
            // time and so moved no entry. Equality has to hold between a packed and an unpacked
            // text.
            EXPECT_EQ(entry, all[i]);
            EXPECT_EQ(store->load(entry.id), entry);
        }
    }
    EXPECT_EQ(store->listAll(false).size(), live.size());
    EXPECT_FALSE(live.first().transcript.raw.isPacked());
    EXPECT_FALSE(all.first().transcript.raw.isPacked());
    // Packing again finds nothing left to pack.
    EXPECT_TRUE(store->packTexts());
    // With nothing left to pack, the store must keep its list as it is. Replacing it with an equal
    // copy would cost memory for as long as a caller held the old one.
    EXPECT_TRUE(store->listAll(true).isSharedWith(packedAll));
}

// The three numbers of a plan are workers, items in a chunk and chunks. Below 64 items or with one
// processor a single worker takes everything; otherwise there is a worker for each processor, up
// to 8. The items are divided by twice the number of workers, rounded up: 100 items on 16
// processors give 8 workers, 100 / 16 makes chunks of 7, and 15 chunks cover them all. No items
// give no chunks.
TEST(EntryStoreScanPlanTest, ScanIsSplitAcrossWorkersOnlyForLargeLibrariesOnSeveralProcessors)
{
    const struct {
        qsizetype items;
        int processors;
        EntryStore::ScanPlan plan;
    } cases[] = {
        {0, 8, {1, 0, 0}},  {63, 8, {1, 63, 1}},   {64, 1, {1, 64, 1}},      {64, 2, {2, 16, 4}},
        {64, 4, {4, 8, 8}}, {100, 16, {8, 7, 15}}, {10000, 2, {2, 2500, 4}}, {65, 8, {8, 5, 13}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message()
                     << testCase.items << " items, " << testCase.processors << " processors");
        EXPECT_EQ(EntryStore::scanPlan(testCase.items, testCase.processors), testCase.plan);
    }
}

// The 150 entries are well above the 64 at which a scan is split, so the second store really works
// in parallel. Creation times repeat every 50 entries, so an order that depended on which worker
// finished first would show up as a difference.
TEST_F(EntryStoreTest, ParallelScanReadsExactlyWhatASequentialScanReads)
{
    QList<Entry> written;
    for (int i = 0; i < 150; ++i) {
        Entry entry = sampleEntry(QStringLiteral("2025-03-14_%1_e%2")
                                      .arg(90000 + i % 50, 6, 10, QChar('0'))
                                      .arg(i, 3, 10, QChar('0')),
                                  march14(9, i % 50));
        entry.title = QStringLiteral("Entry %1").arg(i);
        entry.deleted = i % 7 == 0;
        written.append(entry);
        writeEntryFile(entry);
    }
    // A few that must be skipped in either mode.
    writeFile(m_folder.path() + "/Journal/entries/2025/2025-03-14_090000_bad/entry.json", "garbage");
    writeFile(m_folder.path() + "/Journal/entries/2025/.DS_Store", "x");

    EntryStoreOptions sequential;
    sequential.processorCount = 1;
    EntryStoreOptions parallel;
    parallel.processorCount = 8;
    const QList<Entry> one = openStore(sequential)->listAll(true);
    const QList<Entry> many = openStore(parallel)->listAll(true);

    // Tombstones are included in the listing, so all 150 records count and the two items written
    // as clutter don't.
    EXPECT_EQ(one.size(), written.size());
    EXPECT_EQ(many, one);
    // Again, with the first store's cache making part of the scan a lookup.
    const auto store = openStore(parallel);
    // Caches a single entry before the scan, so that the workers meet both a known record and
    // unknown ones. The result must not depend on which way an entry came in.
    store->load(written.first().id);
    store->reload();
    EXPECT_EQ(store->listAll(true), one);
}

} // namespace jg
