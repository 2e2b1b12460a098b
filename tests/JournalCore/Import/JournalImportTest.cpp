/*
 * Runs `JournalImport::prepare` on folders, plain files and zip archives, and checks both the
 * prepared items and what is left on disk. Each test builds its sources below its own temporary
 * root, and the fixture points `PrivateScratch` at a folder in that root, so the contents of the
 * scratch folder can be compared as an exact list. That list is checked after `cleanup`, after a
 * failed import and after `ScratchSweep::sweepStale`. The last tests repeat this with an archive
 * nested deeper than a path can name.
 */
#include "JournalCore/Import/JournalImport.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "support/EntryStoreFixtures.h"
#include "support/FileModes.h"
#include "support/ImportPrinters.h"
#include "support/LogRecorder.h"
#include "support/ZipFixtures.h"

#include <climits>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QByteArray journalJSON =
    R"({"entries": [{"uuid": "A1", "creationDate": "2023-03-05T23:30:00Z", "text": "Hello"}]})";

// GoogleTest makes a new fixture object for each test, so every test starts with an empty root and
// leaves nothing for the next one.
class JournalImportTest : public ::testing::Test {
protected:
    // The override has to be in place before the first `prepare`, or the work folders would not
    // appear where `scratchNames` looks.
    void SetUp() override { PrivateScratch::setFolderOverride(scratch()); }
    // TearDown runs before the members are destroyed, so the override stops naming this test's
    // folder before `m_root` deletes it.
    void TearDown() override { PrivateScratch::setFolderOverride(QString()); }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString scratch() const { return path("scratch"); }
    // What is in the scratch folder, lock files included.
    QStringList scratchNames() const { return namesIn(scratch()); }

    // The `photos/` member is a bare folder, so unpacking has to cope with a folder as well as a
    // file.
    void zipExport(const QString& relative) const
    {
        test::ZipBuilder(path(relative)).file("Journal.json", journalJSON).folder("photos/").close();
    }

    // A successful import gives nullopt, which equals no expected error, so an unexpected success
    // fails the comparison. Exceptions of other types are not caught and fail the test by
    // themselves.
    static std::optional<ImportError> importErrorOf(ImportFormat format, const QString& source)
    {
        try {
            JournalImport::prepare(format, source);
        } catch (const ImportError& error) {
            return error;
        }
        return std::nullopt;
    }

private:
    QTemporaryDir m_root;
};

TEST_F(JournalImportTest, ReadsFoldersAndPlainFilesWhereTheyAre)
{
    // `x.zip` is a folder here, so a choice made by the suffix alone would fail this test.
    writeFile(path("x.zip/Journal.json"), journalJSON);
    writeFile(path("Journal.json"), journalJSON);
    for (const QString& source : QStringList{path("x.zip"), path("Journal.json")}) {
        const auto prepared = JournalImport::prepare(ImportFormat::dayOne, source);

        EXPECT_EQ(prepared->format(), ImportFormat::dayOne);
        EXPECT_EQ(prepared->sourceURL(), source);
        ASSERT_EQ(prepared->items().size(), 1);
        EXPECT_EQ(prepared->items().first().body, "Hello");
        // Nothing was unpacked, so there is no work folder, and `cleanup` must then leave the
        // user's own source in place.
        EXPECT_EQ(prepared->workFolder(), std::nullopt);
        prepared->cleanup();
        EXPECT_TRUE(QFileInfo::exists(source));
    }
}

TEST_F(JournalImportTest, UnpacksAnArchiveIntoAPrivateWorkFolderUntilCleanup)
{
    // One name has its suffix in capitals and the other has no zip suffix, yet both must be
    // unpacked.
    zipExport("EXPORT.ZIP");
    zipExport("export.dat");
    for (const QString& name : QStringList{"EXPORT.ZIP", "export.dat"}) {
        SCOPED_TRACE(name.toStdString());
        // Given with a detour: the source is the cleaned path.
        const auto prepared = JournalImport::prepare(ImportFormat::dayOne, path("sub/../" + name));

        // No folder `sub` is ever made, so the `..` has to be resolved in the text of the path and
        // not by the file system.
        EXPECT_EQ(prepared->sourceURL(), path(name));
        ASSERT_EQ(prepared->items().size(), 1);
        ASSERT_TRUE(prepared->workFolder());
        const QString work = *prepared->workFolder();
        EXPECT_EQ(QFileInfo(work).path(), scratch());
        EXPECT_TRUE(QFileInfo(work).fileName().startsWith("JournalGlimmImport-"));
        EXPECT_EQ(fileModeOf(work), 0700u);
        EXPECT_EQ(readFile(work + "/Journal.json"), journalJSON);
        EXPECT_TRUE(prepared->items().first().key.startsWith("dayone:"));

        // A second `cleanup` must do no harm. The lock file has to go as well, because the scratch
        // listing below includes it while `prepared` still exists.
        prepared->cleanup();
        prepared->cleanup();
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_EQ(scratchNames(), QStringList());
    }
}

TEST_F(JournalImportTest, FailsWithTheReasonAndLeavesNoWorkFolder)
{
    // In spite of its name this archive holds the usual journal with one entry. The case that uses
    // it asks for the other format, which must find no entries in it.
    zipExport("empty-source.zip");
    test::ZipBuilder(path("nothing.zip")).file("readme.txt", "no journal here").close();
    test::ZipBuilder(path("evil.zip")).file("../evil.txt", "x").close();
    // A zip without members consists of its end record alone, so it does not begin with the
    // signature of a file member. The next file stops one byte short of that four-byte signature.
    test::ZipBuilder(path("empty.bin")).close();
    writeFile(path("short.bin"), "PK\x03");
    const struct {
        const char* what;
        ImportFormat format;
        QString source;
        ImportError error;
    } cases[] = {
        {"missing", ImportFormat::dayOne, path("gone/export.zip"), ImportError::notFound("export.zip")},
        {"nothing usable", ImportFormat::dayOne, path("nothing.zip"),
         ImportError::noEntries(ImportFormat::dayOne)},
        {"other format", ImportFormat::appleJournal, path("empty-source.zip"),
         ImportError::noEntries(ImportFormat::appleJournal)},
        {"hostile", ImportFormat::dayOne, path("evil.zip"),
         ImportError::unzipFailed("../evil.txt would be written outside the import folder")},
        // Not archives by their first bytes: handed to the reader as they are.
        {"empty archive", ImportFormat::dayOne, path("empty.bin"), ImportError::unsupportedFile("empty.bin")},
        {"three bytes", ImportFormat::dayOne, path("short.bin"), ImportError::unsupportedFile("short.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(importErrorOf(c.format, c.source), c.error);
        EXPECT_EQ(scratchNames(), QStringList());
    }
    // Seen from a work folder, `../evil.txt` is a file directly in the scratch folder. Both that
    // place and the one above it are checked.
    EXPECT_FALSE(QFileInfo::exists(path("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(scratch() + "/evil.txt"));
}

TEST_F(JournalImportTest, StaleWorkFoldersGoWhileLiveOnesStay)
{
    zipExport("export.zip");
    auto live = JournalImport::prepare(ImportFormat::dayOne, path("export.zip"));
    auto released = JournalImport::prepare(ImportFormat::dayOne, path("export.zip"));
    // The path is taken first because `reset` leaves the pointer null. No `cleanup` is called on
    // this import, unlike on `live`.
    const QString releasedFolder = *released->workFolder();
    released.reset();
    // What a killed import left: a folder, with or without its lock file.
    const QString killed =
        scratch() + "/JournalGlimmImport-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeFile(killed + "/Journal.json", journalJSON);
    writeFile(killed + ".lock", "");
    // The rest of this name is not a UUID and there is no lock file, yet the folder must go. The
    // file below lacks the prefix and must stay.
    writeFile(scratch() + "/JournalGlimmImport-orphan/Journal.json", journalJSON);
    writeFile(scratch() + "/other-scratch.tmp", "kept");

    EXPECT_EQ(ScratchSweep::sweepStale(), 3);

    const QString liveName = QFileInfo(*live->workFolder()).fileName();
    EXPECT_EQ(scratchNames(), (QStringList{liveName, liveName + ".lock", "other-scratch.tmp"}));
    EXPECT_FALSE(QFileInfo::exists(releasedFolder));
    live->cleanup();
    EXPECT_EQ(scratchNames(), QStringList{"other-scratch.tmp"});
}

// A member below 20 folders of 210 characters each: its path in any folder is
// longer than a path may be, so it can only be written and removed one folder
// at a time.
QByteArray memberBeyondThePathLimit()
{
    QByteArray name;
    for (int level = 0; level < 20; ++level) {
        // The number has ten digits at every level, so each folder name has 210 characters and
        // differs from the others. With the slashes that makes 20 * 211 = 4220 characters, and
        // 4229 with the file name.
        name += QByteArray(200, 'f') + QByteArray::number(1000000000 + level) + '/';
    }
    return name + "zeros.bin";
}

TEST_F(JournalImportTest, AnArchiveNestedBeyondThePathLimitLeavesNothingBehind)
{
    const QByteArray deep = memberBeyondThePathLimit();
    // Checks the premise: where PATH_MAX is larger than this, the rest of the test would prove
    // nothing.
    ASSERT_GT(scratch().size() + deep.size(), PATH_MAX);
    test::ZipBuilder(path("export.zip")).file("Journal.json", journalJSON).zeros(deep, 64 * 1024).close();
    test::ZipBuilder(path("nothing.zip")).zeros(deep, 64 * 1024).close();
    // The deep member stands before the hostile one, so the import may fail when the deep tree is
    // already on disk.
    test::ZipBuilder(path("hostile.zip")).zeros(deep, 64 * 1024).file("../evil.txt", "x").close();

    const auto prepared = JournalImport::prepare(ImportFormat::dayOne, path("export.zip"));
    ASSERT_TRUE(prepared->workFolder());
    EXPECT_TRUE(QFileInfo::exists(*prepared->workFolder() + "/Journal.json"));
    prepared->cleanup();
    EXPECT_EQ(scratchNames(), QStringList());

    EXPECT_EQ(importErrorOf(ImportFormat::dayOne, path("nothing.zip")),
              ImportError::noEntries(ImportFormat::dayOne));
    EXPECT_EQ(scratchNames(), QStringList());
    EXPECT_EQ(importErrorOf(ImportFormat::dayOne, path("hostile.zip")),
              ImportError::unzipFailed("../evil.txt would be written outside the import folder"));
    EXPECT_EQ(scratchNames(), QStringList());
}

TEST_F(JournalImportTest, ASweepRemovesAKilledImportNestedBeyondThePathLimitOnce)
{
    test::ZipBuilder(path("export.zip")).zeros(memberBeyondThePathLimit(), 64 * 1024).close();
    // What a killed import left: an unpacked archive without its lock file.
    ImportArchive::unzip(path("export.zip"), scratch() + "/JournalGlimmImport-" +
                                                 QUuid::createUuid().toString(QUuid::WithoutBraces));
    const test::LogRecorder logs;

    // The whole tree counts as one removal, however many folders it has. The second sweep finds
    // nothing and must add no log line.
    EXPECT_EQ(ScratchSweep::sweepStale(), 1);
    EXPECT_EQ(scratchNames(), QStringList());
    EXPECT_EQ(ScratchSweep::sweepStale(), 0);

    EXPECT_EQ(logs.linesStartingWith("scratch:"), QStringList{"scratch: removed what earlier runs left: 1"});
}

} // namespace

} // namespace jg
