/*
 * Checks where the private scratch folder lies, which permissions it and its files get, and when
 * it is refused. The location follows from an override, then XDG_CACHE_HOME, then HOME, all of
 * them state shared by the whole process. The fixture therefore points the cache at a temporary
 * root and clears the override before a test, and puts the variables back after it. The folder is
 * created or tightened on the way when it is asked for.
 */
#include "JournalCore/Files/PrivateScratch.h"

#include "JournalCore/Support/JournalError.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace jg;

namespace {

// Uses lstat, so a symbolic link would show its own bits and not those of its target. The
// structure starts zeroed, which makes a failed call give 0 besides the recorded failure.
mode_t permissionsOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Points the cache folder and home at a throw-away folder for one test.
class PrivateScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCache = qgetenv("XDG_CACHE_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
        // An override left by another test would win over the variable set above.
        PrivateScratch::setFolderOverride(QString());
    }
    void TearDown() override
    {
        qputenv("XDG_CACHE_HOME", savedCache);
        qputenv("HOME", savedHome);
        PrivateScratch::setFolderOverride(QString());
    }

    QTemporaryDir root;
    QByteArray savedCache;
    QByteArray savedHome;
};

} // namespace

TEST_F(PrivateScratchTest, FolderIsCreatedUserOnlyUnderTheCacheFolder)
{
    const QString folder = PrivateScratch::folder();
    EXPECT_EQ(folder, root.filePath(QStringLiteral("cache/JournalGlimm/scratch")));
    EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(permissionsOf(root.filePath(QStringLiteral("cache/JournalGlimm"))), 0700u);
}

TEST_F(PrivateScratchTest, RelativeOrMissingCacheVariableFallsBackToHome)
{
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    // A relative value must not be taken from the working folder, where the result would change
    // with the place the program was started from. Both values have to lead to .cache below HOME.
    for (const QByteArray& cache : {QByteArray("relative/cache"), QByteArray()}) {
        qputenv("XDG_CACHE_HOME", cache);
        EXPECT_EQ(PrivateScratch::folder(),
                  root.filePath(QStringLiteral("home/.cache/JournalGlimm/scratch")));
    }
}

TEST_F(PrivateScratchTest, LooserExistingFolderIsTightened)
{
    const QString folder = root.filePath(QStringLiteral("cache/JournalGlimm/scratch"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder is opened to everybody first, so the 0700 found below can come from nothing but
    // the call to folder().
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_EQ(PrivateScratch::folder(), folder);
    EXPECT_EQ(permissionsOf(folder), 0700u);
}

TEST_F(PrivateScratchTest, SymbolicLinkInPlaceOfTheFolderIsRefused)
{
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The parent is a real folder, which leaves the last part of the path as the one link that can
    // cause the refusal.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("cache/JournalGlimm"))));
    ASSERT_TRUE(QFile::link(elsewhere, root.filePath(QStringLiteral("cache/JournalGlimm/scratch"))));
    try {
        PrivateScratch::folder();
        FAIL() << "a symbolic link was accepted";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Could not prepare the private scratch folder ")));
    }
}

TEST_F(PrivateScratchTest, CreatedFilesAreUserOnlyUniqueAndNamedByPrefixAndSuffix)
{
    // The set folds equal paths into one, so three entries at the end mean three different names.
    QSet<QString> names;
    for (int i = 0; i < 3; ++i) {
        const QString path = PrivateScratch::createFile(QStringLiteral("photo-"), QStringLiteral(".jpg"));
        EXPECT_EQ(QFileInfo(path).path(), PrivateScratch::folder());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("photo-")));
        EXPECT_TRUE(path.endsWith(QStringLiteral(".jpg")));
        // QFileInfo also gives 0 for a missing file; it is the lstat in permissionsOf that shows
        // the file is on disk when createFile returns.
        EXPECT_EQ(QFileInfo(path).size(), 0);
        EXPECT_EQ(permissionsOf(path), 0600u);
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 3);
}

TEST_F(PrivateScratchTest, OverrideMovesTheFolderUntilCleared)
{
    const QString other = root.filePath(QStringLiteral("tests/scratch"));
    PrivateScratch::setFolderOverride(other);
    // The override is the scratch folder itself: no JournalGlimm/scratch is added below it, as
    // happens with the cache folder.
    EXPECT_EQ(PrivateScratch::folder(), other);
    EXPECT_EQ(permissionsOf(other), 0700u);
    EXPECT_EQ(QFileInfo(PrivateScratch::createFile(QStringLiteral("a"), QString())).path(), other);

    PrivateScratch::setFolderOverride(QString());
    EXPECT_EQ(PrivateScratch::folder(), root.filePath(QStringLiteral("cache/JournalGlimm/scratch")));
}
