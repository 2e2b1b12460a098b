/*
 * Exercises a sync provider that keeps its objects as plain files under a folder, with keys as
 * relative paths. The tests plant and read files directly on disk, drive the provider between the
 * two, and compare rows, contents, folder entries and exact error texts. Placement on disk is
 * observed through a replaceable set of file calls, which records flushes and renames in order and
 * can make a chosen one fail. Later tests cover what others may leave in the folder, such as links
 * and pipes, and two writers competing for one key.
 */
#include "JournalCore/Sync/FolderSyncProvider.h"

#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/FillingDisk.h"
#include "support/SyncProviderChecks.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

using test::failureOf;
using test::keysOf;

// Every file below `folder` whose name starts with the placement prefix.
QStringList temporaryFilesBelow(const QString& folder)
{
    // Hidden entries have to be included, as the temporary names begin with a dot.
    QStringList found;
    const QDir directory(folder);
    for (const QString& name : directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = directory.filePath(name);
        if (name.startsWith(FolderSyncProvider::temporaryPrefix)) {
            found.append(path);
        } else if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            // Links to folders are not entered, since they could lead out of the tree or back into
            // it. A folder that itself has the prefix is reported above and not searched.
            found.append(temporaryFilesBelow(path));
        }
    }
    return found;
}

// Makes the folders leading to the link first, then the link itself. A failed assertion leaves
// this helper only, so the calling test goes on.
void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The real file calls, recording each fsync and rename by file name (the
// UUID of a temporary name shown as "*"), and failing the fsync of files
// whose name contains a chosen text.
class RecordingCalls : public FaultyFileSystemCalls {
public:
    // The fragment is compared with the recorded name, in which a UUID is already replaced by "*",
    // so it must not contain part of one.
    void failFsyncOf(const QString& nameFragment, int error)
    {
        m_fsyncFault = nameFragment;
        m_fsyncError = error;
    }

    // Remembers the file name for each descriptor, because the flush calls receive only the
    // number.
    int open(const QByteArray& path, int flags, mode_t mode) const override
    {
        const int fd = FaultyFileSystemCalls::open(path, flags, mode);
        // A failed open has no descriptor to remember.
        if (fd >= 0) {
            const std::lock_guard guard(m_lock);
            m_names.insert(fd, nameOf(path));
        }
        return fd;
    }

    int fsync(int fd) const override
    {
        const std::lock_guard guard(m_lock);
        const QString name = m_names.value(fd);
        // Recorded before the fault is considered, so a flush that is made to fail still appears
        // among the events.
        m_events.append(QStringLiteral("fsync ") + name);
        // The test for an empty fragment is needed because every string contains the empty one,
        // which would make all flushes fail.
        if (!m_fsyncFault.isEmpty() && name.contains(m_fsyncFault)) {
            errno = m_fsyncError;
            return -1;
        }
        return FileSystemCalls::fsync(fd);
    }

    int syncfs(int fd) const override
    {
        const std::lock_guard guard(m_lock);
        // The event's name contains "sync" but not "fsync", so a test can filter for flushes of
        // single files or for both kinds.
        m_events.append(QStringLiteral("syncfs ") + m_names.value(fd));
        if (m_syncfsError != 0) {
            errno = m_syncfsError;
            return -1;
        }
        return FileSystemCalls::syncfs(fd);
    }

    // The error stays in force for later calls until it is set to 0.
    void failSyncfs(int error) { m_syncfsError = error; }

    int close(int fd) const override
    {
        {
            // The name is forgotten before the descriptor is closed. Once it is closed, another
            // thread's open may get the same number, and a late removal would erase that new
            // entry.
            const std::lock_guard guard(m_lock);
            m_names.remove(fd);
        }
        return FileSystemCalls::close(fd);
    }

    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        {
            // The lock covers the recording alone and is released before the actual rename.
            const std::lock_guard guard(m_lock);
            m_events.append(QStringLiteral("rename ") + nameOf(from) + QStringLiteral(" -> ") + nameOf(to));
        }
        return FaultyFileSystemCalls::rename(from, to);
    }

    // Returns a copy made under the lock, so the caller's list does not change as more calls come
    // in.
    QStringList events() const
    {
        const std::lock_guard guard(m_lock);
        return m_events;
    }

private:
    // Reduces a path to its last part and replaces a random UUID by "*", so that expected events
    // can be written as fixed texts.
    static QString nameOf(const QByteArray& path)
    {
        static const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"));
        return QFileInfo(QFile::decodeName(path)).fileName().replace(uuid, QStringLiteral("*"));
    }

    QString m_fsyncFault;
    int m_fsyncError = 0;
    int m_syncfsError = 0;
    // The overridden calls are const, so what they record has to be mutable.
    mutable std::mutex m_lock;
    mutable QHash<int, QString> m_names;
    mutable QStringList m_events;
};

class FolderSyncProviderTest : public ::testing::Test {
protected:
    // The fixture does not create this folder. It appears with the first put or upload, which lets
    // tests begin without a sync folder.
    QString root() const { return m_folder.path() + QStringLiteral("/Sync"); }
    // A sibling of the sync folder, used as the place that links inside it point to.
    QString outside() const { return m_folder.path() + QStringLiteral("/Outside"); }
    QString local(const QString& name) const { return m_folder.path() + QStringLiteral("/Local/") + name; }

    // Writes beneath the root without going through the provider, so it can also plant names that
    // the provider would refuse as keys.
    QString put(const QString& key, const QByteArray& bytes) { return writeFile(root() + u'/' + key, bytes); }
    QString localFile(const QString& name, const QByteArray& bytes) { return writeFile(local(name), bytes); }

    QTemporaryDir m_folder;
    // Its initialiser calls root(), which reads m_folder, so m_folder has to stay declared before
    // it.
    FolderSyncProvider m_provider{root()};
};

} // namespace

// MARK: - Listing

TEST_F(FolderSyncProviderTest, ListingShowsVisibleRegularFilesSortedByKeyAndPrunesTheRest)
{
    put("entries/A/entry.json", "{\"a\":1}");
    put("entries/A/audio.m4a", "audio");
    put("entries/AB/entry.json", "{}");
    // Placeholders are left out in both spellings: this one is hidden by its dot, the next has a
    // visible name and goes by its ending.
    put("entries/B/.entry.md.icloud", "placeholder");
    put("entries/B/entry.json.icloud", "placeholder");
    put("entries/.DS_Store", "finder");
    put("entries/.Trash/x.json", "trashed");
    put(".Trash/x.json", "trashed");
    put("notes.txt", "loose");

    // The prefix is compared as text and not as a folder: "entries/A" also finds entries/AB, while
    // "entries/A/" does not. A leading slash makes no difference, and a prefix that names a hidden
    // folder or climbs with ".." finds nothing. Keys of A come before those of AB because "/"
    // sorts before "B".
    const struct {
        const char* prefix;
        QStringList keys;
    } cases[] = {
        {"entries/", {"entries/A/audio.m4a", "entries/A/entry.json", "entries/AB/entry.json"}},
        {"/entries/", {"entries/A/audio.m4a", "entries/A/entry.json", "entries/AB/entry.json"}},
        {"entries/A", {"entries/A/audio.m4a", "entries/A/entry.json", "entries/AB/entry.json"}},
        {"entries/A/", {"entries/A/audio.m4a", "entries/A/entry.json"}},
        {"entries/A/e", {"entries/A/entry.json"}},
        {"", {"entries/A/audio.m4a", "entries/A/entry.json", "entries/AB/entry.json", "notes.txt"}},
        {"missing/", {}},
        {"entries/B/", {}},
        {".Trash/", {}},
        {"entries/../", {}},
    };
    for (const auto& [prefix, keys] : cases) {
        EXPECT_EQ(keysOf(m_provider.listRemote(prefix, {})), keys) << prefix;
    }

    // A complete key used as prefix yields its own row. The content {"a":1} is 7 bytes long.
    const RemoteObject row = m_provider.listRemote("entries/A/entry.json", {}).value(0);
    EXPECT_EQ(row.byteSize, 7);
    ASSERT_TRUE(row.modifiedAt.has_value());
    EXPECT_EQ(row.modifiedAt->timeSpec(), Qt::UTC);
    // The margin of ten minutes allows for a clock that differs between the file system and the
    // test.
    EXPECT_LE(qAbs(row.modifiedAt->secsTo(QDateTime::currentDateTimeUtc())), 600);
    EXPECT_FALSE(row.etag.has_value());
}

// A writer killed between its copy and its rename leaves its temporary file,
// which no listing shows: the listing removes those of writers that are gone.
TEST_F(FolderSyncProviderTest, ListingRemovesTemporaryFilesWritersLeftAndKeepsThoseStillBeingWritten)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-14T12:00:00Z"), Qt::ISODate);
    // The provider gets a fixed clock, so ages are exact and do not depend on how fast the test
    // runs.
    FolderSyncProvider provider(root(), FileSystemCalls::posix(), [now] { return now; });
    const auto plant = [&](const QString& path, int secondsOld) {
        const QString file = writeFile(root() + u'/' + path, "partial");
        QFile touched(file);
        // Setting a file's time needs it open. ReadWrite does so without emptying it.
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(now.addSecs(-secondsOld), QFileDevice::FileModificationTime));
    };
    put("entries/A/entry.json", "{}");
    // With 61 seconds this one is just old enough to go, while the one of 59 seconds below may
    // still belong to a running writer and stays.
    plant("entries/A/.gl-tmp-0C0FFEE0-0000-4000-8000-000000000001-entry.json", 61);
    plant("entries/A/attachments/.gl-tmp-0C0FFEE0-0000-4000-8000-000000000002-photo.jpg", 3600);
    plant("entries/A/.gl-tmp-0C0FFEE0-0000-4000-8000-000000000003-audio.m4a", 59);
    // Old as well, but without the prefix, so age alone is no reason to remove a file.
    plant("entries/A/.DS_Store", 3600);
    // The listing does not enter hidden folders, so it does not clean up in them either.
    plant(".Trash/.gl-tmp-0C0FFEE0-0000-4000-8000-000000000004-entry.json", 3600);
    // A folder with the prefix is not a writer's temporary file and has to survive.
    QDir().mkpath(root() + "/entries/B/.gl-tmp-folder");

    EXPECT_EQ(keysOf(provider.listRemote("entries/", {})), QStringList{"entries/A/entry.json"});
    EXPECT_EQ(namesIn(root() + "/entries/A"),
              (QStringList{".DS_Store", ".gl-tmp-0C0FFEE0-0000-4000-8000-000000000003-audio.m4a",
                           "attachments", "entry.json"}));
    EXPECT_EQ(namesIn(root() + "/entries/A/attachments"), QStringList());
    EXPECT_EQ(namesIn(root() + "/.Trash").size(), 1);
    EXPECT_TRUE(QFileInfo(root() + "/entries/B/.gl-tmp-folder").isDir());
}

TEST_F(FolderSyncProviderTest, MissingRootIsReportedWhileAMissingPrefixFolderListsNothing)
{
    const QString expected = "Sync problem: The sync folder is not available: " + root();
    // No folder has been made yet at this point. An empty list would look the same as a sync
    // folder that holds no objects, so its absence has to be an error.
    EXPECT_EQ(failureOf([&] { m_provider.listRemote("entries/", {}); }), expected);

    // A regular file under the root's name counts as no folder, with the same message.
    writeFile(root(), "a file where the folder should be");
    EXPECT_EQ(failureOf([&] { m_provider.listRemote("", {}); }), expected);

    QFile::remove(root());
    QDir().mkpath(root());
    EXPECT_TRUE(m_provider.listRemote("entries/", {}).isEmpty());
}

// MARK: - Keys

TEST_F(FolderSyncProviderTest, InvalidKeysAreRefusedBeforeAnythingIsTouched)
{
    const QString source = localFile("entry.json", "new");
    // Covers empty parts, a leading and a trailing slash, "..", ".", a hidden name and the empty
    // key, each through all four operations.
    for (const QString key : {"a//b", "/a", "a/", "../a", "a/./b", "a/.hidden", ""}) {
        const QString expected = "Sync problem: Invalid sync key: " + key;
        EXPECT_EQ(failureOf([&] { m_provider.fileURL(key); }), expected);
        EXPECT_EQ(failureOf([&] { m_provider.upload(key, source, "application/json", {}); }), expected);
        EXPECT_EQ(failureOf([&] { m_provider.download(key, local("copy"), {}); }), expected);
        EXPECT_EQ(failureOf([&] { m_provider.remove(key, {}); }), expected);
    }
    // The uploads must be refused before they create any folder, and the root did not exist
    // beforehand.
    EXPECT_FALSE(QFileInfo::exists(root()));
    // This is where "../a" would have landed: one step up from the sync folder.
    EXPECT_FALSE(QFileInfo::exists(m_folder.path() + "/a"));
    EXPECT_EQ(namesIn(m_folder.path() + "/Local"), QStringList{"entry.json"});

    EXPECT_EQ(m_provider.fileURL("entries/A/attachments/photo.jpg"),
              root() + "/entries/A/attachments/photo.jpg");
}

// MARK: - Transfers

TEST_F(FolderSyncProviderTest, UploadReportsTheRowTheNextListingShows)
{
    const QString key = QStringLiteral("entries/A/entry.json");
    // The old content is longer than the new, so overwriting it in place without shortening would
    // leave a tail behind.
    put(key, "the old, longer content");
    const QString source = localFile("entry.json", "new content");

    const std::optional<RemoteObject> reported =
        m_provider.uploadReportingObject(key, source, "application/json", {});

    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->byteSize, 11);
    EXPECT_FALSE(reported->etag.has_value());
    // The reported row has to equal the listed one, so that a caller can record it without listing
    // again and not see a change later.
    EXPECT_EQ(m_provider.listRemote(key, {}), QList<RemoteObject>{*reported});
    EXPECT_EQ(readFile(root() + "/" + key), "new content");
    // An upload copies, so the source stays as it was.
    EXPECT_EQ(readFile(source), "new content");

    // Folders along a new key are created.
    m_provider.upload("entries/C/attachments/photo.jpg", source, "image/jpeg", {});
    EXPECT_EQ(readFile(root() + "/entries/C/attachments/photo.jpg"), "new content");
    EXPECT_TRUE(temporaryFilesBelow(root()).isEmpty());
}

TEST_F(FolderSyncProviderTest, DownloadIntoMemoryReadsNoFurtherThanOneBytePastTheLimit)
{
    put("entries/A/entry.json", "0123456789");

    EXPECT_EQ(m_provider.downloadBytes("entries/A/entry.json", 10, {}), QByteArray("0123456789"));
    // One byte more than allowed gives no value, not a shortened content. Reading a single byte
    // past the limit is enough to tell the two apart.
    EXPECT_EQ(m_provider.downloadBytes("entries/A/entry.json", 9, {}), std::nullopt);
    // An absent object is an error here, which keeps it distinct from one that is too large.
    EXPECT_EQ(failureOf([&] { m_provider.downloadBytes("entries/A/audio.m4a", 10, {}); }),
              "Sync problem: Not found in the sync folder: entries/A/audio.m4a");
    EXPECT_EQ(failureOf([&] { m_provider.downloadBytes("entries/A", 10, {}); }),
              "Sync problem: Not a file in the sync folder: entries/A");
}

TEST_F(FolderSyncProviderTest, DownloadCreatesTheDestinationFolderAndReplacesAnExistingFile)
{
    put("entries/A/entry.json", "remote");

    m_provider.download("entries/A/entry.json", local("new/folder/entry.json"), {});
    EXPECT_EQ(readFile(local("new/folder/entry.json")), "remote");

    // The earlier content is longer than "remote", so leftover bytes would be noticed.
    localFile("existing.json", "older local bytes");
    m_provider.download("entries/A/entry.json", local("existing.json"), {});
    EXPECT_EQ(readFile(local("existing.json")), "remote");

    EXPECT_EQ(failureOf([&] { m_provider.download("entries/A/gone.json", local("gone.json"), {}); }),
              "Sync problem: Not found in the sync folder: entries/A/gone.json");
    // Searches the whole temporary folder, which covers both the sync folder and the local
    // destinations.
    EXPECT_TRUE(temporaryFilesBelow(m_folder.path()).isEmpty());
}

TEST_F(FolderSyncProviderTest, RemoveUnlinksOneFileAndCountsAMissingOneAsRemoved)
{
    put("entries/A/entry.json", "remote");
    put("entries/A/audio.m4a", "audio");

    m_provider.remove("entries/A/entry.json", {});
    // Removing it again must succeed, so that a removal can be repeated after an interrupted run
    // or when another computer was faster.
    m_provider.remove("entries/A/entry.json", {});
    m_provider.remove("entries/Z/never.json", {});
    // This path leads through a regular file, so nothing can exist there. It counts as already
    // removed, and the file on the way stays.
    m_provider.remove("entries/A/audio.m4a/below", {});

    EXPECT_EQ(namesIn(root() + "/entries/A"), QStringList{"audio.m4a"});
    EXPECT_EQ(failureOf([&] { m_provider.remove("entries/A", {}); }),
              "Sync problem: Could not delete entries/A: it is a folder");
    EXPECT_EQ(readFile(root() + "/entries/A/audio.m4a"), "audio");
}

TEST_F(FolderSyncProviderTest, PlacementFlushesTheFileBeforeItsRenameAndTheFolderAfter)
{
    RecordingCalls calls;
    QDir().mkpath(local("out"));

    // A copy is written to a temporary file in the destination folder, which is then flushed and
    // renamed. A move flushes and renames the source itself, so its events show the source's name.
    FolderSyncProvider::atomicCopy(localFile("copied.part", "copied"), local("out/entry.json"), calls);
    FolderSyncProvider::atomicMove(localFile("moved.part", "moved"), local("out/audio.m4a"), calls);

    // The content is flushed first, so that after a power cut the final name cannot stand for data
    // that was not yet written. The flush of the folder afterwards makes the rename itself last.
    EXPECT_EQ(calls.events(), (QStringList{
                                  "fsync .gl-tmp-*-entry.json",
                                  "rename .gl-tmp-*-entry.json -> entry.json",
                                  "fsync out",
                                  "fsync moved.part",
                                  "rename moved.part -> audio.m4a",
                                  "fsync out",
                              }));
    EXPECT_EQ(readFile(local("out/entry.json")), "copied");
    EXPECT_EQ(readFile(local("out/audio.m4a")), "moved");
    EXPECT_TRUE(QFileInfo::exists(local("copied.part")));
    EXPECT_FALSE(QFileInfo::exists(local("moved.part")));
}

// A sync run writes thousands of files: one flush of the file system before
// its records are saved stands for a flush of each new file and folder. A
// file that replaces another is flushed before its rename, so a power cut
// before the next flush leaves the old file or the whole new one.
TEST_F(FolderSyncProviderTest, ConditionalWritesAndRemovalsAreFlushedTogetherByOneFileSystemFlush)
{
    RecordingCalls calls;
    FolderSyncProvider provider(root(), calls);
    put("entries/A/audio.m4a", "audio");
    const QString source = localFile("entry.json", "new content");

    // With nothing written yet this flush does nothing: the check below finds one file system
    // flush for three calls.
    provider.flushWrites();
    // The nullopt says that the writer saw no object under this key, so the upload creates a new
    // file.
    provider.uploadIfUnchanged("entries/A/entry.json", source, "application/json", std::nullopt, {});
    provider.uploadIfUnchanged("entries/B/attachments/photo.jpg", source, "image/jpeg", std::nullopt, {});
    provider.remove("entries/A/audio.m4a", {});
    // Matches flushes of single files and folders. Neither the new files nor the removal may cause
    // one.
    EXPECT_EQ(calls.events().filter(QStringLiteral("fsync")), QStringList{});

    provider.flushWrites();
    provider.flushWrites();
    // "sync" matches both kinds of flush, so this also shows that no single one came with it. The
    // second call in a row finds nothing left to flush.
    EXPECT_EQ(calls.events().filter(QStringLiteral("sync")), QStringList{"syncfs Sync"});
    EXPECT_EQ(readFile(root() + "/entries/B/attachments/photo.jpg"), "new content");
    EXPECT_EQ(namesIn(root() + "/entries/A"), QStringList{"entry.json"});

    // A failed flush is reported once the writes are made; they stay in place.
    calls.failSyncfs(EIO);
    provider.uploadIfUnchanged("entries/C/entry.json", source, "application/json", std::nullopt, {});
    EXPECT_EQ(failureOf([&] { provider.flushWrites(); }),
              "Sync problem: Could not flush the sync folder to disk: Input/output error");
    EXPECT_EQ(readFile(root() + "/entries/C/entry.json"), "new content");

    // The row as it stands now serves as the state the writer saw, which the replacement below
    // requires.
    const std::optional<RemoteObject> placed = SyncProviders::lookUp(provider, "entries/C/entry.json", {});
    // Keeps the number of events so far, so that the comparison covers the replacement alone.
    const qsizetype before = calls.events().size();
    provider.uploadIfUnchanged("entries/C/entry.json", localFile("newer.json", "newer content"),
                               "application/json", placed, {});
    // The content is flushed before the rename because an old file is at stake. The folder's own
    // flush is missing here, since it is left to the next flushWrites.
    EXPECT_EQ(calls.events().mid(before),
              (QStringList{"fsync .gl-tmp-*-entry.json", "rename .gl-tmp-*-entry.json -> entry.json"}));
    EXPECT_EQ(readFile(root() + "/entries/C/entry.json"), "newer content");
}

TEST_F(FolderSyncProviderTest, ConditionalWritesFromMemoryLandAsFilesDoAndReportTheListedRow)
{
    const QString key = QStringLiteral("entries/A/attachments/photo.jpg");
    const std::optional<RemoteObject> placed =
        m_provider.uploadBytesIfUnchanged(key, "first", "image/jpeg", std::nullopt, {});
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(m_provider.listRemote(key, {}), QList<RemoteObject>{*placed});
    EXPECT_EQ(readFile(root() + "/" + key), "first");

    // Neither over a file the writer did not see, nor over one that changed
    // since it saw it.
    EXPECT_THROW(m_provider.uploadBytesIfUnchanged(key, "second", "image/jpeg", std::nullopt, {}),
                 RemoteObjectChanged);
    // A size that is off by one makes the row disagree with the file, as if the file had changed
    // since it was seen.
    RemoteObject stale = *placed;
    stale.byteSize += 1;
    EXPECT_THROW(m_provider.uploadBytesIfUnchanged(key, "second", "image/jpeg", stale, {}),
                 RemoteObjectChanged);
    EXPECT_EQ(readFile(root() + "/" + key), "first");

    // With the row from the first write the replacement is accepted, and its answer is a new row
    // for the next one.
    const std::optional<RemoteObject> replaced =
        m_provider.uploadBytesIfUnchanged(key, "second", "image/jpeg", placed, {});
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(m_provider.listRemote(key, {}), QList<RemoteObject>{*replaced});
    EXPECT_EQ(readFile(root() + "/" + key), "second");
    EXPECT_TRUE(temporaryFilesBelow(root()).isEmpty());
}

TEST_F(FolderSyncProviderTest, FoldersAWriteFoundAreLookedAtAgainWhenGoneAndAfterEachFlush)
{
    // This write makes the folder entries/A, and the provider may rely on having seen it during
    // the batch.
    m_provider.uploadBytesIfUnchanged("entries/A/entry.json", "a", "application/json", std::nullopt, {});
    // Removed by another computer's sync within the batch: made again.
    ASSERT_TRUE(QDir(root() + "/entries/A").removeRecursively());
    m_provider.uploadBytesIfUnchanged("entries/A/entry.md", "a", "text/markdown", std::nullopt, {});
    EXPECT_EQ(readFile(root() + "/entries/A/entry.md"), "a");

    // A link put in place of a folder is refused once the batch is flushed.
    m_provider.flushWrites();
    QDir().mkpath(outside());
    // The real folder has to go first, as a link cannot be made under a name that is taken.
    ASSERT_TRUE(QDir(root() + "/entries").removeRecursively());
    makeLink(outside(), root() + "/entries");
    EXPECT_EQ(failureOf([&] {
                  m_provider.uploadBytesIfUnchanged("entries/A/entry.json", "b", "application/json",
                                                    std::nullopt, {});
              }),
              "Sync problem: Invalid sync key: entries/A/entry.json");
    // The refusal has to come before any folder or file is made through the link.
    EXPECT_EQ(namesIn(outside()), QStringList{});
}

TEST_F(FolderSyncProviderTest, MoveAcrossFileSystemsCopiesThroughATemporaryFileAndConsumesTheSource)
{
    RecordingCalls calls;
    const QString source = localFile("download.part", "downloaded");
    // Only a rename from the source fails, with the error a system gives for a move between file
    // systems. The later rename of the temporary file inside the destination folder goes through.
    calls.failRename([source](const QString& from, const QString&) { return from == source; }, EXDEV);

    FolderSyncProvider::atomicMove(source, local("out/audio.m4a"), calls);

    EXPECT_EQ(readFile(local("out/audio.m4a")), "downloaded");
    // The copy stands in for a move, so the source has to be gone once the new file is in place.
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(calls.events().contains("rename .gl-tmp-*-audio.m4a -> audio.m4a"));
    EXPECT_EQ(namesIn(local("out")), QStringList{"audio.m4a"});
}

TEST_F(FolderSyncProviderTest, FailedPlacementKeepsTheOldTargetAndLeavesNoTemporaryFile)
{
    const QString key = QStringLiteral("entries/A/entry.json");
    const QString target = root() + "/" + key;
    // The calls come from a function, so each case starts with fresh ones and no fault carries
    // over.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FileSystemCalls>()> calls;
        QString expected;
    };
    const Case cases[] = {
        {"copy", [] { return std::make_unique<FillingDisk>(3); },
         "Sync problem: Could not copy entry.json: No space left on device"},
        {"fsync",
         [] {
             auto calls = std::make_unique<RecordingCalls>();
             // The prefix limits the fault to the temporary file, so it strikes before the rename.
             calls->failFsyncOf(FolderSyncProvider::temporaryPrefix, EIO);
             return calls;
         },
         "Sync problem: Could not copy entry.json: Input/output error"},
        {"rename",
         [target] {
             auto calls = std::make_unique<RecordingCalls>();
             // Fails the rename onto the target only. EACCES is the errno 13 in the expected text.
             calls->failRename([target](const QString&, const QString& to) { return to == target; }, EACCES);
             return calls;
         },
         "Sync problem: Could not move entry.json into place (errno 13)"},
    };
    put(key, "old content");
    const QString source = localFile("entry.json", "new content, longer than the old");
    for (const Case& test : cases) {
        // Created before the provider that works with it, so it is destroyed after it.
        const auto calls = test.calls();
        FolderSyncProvider provider(root(), *calls);
        EXPECT_EQ(failureOf([&] { provider.upload(key, source, "application/json", {}); }), test.expected)
            << test.name;
        // The cases share one target, so the old content has to survive each of them in turn.
        EXPECT_EQ(readFile(target), "old content") << test.name;
        EXPECT_EQ(namesIn(root() + "/entries/A"), QStringList{"entry.json"}) << test.name;
    }

    // A move whose flush or rename fails leaves the source where it was.
    RecordingCalls failingFlush;
    // A move flushes the source itself, whose name this fragment matches.
    failingFlush.failFsyncOf("entry.json", EIO);
    EXPECT_EQ(failureOf([&] { FolderSyncProvider::atomicMove(source, target, failingFlush); }),
              "Sync problem: Could not copy entry.json: Input/output error");
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(readFile(source), "new content, longer than the old");
}

TEST_F(FolderSyncProviderTest, StopRequestEndsEachOperationBeforeItTouchesAFile)
{
    const QString key = QStringLiteral("entries/A/entry.json");
    put(key, "old content");
    const QString source = localFile("entry.json", "new content");
    std::stop_source stopped;
    // The stop is requested before any operation begins, so each has to check its token before its
    // first access.
    stopped.request_stop();

    const std::function<void()> operations[] = {
        [&] { m_provider.listRemote("", stopped.get_token()); },
        [&] { m_provider.download(key, local("copy.json"), stopped.get_token()); },
        [&] { m_provider.upload(key, source, "application/json", stopped.get_token()); },
        [&] { m_provider.remove(key, stopped.get_token()); },
    };
    for (const auto& operation : operations) {
        // A cancellation has its own text without "Sync problem: ", so it is not shown as a
        // failure of the sync folder.
        EXPECT_EQ(failureOf(operation), "Cancelled");
    }
    EXPECT_EQ(readFile(root() + "/" + key), "old content");
    EXPECT_FALSE(QFileInfo::exists(local("copy.json")));
    EXPECT_TRUE(temporaryFilesBelow(m_folder.path()).isEmpty());
}

// MARK: - What others put in the folder

TEST_F(FolderSyncProviderTest, SymbolicLinksInsideTheFolderAreNeverFollowed)
{
    writeFile(outside() + "/X/entry.json", "outside");
    const QString source = localFile("entry.json", "new content");
    // The link stands first for the top folder of the key and then for one further down, so each
    // part of the path has to be checked.
    for (const QString link : {"entries", "entries/B"}) {
        SCOPED_TRACE(link.toStdString());
        // Each round starts from an empty tree, because the first link occupies the name that the
        // second round needs as a folder.
        QDir(root()).removeRecursively();
        put("inside.txt", "inside");
        const bool entryFolder = link == "entries/B";
        // In the first round the name entries must stay free for the link, so the real entry is
        // planted in the second round only.
        if (entryFolder) {
            put("entries/A/entry.json", "inside");
        }
        makeLink(outside(), root() + "/" + link);
        // Followed through the link, this key names a file that exists outside. An operation that
        // followed it would find something to read, replace or delete.
        const QString key = link + "/X/entry.json";
        const QString refused = "Sync problem: Invalid sync key: " + key;

        const QStringList visible =
            entryFolder ? QStringList{"entries/A/entry.json", "inside.txt"} : QStringList{"inside.txt"};
        EXPECT_EQ(keysOf(m_provider.listRemote("", {})), visible);
        EXPECT_TRUE(m_provider.listRemote(link + "/", {}).isEmpty());
        EXPECT_EQ(failureOf([&] { m_provider.download(key, local("copy.json"), {}); }), refused);
        EXPECT_EQ(failureOf([&] { m_provider.upload(key, source, "application/json", {}); }), refused);
        // The empty row says that no object is expected. The refusal of the link has to come
        // first, not a report of a changed object.
        EXPECT_EQ(failureOf([&] { m_provider.uploadIfUnchanged(key, source, "application/json", {}, {}); }),
                  refused);
        EXPECT_EQ(
            failureOf([&] { m_provider.uploadBytesIfUnchanged(key, "new", "application/json", {}, {}); }),
            refused);
        EXPECT_EQ(failureOf([&] { m_provider.remove(key, {}); }), refused);
        // The link itself cannot be removed as an object either, even though that would leave the
        // outside folder alone.
        EXPECT_EQ(failureOf([&] { m_provider.remove(link, {}); }), "Sync problem: Invalid sync key: " + link);
        EXPECT_EQ(readFile(outside() + "/X/entry.json"), "outside");
        EXPECT_EQ(namesIn(outside()), QStringList{"X"});
    }

    // A link to a file is not an object either.
    makeLink(outside() + "/X/entry.json", root() + "/entries/A/audio.m4a");
    // Works on the tree left by the second round, where entries/A holds the planted entry.
    EXPECT_EQ(keysOf(m_provider.listRemote("entries/A/", {})), QStringList{"entries/A/entry.json"});
    EXPECT_EQ(failureOf([&] { m_provider.download("entries/A/audio.m4a", local("audio.m4a"), {}); }),
              "Sync problem: Invalid sync key: entries/A/audio.m4a");
}

TEST_F(FolderSyncProviderTest, FoldersFifosAndVanishedFilesUnderAKeyGiveClearErrorsWithoutBlocking)
{
    put("entries/A/entry.json", "inside");
    const QString fifo = root() + "/entries/A/audio.m4a";
    // Opening a pipe to read normally waits for a writer, and here there is none. An operation
    // that did so would hang and not fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    EXPECT_EQ(keysOf(m_provider.listRemote("", {})), QStringList{"entries/A/entry.json"});
    EXPECT_EQ(failureOf([&] { m_provider.download("entries/A/audio.m4a", local("audio.m4a"), {}); }),
              "Sync problem: Not a file in the sync folder: entries/A/audio.m4a");
    EXPECT_EQ(failureOf([&] { m_provider.downloadBytes("entries/A/audio.m4a", 100, {}); }),
              "Sync problem: Not a file in the sync folder: entries/A/audio.m4a");
    // Called directly, so the copy has to turn down the pipe by itself, without the provider's
    // check of the key.
    EXPECT_EQ(failureOf([&] { FolderSyncProvider::atomicCopy(fifo, local("audio.m4a")); }),
              "Sync problem: Could not copy audio.m4a: Invalid argument");
    EXPECT_EQ(failureOf([&] { m_provider.download("entries/A", local("A"), {}); }),
              "Sync problem: Not a file in the sync folder: entries/A");
    // The key names an existing folder. The copy succeeds, and it is the rename that fails,
    // because a file cannot replace a folder (errno 21, EISDIR).
    EXPECT_EQ(failureOf([&] {
                  m_provider.upload("entries/A", localFile("entry.json", "new"), "application/json", {});
              }),
              "Sync problem: Could not move A into place (errno 21)");
    EXPECT_EQ(failureOf([&] {
                  // The key needs a folder where entry.json is a file, so making the folder fails.
                  // The source exists, as the call before has created it.
                  m_provider.upload("entries/A/entry.json/photo.jpg", local("entry.json"), "image/jpeg", {});
              }),
              "Sync problem: Could not copy photo.jpg: File exists");
    EXPECT_EQ(readFile(root() + "/entries/A/entry.json"), "inside");

    // Listed, then removed by another machine before the download.
    const QList<RemoteObject> listed = m_provider.listRemote("entries/A/", {});
    // Stands for the other machine: the row has been read, but its file is gone.
    QFile::remove(root() + "/entries/A/entry.json");
    EXPECT_EQ(failureOf([&] { m_provider.download(listed.value(0).key, local("entry.json"), {}); }),
              "Sync problem: Not found in the sync folder: entries/A/entry.json");
    EXPECT_TRUE(temporaryFilesBelow(m_folder.path()).isEmpty());
}

// MARK: - Concurrency

TEST_F(FolderSyncProviderTest, ConcurrentUploadsToOneKeyNeverMixTheirContents)
{
    const QString key = QStringLiteral("entries/A/audio.m4a");
    // The two contents differ in both length and letter, so a shortened file is noticed as well as
    // a mixed one.
    const QByteArray first(64 * 1024, 'a');
    const QByteArray second(48 * 1024, 'b');
    const QString sources[] = {localFile("first", first), localFile("second", second)};
    constexpr int rounds = 200;
    // Listing a root that does not exist is an error, and the reader below may list before the
    // first upload has made it.
    QDir().mkpath(root());

    std::atomic<int> running{2};
    std::atomic<int> failures{0};
    // Declared after the counters its threads use. It is destroyed before them and joins its
    // threads then, even if an assertion ends the test early.
    std::vector<std::jthread> writers;
    for (const QString& source : sources) {
        writers.emplace_back([&, source] {
            try {
                for (int round = 0; round < rounds; ++round) {
                    m_provider.upload(key, source, "audio/mp4", {});
                }
            } catch (const JournalError&) {
                // An exception that left the thread would end the whole process, so a failure is
                // counted here and checked at the end.
                ++failures;
            }
            // Reached after a failure too, as otherwise the reading loop would wait for this
            // writer forever.
            --running;
        });
    }
    // Meanwhile a reader only ever finds one whole file or the other, and a
    // listing never shows a write in flight.
    int reads = 0;
    // The second condition keeps the loop going until one file has been read, even if both writers
    // finish first.
    while (running.load() > 0 || reads == 0) {
        const QByteArray bytes = readFile(root() + "/" + key);
        // Before the first upload there is no file and nothing to compare, so such a read does not
        // count.
        if (!bytes.isEmpty()) {
            ASSERT_TRUE(bytes == first || bytes == second) << "mixed file of " << bytes.size() << " bytes";
            ++reads;
        }
        for (const RemoteObject& object : m_provider.listRemote("", {})) {
            ASSERT_EQ(object.key, key);
        }
    }
    // Joins both writers, so what follows looks at the final state.
    writers.clear();
    EXPECT_EQ(failures.load(), 0);
    const QByteArray last = readFile(root() + "/" + key);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_TRUE(temporaryFilesBelow(root()).isEmpty());
}

} // namespace jg
