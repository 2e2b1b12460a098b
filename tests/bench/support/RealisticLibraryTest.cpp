#include "bench/support/RealisticLibrary.h"

#include "JournalCore/Library/EntryStore.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace jg {

// The launch figures are only worth their library: records of the sizes a
// journal holds, every one readable by the store, the tombstones left out.
TEST(RealisticLibrary, RecordsStayBetweenTwoAndSixKilobytesAndTheStoreReadsThemAll)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const int count = 300;
    const QString folder = bench::realisticLibrary(scratch.filePath(QStringLiteral("library")), count);

    int records = 0;
    QDirIterator it(folder + QStringLiteral("/entries"), {QStringLiteral("entry.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo record(it.next());
        EXPECT_GE(record.size(), 2 * 1024) << qPrintable(record.filePath());
        EXPECT_LE(record.size(), 6 * 1024) << qPrintable(record.filePath());
        EXPECT_TRUE(QFile::exists(record.path() + QStringLiteral("/entry.md"))) << qPrintable(record.path());
        ++records;
    }
    EXPECT_EQ(records, count);

    EntryStore store(folder);
    const QList<Entry> listed = store.listAll();
    EXPECT_EQ(listed.size(), count - bench::realisticTombstones(count));
    EXPECT_EQ(store.listAll(true).size(), count);
    QSet<QString> languages;
    for (const Entry& entry : listed) {
        languages.insert(entry.language.value_or(QString()));
    }
    EXPECT_TRUE(languages.contains(QStringLiteral("ja")) && languages.contains(QStringLiteral("de")));
}

// A completed library is reused as it is, even when asked for another size.
TEST(RealisticLibrary, ACompletedFolderIsNotWrittenAgain)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString folder = bench::realisticLibrary(scratch.filePath(QStringLiteral("library")), 3);
    bench::realisticLibrary(folder, 60);
    EXPECT_EQ(EntryStore(folder).listAll(true).size(), 3);
}

} // namespace jg
