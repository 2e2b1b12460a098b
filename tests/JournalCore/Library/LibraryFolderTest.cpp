/*
 * Exercises EntryStore against real folders on disk: how it creates, reuses or replaces a
 * library's identity, how it builds paths inside the library, and how it keeps other processes
 * out. Most tests share a fixture that supplies a fresh temporary folder; they open a store there
 * and compare its answers with the bytes and names found on disk. Opening takes a lock that lasts
 * as long as a store is alive, so several tests close a store by leaving an inner scope before the
 * next step. The locking tests use forked children or a helper program, because the lock has to be
 * observed from outside the process.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "support/BuildPaths.h"
#include "support/EntryStoreFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// A new fixture object is built for each test, so no library carries over between tests. Stores
// declared in a test body are destroyed before m_folder removes the directory.
class LibraryFolderTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_folder.path() + u'/' + relative; }

    QTemporaryDir m_folder;
};

// Text that does not parse gives an empty object, so a broken file shows up as a failed comparison
// in the caller, not as a crash.
QJsonObject readJsonObject(const QString& file)
{
    return QJsonDocument::fromJson(readFile(file)).object();
}

// A date, a time and a five-character lowercase suffix joined by underscores. The leading 2025 is
// also the year folder that the path tests expect.
const QString validID = QStringLiteral("2025-03-14_092653_k3m9x");

} // namespace

// MARK: - Opening

TEST_F(LibraryFolderTest, NewFolderBecomesALibraryWithANewIdentity)
{
    // The bounds are a millisecond wider on each side, so createdAt still lies between them if it
    // is kept in whole milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const EntryStore store(path("new/nested/Journal"));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);

    EXPECT_TRUE(QFileInfo(path("new/nested/Journal/entries")).isDir());
    EXPECT_TRUE(QFileInfo(path("new/nested/Journal/recovery")).isDir());
    // The temporary folder may itself be reached through a symbolic link, so the expected root is
    // the canonical path. canonicalFilePath returns an empty string for a missing path, so this
    // works only after the store has created the folder.
    EXPECT_EQ(store.rootURL(), QFileInfo(path("new/nested/Journal")).canonicalFilePath());
    EXPECT_EQ(store.entriesURL(), store.rootURL() + "/entries");
    EXPECT_EQ(store.recoveryFolderURL(), store.rootURL() + "/recovery");
    EXPECT_EQ(store.libraryFileURL(), store.rootURL() + "/library.json");

    const QJsonObject written = readJsonObject(store.libraryFileURL());
    EXPECT_EQ(written.value("schemaVersion").toInteger(), 1);
    // A UUID without braces is 32 hex digits and 4 hyphens, 36 characters; with braces it would be
    // 38.
    EXPECT_EQ(written.value("libraryId").toString().size(), 36);
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(LibraryInfo::fromJson(written), store.libraryInfo());
    EXPECT_FALSE(store.libraryInfo().libraryId.isNull());
    EXPECT_GE(store.libraryInfo().createdAt, before);
    EXPECT_LE(store.libraryInfo().createdAt, after);
}

TEST_F(LibraryFolderTest, ReopeningKeepsTheIdentityOfTheFirstOpening)
{
    // The copy outlives the inner scope, which closes the first store. The second store must
    // therefore get the identity from disk and not from a store that is still open.
    LibraryInfo first;
    {
        const EntryStore store(path("Journal"));
        first = store.libraryInfo();
    }
    const EntryStore reopened(path("Journal"));
    EXPECT_EQ(reopened.libraryInfo(), first);
}

TEST_F(LibraryFolderTest, UnreadableLibraryFileIsQuarantinedAndReplacedLeavingEntriesInPlace)
{
    const QByteArray created = "\"createdAt\": \"2024-01-02T03:04:05.000Z\"";
    const QByteArray id = "\"libraryId\": \"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"";
    const QByteArray version = "\"schemaVersion\": 1";
    // Each case spoils one thing: the syntax, one of the three required keys, or the form of the
    // id. The file counts as unreadable as soon as one of them fails.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "{ not json"},
        {"no schemaVersion", "{" + id + "," + created + "}"},
        {"no libraryId", "{" + version + "," + created + "}"},
        {"no createdAt", "{" + version + "," + id + "}"},
        {"libraryId not a UUID", "{" + version + ", \"libraryId\": \"abc\"," + created + "}"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Gives each case its own library folder; "no createdAt" becomes "no_createdAt".
        const QString root = path(QString::fromLatin1(testCase.name).replace(' ', '_'));
        writeFile(root + "/library.json", testCase.bytes);
        const QString entryFile = writeFile(root + "/entries/2025/" + validID + "/entry.json", "{}");

        const EntryStore store(root);

        EXPECT_EQ(store.libraryInfo().schemaVersion, 1);
        // QUuid prints lowercase, so without toUpper this check would pass even if the old id had
        // been kept. Two of the cases hold a well-formed id, and it must not be reused when
        // another key is missing.
        EXPECT_NE(store.libraryInfo().libraryId.toString(QUuid::WithoutBraces).toUpper(),
                  "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
        EXPECT_EQ(LibraryInfo::fromJson(readJsonObject(store.libraryFileURL())), store.libraryInfo());
        const QStringList quarantined = namesIn(root + "/.corrupt");
        // Fatal on purpose, since first() must not be called on an empty list.
        ASSERT_EQ(quarantined.size(), 1);
        EXPECT_TRUE(quarantined.first().startsWith("library.json"));
        // The damaged file is moved aside byte for byte, so nothing in it is lost.
        EXPECT_EQ(readFile(root + "/.corrupt/" + quarantined.first()), testCase.bytes);
        EXPECT_EQ(readFile(entryFile), "{}");
    }
}

TEST_F(LibraryFolderTest, ReadableLibraryFileIsUsedUnchangedWhateverItsVersion)
{
    // The higher version, the unknown key and the hand-made spacing would probably not survive a
    // rewrite, so the byte comparison at the end shows that opening leaves a readable file alone.
    const QByteArray bytes = R"({"createdAt": "2024-01-02T03:04:05.000Z", "libraryId": )"
                             R"("6f9619ff-8b86-d011-b42d-00cf4fc964ff", "schemaVersion": 7, "extra": true})";
    writeFile(path("Journal/library.json"), bytes);

    const EntryStore store(path("Journal"));

    EXPECT_EQ(store.libraryInfo().schemaVersion, 7);
    EXPECT_EQ(store.libraryInfo().libraryId,
              QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff")));
    EXPECT_EQ(store.libraryInfo().createdAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    EXPECT_EQ(readFile(store.libraryFileURL()), bytes);
}

TEST_F(LibraryFolderTest, DamagedLibraryFileIsRepairedFromItsBackup)
{
    LibraryInfo original;
    {
        const EntryStore store(path("Journal"));
        original = store.libraryInfo();
    }
    const QString file = path("Journal/library.json");
    // The backup is taken while the file is still intact and no store is open. It has the same
    // name with .bak added.
    QFile::copy(file, file + ".bak");
    writeFile(file, "\x00\x01 torn");

    const EntryStore store(path("Journal"));

    EXPECT_EQ(store.libraryInfo(), original);
    EXPECT_EQ(LibraryInfo::fromJson(readJsonObject(file)), original);
}

TEST_F(LibraryFolderTest, OpeningThroughASymbolicLinkResolvesIt)
{
    // The link points at the parent of the library, so the part to be resolved lies in the middle
    // of the path and not at its end.
    QDir().mkpath(path("real/Journal"));
    ASSERT_TRUE(QFile::link(path("real"), path("link")));

    const EntryStore store(path("link/Journal"));

    EXPECT_EQ(store.rootURL(), QFileInfo(path("real/Journal")).canonicalFilePath());
    EXPECT_FALSE(store.rootURL().contains("link"));
    EXPECT_TRUE(store.entryFolderURL(validID).startsWith(store.rootURL() + "/entries/"));
}

TEST_F(LibraryFolderTest, OpeningFailsWhenTheFolderCannotBeCreated)
{
    // A regular file stands where a parent folder is needed. Unlike a permission bit, this stops
    // folder creation even when the tests run as root.
    writeFile(path("file"), "not a folder");
    EXPECT_THROW(EntryStore(path("file/Journal")), JournalError);
}

// MARK: - Path builders

TEST_F(LibraryFolderTest, EntryPathsLieInTheYearFolderOfTheirID)
{
    const EntryStore store(path("Journal"));
    const QString folder = store.entriesURL() + "/2025/" + validID;

    EXPECT_EQ(store.entryFolderURL(validID), folder);
    EXPECT_EQ(store.entryFileURL(validID), folder + "/entry.json");
    EXPECT_EQ(store.markdownURL(validID), folder + "/entry.md");
    EXPECT_EQ(store.attachmentsFolderURL(validID), folder + "/attachments");
    EXPECT_EQ(store.attachmentURL(validID, "image-1.jpg"), folder + "/attachments/image-1.jpg");
    // Audio lies beside entry.json, not in the attachments folder.
    EXPECT_EQ(store.audioURL(validID, "memo.m4a"), folder + "/memo.m4a");
}

TEST_F(LibraryFolderTest, InvalidEntryIDsAreRefusedByEveryBuilder)
{
    const EntryStore store(path("Journal"));
    // In order: suffix too short, uppercase suffix, a valid id behind a parent step, path
    // traversal, a trailing newline and an empty id. The newline matters because a pattern ending
    // in a dollar sign can match just before it.
    const QString invalid[] = {
        "2025-03-14_092653_ab", "2025-03-14_092653_K3M9X",   "../2025-03-14_092653_k3m9x",
        "2025/../../etc",       "2025-03-14_092653_k3m9x\n", "",
    };
    for (const QString& id : invalid) {
        SCOPED_TRACE(id.toStdString());
        // Caught by hand because EXPECT_THROW checks only the type, while the kind and the text
        // matter here too. ADD_FAILURE records the error and lets the loop go on.
        try {
            store.entryFolderURL(id);
            ADD_FAILURE() << "accepted";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::invalidEntryID);
            EXPECT_EQ(error.text(), id);
        }
        EXPECT_THROW(store.entryFileURL(id), JournalError);
        EXPECT_THROW(store.attachmentsFolderURL(id), JournalError);
        EXPECT_THROW(store.audioURL(id, "audio.m4a"), JournalError);
    }
}

TEST_F(LibraryFolderTest, AudioOfAnEntryIsItsRecordedNameOrTheDefault)
{
    const EntryStore store(path("Journal"));
    Entry entry = sampleEntry(validID, march14(9));
    // The sample entry has no audio recorded yet, so the default name is used.
    EXPECT_EQ(store.audioURL(entry), store.entryFolderURL(validID) + "/audio.m4a");
    entry.audio = AudioInfo{"voice.m4a", 10, std::nullopt};
    EXPECT_EQ(store.audioURL(entry), store.entryFolderURL(validID) + "/voice.m4a");
}

TEST_F(LibraryFolderTest, AudioNamesThatWouldReplaceTheEntrysOwnFilesAreRefused)
{
    const EntryStore store(path("Journal"));
    // The first five names leave the entry folder or name no file in it. The rest belong to the
    // entry's own data, backups, quarantine and conflict copies. "Entry.JSON" is listed because on
    // a case-insensitive file system it is the same file as "entry.json".
    const QString refused[] = {
        "../x.m4a",
        "a/b.m4a",
        "..",
        ".",
        "",
        "entry.json",
        "Entry.JSON",
        "entry.json.bak",
        "entry.md",
        "entry.md.bak",
        "attachments",
        ".corrupt",
        "conflict-20250314T092653589Z.json",
        "conflict-20250314T092653589Z-2.json",
    };
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        try {
            store.audioURL(validID, name);
            ADD_FAILURE() << "accepted";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::storage);
            // Different rules may turn a name down, so either message is accepted and the test
            // does not fix which rule applies.
            EXPECT_TRUE(error.text().startsWith("Invalid file name: ") ||
                        error.text().startsWith("Path escapes its folder: "))
                << error.text().toStdString();
        }
    }
    // Near misses that must stay allowed: reserved names are matched as a whole, not as prefixes.
    EXPECT_NO_THROW(store.audioURL(validID, "conflict.m4a"));
    EXPECT_NO_THROW(store.audioURL(validID, "entry.json.m4a"));
}

TEST_F(LibraryFolderTest, AttachmentNamesMustBeShortPlainASCII)
{
    const EntryStore store(path("Journal"));
    // The long name has 125 letters plus the 4 characters of ".jpg", 129 in all and one over the
    // limit.
    const QString refused[] = {
        ".hidden.jpg", "a..b.jpg", "photo 1.jpg", QString::fromUtf8("é.jpg"), QString(125, 'a') + ".jpg",
        "../x.m4a",    ""};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        try {
            store.attachmentURL(validID, name);
            ADD_FAILURE() << "accepted";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::storage);
            EXPECT_EQ(error.text(), "Invalid attachment name: " + name);
        }
    }
    // 124 plus 4 is 128, the longest name accepted. Together with the 129-character name above it
    // pins the limit from both sides.
    const QString longest = QString(124, 'a') + ".jpg";
    ASSERT_EQ(longest.size(), 128);
    EXPECT_EQ(store.attachmentURL(validID, longest), store.attachmentsFolderURL(validID) + "/" + longest);
    EXPECT_NO_THROW(store.attachmentURL(validID, "image-1.jpg"));
    // The name rule comes before the id check.
    try {
        store.attachmentURL("bad", "a b");
        ADD_FAILURE() << "accepted";
    } catch (const JournalError& error) {
        // Both arguments are bad, so the kind tells which check ran first; an id check would have
        // reported invalidEntryID.
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
    }
}

TEST_F(LibraryFolderTest, BuildersTouchNothingOnDisk)
{
    const EntryStore store(path("Journal"));
    store.attachmentURL(validID, "image-1.jpg");
    store.audioURL(sampleEntry(validID, march14(9)));
    // Not even the year folder may appear, because the builders only compute paths.
    EXPECT_TRUE(namesIn(store.entriesURL()).isEmpty());
}

// MARK: - Client label

TEST(EntryStoreClientTest, DefaultClientIsTheLaunchValueUnlessThisThreadBoundAnOverride)
{
    // The default is shared by the whole process, so it is saved here and put back at the end for
    // the tests that run later.
    const std::optional<QString> saved = EntryStore::defaultClient();
    EntryStore::setDefaultClient(std::nullopt);
    EXPECT_EQ(EntryStore::defaultClient(), std::nullopt);

    EntryStore::setDefaultClient(QStringLiteral("mac"));
    EXPECT_EQ(EntryStore::defaultClient(), "mac");
    {
        // The override lasts as long as this object. Bindings nest: when the inner one ends,
        // "importer" applies again and not the launch value.
        const EntryStore::ClientOverrideBinding binding(QStringLiteral("importer"));
        EXPECT_EQ(EntryStore::defaultClient(), "importer");
        EXPECT_EQ(EntryStore::clientOverride(), "importer");
        {
            const EntryStore::ClientOverrideBinding inner(QStringLiteral("inner"));
            EXPECT_EQ(EntryStore::defaultClient(), "inner");
        }
        EXPECT_EQ(EntryStore::defaultClient(), "importer");

        std::optional<QString> seenElsewhere;
        // The new thread has no binding of its own, so it sees "mac" although this thread still
        // has "importer" bound. Joining first makes sure the result is written before it is read.
        std::thread other([&seenElsewhere] { seenElsewhere = EntryStore::defaultClient(); });
        other.join();
        EXPECT_EQ(seenElsewhere, "mac");
    }
    EXPECT_EQ(EntryStore::clientOverride(), std::nullopt);
    EXPECT_EQ(EntryStore::defaultClient(), "mac");
    EntryStore::setDefaultClient(saved);
}

// MARK: - One process per library

namespace {

// Runs `body` in a forked child and returns its exit status. The child only
// makes system calls, which is what is safe after fork in a threaded program.
int inChildProcess(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers, static destructors and stream flushing that the child copied
    // from the test process. The result of body must fit in 0 to 255 to come back unchanged.
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status; -1 cannot be confused with a value that a
    // child returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when the folder could be locked from a new open file description, 1 when
// it is locked by someone else, 2 on other errors.
int tryLockFolder(const QByteArray& folder)
{
    // flock belongs to the open file description, not to the process. A fresh open therefore
    // competes with the store's lock instead of sharing one inherited through fork.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return 2;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. On success the descriptor stays
    // open, and the lock ends when the child exits.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return 0;
    }
    return errno == EWOULDBLOCK ? 1 : 2;
}

} // namespace

TEST_F(LibraryFolderTest, AnotherProcessCannotLockALibraryWhileAStoreHasItOpen)
{
    QDir().mkpath(path("Journal"));
    // Encoded before the fork, so the child needs only a ready-made C string. The folder is
    // created first because a missing one has no canonical path.
    const QByteArray folder = QFile::encodeName(QFileInfo(path("Journal")).canonicalFilePath());
    {
        const EntryStore store(path("Journal"));
        EXPECT_EQ(inChildProcess([&folder] { return tryLockFolder(folder); }), 1);
        // A second store in this process shares the lock.
        const EntryStore second(path("Journal"));
        EXPECT_EQ(second.libraryInfo(), store.libraryInfo());
    }
    // Both stores are gone by now, so the folder can be locked again.
    EXPECT_EQ(inChildProcess([&folder] { return tryLockFolder(folder); }), 0);
}

TEST_F(LibraryFolderTest, OpeningALibraryThatAnotherProcessHoldsFailsClearly)
{
    QDir().mkpath(path("Journal"));
    const QString canonical = QFileInfo(path("Journal")).canonicalFilePath();
    const QByteArray folder = QFile::encodeName(canonical);
    // The first pipe tells the parent how the child's lock attempt went; the second keeps the
    // child alive, and the lock held, until the parent is done.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        const char status = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        // Blocks until the parent writes a byte. The child must not exit earlier, since that would
        // drop the lock.
        char done;
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
    }
    char status = 0;
    // Waits until the child has tried to lock, so the store below cannot get there first.
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    ASSERT_EQ(status, 'y');

    try {
        EntryStore store(path("Journal"));
        ADD_FAILURE() << "opened a library held by another process";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_EQ(error.text(), "The library is open in another Journal Glimm process: " + canonical);
    }
    // The lock is taken before the identity is written, so a refused opening leaves no
    // library.json behind.
    EXPECT_FALSE(QFileInfo::exists(path("Journal/library.json")));

    (void)!::write(release[1], "x", 1);
    ::waitpid(child, nullptr, 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
    // The child has been waited for, so its lock is gone and the same folder opens normally.
    EXPECT_NO_THROW(EntryStore(path("Journal")));
}

TEST_F(LibraryFolderTest, AStoreHeldByAStaticLetsGoOfItsLibraryWhenTheProcessExits)
{
    // A static is destroyed only when its process ends, so this runs in a separate program whose
    // exit can be watched from here.
    QProcess child;
    child.start(test::BuildPaths::tool(u"LibraryHeldAtExit"), {path("Journal")});
    ASSERT_TRUE(child.waitForFinished(120'000));

    // Read first so that the program's own messages can be attached to each failure below.
    const QByteArray errors = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.constData();
    EXPECT_EQ(child.exitCode(), 0) << errors.constData();
    EXPECT_EQ(child.readAllStandardOutput(), "released\n");
    // Some sanitizer reports do not change the exit code, so the text is searched as well.
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.constData();
    EXPECT_FALSE(errors.contains("runtime error")) << errors.constData();
}

} // namespace jg
