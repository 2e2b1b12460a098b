/*
 * Checks how FilePath splits paths into last component and parent folder, covering absolute,
 * relative and empty paths.
 */
#include "JournalCore/Files/FilePath.h"

#include <gtest/gtest.h>
#include <QDir>

namespace jg {

TEST(FilePathTest, ComponentsAndParentsOfEachShapeOfPath)
{
    struct Case {
        const char* path;
        const char* lastComponent;
        const char* parentFolder;
        const char* parentFolderOrRoot;
    };
    // The two parent functions differ only where there is no slash: "a.json" and "" give "." from
    // one and "/" from the other. A trailing slash means an empty last component, so the parent of
    // "/library/" is "/library".
    const Case cases[] = {
        {"/library/entries/a.json", "a.json", "/library/entries", "/library/entries"},
        {"/library", "library", "/", "/"},
        {"/", "", "/", "/"},
        {"/library/", "", "/library", "/library"},
        {"entries/a.json", "a.json", "entries", "entries"},
        {"a.json", "a.json", ".", "/"},
        {"", "", ".", "/"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FilePath::lastComponent(path), QString::fromUtf8(c.lastComponent)) << c.path;
        EXPECT_EQ(FilePath::parentFolder(path), QString::fromUtf8(c.parentFolder)) << c.path;
        EXPECT_EQ(FilePath::parentFolderOrRoot(path), QString::fromUtf8(c.parentFolderOrRoot)) << c.path;
    }
}

TEST(FilePathTest, TheAbsoluteParentOfARelativePathStartsAtTheWorkingFolder)
{
    EXPECT_EQ(FilePath::absoluteParentFolder(QStringLiteral("/library/a.m4a")), QStringLiteral("/library"));
    // The expected value is built at run time because it depends on where the tests are started.
    EXPECT_EQ(FilePath::absoluteParentFolder(QStringLiteral("exports/a.m4a")),
              QDir::currentPath() + QStringLiteral("/exports"));
}

} // namespace jg
