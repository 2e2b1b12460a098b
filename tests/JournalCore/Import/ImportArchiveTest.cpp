/*
 * Unpacks zip archives, sound and hostile, with ImportArchive::unzip, and checks which files isZip
 * takes for archives. The tests build their archives with ZipBuilder in an ArchiveBed, whose
 * archive folder lies apart from the tree that is compared. The unpacking tests read the work
 * folder back as a snapshot, a map from path to contents. A refusal must give its exact reason,
 * leave no work folder and leave the rest of the bed as it was, so the snapshot to compare with
 * has to be taken after the archive is built and before unzip runs.
 */
#include "JournalCore/Import/ImportArchive.h"

#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Support/JournalError.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"
#include "support/FileModes.h"
#include "support/QtPrinters.h"
#include "support/ZipFixtures.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// A qint64, so that products such as 250 * megabyte are worked out in 64 bits; 4096 * megabyte
// would overflow an int.
constexpr qint64 megabyte = 1024 * 1024;

// A library with an entry, a canary folder beside the folder an archive is
// unpacked into, and a file outside both that links in archives point at.
class ArchiveBed {
public:
    ArchiveBed()
    {
        library.addTyped("2025-03-14_081530_abc", march14(8, 15, 30), "Walk", "private words");
        writeFile(canary() + "/notes.txt", "canary");
        writeFile(canary() + "/deep/photo.jpg", "jpeg");
        writeFile(library.path("outside.txt"), "outside");
    }

    // The path of an empty name is cut by its last character, to name the folder itself. The
    // canary, the work folder and outside.txt are all reached through the same library.path, so
    // one snapshot of the root covers them.
    QString root() const { return library.path(QString()).chopped(1); }
    QString canary() const { return library.path("canary"); }
    QString work() const { return library.path("work"); }
    // Archives lie apart, so that snapshots never read them.
    QString archive(const QString& name = "export.zip") const { return archives.filePath(name); }

    test::ExportTestLibrary library;
    QTemporaryDir archives;
};

// The reason of the unzipFailed the call throws; empty when it throws
// nothing or something else.
QString unzipFailure(const std::function<void()>& action)
{
    // ImportError comes first because only it has a code to look at. Any other error comes back
    // with "other: " in front, so that a comparison with an expected reason fails and shows what
    // was thrown instead.
    try {
        action();
    } catch (const ImportError& error) {
        return error.code() == ImportError::Code::unzipFailed ? error.text() : "other: " + error.codeName();
    } catch (const std::exception& error) {
        return QString("other: ") + error.what();
    }
    return QString();
}

TEST(ImportArchiveTest, UnpacksFilesAndFoldersUserOnlyWhateverTheArchiveSays)
{
    // The member "./audios/deep/b.m4a" has no folder members of its own: unzip has to make both
    // parents and drop the leading "./".
    ArchiveBed bed;
    test::ZipBuilder(bed.archive())
        .file("Journal.json", "{}")
        .folder("photos/")
        .file("photos/a.jpg", "jpeg")
        .file("./audios/deep/b.m4a", "audio")
        .close();

    ImportArchive::unzip(bed.archive(), bed.work());

    EXPECT_EQ(test::snapshot(bed.work()), (test::Tree{{"Journal.json", "{}"},
                                                      {"audios", "<folder>"},
                                                      {"audios/deep", "<folder>"},
                                                      {"audios/deep/b.m4a", "audio"},
                                                      {"photos", "<folder>"},
                                                      {"photos/a.jpg", "jpeg"}}));
    // Folders it was never told about, like audios/deep, need the same 0700 as the work folder,
    // and files get 0600: nothing for group or others.
    EXPECT_EQ(fileModeOf(bed.work()), 0700u);
    EXPECT_EQ(fileModeOf(bed.work() + "/audios/deep"), 0700u);
    EXPECT_EQ(fileModeOf(bed.work() + "/photos/a.jpg"), 0600u);
}

TEST(ImportArchiveTest, RefusesHostileArchivesAndLeavesEverythingOutsideAsItWas)
{
    // A zip name holds at most 65,535 bytes: as deep a chain as one can hold.
    QByteArray chain;
    // 30,000 levels of two bytes make 60,000 bytes, and "x.txt" brings the name to 60,005, still
    // within what a zip name can hold.
    for (int level = 0; level < 30'000; ++level) {
        chain += "d/";
    }
    // Each case builds its archive in a bed of its own. Limits left as {} are the defaults, so
    // those cases must be refused without any help from a tightened limit.
    const struct {
        const char* what;
        std::function<void(const ArchiveBed&)> build;
        ImportArchive::Limits limits;
        QString reason;
    } cases[] = {
        {"climbing out",
         [](const ArchiveBed& bed) {
             // The harmless member comes first, so a refusal at the second one must also undo
             // whatever was already unpacked.
             test::ZipBuilder(bed.archive()).file("ok.txt", "x").file("../evil.txt", "x");
         },
         {},
         "../evil.txt would be written outside the import folder"},
        {"climbing out from a folder",
         [](const ArchiveBed& bed) { test::ZipBuilder(bed.archive()).file("a/../../evil.txt", "x"); },
         {},
         "a/../../evil.txt would be written outside the import folder"},
        {"absolute name",
         [](const ArchiveBed& bed) { test::ZipBuilder(bed.archive()).file("/etc/cron.d/evil", "* * * * *"); },
         {},
         "/etc/cron.d/evil would be written outside the import folder"},
        {"too many members",
         [](const ArchiveBed& bed) {
             test::ZipBuilder zip(bed.archive());
             for (int i = 0; i < 300; ++i) {
                 zip.file("m" + QByteArray::number(i), "x");
             }
         },
         {.maxMembers = 200},
         "it holds more than 200 files"},
        {"expands without bound",
         [](const ArchiveBed& bed) { test::ZipBuilder(bed.archive()).zeros("zeros.bin", 250 * megabyte); },
         {.maxBytes = 50 * megabyte},
         "it would unpack to more than 50 MB"},
        {"more than the free space",
         [](const ArchiveBed& bed) { test::ZipBuilder(bed.archive()).zeros("zeros.bin", 20 * megabyte); },
         {.freeSpace =
              [](const QString&) {
                  // Reports 1,034 MB free, yet the expected reason speaks of 10 MB: 1,024 MB are
                  // held back as a reserve. The 20 MB of zeros would fit on the disk but not in
                  // what is left above the reserve.
                  return std::optional<qint64>(1024 * megabyte + 10 * megabyte);
              }},
         "it would unpack to more than 10 MB"},
        {"folder chain",
         [&chain](const ArchiveBed& bed) { test::ZipBuilder(bed.archive()).file(chain + "x.txt", "x"); },
         {},
         "it nests folders more than 64 levels deep"},
        {"password-protected",
         [](const ArchiveBed& bed) { test::ZipBuilder(bed.archive(), "secret").file("Journal.json", "{}"); },
         {},
         "the archive is password-protected"},
        {"truncated",
         [](const ArchiveBed& bed) {
             // The builder is a temporary that is gone at the end of this statement, before the
             // file is measured and halved below.
             test::ZipBuilder(bed.archive()).file("Journal.json", QByteArray(4000, 'j')).file("b.txt", "b");
             QFile file(bed.archive());
             // Half the file is lost from its end, where a zip keeps its central directory. A
             // failed ASSERT here leaves only the lambda, and the case then goes on with the
             // archive as it is.
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         {},
         "the file is damaged or not a zip archive"},
        {"a sparse file of zeros",
         [](const ArchiveBed& bed) {
             QFile file(bed.archive());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Growing the file by resize writes no data, so 4 GB cost hardly any disk where the
             // file system supports holes. Its size alone must not make unzip accept it or read on
             // without end.
             ASSERT_TRUE(file.resize(4LL * 1024 * megabyte));
         },
         {},
         "the file is damaged or not a zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBed bed;
        c.build(bed);
        // Taken after the build, so that it differs from the later snapshot only by what unzip
        // did.
        const test::Tree before = test::snapshot(bed.root());

        // The empty third argument is a stop token without a source, which never asks for a stop.
        EXPECT_EQ(unzipFailure([&] { ImportArchive::unzip(bed.archive(), bed.work(), {}, c.limits); }),
                  c.reason);

        EXPECT_FALSE(QFileInfo::exists(bed.work()));
        EXPECT_EQ(test::snapshot(bed.root()), before);
        // An absolute name would land outside the bed, where no snapshot looks, so this path is
        // checked by itself.
        EXPECT_FALSE(QFileInfo::exists("/etc/cron.d/evil"));
    }
}

TEST(ImportArchiveTest, SkipsLinksSoNoMemberLeadsOutside)
{
    ArchiveBed bed;
    const QString outside = bed.library.path("outside.txt");
    // The order matters: if the link "photos" to "/" were made, the next member would be written
    // through it to /evil.txt. With the link skipped, photos becomes an ordinary folder.
    test::ZipBuilder(bed.archive())
        .symlink("photos", "/")
        .file("photos/evil.txt", "inside after all")
        .symlink("passwd", "/etc/passwd")
        .hardlink("hard.txt", outside.toUtf8())
        .file("Journal.json", "{}")
        .close();
    // This archive unpacks successfully and the work folder lies under the root, so the root as a
    // whole changes. The canary and the library are compared one by one instead.
    const test::Tree canary = test::snapshot(bed.canary());
    const test::Tree library = test::snapshot(bed.library.libraryFolder());

    ImportArchive::unzip(bed.archive(), bed.work());

    const test::Tree unpacked = test::snapshot(bed.work());
    // A snapshot gives a link as contents that start with "<link>", so this finds a link at any
    // depth.
    for (const auto& [path, contents] : unpacked) {
        EXPECT_FALSE(contents.startsWith("<link>")) << path.toStdString();
    }
    EXPECT_EQ(unpacked.at("photos"), "<folder>");
    EXPECT_EQ(unpacked.at("photos/evil.txt"), "inside after all");
    EXPECT_FALSE(unpacked.contains("passwd"));
    // Zip has no hard links: the member arrives as an empty file of its own.
    EXPECT_EQ(unpacked.count("hard.txt") ? unpacked.at("hard.txt") : QByteArray(), QByteArray());
    EXPECT_EQ(unpacked.at("Journal.json"), "{}");
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_EQ(test::snapshot(bed.canary()), canary);
    EXPECT_EQ(test::snapshot(bed.library.libraryFolder()), library);
}

TEST(ImportArchiveTest, ReadsNamesAsUtf8ElseAsTheDosCodePage)
{
    // Three kinds of name: valid UTF-8; a lone 0x8a, which is no UTF-8 but is è in code page 437;
    // and 0xff 0xfe, which never occur in UTF-8 but are a no-break space and a black square in
    // that code page.
    const QByteArray utf8 = "Caf\xc3\xa9.txt";
    const QByteArray cp437 = "Cr\x8a"
                             "me.txt";
    const QByteArray invalid = "\xff\xfe.txt";
    // The same three members are written twice, once with their names unflagged and once flagged
    // as UTF-8. Only unflagged names may fall back to the code page.
    const struct {
        test::ZipBuilder::Names names;
        QStringList unpacked;
    } cases[] = {
        {test::ZipBuilder::Names::raw,
         {QString::fromUtf8("Caf\u00e9.txt"), QString::fromUtf8("Cr\u00e8me.txt"),
          QString::fromUtf8("\u00a0\u25a0.txt")}},
        // A name flagged as UTF-8 that is not is skipped, and the rest kept.
        {test::ZipBuilder::Names::utf8Flagged, {QString::fromUtf8("Caf\u00e9.txt")}},
    };
    for (const auto& c : cases) {
        ArchiveBed bed;
        test::ZipBuilder(bed.archive(), {}, c.names)
            .file(utf8, "a")
            .file(cp437, "b")
            .file(invalid, "c")
            .close();

        ImportArchive::unzip(bed.archive(), bed.work());

        EXPECT_EQ(test::pathsOf(test::snapshot(bed.work())), c.unpacked);
    }
}

TEST(ImportArchiveTest, AStopRemovesTheFolder)
{
    ArchiveBed bed;
    test::ZipBuilder(bed.archive()).file("Journal.json", "{}").close();
    std::stop_source stop;
    // The stop is requested before unzip starts, so the outcome does not depend on timing.
    stop.request_stop();

    EXPECT_THROW(ImportArchive::unzip(bed.archive(), bed.work(), stop.get_token()), JournalError);

    EXPECT_FALSE(QFileInfo::exists(bed.work()));
}

TEST(ImportArchiveTest, RecognisesZipArchivesByExtensionOrFirstBytes)
{
    ArchiveBed bed;
    // This archive has a member and so starts with a member's header: its bytes give it away
    // although its extension does not.
    test::ZipBuilder(bed.archive("export.dat")).file("Journal.json", "{}").close();
    test::ZipBuilder(bed.archive("empty.bin")).close();
    // Three bytes, one short of the four-byte signature, so a check must not take a partial match
    // or read past the end.
    writeFile(bed.archive("short.bin"), "PK\x03");
    writeFile(bed.archive("Journal.json"), "{\"entries\": []}");
    ASSERT_EQ(::mkfifo(QFile::encodeName(bed.archive("pipe")).constData(), 0600), 0);

    const struct {
        const char* name;
        bool isZip;
    } cases[] = {
        {"EXPORT.ZIP", true},                         // by its name alone: there is no such file
        {"export.dat", true},   {"empty.bin", false}, // an empty archive starts with its end record
        {"short.bin", false},   {"Journal.json", false},
        {"missing.bin", false}, {"pipe", false}, // read without waiting for a writer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportArchive::isZip(bed.archive(c.name)), c.isZip) << c.name;
    }
}

} // namespace

} // namespace jg
