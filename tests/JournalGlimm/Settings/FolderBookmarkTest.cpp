/*
 * Checks the round trip from a folder to bookmark bytes and back. The bytes resolve accepts are
 * JSON with a path and, optionally, a device and inode that identify the folder. The outcome is
 * nothing, the path alone, or the path with refreshed bytes the caller should keep in place of the
 * old ones.
 */
#include "JournalGlimm/Settings/FolderBookmark.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace jg {

namespace {

class FolderBookmarkTest : public ::testing::Test {
protected:
    QString folder(const QString& name) const
    {
        // Calling this again with a name whose folder was renamed away creates a new folder at the
        // same path, which the stale case relies on.
        const QString path = QDir(m_dir.path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FolderBookmarkTest, BytesThatAreNoBookmarkOrPointAtNothingDoNotResolve)
{
    const QByteArray plainPath = QJsonDocument(QJsonObject{{"path", "relative/folder"}}).toJson();
    // This one has a path and both identity fields, but no folder stands at the path.
    const QByteArray missing =
        QJsonDocument(
            QJsonObject{{"path", QDir(m_dir.path()).filePath("gone")}, {"device", "1"}, {"inode", "2"}})
            .toJson();
    // The explicit length of 9 keeps the zero byte and the four letters after it; otherwise the
    // array would end at "book". The "[]" is valid JSON but not an object.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("book\x00mark", 9), QByteArray("[]"), plainPath, missing}) {
        EXPECT_EQ(FolderBookmark::resolve(bytes), std::nullopt) << bytes.constData();
    }
    EXPECT_EQ(FolderBookmark::make(QDir(m_dir.path()).filePath("gone")), std::nullopt);
}

TEST_F(FolderBookmarkTest, AFreshBookmarkResolvesWithoutNewBytes)
{
    const QString library = folder(QStringLiteral("Journal"));
    const std::optional<QByteArray> bookmark = FolderBookmark::make(library);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(FolderBookmark::resolve(*bookmark), (FolderBookmark::Resolution{library, std::nullopt}));
}

TEST_F(FolderBookmarkTest, AReplacedFolderIsStaleAndItsRefreshedBytesResolveFresh)
{
    const QString library = folder(QStringLiteral("Journal"));
    const QByteArray bookmark = *FolderBookmark::make(library);
    // The old folder still exists elsewhere, so the new one cannot reuse its inode.
    ASSERT_TRUE(QDir().rename(library, QDir(m_dir.path()).filePath(QStringLiteral("Journal-old"))));
    // Same path, different inode: the path still leads somewhere, but the identity in the bookmark
    // no longer matches.
    folder(QStringLiteral("Journal"));

    const std::optional<FolderBookmark::Resolution> stale = FolderBookmark::resolve(bookmark);
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->path, library);
    ASSERT_TRUE(stale->refreshed.has_value());
    EXPECT_EQ(FolderBookmark::resolve(*stale->refreshed),
              (FolderBookmark::Resolution{library, std::nullopt}));
}

TEST_F(FolderBookmarkTest, ABookmarkWithoutFileIdentityResolvesByPathAndIsRefreshed)
{
    const QString library = folder(QStringLiteral("Journal"));
    const QByteArray plain = QJsonDocument(QJsonObject{{"path", library}}).toJson();
    const std::optional<FolderBookmark::Resolution> resolved = FolderBookmark::resolve(plain);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, library);
    ASSERT_TRUE(resolved->refreshed.has_value());
    // Refreshed bytes are compared whole, so they must equal what make gives for the folder now.
    EXPECT_EQ(resolved->refreshed, FolderBookmark::make(library));
}

} // namespace jg
