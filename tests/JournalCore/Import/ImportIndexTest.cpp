/*
 * Checks how the index of earlier imports, a map from a source's key to an entry ID, is saved,
 * loaded and recovered. Saving keeps the previous file as a backup; loading falls back on that
 * backup, sets damaged files aside in .corrupt, and adds the records of the import journal whose
 * entries exist. Damage and a file that merely cannot be opened must stay apart, since only a
 * damaged file may be moved. The tests work on real files in a library of their own and often load
 * twice, because a load can itself change what is on disk.
 */
#include "JournalCore/Import/ImportIndex.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Import/ImportIndexJournal.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"
#include "support/ImportPrinters.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString firstID = "2025-03-14_081530_abc";
const QString secondID = "2025-03-14_091530_def";

// GoogleTest makes a new fixture for each test, so every test starts with a fresh library and no
// index.
class ImportIndexTest : public ::testing::Test {
protected:
    EntryStore& store() { return library.store(); }
    QString indexPath() { return ImportIndex::url(store()); }
    QString importsFolder() { return QFileInfo(indexPath()).path(); }
    QStringList corruptNames() { return namesIn(importsFolder() + "/.corrupt"); }

    // Static and without a store, so that cases with a library of their own can use it too.
    static ImportIndex indexOf(std::initializer_list<std::pair<const QString, QString>> items,
                               qint64 version = 1)
    {
        // The pairs have a const key because they pass through std::map, from which QMap is built.
        // Of two pairs with the same key the first would be kept.
        return ImportIndex{version, QMap<QString, QString>(items)};
    }

    test::ExportTestLibrary library;
};

TEST_F(ImportIndexTest, AMissingIndexLoadsEmptyAndWritesNothing)
{
    const ImportIndexLoad loaded = ImportIndex::load(store());

    EXPECT_EQ(indexPath(), library.libraryFolder() + "/imports/index.json");
    EXPECT_EQ(loaded.index, ImportIndex{});
    EXPECT_EQ(loaded.index.schemaVersion, 1);
    EXPECT_EQ(loaded.problem, std::nullopt);
    // Loading must not even create the folder: a library that never imported anything stays
    // untouched.
    EXPECT_FALSE(QFileInfo::exists(importsFolder()));
}

TEST_F(ImportIndexTest, SavesSortedKeepsThePreviousAsBackupAndCarriesTheVersion)
{
    // Version 7 differs from the default of 1, so the test would notice a save that wrote its own
    // version over the one it was given.
    indexOf({{"dayone:b", firstID}}, 7).save(store());
    // Read before the second save replaces the file, to be compared byte for byte with the backup.
    const QByteArray first = readFile(indexPath());
    const ImportIndex second = indexOf({{"dayone:b", firstID}, {"dayone:a", secondID}}, 7);
    second.save(store());

    const QByteArray written = readFile(indexPath());
    EXPECT_EQ(readFile(indexPath() + ".bak"), first);
    // The order is checked in the bytes, since a loaded map is sorted anyway. Both the outer keys
    // and the items have to be in order.
    EXPECT_LT(written.indexOf("\"items\""), written.indexOf("\"schemaVersion\""));
    EXPECT_LT(written.indexOf("dayone:a"), written.indexOf("dayone:b"));
    EXPECT_EQ(ImportIndex::load(store()).index, second);
    EXPECT_EQ(ImportIndex::load(store()).index.schemaVersion, 7);
}

TEST_F(ImportIndexTest, ADamagedIndexIsRepairedFromAGoodBackup)
{
    indexOf({{"dayone:a", firstID}}).save(store());
    // The second save turns the first index into the backup, so the backup knows only dayone:a.
    indexOf({{"dayone:a", firstID}, {"dayone:b", secondID}}).save(store());
    writeFile(indexPath(), "{\"items\": {\"dayone:a\": ");

    const ImportIndexLoad loaded = ImportIndex::load(store());

    // The repair is one save behind: dayone:b is lost, and still no problem is reported.
    EXPECT_EQ(loaded.index, indexOf({{"dayone:a", firstID}}));
    EXPECT_EQ(loaded.problem, std::nullopt);
    // The load also writes the good copy back, so the next load finds a sound index without
    // another repair.
    EXPECT_EQ(readFile(indexPath()), readFile(indexPath() + ".bak"));
    ASSERT_EQ(corruptNames().size(), 1);
    EXPECT_TRUE(corruptNames().first().startsWith("index.json."));
}

// Without a usable copy an import would make every entry again: the loss is
// said, the damaged file is set aside so that it never becomes the backup,
// and every load says so until an index is saved again.
TEST_F(ImportIndexTest, AnIndexWithoutAUsableCopyIsSetAsideAndReported)
{
    // An empty backup means that no .bak file is written. detailPart is only a piece of the
    // message, enough to show which field or kind of damage was named.
    const struct {
        const char* what;
        QByteArray index;
        QByteArray backup;
        const char* detailPart;
    } cases[] = {
        {"no version",
         R"({"items": {"dayone:a": "2025-03-14_081530_abc"}})",
         {},
         "keyNotFound at schemaVersion"},
        {"damaged backup too", "{", "[]", "it is damaged"},
        {"fractional version", R"({"items": {}, "schemaVersion": 1.5})", {}, "schemaVersion"},
        {"version as text", R"({"items": {}, "schemaVersion": "1"})", {}, "typeMismatch at schemaVersion"},
        {"items as a list", R"({"items": [], "schemaVersion": 1})", {}, "typeMismatch at items"},
        {"an id that is a number", R"({"items": {"dayone:a": 7}, "schemaVersion": 1})", {}, "items.dayone:a"},
        {"NaN", R"({"items": {}, "schemaVersion": NaN})", {}, "it is damaged"},
        {"deep nesting", QByteArray(10 * 1024 * 1024, '['), {}, "it is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each case, so that the .corrupt folder holds only this case's files
        // when they are counted.
        test::ExportTestLibrary fresh;
        const QString path = ImportIndex::url(fresh.store());
        writeFile(path, c.index);
        if (!c.backup.isEmpty()) {
            writeFile(path + ".bak", c.backup);
        }

        const ImportIndexLoad loaded = ImportIndex::load(fresh.store());

        EXPECT_EQ(loaded.index, ImportIndex{});
        ASSERT_TRUE(loaded.problem);
        EXPECT_EQ(loaded.problem->kind, ImportProblemKind::indexUnreadable);
        EXPECT_TRUE(loaded.problem->detail.contains(c.detailPart)) << loaded.problem->detail.toStdString();
        // Both files are moved, not copied: the index alone makes one name in .corrupt, index and
        // backup make two.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
        EXPECT_EQ(namesIn(QFileInfo(path).path() + "/.corrupt").size(), c.backup.isEmpty() ? 1 : 2);
        // By now there is no index file, just as in a library that never imported, yet the loss
        // must still be reported.
        EXPECT_TRUE(ImportIndex::load(fresh.store()).problem);

        indexOf({{"dayone:b", secondID}}).save(fresh.store());
        // No index was in place when this save began, so there was nothing to keep as a backup.
        EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
        EXPECT_EQ(ImportIndex::load(fresh.store()).index, indexOf({{"dayone:b", secondID}}));
        EXPECT_EQ(ImportIndex::load(fresh.store()).problem, std::nullopt);
    }
}

TEST_F(ImportIndexTest, AnIndexThatCannotBeReadNowIsReportedAndLeftAlone)
{
    indexOf({{"dayone:a", firstID}}).save(store());
    const QByteArray bytes = readFile(indexPath());
    FaultyFileSystemCalls calls;
    // Only opening fails; the bytes on disk are good. Setting the file aside for that would throw
    // away a sound index over a passing error.
    calls.failOpen("index.json", EACCES);

    const ImportIndexLoad loaded = ImportIndex::load(store(), calls);

    EXPECT_EQ(loaded.index, ImportIndex{});
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->kind, ImportProblemKind::indexUnreadable);
    // Read without the faulty calls, so this sees the real file.
    EXPECT_EQ(readFile(indexPath()), bytes);
    EXPECT_TRUE(corruptNames().isEmpty());
}

TEST_F(ImportIndexTest, AnEarlierImportCountsWhileTheEntrysRecordIsOnDisk)
{
    library.addTyped(firstID, march14(8, 15, 30), "Kept", "text");
    library.addTyped(secondID, march14(9, 15, 30), "Deleted", "text");
    const QString purgedID = "2025-03-14_101530_ghj";
    library.addTyped(purgedID, march14(10, 15, 30), "Purged", "text");
    // A deleted entry keeps its record and still counts as imported, so a new import does not
    // bring it back. Purging removes the record, and the key becomes free again.
    store().markDeleted(secondID, march14(12));
    store().purge(purgedID);
    // The last two values are not entry IDs. They must be turned down as such, and the first must
    // not be followed as a path.
    const ImportIndex index = indexOf({{"kept", firstID},
                                       {"deleted", secondID},
                                       {"purged", purgedID},
                                       {"not an id", "../../etc/passwd"},
                                       {"malformed", "2025-03-14"}});

    EXPECT_EQ(index.importedEntryID("kept", store()), firstID);
    EXPECT_EQ(index.importedEntryID("deleted", store()), secondID);
    EXPECT_EQ(index.importedEntryID("purged", store()), std::nullopt);
    EXPECT_EQ(index.importedEntryID("not an id", store()), std::nullopt);
    EXPECT_EQ(index.importedEntryID("malformed", store()), std::nullopt);
    EXPECT_EQ(index.importedEntryID("never recorded", store()), std::nullopt);
}

// What a run noted before each entry it made counts as soon as the entry is
// there: the file is older than the journal, whose last line a crash may have
// cut short.
TEST_F(ImportIndexTest, LoadingTakesInTheJournalOfEntriesThatCameIntoPlace)
{
    library.addTyped(firstID, march14(8, 15, 30), "Saved", "text");
    library.addTyped(secondID, march14(9, 15, 30), "Noted", "text");
    const QString neverMade = "2025-03-14_101530_ghj";
    // The saved index links "again" to an entry that does not exist; the journal below gives it a
    // real one, and the later record has to win.
    indexOf({{"saved", firstID}, {"again", neverMade}}).save(store());
    {
        // The block closes the journal before the test appends to the same file by hand.
        ImportIndexJournal journal(store(), FileSystemCalls::posix());
        journal.append("again", secondID);
        // The key holds a space and a line break, which must not split the record although the
        // journal is made of lines.
        journal.append("made/with spaces\nand a line break", secondID);
        // A whole record, but its entry was never made: it is read and counted, yet must not enter
        // the index.
        journal.append("cut off", neverMade);
    }
    QFile file(ImportIndexJournal::url(store()));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // No line break at the end, as after a crash in the middle of a write.
    file.write(firstID.toUtf8() + " half a li");
    file.close();

    const ImportIndexLoad loaded = ImportIndex::load(store());

    EXPECT_EQ(
        loaded.index,
        indexOf({{"saved", firstID}, {"again", secondID}, {"made/with spaces\nand a line break", secondID}}));
    // The three whole records count, including the one without an entry; the half line does not.
    EXPECT_EQ(loaded.journalRecords, 3);
    EXPECT_EQ(loaded.problem, std::nullopt);

    // A run appending after the cut line starts a line of its own.
    {
        ImportIndexJournal journal(store(), FileSystemCalls::posix());
        journal.append("after the cut", firstID);
    }
    // Had the new record been joined to the half line, it would not come back as a record with
    // this key and ID.
    EXPECT_EQ(ImportIndexJournal::read(store()).last(),
              (ImportIndexJournal::Record{"after the cut", firstID}));
    ImportIndexJournal(store(), FileSystemCalls::posix()).remove();
    EXPECT_EQ(ImportIndex::load(store()).journalRecords, 0);
    // The index was saved only once, so there is no backup, and loading with the journal has left
    // no other file behind.
    EXPECT_EQ(namesIn(importsFolder()), QStringList{"index.json"});
}

} // namespace

} // namespace jg
