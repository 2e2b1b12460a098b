/*
 * Checks how private folders are created, flushed to disk and tightened, using real folders below
 * a temporary root. The tests compare permission bits through modeOf and read failures both from
 * the result of tryCreate and from the error create throws. RecordingCalls passes calls on to the
 * system while noting mkdir and fsync in order, which lets a test see that a new folder's parent
 * is flushed before the next level is made.
 */
#include "JournalCore/Files/PrivateFolder.h"

#include "JournalCore/Support/JournalError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace jg;

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits. A path that
// cannot be examined gives 0, which equals none of the modes expected here.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
}

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString& relative) const { return root.filePath(relative); }
    void makeFile(const QString& relative) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir root;
};

TEST_F(PrivateFolderTest, CreatesMissingParentsUserOnlyAndLeavesExistingFoldersAlone)
{
    ASSERT_TRUE(QDir().mkpath(path("open")));
    // The mode mkpath leaves depends on the umask, so it is set outright; otherwise the later
    // check for 0755 could fail without create having touched the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(path("open")).constData(), 0755), 0);

    // What tryCreate returns is the failure, so false means that the folders were made.
    EXPECT_FALSE(PrivateFolder::tryCreate(path("open/a/b/c")));
    PrivateFolder::create(path("open/a/b/c")); // an existing folder is fine

    EXPECT_EQ(modeOf(path("open")), mode_t(0755));
    EXPECT_EQ(modeOf(path("open/a")), mode_t(0700));
    EXPECT_EQ(modeOf(path("open/a/b/c")), mode_t(0700));
}

// The calls made, in order: "mkdir <path>" and "fsync <path>" of whatever
// the flushed descriptor was opened on.
class RecordingCalls : public FileSystemCalls {
public:
    int mkdir(const QByteArray& path, mode_t mode) const override
    {
        calls.append("mkdir " + QFile::decodeName(path));
        return FileSystemCalls::mkdir(path, mode);
    }
    int open(const QByteArray& path, int flags, mode_t mode) const override
    {
        const int fd = FileSystemCalls::open(path, flags, mode);
        // A flush is given nothing but a number, so the path is remembered here. The system reuses
        // numbers after a close, and the newer path then replaces the older one.
        opened[fd] = QFile::decodeName(path);
        return fd;
    }
    int fsync(int fd) const override
    {
        calls.append("fsync " + opened[fd]);
        return FileSystemCalls::fsync(fd);
    }

    // The overridden calls are const, so the record they keep has to be mutable.
    mutable QStringList calls;
    mutable std::map<int, QString> opened;
};

TEST_F(PrivateFolderTest, EachNewFolderIsFlushedIntoItsParentBeforeCreateReturns)
{
    ASSERT_TRUE(QDir().mkpath(path("library")));
    const RecordingCalls calls;

    PrivateFolder::create(path("library/entries/2025"), calls);

    // Without the flush of its parent a new folder can vanish in a power cut,
    // and with it every file written into it since.
    EXPECT_EQ(calls.calls,
              (QStringList{"mkdir " + path("library/entries"), "fsync " + path("library"),
                           "mkdir " + path("library/entries/2025"), "fsync " + path("library/entries")}));
    // With the record emptied, whatever shows up next comes from the second create, which finds
    // the folder in place and must neither make nor flush anything.
    calls.calls.clear();
    PrivateFolder::create(path("library/entries/2025"), calls);
    EXPECT_TRUE(calls.calls.isEmpty());
}

TEST_F(PrivateFolderTest, AFileInTheWayIsNamedWithItsErrno)
{
    makeFile("taken");

    const auto failure = PrivateFolder::tryCreate(path("taken/inner"));

    ASSERT_TRUE(failure);
    // The failure names the part of the path that blocks, not the folder that was asked for.
    EXPECT_EQ(failure->folder, path("taken"));
    EXPECT_EQ(failure->error, EEXIST);
    try {
        PrivateFolder::create(path("taken/inner"));
        FAIL() << "a file in the way must fail";
    } catch (const JournalError& error) {
        // On Linux 17 is EEXIST, the same error that tryCreate reported above.
        EXPECT_EQ(error, JournalError::storage("Could not create folder " + path("taken") + " (errno 17)"));
    }
    EXPECT_FALSE(QFile::exists(path("taken/inner")));
}

TEST_F(PrivateFolderTest, TighteningSetsOnlyAnExistingFolderToUserOnly)
{
    ASSERT_TRUE(QDir().mkpath(path("logs")));
    ASSERT_EQ(::chmod(QFile::encodeName(path("logs")).constData(), 0755), 0);
    makeFile("file");
    ASSERT_EQ(::chmod(QFile::encodeName(path("file")).constData(), 0644), 0);

    EXPECT_TRUE(PrivateFolder::tighten(path("logs")));
    EXPECT_EQ(modeOf(path("logs")), mode_t(0700));
    // A second call finds the mode already at 0700 and still gives true, so the result does not
    // tell whether anything changed.
    EXPECT_TRUE(PrivateFolder::tighten(path("logs")));

    // A file is refused and keeps its 0644; setting 0700 on it would have made it executable.
    EXPECT_FALSE(PrivateFolder::tighten(path("file")));
    EXPECT_EQ(modeOf(path("file")), mode_t(0644));
    EXPECT_FALSE(PrivateFolder::tighten(path("missing")));
}

} // namespace
