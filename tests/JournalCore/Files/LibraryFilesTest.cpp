/*
 * Checks the removal of a whole folder tree with real files, links and descriptors in a temporary
 * folder. The tests fill the work folder of a RemovalBed, run the removal through removalError,
 * which turns a throw into text, and then look at what is left. A snapshot of the canary folder,
 * taken before the removal and compared after it, shows whether a link was followed. RefusingCalls
 * stands between the removal and the system to make one name fail, and the last test lowers the
 * descriptor limit of the process, which has to be put back before the test ends.
 */
#include "JournalCore/Files/LibraryFiles.h"

#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// A folder to remove ("work") and a canary folder beside it that links in the
// folder point at.
class RemovalBed {
public:
    RemovalBed()
    {
        writeFile(canary() + "/notes.txt", "canary");
        writeFile(canary() + "/deep/photo.jpg", "jpeg");
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString work() const { return path("work"); }
    QString canary() const { return path("canary"); }

    // The target is stored as it is given, so a link can be relative, dangling or circular. The
    // parent folders are made first, which lets a link be planted before any file stands beside
    // it.
    void link(const QString& relative, const QString& target) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()),
            0);
    }

private:
    QTemporaryDir m_root;
};

// The text of the storage error the removal throws; empty when it throws
// nothing.
QString removalError(const QString& folder, const FileSystemCalls& calls = FileSystemCalls::posix())
{
    try {
        LibraryFiles::removeFolderIfPresent(folder, calls);
    } catch (const JournalError& error) {
        // The prefix keeps an error of another kind from matching an expected storage text, and
        // from passing as the empty string that means success.
        return error.kind() == JournalError::Kind::storage ? error.text() : "other: " + error.text();
    }
    return QString();
}

// The real calls, refusing to open one folder (as a folder without read
// permission does for anyone but the superuser) or to unlink one name.
class RefusingCalls : public FileSystemCalls {
public:
    RefusingCalls(QByteArray name, int openError, int unlinkError)
        : m_name(std::move(name)), m_openError(openError), m_unlinkError(unlinkError)
    {
    }

    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) const override
    {
        return refuse(name, m_openError) ? -1 : FileSystemCalls::openAt(folder, name, flags, mode);
    }
    int unlinkAt(int folder, const QByteArray& name, int flags) const override
    {
        return refuse(name, m_unlinkError) ? -1 : FileSystemCalls::unlinkAt(folder, name, flags);
    }

private:
    bool refuse(const QByteArray& name, int error) const
    {
        // The bare name is compared, so an entry of that name is refused at whatever depth it
        // lies. An error of 0 switches a refusal off: with EACCES and 0, opening "sealed" fails
        // while unlinking it goes through to the system.
        if (name != m_name || error == 0) {
            return false;
        }
        // The caller learns the reason from errno, as after a real failed call, so it has to be
        // set before -1 is returned.
        errno = error;
        return true;
    }

    QByteArray m_name;
    int m_openError;
    int m_unlinkError;
};

// The highest descriptor open in this process.
int highestOpenDescriptor()
{
    // Starting at 2 counts the three standard streams even when the listing comes back empty.
    int highest = 2;
    const QStringList names = QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        highest = std::max(highest, name.toInt());
    }
    return highest;
}

// Makes `depth` nested folders of 30-character names below `top`, holding two
// descriptors at most, with a file at the bottom. Returns the length of the
// bottom file's path.
qsizetype makeDeepTree(const QString& top, int depth)
{
    const QByteArray name(30, 'd');
    QDir().mkpath(top);
    // From here on folders are made and opened relative to the one above, because the full path
    // soon grows longer than a single call accepts.
    int current = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && current >= 0; ++level) {
        ::mkdirat(current, name.constData(), 0700);
        // The child is opened while its parent is still open, since openat needs the parent's
        // descriptor. A failed open gives -1, which ends the loop.
        const int next = ::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    if (current >= 0) {
        ::close(::openat(current, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ::close(current);
    }
    // A level adds 30 characters and a slash, and "/bottom.txt" adds 11. At a depth of 200 that is
    // 31 * 200 + 11 = 6211 characters on top of the start, beyond the 4096 of PATH_MAX on Linux.
    return top.size() + (name.size() + 1) * depth + 11;
}

} // namespace

TEST(LibraryFilesTest, RemovesATreeWithoutFollowingAnyOfItsLinks)
{
    const RemovalBed bed;
    writeFile(bed.work() + "/a/b/entry.json", "{}");
    writeFile(bed.work() + "/top.txt", "x");
    bed.link("work/canary-folder", bed.canary());
    bed.link("work/a/canary-file", bed.canary() + "/notes.txt");
    // From work/a/b three steps up lead to the bed, so this relative link reaches the canary just
    // as the absolute ones do.
    bed.link("work/a/b/relative", "../../../canary");
    // This link points at the folder it lies in; a removal that followed it would walk in a
    // circle.
    bed.link("work/a/b/loop", ".");
    bed.link("work/dangling", bed.path("gone"));
    const test::Tree canary = test::snapshot(bed.canary());

    EXPECT_EQ(removalError(bed.work()), QString());

    EXPECT_FALSE(LibraryFiles::pathExists(bed.work()));
    EXPECT_EQ(test::snapshot(bed.canary()), canary);
}

TEST(LibraryFilesTest, EdgesOfARemoval)
{
    const struct {
        const char* what;
        std::function<void(const RemovalBed&)> make;
        QString given; // relative to the bed
    } cases[] = {
        {"missing", [](const RemovalBed&) {}, "work"},
        {"inside a missing folder", [](const RemovalBed&) {}, "gone/work"},
        {"empty folder", [](const RemovalBed& bed) { QDir().mkpath(bed.work()); }, "work"},
        {"given with a slash at the end", [](const RemovalBed& bed) { writeFile(bed.work() + "/x", "x"); },
         "work/"},
        {"a file in its place", [](const RemovalBed& bed) { writeFile(bed.work(), "x"); }, "work"},
        {"a link to a folder in its place", [](const RemovalBed& bed) { bed.link("work", bed.canary()); },
         "work"},
        {"names that are not UTF-8",
         [](const RemovalBed& bed) {
             // The bytes 0xff and 0xfe never occur in UTF-8, so they are appended after
             // encodeName; a name carried through QString would lose them.
             writeFile(bed.work() + "/x", "x");
             ::close(::open(QFile::encodeName(bed.work() + "/x").append("\xff\xfe").constData(),
                            O_WRONLY | O_CREAT, 0600));
         },
         "work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RemovalBed bed;
        c.make(bed);
        const test::Tree canary = test::snapshot(bed.canary());

        EXPECT_EQ(removalError(bed.path(c.given)), QString());

        EXPECT_FALSE(LibraryFiles::pathExists(bed.work()));
        // In the row with a link in place of the folder, the link itself has to go while the
        // folder it points at keeps its contents.
        EXPECT_EQ(test::snapshot(bed.canary()), canary);
    }
}

TEST(LibraryFilesTest, WhatCannotBeRemovedIsReportedAndEverythingElseGoes)
{
    // A refusal also keeps the folders above it, as they are not empty. With "sealed" refused,
    // work and work/sub stay, while pinned.txt, first.txt and sub/other are removed.
    const struct {
        const char* what;
        QByteArray refused;
        int openError;
        int unlinkError;
        // The number is that of the refusal itself, 13 for EACCES and 16 for EBUSY on Linux, and
        // not that of a parent which could not go because it was not empty.
        QString error;
        QStringList left; // below the bed, sorted
    } cases[] = {
        {"an unreadable folder",
         "sealed",
         EACCES,
         0,
         "Could not remove work (errno 13)",
         {"work", "work/sub", "work/sub/sealed", "work/sub/sealed/inside.txt"}},
        {"a file that stays",
         "pinned.txt",
         0,
         EBUSY,
         "Could not remove work (errno 16)",
         {"work", "work/pinned.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RemovalBed bed;
        writeFile(bed.work() + "/pinned.txt", "x");
        writeFile(bed.work() + "/sub/sealed/inside.txt", "x");
        writeFile(bed.work() + "/sub/other/deeper.txt", "x");
        writeFile(bed.work() + "/first.txt", "x");
        const RefusingCalls calls(c.refused, c.openError, c.unlinkError);

        EXPECT_EQ(removalError(bed.work(), calls), c.error);

        QStringList left;
        for (const auto& [path, contents] : test::snapshot(bed.path(QString()))) {
            if (!path.startsWith("canary")) {
                left.append(path);
            }
        }
        EXPECT_EQ(left, c.left);
        // What stayed goes once nothing refuses.
        EXPECT_EQ(removalError(bed.work()), QString());
        EXPECT_FALSE(LibraryFiles::pathExists(bed.work()));
    }
}

TEST(LibraryFilesTest, RemovesATreeDeeperThanAnyPathWithAFewDescriptors)
{
    const RemovalBed bed;
    // No more descriptors than a few above those already open: one per level
    // would run out long before the bottom.
    const int allowed = highestOpenDescriptor() + 16;
    // The depth lies at least 100 above the limit however many descriptors are open. A highest
    // descriptor of 150 gives a limit of 166 and a depth of 266.
    const int depth = std::max(200, allowed + 100);
    ASSERT_GT(makeDeepTree(bed.work(), depth), PATH_MAX);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // The limit bounds the number a new descriptor may get, not the count of open ones, which is
    // why it is worked out from the highest number in use. The hard limit stays as it was, so the
    // soft one can be raised again without privileges.
    lowered.rlim_cur = rlim_t(allowed);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    // The result is kept and checked after the limit is back, so that a failed check does not have
    // to report with hardly any descriptors left.
    const QString error = removalError(bed.work());

    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(LibraryFiles::pathExists(bed.work()));
}

} // namespace jg
