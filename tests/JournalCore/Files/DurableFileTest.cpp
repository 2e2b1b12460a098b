/*
 * Checks that writes, backup recovery and quarantine keep a complete version of a record on disk
 * even when file calls fail part way. Each test works in its own temporary folder and passes
 * DurableFile either the real calls or a recording object that injects errors by call name and
 * path. After the operation, the tests compare the returned value or thrown error with file
 * contents, folder listings, modes and the recorded call order. Faults must be scripted before the
 * operation under test, and table-driven tests reset the files and build a fresh calls object
 * where faults are needed.
 */
#include "JournalCore/Files/DurableFile.h"

#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

// The real file calls, with faults injected by path and every call recorded,
// so that error paths and the order of the durability steps can be checked
// without relying on permissions (the tests may run as root).
class ScriptedCalls : public FileSystemCalls {
public:
    using PathMatch = std::function<bool(const QString& path)>;

    // One entry of the call log. For rename and link the path holds both names as "source ->
    // destination", while the other calls hold a single path.
    struct Recorded {
        QString op;
        QString path;
    };

    // Makes `op` ("open", "read", "write", "fsync", "close", "rename",
    // "link") fail with `error` when its path (for rename and link: the
    // source) matches.
    void fail(const QString& op, PathMatch match, int error)
    {
        // Faults add up, so one object can refuse links and also fail an fsync. They stay in force
        // for every later matching call, not just the first.
        m_faults.append({op, std::move(match), error});
    }

    // Lets `bytes` bytes through to matching files, then fails writes.
    void failWritesAfter(qint64 bytes, PathMatch match, int error)
    {
        // There is a single budget for the whole object, shared by all files whose writes match a
        // fault. A second call would replace the remaining bytes but keep the earlier fault.
        m_writeBudget = bytes;
        m_faults.append({QStringLiteral("write"), std::move(match), error});
    }

    int open(const QByteArray& path, int flags, mode_t mode) const override
    {
        const QString name = QFile::decodeName(path);
        // The call is recorded before the fault is looked up, so a refused call shows up in the
        // log as well. The other overrides that fail without acting do the same.
        record("open", name);
        if (failing("open", name)) {
            return -1;
        }
        const int fd = FileSystemCalls::open(path, flags, mode);
        // Later calls get only a descriptor, so the name is kept here to let read, write, fsync
        // and close match faults by path. A failed open returns no descriptor and must not leave
        // an entry.
        if (fd >= 0) {
            m_openFiles.insert(fd, name);
        }
        return fd;
    }

    ssize_t read(int fd, void* buffer, size_t size) const override
    {
        record("read", m_openFiles.value(fd));
        if (failing("read", m_openFiles.value(fd))) {
            return -1;
        }
        return FileSystemCalls::read(fd, buffer, size);
    }

    ssize_t write(int fd, const void* buffer, size_t size) const override
    {
        const QString name = m_openFiles.value(fd);
        record("write", name);
        // The budget touches only files with a write fault, and other files write through
        // normally. With a budget of 3, writing the 11 bytes of "new content" first returns a
        // short count of 3, which leaves 0, and the caller's attempt to write the rest then fails
        // with the scripted error.
        if (m_writeBudget && matches("write", name)) {
            if (*m_writeBudget == 0) {
                // Called only for its side effect of setting errno. The match is already known
                // from the condition above.
                failing("write", name);
                return -1;
            }
            // Cutting the size down makes this a genuine short write, so the bytes that fit really
            // reach the file, as on a disk that fills up.
            size = std::min(size, size_t(*m_writeBudget));
            const ssize_t written = FileSystemCalls::write(fd, buffer, size);
            *m_writeBudget -= written;
            return written;
        }
        if (failing("write", name)) {
            return -1;
        }
        return FileSystemCalls::write(fd, buffer, size);
    }

    int fsync(int fd) const override
    {
        record("fsync", m_openFiles.value(fd));
        if (failing("fsync", m_openFiles.value(fd))) {
            return -1;
        }
        return FileSystemCalls::fsync(fd);
    }

    // Like a network file system reporting a late write error: the
    // descriptor is gone either way.
    int close(int fd) const override
    {
        // take removes the entry as well as reading it, because the system may hand out the same
        // number again for another file.
        const QString name = m_openFiles.take(fd);
        record("close", name);
        const int result = FileSystemCalls::close(fd);
        // The fault is applied after the real close, so errno holds the scripted error when the
        // caller reads it. Failing before the real close would leak the descriptor.
        return failing("close", name) ? -1 : result;
    }

    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        const QString source = QFile::decodeName(from);
        // Both names go into the log, but the fault below is matched against the source alone.
        record("rename", source + " -> " + QFile::decodeName(to));
        if (failing("rename", source)) {
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }

    int link(const QByteArray& from, const QByteArray& to) const override
    {
        const QString source = QFile::decodeName(from);
        record("link", source + " -> " + QFile::decodeName(to));
        if (failing("link", source)) {
            return -1;
        }
        return FileSystemCalls::link(from, to);
    }

    // Position of the first recorded call of `op` whose path matches, or -1.
    qsizetype indexOf(const QString& op, const PathMatch& match) const
    {
        // Only the first match counts, so comparing positions says something about a single
        // operation. A log that spans several writes would still give positions from the first
        // one.
        for (qsizetype i = 0; i < m_recorded.size(); ++i) {
            if (m_recorded[i].op == op && match(m_recorded[i].path)) {
                return i;
            }
        }
        return -1;
    }

    const QList<Recorded>& recorded() const { return m_recorded; }

private:
    // A scripted error: which call, on which paths, and the errno value to report.
    struct Fault {
        QString op;
        PathMatch match;
        int error;
    };

    void record(const char* op, const QString& path) const
    {
        m_recorded.append({QString::fromLatin1(op), path});
    }

    const Fault* faultFor(const char* op, const QString& path) const
    {
        // The first fault added wins when several match the same call and path, so a later one for
        // the same pair has no effect.
        for (const Fault& fault : m_faults) {
            if (fault.op == QLatin1String(op) && fault.match(path)) {
                return &fault;
            }
        }
        return nullptr;
    }

    bool matches(const char* op, const QString& path) const { return faultFor(op, path) != nullptr; }

    bool failing(const char* op, const QString& path) const
    {
        if (const Fault* fault = faultFor(op, path)) {
            // Mimics a failing system call, which returns -1 and leaves the reason in errno.
            // Nothing that could change errno may run between this and the return to the caller.
            errno = fault->error;
            return true;
        }
        return false;
    }

    QList<Fault> m_faults;
    // Empty means no limit, which differs from 0, where the next matching write fails. This and
    // the fields below are mutable because the overridden calls are const.
    mutable std::optional<qint64> m_writeBudget;
    mutable QHash<int, QString> m_openFiles;
    mutable QList<Recorded> m_recorded;
};

// Builds a matcher on the last path component, so tests need not know the temporary folder. It
// accepts plain paths as well as logged "source -> destination" pairs, of which it takes the
// source.
ScriptedCalls::PathMatch named(const QString& pattern)
{
    // Anchoring makes the whole name count. Without it the pattern for entry.json would also match
    // entry.json.bak and the temporary files of both.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return [expression](const QString& path) {
        const QString name = FilePath::lastComponent(path.section(QStringLiteral(" -> "), 0, 0));
        return expression.match(name).hasMatch();
    };
}

// Must stay above the matchers that use it, since constants in one source file are initialised in
// order of definition.
const QString uuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
// Does not match a backup's temporary file: after ".entry.json." it needs eight hex digits, and
// there "bak." follows instead.
const ScriptedCalls::PathMatch dataTemporary = named(QStringLiteral("\\.entry\\.json\\.") + uuid + "\\.tmp");
const ScriptedCalls::PathMatch backupTemporary =
    named(QStringLiteral("\\.entry\\.json\\.bak\\.") + uuid + "\\.tmp");
const ScriptedCalls::PathMatch target = named(QStringLiteral("entry\\.json"));
const ScriptedCalls::PathMatch backup = named(QStringLiteral("entry\\.json\\.bak"));

struct Record {
    QString id;
    int number = 0;
};

// Throws on bytes that are not a JSON object with an id, as a real reader
// of stored records does.
Record decodeRecord(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // An absent or non-numeric "number" is accepted and becomes 0; only the id decides whether the
    // bytes count as a record.
    if (!document.isObject() || !document.object().value("id").isString()) {
        throw JournalError::invalidResponse("not a record");
    }
    return {document.object().value("id").toString(), document.object().value("number").toInt()};
}

QByteArray encodeRecord(const Record& record)
{
    return QJsonDocument(QJsonObject{{"id", record.id}, {"number", record.number}}).toJson();
}

// The test framework builds a new fixture for each test, so every test starts with an empty folder
// that is removed when the fixture is destroyed.
class DurableFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString entryPath() const { return path("entry.json"); }

    static void put(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        // ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling
        // test goes on after a failure here.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    static QByteArray contents(const QString& file)
    {
        QFile in(file);
        // A file that cannot be opened reads as the marker "<missing>", which lets one comparison
        // cover both content and absence.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    QStringList listing(const QString& sub = {}) const
    {
        QDir dir(sub.isEmpty() ? m_folder.path() : path(sub));
        // Hidden entries must be included, because temporary files and the .corrupt folder start
        // with a dot and would otherwise go unnoticed. Sorting by name gives the fixed order that
        // the comparisons expect. A folder that does not exist gives an empty list.
        QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        return names;
    }

    std::optional<Record> readEntry(const std::function<bool(const Record&)>& validate = {},
                                    const FileSystemCalls& calls = FileSystemCalls::posix())
    {
        // Without a validate argument an empty function is passed on, and tests that do so expect
        // any record that decodes to be accepted.
        return DurableFile::readRecoveringBackup<Record>(entryPath(), decodeRecord, validate, calls);
    }

    static mode_t modeOf(const QString& file)
    {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        // The mask drops the file type bits of st_mode, so the result compares directly with
        // values such as 0600 or 0700.
        return info.st_mode & 07777;
    }

    QTemporaryDir m_folder;
};

TEST_F(DurableFileTest, WritesWithBackupKeepThePreviousCompleteVersionBeside)
{
    DurableFile::write(QByteArray("one"), entryPath(), true);
    EXPECT_EQ(listing(), QStringList{"entry.json"}) << "a first write has nothing to back up";
    EXPECT_EQ(contents(entryPath()), "one");

    // Two more writes are needed to show that the backup moves along: after "three" it must hold
    // "two", not the first version "one".
    DurableFile::write(QByteArray("two"), entryPath(), true);
    DurableFile::write(QByteArray("three"), entryPath(), true);
    EXPECT_EQ(contents(entryPath()), "three");
    EXPECT_EQ(contents(path("entry.json.bak")), "two");
    EXPECT_EQ(DurableFile::backupURL(entryPath()), path("entry.json.bak"));
    EXPECT_EQ(listing(), (QStringList{"entry.json", "entry.json.bak"})) << "no temporary file is left";
}

TEST_F(DurableFileTest, WritesWithoutBackupNeverCreateOrChangeOne)
{
    DurableFile::write(QByteArray("one"), path("entry.md"), false);
    DurableFile::write(QByteArray("two"), path("entry.md"), false);
    EXPECT_EQ(listing(), QStringList{"entry.md"});

    // A backup that already exists is planted here to show that writing without one neither
    // refreshes nor deletes it.
    put(path("entry.json.bak"), "kept");
    DurableFile::write(QByteArray("one"), entryPath(), false);
    DurableFile::write(QByteArray("two"), entryPath(), false);
    EXPECT_EQ(contents(path("entry.json.bak")), "kept");
    EXPECT_EQ(contents(entryPath()), "two");
}

TEST_F(DurableFileTest, WriteCreatesMissingFoldersAndUserOnlyFiles)
{
    const QString nested = path("a/b/c/entry.json");
    DurableFile::write(QByteArray("x"), nested, true);
    // The second write creates the backup, so that its mode can be checked along with that of the
    // file.
    DurableFile::write(QByteArray("y"), nested, true);

    EXPECT_EQ(contents(nested), "y");
    EXPECT_EQ(modeOf(nested), mode_t(0600));
    EXPECT_EQ(modeOf(nested + ".bak"), mode_t(0600));
    EXPECT_EQ(modeOf(path("a")), mode_t(0700));
    EXPECT_EQ(modeOf(path("a/b/c")), mode_t(0700));
}

TEST_F(DurableFileTest, WriteIntoAPathWhoseFolderIsAFileFailsAndLeavesItAlone)
{
    // A regular file stands where a folder is needed, so the folder cannot be created, even when
    // the tests run as root.
    put(path("blocker"), "file");
    EXPECT_THROW(DurableFile::write(QByteArray("x"), path("blocker/entry.json"), false), JournalError);
    EXPECT_EQ(contents(path("blocker")), "file");
}

TEST_F(DurableFileTest, EncodingFailureTouchesNothingOnDisk)
{
    const QString nested = path("new/entry.json");
    const auto failingEncoder = [](const Record&) -> QByteArray {
        throw JournalError::invalidResponse("nan");
    };
    EXPECT_THROW(DurableFile::write(Record{"a", 1}, nested, failingEncoder, true), JournalError);
    // Encoding has to come before any file work. If the folder were created first, "new" would
    // appear in this listing.
    EXPECT_TRUE(listing().isEmpty());

    // The same path with a working encoder succeeds, which shows that the encoder alone caused the
    // failure above.
    DurableFile::write(Record{"a", 1}, nested, encodeRecord, true);
    EXPECT_EQ(decodeRecord(contents(nested)).id, "a");
}

TEST_F(DurableFileTest, FailedWritesLeaveTargetAndBackupIntactAndNoTemporaryFile)
{
    // The rows run roughly in the order of the steps of a write, so each one stops it a little
    // later. Messages are regular expressions because the names of temporary files contain a
    // random part.
    const struct {
        const char* name;
        const char* op;
        ScriptedCalls::PathMatch match;
        int error;
        qint64 writeBudget; // < 0: the call fails outright
        QString message;
        // Only the last row expects "old". The backup is renamed into place before the data, so
        // when the data's rename fails the backup already holds the current content. In all
        // earlier rows it still holds "older".
        const char* backupAfter;
        // The file system refuses links, so the backup is a copy.
        bool copied = false;
    } cases[] = {
        {"temporary file cannot be created", "open", dataTemporary, EMFILE, -1,
         "Storage problem: Could not create temporary file for entry\\.json", "older"},
        {"disk fills after three bytes", "write", dataTemporary, ENOSPC, 3,
         "Storage problem: Could not write entry\\.json \\(errno 28\\)", "older"},
        {"data cannot be flushed", "fsync", dataTemporary, EIO, -1,
         "Storage problem: Could not flush entry\\.json to disk \\(errno 5\\)", "older"},
        {"closing reports a late error", "close", dataTemporary, EIO, -1,
         "Storage problem: Could not close entry\\.json \\(errno 5\\)", "older"},
        {"current file cannot be read for the backup", "open", target, EMFILE, -1,
         "Storage problem: Could not open entry\\.json \\(errno 24\\)", "older", true},
        {"backup copy cannot be written", "write", backupTemporary, ENOSPC, 1,
         "Storage problem: Could not write entry\\.json\\.bak \\(errno 28\\)", "older", true},
        {"backup copy cannot be flushed", "fsync", backupTemporary, EIO, -1,
         "Storage problem: Could not flush entry\\.json\\.bak to disk \\(errno 5\\)", "older", true},
        {"backup link cannot be opened to flush it", "open", backupTemporary, EMFILE, -1,
         "Storage problem: Could not open entry\\.json\\.bak \\(errno 24\\)", "older"},
        {"backup link cannot be flushed", "fsync", backupTemporary, EIO, -1,
         "Storage problem: Could not flush entry\\.json\\.bak to disk \\(errno 5\\)", "older"},
        {"backup cannot be renamed", "rename", backupTemporary, EXDEV, -1,
         "Storage problem: Could not move \\.entry\\.json\\.bak\\." + uuid +
             "\\.tmp to entry\\.json\\.bak \\(errno 18\\)",
         "older"},
        {"data cannot be renamed", "rename", dataTemporary, EXDEV, -1,
         "Storage problem: Could not move \\.entry\\.json\\." + uuid +
             "\\.tmp to entry\\.json \\(errno 18\\)",
         "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew for each row, because the last step of a row may have moved
        // the backup on.
        put(entryPath(), "old");
        put(path("entry.json.bak"), "older");
        ScriptedCalls calls;
        if (c.copied) {
            // A link's source is the current entry.json, so this refuses the link and forces the
            // copying path. It works beside the row's own fault because the two name different
            // calls.
            calls.fail(QStringLiteral("link"), target, EPERM);
        }
        if (c.writeBudget >= 0) {
            calls.failWritesAfter(c.writeBudget, c.match, c.error);
        } else {
            calls.fail(c.op, c.match, c.error);
        }

        try {
            DurableFile::write(QByteArray("new content"), entryPath(), true, calls);
            ADD_FAILURE() << "the write did not fail";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.kind(), JournalError::Kind::storage);
            EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.message))
                            .match(error.errorDescription())
                            .hasMatch())
                << error.what();
        }
        EXPECT_EQ(contents(entryPath()), "old");
        EXPECT_EQ(contents(path("entry.json.bak")), c.backupAfter);
        // The exact listing shows that the temporary files of data and backup are both gone after
        // a failure at any of these steps.
        EXPECT_EQ(listing(), (QStringList{"entry.json", "entry.json.bak"}));
    }
}

TEST_F(DurableFileTest, EveryCopyIsOnDiskBeforeItIsRenamedIntoPlace)
{
    // Both ways of making a backup have to keep the same order: a hard link to the current file,
    // and a copy where links are refused.
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "backup linked" : "backup copied");
        put(entryPath(), "old");
        put(path("entry.json.bak"), "older");
        ScriptedCalls calls;
        if (!links) {
            calls.fail(QStringLiteral("link"), target, EPERM);
        }
        DurableFile::write(QByteArray("new"), entryPath(), true, calls);

        const auto renamed = [&](const ScriptedCalls::PathMatch& match) {
            return calls.indexOf("rename", match);
        };
        const qsizetype dataFlushed = calls.indexOf("fsync", dataTemporary);
        const qsizetype backupFlushed = calls.indexOf("fsync", backupTemporary);
        // The folder is compared by full path, as the matchers used elsewhere look only at the
        // last component.
        const qsizetype folderFlushed =
            calls.indexOf("fsync", [&](const QString& p) { return p == m_folder.path(); });
        // A call that never happened has position -1, which would pass the less-than checks below.
        // Once these two are known to exist, the chain of comparisons also proves that the later
        // calls took place.
        ASSERT_GE(dataFlushed, 0);
        ASSERT_GE(backupFlushed, 0) << "a power loss could leave an empty backup";
        EXPECT_LT(dataFlushed, calls.indexOf("open", backupTemporary))
            << "new data is safe before the backup moves";
        EXPECT_LT(backupFlushed, renamed(backupTemporary));
        EXPECT_LT(renamed(backupTemporary), renamed(dataTemporary));
        EXPECT_LT(renamed(dataTemporary), folderFlushed) << "the folder is flushed after the renames";
        EXPECT_EQ(contents(path("entry.json.bak")), "old");
        EXPECT_EQ(contents(entryPath()), "new");
        EXPECT_EQ(listing(), (QStringList{"entry.json", "entry.json.bak"}));

        // The next write replaces the file, never the backup's bytes in it.
        DurableFile::write(QByteArray("newer"), entryPath(), true, calls);
        // This matters most for the linked backup, where both names share one file for a moment.
        // Writing into that file in place would change the backup too, while a rename swaps only
        // the name.
        EXPECT_EQ(contents(path("entry.json.bak")), "new");
        EXPECT_EQ(contents(entryPath()), "newer");
    }
}

// What a crash leaves is deleted by these names, so no other name may pass.
TEST(DurableFileNamesTest, OnlyTheNamesOfOurTemporaryFilesCountAsTemporary)
{
    // The targets include a name without an extension and a name of one letter, since the pattern
    // must hold for whatever comes before the identifier.
    for (const QString& target :
         {QStringLiteral("/l/entry.json"), QStringLiteral("/l/2025/2025-03-14_090000_abcde"),
          QStringLiteral("/l/x")}) {
        const QString name = QFileInfo(DurableFile::temporaryURL(target)).fileName();
        EXPECT_TRUE(DurableFile::isTemporaryName(name)) << name.toStdString();
    }
    const QString uuid = "0F3A9C2B-1D2E-4F50-8A7B-9C0D1E2F3A4B";
    // Each name breaks one part of the form: no leading dot, nothing between the dots, no target
    // name at all, lower-case digits, text after ".tmp", a hyphen for the separating dot, or an
    // identifier without hyphens. The last three are unrelated names and the empty one.
    for (const QString& name :
         {"entry.json." + uuid + ".tmp", ".." + uuid + ".tmp", "." + uuid + ".tmp",
          ".entry.json." + uuid.toLower() + ".tmp", ".entry.json." + uuid + ".tmp.bak",
          ".entry.json-" + uuid + ".tmp", ".entry.json." + QString(uuid).replace('-', 'A') + ".tmp",
          QStringLiteral(".DS_Store"), QStringLiteral("notes.tmp"), QString()}) {
        EXPECT_FALSE(DurableFile::isTemporaryName(name)) << name.toStdString();
    }
}

TEST_F(DurableFileTest, MissingFileWithoutBackupReadsAsNothingAndCreatesNothing)
{
    EXPECT_FALSE(readEntry().has_value());
    EXPECT_TRUE(listing().isEmpty());
}

TEST_F(DurableFileTest, GoodPrimaryIsReturnedWithoutLookingAtTheBackup)
{
    put(entryPath(), encodeRecord({"a", 1}));
    put(path("entry.json.bak"), "garbage");
    // With no faults added, this object only records calls, which is how the test can tell that
    // the backup was never opened.
    ScriptedCalls calls;
    const auto value = readEntry({}, calls);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->number, 1);
    EXPECT_EQ(calls.indexOf("open", backup), -1);
    EXPECT_EQ(listing(), (QStringList{"entry.json", "entry.json.bak"}));
}

TEST_F(DurableFileTest, CorruptPrimaryReadsBackupAndQuarantinesBadBytes)
{
    const QByteArray good = encodeRecord({"a", 7});
    put(entryPath(), "{ torn");
    put(path("entry.json.bak"), good);

    // The file name keeps only milliseconds, so one is taken off as slack for the comparison with
    // the stamp.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const auto value = readEntry();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->number, 7);
    EXPECT_EQ(contents(entryPath()), good) << "the backup's bytes restore the file, not re-encoded";
    EXPECT_EQ(contents(path("entry.json.bak")), good);

    const QStringList quarantined = listing(".corrupt");
    // Stops the test here if nothing was moved aside, since first() below needs a list that is not
    // empty.
    ASSERT_EQ(quarantined.size(), 1);
    // The name has hyphens where a time has colons, so the three groups are joined again with
    // colons. For example, 2025-03-14T09-00-12.345Z becomes 2025-03-14T09:00:12.345Z, which parses
    // as an ISO date.
    const QRegularExpressionMatch name =
        QRegularExpression("^entry\\.json\\.(\\d{4}-\\d\\d-\\d\\dT\\d\\d)-(\\d\\d)-(\\d\\d\\.\\d{3}Z)\\.[0-"
                           "9A-F]{8}\\.corrupt$")
            .match(quarantined.first());
    ASSERT_TRUE(name.hasMatch()) << quarantined.first().toStdString();
    const QDateTime stamp = QDateTime::fromString(
        name.captured(1) + ":" + name.captured(2) + ":" + name.captured(3), Qt::ISODateWithMs);
    EXPECT_GE(stamp, before) << "the time stamp is the current time in UTC";
    EXPECT_LE(stamp, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(contents(path(".corrupt/" + quarantined.first())), "{ torn");
}

TEST_F(DurableFileTest, RecoveryCasesLeaveFilesAsExpected)
{
    const QByteArray goodA = encodeRecord({"a", 1});
    const QByteArray goodB = encodeRecord({"b", 2});
    // An empty primary or backupBytes means that file does not exist, and an empty returned means
    // no record is found. A bad primary is moved aside only when a valid backup can replace it;
    // otherwise it stays where it is.
    const struct {
        const char* name;
        std::optional<QByteArray> primary;
        std::optional<QByteArray> backupBytes;
        std::optional<int> returned;
        QByteArray primaryAfter;
        bool quarantines;
    } cases[] = {
        {"primary with the wrong id and no backup stays in place", goodB, std::nullopt, std::nullopt, goodB,
         false},
        {"primary with the wrong id is replaced by a valid backup", goodB, goodA, 1, goodA, true},
        {"missing primary is recreated from the backup", std::nullopt, goodA, 1, goodA, false},
        {"both corrupt: nothing is returned or touched", QByteArray("x{"), QByteArray("y{"), std::nullopt,
         "x{", false},
        {"backup with the wrong id is not used", QByteArray("x{"), goodB, std::nullopt, "x{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The quarantine folder and both files must go before each row, or the count of
        // quarantined files and the absent files would carry over from the row before.
        QDir(path(".corrupt")).removeRecursively();
        QFile::remove(entryPath());
        QFile::remove(path("entry.json.bak"));
        if (c.primary) {
            put(entryPath(), *c.primary);
        }
        if (c.backupBytes) {
            put(path("entry.json.bak"), *c.backupBytes);
        }

        // Only id "a" is accepted, so goodB decodes well but still counts as a bad record, whether
        // it is the primary or the backup.
        const auto value = readEntry([](const Record& r) { return r.id == "a"; });
        EXPECT_EQ(value ? std::optional<int>(value->number) : std::nullopt, c.returned);
        EXPECT_EQ(contents(entryPath()), c.primaryAfter);
        EXPECT_EQ(contents(path("entry.json.bak")), c.backupBytes.value_or("<missing>"));
        EXPECT_EQ(listing(".corrupt").size(), c.quarantines ? 1 : 0);
    }
}

TEST_F(DurableFileTest, ReadErrorsSurfaceAndQuarantineNothing)
{
    const QByteArray newer = encodeRecord({"a", 2});
    const QByteArray older = encodeRecord({"a", 1});
    const QByteArray corrupt = "{ torn";
    // In the first three rows the primary is good and newer than the backup. Falling back to the
    // backup would return number 1 instead of 2 and could replace the newer file, so an unreadable
    // file must raise an error rather than pass for a corrupt one.
    const struct {
        const char* name;
        QByteArray primary;
        const char* op;
        ScriptedCalls::PathMatch match;
        int error;
        const char* message;
    } cases[] = {
        {"permission denied", newer, "open", target, EACCES,
         "Storage problem: Could not open entry.json (errno 13)"},
        {"too many open files", newer, "open", target, EMFILE,
         "Storage problem: Could not open entry.json (errno 24)"},
        {"device error while reading", newer, "read", target, EIO,
         "Storage problem: Could not read entry.json (errno 5)"},
        {"backup unreadable behind a corrupt primary", corrupt, "open", backup, EMFILE,
         "Storage problem: Could not open entry.json.bak (errno 24)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(entryPath(), c.primary);
        put(path("entry.json.bak"), older);
        ScriptedCalls calls;
        calls.fail(c.op, c.match, c.error);

        try {
            readEntry({}, calls);
            ADD_FAILURE() << "the read error was taken for a missing or corrupt file";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(contents(entryPath()), c.primary);
        EXPECT_EQ(contents(path("entry.json.bak")), older);
        // No .corrupt folder may appear, not even in the last row, where the primary really is
        // corrupt but the backup could not be read.
        EXPECT_EQ(listing(), (QStringList{"entry.json", "entry.json.bak"}));
    }
}

TEST_F(DurableFileTest, CorruptPrimaryThatCannotBeMovedAsideIsNeverOverwritten)
{
    put(entryPath(), "{ torn");
    put(path("entry.json.bak"), encodeRecord({"a", 3}));
    // With a plain file under that name the quarantine folder cannot be created, so moving the bad
    // file aside fails.
    put(path(".corrupt"), "a file where the quarantine folder belongs");

    const auto value = readEntry();
    ASSERT_TRUE(value.has_value());
    // The reader still gets the backup's record. Only the repair on disk is given up, because
    // overwriting the primary would destroy the sole copy of its bytes.
    EXPECT_EQ(value->number, 3);
    EXPECT_EQ(contents(entryPath()), "{ torn");
}

TEST_F(DurableFileTest, QuarantineGivesDistinctNamesAndIgnoresMissingFiles)
{
    EXPECT_FALSE(DurableFile::quarantine(entryPath()).has_value());
    EXPECT_TRUE(listing().isEmpty());

    put(entryPath(), "first");
    const auto first = DurableFile::quarantine(entryPath());
    put(entryPath(), "second");
    const auto second = DurableFile::quarantine(entryPath());
    ASSERT_TRUE(first && second);
    // Both calls can fall within the same millisecond, so the time stamp alone could not tell the
    // names apart; the hex digits after it do.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(contents(*first), "first");
    EXPECT_EQ(contents(*second), "second");
    EXPECT_EQ(listing(), QStringList{".corrupt"});
    EXPECT_EQ(modeOf(path(".corrupt")), mode_t(0700));
}

TEST_F(DurableFileTest, QuarantineThatCannotMoveTheFileGivesNothingAndKeepsIt)
{
    put(entryPath(), "bad");
    ScriptedCalls calls;
    // The rename's source is the file itself, so the target matcher applies here and not one for a
    // temporary name.
    calls.fail("rename", target, EXDEV);
    EXPECT_FALSE(DurableFile::quarantine(entryPath(), calls).has_value());
    EXPECT_EQ(contents(entryPath()), "bad");
}

} // namespace

} // namespace jg
