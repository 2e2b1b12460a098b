/*
 * Checks how ImportFiles searches an export, confines paths to a root and maps files into memory.
 * The tests lay out a temporary ExportTree with links, pipes, sockets and odd names, then compare
 * the paths that come back. The search must not follow links below its root, whereas the
 * containment checks do follow them and judge the place they lead to. containedIn builds on a
 * folder that containedFolder has already accepted, and must then answer as contained does for the
 * joined path.
 */
#include "JournalCore/Import/ImportFiles.h"

#include "support/ExportTree.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// Extensions are given in lower case and without the dot; X.JSON still matches.
const QSet<QString> json{QStringLiteral("json")};

using test::ExportTree;

QStringList relativeTo(const QString& root, const QStringList& paths)
{
    // A path not under the root is marked instead of shortened, so a stray result shows up in the
    // comparison. The slash in the prefix keeps a sibling such as "root2" from counting as inside
    // "root".
    QStringList relative;
    for (const QString& path : paths) {
        relative.append(path.startsWith(root + u'/') ? path.sliced(root.size() + 1) : "<outside> " + path);
    }
    return relative;
}

TEST(ImportFilesTest, FindWalksVisibleFilesToTheDepthInCanonicalScalarOrder)
{
    const ExportTree tree;
    // An e followed by a combining accent. Compared as typed it would sort before "f.json"; in
    // composed form it is U+00E9 and sorts after it, as expected below.
    const QString nfd = QString::fromUtf16(u"e\u0301.json");
    // This and the next name tell scalar order from UTF-16 order. U+1F600 is stored as surrogates
    // starting with 0xD83D, which is below 0xFF5E, so comparing code units would put the two the
    // other way round.
    const QString fullwidthTilde = QString::fromUtf16(u"\uFF5E.json");
    const QString grinning = QString::fromUtf16(u"\U0001F600.json");
    // Dot names and __MACOSX folders are to be passed over at the top and further down, and
    // a/b/c/x.json lies on the fourth level, one below the depth of 3 asked for.
    for (const QString& name :
         {QStringLiteral("B.json"), QStringLiteral("a.json"), QStringLiteral("X.JSON"),
          QStringLiteral("b.json"), QStringLiteral("f.json"), nfd, fullwidthTilde, grinning,
          QStringLiteral("a/z.json"), QStringLiteral("a/b/x.json"), QStringLiteral("a/b/c/x.json"),
          QStringLiteral(".x.json"), QStringLiteral(".hidden/y.json"), QStringLiteral("__MACOSX/m.json"),
          QStringLiteral("a/__MACOSX/m.json"), QStringLiteral("notes.txt"), QStringLiteral("json")}) {
        tree.file(name);
    }
    // Were links followed, a.json would be found a second time here, and the files under a again
    // through "linked".
    tree.link(QStringLiteral("link.json"), tree.path(QStringLiteral("a.json")));
    tree.link(QStringLiteral("linked"), tree.path(QStringLiteral("a")));

    // Capitals come before small letters, and "a.json" before "a/b/x.json" because the dot (0x2E)
    // sorts before the slash (0x2F).
    EXPECT_EQ(relativeTo(tree.path(), ImportFiles::find(tree.path(), json, 3)),
              (QStringList{"B.json", "X.JSON", "a.json", "a/b/x.json", "a/z.json", "b.json", "f.json", nfd,
                           fullwidthTilde, grinning}));
    // A file without a dot has the empty extension.
    EXPECT_EQ(relativeTo(tree.path(), ImportFiles::find(tree.path(), {QString()}, 3)), QStringList{"json"});
    EXPECT_EQ(relativeTo(tree.path(), ImportFiles::find(tree.path(), {QStringLiteral("txt")}, 1)),
              QStringList{"notes.txt"});
    // Depth 1 is the root folder itself: of the ten files above, a/b/x.json and a/z.json drop out
    // and eight remain.
    EXPECT_EQ(ImportFiles::find(tree.path(), json, 1).size(), 8);
    // A depth of 0 still searches the root, just as 1 does.
    EXPECT_EQ(ImportFiles::find(tree.path(), json, 0).size(), 8);
    // No extensions match nothing, in contrast to a set that holds the empty extension.
    EXPECT_TRUE(ImportFiles::find(tree.path(), {}, 3).isEmpty());
}

TEST(ImportFilesTest, FindResultsLieUnderTheNormalisedRoot)
{
    const ExportTree tree;
    tree.file(QStringLiteral("export/one.json"));
    // Links are refused below the root, but the root may itself be one: the results then carry the
    // path of its target, not the name it was chosen by.
    tree.link(QStringLiteral("chosen"), tree.path(QStringLiteral("export")));
    const QStringList expected{tree.path(QStringLiteral("export/one.json"))};
    EXPECT_EQ(ImportFiles::find(tree.path(QStringLiteral("chosen/")), json, 3), expected);
    EXPECT_EQ(ImportFiles::find(tree.path(QStringLiteral("export/../export")), json, 3), expected);
    // A root that is missing or is a file gives an empty list rather than an error.
    EXPECT_TRUE(ImportFiles::find(tree.path(QStringLiteral("missing")), json, 3).isEmpty());
    EXPECT_TRUE(ImportFiles::find(tree.path(QStringLiteral("export/one.json")), json, 3).isEmpty());
}

TEST(ImportFilesTest, FindNeitherFollowsNorOpensWhatAHostileExportHolds)
{
    const ExportTree tree;
    tree.file(QStringLiteral("export/kept.json"));
    // A link to itself, then two that point at each other: resolving any of them ends in an error,
    // not in a file.
    tree.link(QStringLiteral("export/loop.json"), tree.path(QStringLiteral("export/loop.json")));
    tree.link(QStringLiteral("export/ping"), tree.path(QStringLiteral("export/pong")));
    tree.link(QStringLiteral("export/pong"), tree.path(QStringLiteral("export/ping")));
    tree.link(QStringLiteral("export/everything"), QStringLiteral("/"));
    // Followed, this would reach outside.json and lead back into export again and again.
    tree.link(QStringLiteral("export/parent"), QStringLiteral(".."));
    tree.file(QStringLiteral("outside.json"));
    // Reading a FIFO blocks until a writer comes; a socket cannot be read as a file.
    tree.fifo(QStringLiteral("export/pipe.json"));
    tree.socket(QStringLiteral("export/sock.json"));
    // A name that is not UTF-8 cannot be named by any path of ours.
    tree.rawNamedFile(QStringLiteral("export"), "\xff\xfe.json");

    // With 64 levels allowed, the depth does not stop a walk through "parent" or "everything"
    // early. Only leaving links alone keeps the result to one file.
    EXPECT_EQ(ImportFiles::find(tree.path(QStringLiteral("export")), json, 64),
              QStringList{tree.path(QStringLiteral("export/kept.json"))});
}

TEST(ImportFilesTest, ContainedAcceptsOnlyRegularFilesInsideTheRoot)
{
    const ExportTree tree;
    tree.file(QStringLiteral("root/photo.jpg"));
    tree.folder(QStringLiteral("root/sub"));
    tree.file(QStringLiteral("outside.jpg"));
    // "root2" starts with the same letters as "root", so a prefix comparison without the separator
    // would let this file in.
    tree.file(QStringLiteral("root2/photo.jpg"));
    tree.link(QStringLiteral("root/alias.jpg"), QStringLiteral("photo.jpg"));
    tree.link(QStringLiteral("root/out.jpg"), QStringLiteral("../outside.jpg"));
    tree.link(QStringLiteral("root/null.jpg"), QStringLiteral("/dev/null"));
    tree.fifo(QStringLiteral("root/pipe.jpg"));
    tree.socket(QStringLiteral("root/sock.jpg"));

    const QString photo = tree.path(QStringLiteral("root/photo.jpg"));
    // Links and ".." are resolved before the answer: alias.jpg gives the path of photo.jpg, while
    // out.jpg is refused although the link itself lies inside the root.
    const struct {
        const char* candidate;
        std::optional<QString> result;
    } cases[] = {
        {"root/sub/../photo.jpg", photo},
        {"root/photo.jpg", photo},
        {"root/alias.jpg", photo},
        {"root/../outside.jpg", std::nullopt},
        {"outside.jpg", std::nullopt},
        {"root2/photo.jpg", std::nullopt},
        {"root", std::nullopt},
        {"root/sub", std::nullopt},
        {"root/missing.jpg", std::nullopt},
        {"root/out.jpg", std::nullopt},
        {"root/null.jpg", std::nullopt},
        {"root/pipe.jpg", std::nullopt},
        {"root/sock.jpg", std::nullopt},
    };
    // A trailing slash on the root must not change any answer.
    for (const QString& root : {tree.path(QStringLiteral("root")), tree.path(QStringLiteral("root/"))}) {
        for (const auto& c : cases) {
            EXPECT_EQ(ImportFiles::contained(tree.path(QString::fromUtf8(c.candidate)), root), c.result)
                << c.candidate << " in " << root.toStdString();
        }
    }
    // Cut at the null character, as a C string would be, this path would name the real photo. It
    // has to be refused as a whole.
    EXPECT_EQ(
        ImportFiles::contained(photo + QChar(u'\0') + QStringLiteral("x"), tree.path(QStringLiteral("root"))),
        std::nullopt);
}

TEST(ImportFilesTest, ContainedInAContainedFolderAnswersAsContainedDoes)
{
    const ExportTree tree;
    tree.file(QStringLiteral("root/media/photo.jpg"));
    tree.folder(QStringLiteral("root/media/sub"));
    tree.file(QStringLiteral("outside.jpg"));
    tree.file(QStringLiteral("elsewhere/x.jpg"));
    tree.link(QStringLiteral("root/media/alias.jpg"), QStringLiteral("photo.jpg"));
    tree.link(QStringLiteral("root/media/out.jpg"), QStringLiteral("../../outside.jpg"));
    tree.fifo(QStringLiteral("root/media/pipe.jpg"));
    tree.link(QStringLiteral("root/linked"), QStringLiteral("../elsewhere"));
    tree.link(QStringLiteral("root/same"), QStringLiteral("media"));
    const QString root = tree.path(QStringLiteral("root"));

    // A null in normalised means the folder is refused. The root counts as a folder inside itself,
    // and "same" is answered with the path of media, the folder it links to.
    const struct {
        const char* folder;
        const char* normalised;
    } folders[] = {
        {"root/media", "root/media"},      {"root/same", "root/media"}, {"root", "root"},
        {"root/linked", nullptr},          {"elsewhere", nullptr},      {"root/missing", nullptr},
        {"root/media/photo.jpg", nullptr},
    };
    for (const auto& c : folders) {
        EXPECT_EQ(ImportFiles::containedFolder(tree.path(QString::fromUtf8(c.folder)), root),
                  c.normalised ? std::optional<QString>(tree.path(QString::fromUtf8(c.normalised)))
                               : std::nullopt)
            << c.folder;
    }

    // value() throws if the folder is refused, so the loop below cannot run with a folder that was
    // not accepted.
    const QString media = ImportFiles::containedFolder(tree.path(QStringLiteral("root/media")), root).value();
    // The last two names climb out of media: one to a folder, the other to a file beyond the root.
    for (const char* name :
         {"photo.jpg", "alias.jpg", "out.jpg", "sub", "pipe.jpg", "missing.jpg", "..", "../../outside.jpg"}) {
        const QString named = QString::fromUtf8(name);
        EXPECT_EQ(ImportFiles::containedIn(media, named, root),
                  ImportFiles::contained(media + u'/' + named, root))
            << name;
    }
    // The loop only shows that both functions agree, which they would even if they refused
    // everything. This pins one real answer.
    EXPECT_EQ(ImportFiles::containedIn(media, QStringLiteral("photo.jpg"), root),
              tree.path(QStringLiteral("root/media/photo.jpg")));
}

// A reader hands back the pages of a mapped file it has passed; reading them
// again must give the file's bytes, not zeros.
TEST(ImportFilesTest, AMappedFileGivesItsBytesAgainAfterItsPagesAreReleased)
{
    const ExportTree tree;
    // The odd 100 bytes leave the last page partly filled, so the mapping does not end on a page
    // boundary.
    QByteArray data(3 * 1024 * 1024 + 100, '\0');
    // Letters only, so a page that came back as zeros would differ everywhere. The period of 26
    // does not divide a page of 4,096 bytes, so swapped neighbouring pages would show as well.
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = char('a' + i % 26);
    }
    tree.file(QStringLiteral("Journal.json"), data);
    // The limit equals the size and the file is still read; one byte less, in the cases below,
    // makes it tooLarge.
    ImportFiles::MappedFile file(tree.path(QStringLiteral("Journal.json")), data.size());
    ASSERT_EQ(file.status(), ImportFiles::FileBytes::Status::read);
    // The position lies 5 bytes into a page, so the release has to cope with a page passed only in
    // part.
    file.release(2 * 1024 * 1024 + 5);
    EXPECT_EQ(file.bytes(), data);
    // Goes back near the start and then releases everything, so pages given back once are read and
    // released again.
    file.restartAt(100);
    file.release(data.size());
    EXPECT_EQ(file.bytes(), data);

    // mmap refuses a length of zero, yet an empty file must count as read, with no bytes.
    tree.file(QStringLiteral("empty.json"), QByteArray());
    tree.fifo(QStringLiteral("pipe.json"));
    const struct {
        const char* name;
        qint64 maxBytes;
        ImportFiles::FileBytes::Status status;
    } cases[] = {
        {"Journal.json", data.size() - 1, ImportFiles::FileBytes::Status::tooLarge},
        {"empty.json", 0, ImportFiles::FileBytes::Status::read},
        {"pipe.json", 100, ImportFiles::FileBytes::Status::unreadable},
        {"missing.json", 100, ImportFiles::FileBytes::Status::unreadable},
        {"", 100, ImportFiles::FileBytes::Status::unreadable},
    };
    for (const auto& row : cases) {
        const ImportFiles::MappedFile other(tree.path(QString::fromUtf8(row.name)), row.maxBytes);
        EXPECT_EQ(other.status(), row.status) << row.name;
        EXPECT_TRUE(other.bytes().isEmpty()) << row.name;
    }
}

} // namespace

} // namespace jg
