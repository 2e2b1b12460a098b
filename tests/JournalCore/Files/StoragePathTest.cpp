/*
 * Checks how a file name is joined to a folder without leaving it. The first tests give
 * containedURL plain texts for folders that need not exist, with refusal turning a thrown error
 * into its description. The fixture then builds real folders and links for isContained, which
 * judges a path by where it leads on disk. The last test joins the two: what containedURL returns
 * has to pass isContained.
 */
#include "JournalCore/Files/StoragePath.h"

#include "JournalCore/Support/JournalError.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

QString refusal(const QString& folder, const QString& name)
{
    try {
        StoragePath::containedURL(folder, name);
    } catch (const JournalError& error) {
        return error.errorDescription();
    }
    // No error has this text, so a name that is wrongly accepted shows up as such in the failed
    // comparison.
    return QStringLiteral("<accepted>");
}

TEST(StoragePathTest, NamesThatCouldLeaveTheFolderAreRefused)
{
    // The length is given because the text would otherwise end at the NUL, leaving the ordinary
    // name "a".
    const QString nul = QString::fromUtf8("a\0b", 3);
    // A name has to be a single part of a path. "./entry.json" would stay in the folder and is
    // refused all the same, and so is a backslash, which Linux allows in names.
    const QString names[] = {"",   ".",    "..",          "../x", "a/b",       "/etc/passwd",
                             "x/", "a\\b", "..\\..\\etc", nul,    "entry/../", "./entry.json"};
    for (const QString& name : names) {
        EXPECT_EQ(refusal("/library/entries", name), "Storage problem: Invalid file name: " + name)
            << name.toStdString();
    }
}

TEST(StoragePathTest, OrdinaryAndDottedNamesBecomeDirectChildren)
{
    // Dots matter when they are the whole name, as in "." and "..". A check for names that merely
    // begin or contain two dots would wrongly refuse "..x" and "x..".
    const QString names[] = {"entry.json",         "..x",     "x..", "...", ".hidden",
                             "photo 1 (copy).jpg", "日記.md", "a:b"};
    for (const QString& name : names) {
        EXPECT_EQ(StoragePath::containedURL("/library/entries", name), "/library/entries/" + name)
            << name.toStdString();
    }
}

TEST(StoragePathTest, FolderIsStandardisedBeforeTheNameIsAdded)
{
    // In "/library/./entries/sub/../" the single dot drops out and "sub/.." cancels, which leaves
    // /library/entries before the name is added. The root gives "/x" with one slash, not two.
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/library/entries/.", "/library/entries/x"},
        {"/library/entries/sub/..", "/library/entries/x"},
        {"/library//entries/", "/library/entries/x"},
        {"/library/./entries/sub/../", "/library/entries/x"},
        {"/", "/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoragePath::containedURL(c.folder, "x"), c.expected) << c.folder;
    }
}

TEST(StoragePathTest, AFolderThatIsNoPathCannotHoldAName)
{
    // The name is fine by itself here, so the message is about the path and not about an invalid
    // name.
    EXPECT_EQ(refusal("", "x"), "Storage problem: Path escapes its folder: x");
}

class StoragePathContainmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_root.path()).mkpath("library/sub"));
        // The name begins with "library" too, so a comparison of the bare text without a slash
        // would take its files for children of library.
        ASSERT_TRUE(QDir(m_root.path()).mkpath("library2"));
        ASSERT_TRUE(QFile::link(path("library"), path("link-to-library")));
        for (const char* file : {"library/entry.json", "library2/outside.json"}) {
            QFile created(path(file));
            ASSERT_TRUE(created.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(path("library2/outside.json"), path("library/escape.json")));
        // The target is never created: a link to a file that does not exist yet still leads
        // outside, and writing through it would create the file there.
        ASSERT_TRUE(QFile::link(path("library2/not-there.json"), path("library/dangling.json")));
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    QTemporaryDir m_root;
};

TEST_F(StoragePathContainmentTest, OnlyDirectChildrenAreContained)
{
    // Links are resolved on both sides, so either name of the library works. A file need not exist
    // to be contained, but it has to lie directly in the folder: the folder itself, a file in sub
    // and links that lead to library2 are not contained.
    const struct {
        const char* path;
        const char* folder;
        bool contained;
    } cases[] = {
        {"library/entry.json", "library", true},
        {"library/not-yet-written.json", "library", true},
        {"library/sub/../entry.json", "library", true},
        {"link-to-library/entry.json", "library", true},
        {"library/entry.json", "link-to-library", true},
        {"library", "library", false},
        {"library/sub/entry.json", "library", false},
        {"library/../library2/x", "library", false},
        {"library2/x", "library", false},
        {"library/escape.json", "library", false},
        {"library/dangling.json", "library", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoragePath::isContained(path(c.path), path(c.folder)), c.contained)
            << c.path << " in " << c.folder;
    }
}

TEST_F(StoragePathContainmentTest, ContainedURLsPassTheContainmentTest)
{
    const QString folder = path("link-to-library/sub/..");
    const QString child = StoragePath::containedURL(folder, "..entry");
    // Joining cleans up "sub/.." as text and keeps the link in the path; isContained below
    // resolves that link and finds library.
    EXPECT_EQ(child, path("link-to-library/..entry"));
    EXPECT_TRUE(StoragePath::isContained(child, path("library")));
}

} // namespace

} // namespace jg
