#include "JournalCore/Import/DayOneMediaFolder.h"

#include "support/ExportTree.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QFile>

namespace jg {

namespace {

using DayOneImporter::MediaFolder;
using test::ExportTree;

TEST(DayOneMediaFolderTest, FindsTheFirstNamesFileByStemPreferringTheExtension)
{
    const ExportTree tree;
    for (const char* name : {"ABC.JPG", "x.png", "x.jpeg", "id1.jpeg", "inside.jpeg", "clip.MOV", "a.b.heic",
                             ".hidden.jpeg", "noextension"}) {
        tree.file(QStringLiteral("export/photos/") + QString::fromUtf8(name));
    }
    tree.folder(QStringLiteral("export/photos/folder1"));
    tree.file(QStringLiteral("outside.jpeg"));
    tree.file(QStringLiteral("export/secret.jpeg"));
    tree.link(QStringLiteral("export/photos/escape.jpeg"), QStringLiteral("../../outside.jpeg"));
    tree.link(QStringLiteral("export/photos/alias.jpeg"), QStringLiteral("inside.jpeg"));
    // A name that is not UTF-8 is never matched, not even by a replacement
    // character.
    tree.rawNamedFile(QStringLiteral("export/photos"), "\xff.jpeg");

    MediaFolder photos(tree.path(QStringLiteral("export/photos")), tree.path(QStringLiteral("export")));
    const struct {
        QStringList names;
        const char* preferred;
        const char* found; // relative to the export; null for none
    } cases[] = {
        // Stems compare without letter case; jpeg falls back to jpg.
        {{"abc"}, "jpeg", "photos/ABC.JPG"},
        {{"x"}, "png", "photos/x.png"},
        {{"x"}, "jpeg", "photos/x.jpeg"},
        // Without the preferred extension, the first in name order.
        {{"x"}, "gif", "photos/x.jpeg"},
        {{"clip"}, "mov", "photos/clip.MOV"},
        {{"a.b"}, "heic", "photos/a.b.heic"},
        {{"noextension"}, "jpeg", "photos/noextension"},
        // The identifier, second, when the md5 names nothing usable.
        {{"missing", "id1"}, "jpeg", "photos/id1.jpeg"},
        {{"", "id1"}, "jpeg", "photos/id1.jpeg"},
        {{"escape", "id1"}, "jpeg", "photos/id1.jpeg"},
        {{"folder1", "id1"}, "jpeg", "photos/id1.jpeg"},
        // A link inside the export is followed to its file.
        {{"alias"}, "jpeg", "photos/inside.jpeg"},
        // Nothing outside the export, no folder, nothing but the listing.
        {{"escape"}, "jpeg", nullptr},
        {{"folder1"}, "", nullptr},
        {{"../secret"}, "jpeg", nullptr},
        {{"../../outside"}, "jpeg", nullptr},
        {{"/etc/passwd"}, "", nullptr},
        {{"photos/x"}, "png", nullptr},
        {{".hidden"}, "jpeg", nullptr},
        {{QString(QChar::ReplacementCharacter)}, "jpeg", nullptr},
        {{}, "jpeg", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> expected =
            c.found
                ? std::optional<QString>(tree.path(QStringLiteral("export/") + QString::fromUtf8(c.found)))
                : std::nullopt;
        EXPECT_EQ(photos.file(c.names, QString::fromUtf8(c.preferred)), expected)
            << c.names.join(u',').toStdString() << " ." << c.preferred;
    }
}

TEST(DayOneMediaFolderTest, ListsItsFolderOnceAndFindsNothingWithoutOne)
{
    const ExportTree tree;
    tree.file(QStringLiteral("photos/first.jpeg"));
    MediaFolder photos(tree.path(QStringLiteral("photos")), tree.path());
    ASSERT_TRUE(photos.file({QStringLiteral("first")}, QStringLiteral("jpeg")));

    // The listing is kept: a file that appears later is not seen, and one
    // that went away is not returned.
    tree.file(QStringLiteral("photos/later.jpeg"));
    EXPECT_EQ(photos.file({QStringLiteral("later")}, QStringLiteral("jpeg")), std::nullopt);
    ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("photos/first.jpeg"))));
    EXPECT_EQ(photos.file({QStringLiteral("first")}, QStringLiteral("jpeg")), std::nullopt);

    tree.file(QStringLiteral("notAFolder"));
    tree.fifo(QStringLiteral("pipe"));
    for (const std::optional<QString>& folder :
         {std::optional<QString>(), std::optional<QString>(tree.path(QStringLiteral("missing"))),
          std::optional<QString>(tree.path(QStringLiteral("notAFolder"))),
          std::optional<QString>(tree.path(QStringLiteral("pipe")))}) {
        MediaFolder none(folder, tree.path());
        EXPECT_EQ(none.file({QStringLiteral("later")}, QStringLiteral("jpeg")), std::nullopt);
    }
}

} // namespace

} // namespace jg
