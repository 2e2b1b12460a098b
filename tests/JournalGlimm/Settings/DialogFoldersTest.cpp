/*
 * Pins down how a chooser's start folder follows from its last pick, which is kept as text in the
 * standard preferences. A store on a temporary file is installed as the standard one, so remember
 * and startFolder work through it while the test reads and writes the same store directly. The
 * home folder is the answer whenever the stored value is absent, is not text or no longer names a
 * folder.
 */
#include "JournalGlimm/Settings/DialogFolders.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace jg {

using DialogFolders::Chooser;

TEST(DialogFoldersTest, AChooserOpensWhereItLastPickedWhileThatIsAFolderElseAtHome)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto preferences = PreferencesStore::open(root.filePath(QStringLiteral("preferences.json")));
    // DialogFolders is handed no store, so this swap has to come before its first call.
    PreferencesStore::replaceStandard(preferences);
    const QString photos = root.filePath(QStringLiteral("Pictures"));
    const QString gone = root.filePath(QStringLiteral("Gone"));
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(QDir().mkpath(gone));

    EXPECT_EQ(DialogFolders::startFolder(Chooser::photos), QDir::homePath()) << "nothing picked yet";

    // A picked file, even one a save chooser has yet to write, counts by its folder.
    DialogFolders::remember(Chooser::photos, photos + QStringLiteral("/beach.jpg"));
    EXPECT_EQ(DialogFolders::startFolder(Chooser::photos), photos);
    DialogFolders::remember(Chooser::photos, QString());
    EXPECT_EQ(DialogFolders::startFolder(Chooser::photos), photos) << "an empty pick changes nothing";
    EXPECT_EQ(DialogFolders::startFolder(Chooser::journalExport), QDir::homePath())
        << "each chooser keeps its own folder";

    // A picked folder counts as itself, until it is gone.
    DialogFolders::remember(Chooser::journalExport, gone);
    EXPECT_EQ(DialogFolders::startFolder(Chooser::journalExport), gone);
    EXPECT_EQ(preferences->string(DialogFolders::key(Chooser::journalExport)), gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_EQ(DialogFolders::startFolder(Chooser::journalExport), QDir::homePath());

    // The 7 stands where a path belongs; startFolder must treat it like no pick at all.
    preferences->setInteger(DialogFolders::key(Chooser::entryExport), 7);
    EXPECT_EQ(DialogFolders::startFolder(Chooser::entryExport), QDir::homePath()) << "not a text";
}

} // namespace jg
