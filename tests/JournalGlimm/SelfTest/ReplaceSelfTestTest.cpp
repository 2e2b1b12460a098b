/*
 * Runs the application's replace scenario on small temporary libraries and checks both what it
 * printed and what it left on disk, then tests the logging of the Edit menu within the test
 * process. The tests on entries make a library, take a snapshot of its entry files, and let a
 * ScenarioRun start the application and wait for its end. They then compare the printed lines and
 * a second snapshot with what is expected. The order matters: the first snapshot has to come
 * before the run, and the second only after the run has ended.
 */
#include "JournalGlimm/SelfTest/ReplaceSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppRun.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace jg;
using test::AppRun;

namespace {

const QString replacePrefix = QStringLiteral("self-test-replace: ");

// Every file under the library's entries folder, by relative path.
QMap<QString, QByteArray> entryFiles(const QString& library)
{
    const QDir entries(QDir(library).filePath(QStringLiteral("entries")));
    QMap<QString, QByteArray> files;
    // Hidden files and subfolders are included, so a leftover under a dot name also shows up when
    // two snapshots are compared.
    QDirIterator it(entries.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(entries.relativeFilePath(path), EntryStoreFixtures::readFile(path));
    }
    return files;
}

QStringList filesHolding(const QMap<QString, QByteArray>& files, const QByteArray& text)
{
    QStringList holding;
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Compares bytes, so upper and lower case differ: "kopiluwak" would not be found in
        // "Kopiluwak".
        if (it.value().contains(text)) {
            holding.append(it.key());
        }
    }
    return holding;
}

// A library with two entries of the user's own; `userText`, when given, is
// the text of the second.
void makeLibrary(const QString& folder, const QString& userText = {})
{
    EntryStore store(folder);
    EntryStoreFixtures::createOnMarch14(store, 8);
    Entry own = EntryStoreFixtures::sampleEntry(QStringLiteral("2025-03-14_090000_abcde"),
                                                EntryStoreFixtures::march14(9));
    if (!userText.isEmpty()) {
        own.transcript.raw = userText;
        own.title = QStringLiteral("Kopi");
    }
    store.create(own);
}

// One run of the application's replace scenario on `library`.
struct ScenarioRun {
    QTemporaryDir runtime;
    QTemporaryDir home;
    QString output;
    int exitCode = -1;
    QStringList lines;

    // The whole run happens in the constructor, so the results can be read as soon as the object
    // exists. The value of `hold` is handed on in GL_SELFTEST_HOLD.
    ScenarioRun(const QString& library, const QString& hold = {})
    {
        const QString h = home.path();
        // The session bus address names a socket that does not exist, which keeps the run away
        // from the desktop's own bus.
        AppRun run(
            runtime.path(),
            {QStringLiteral("--library"), library, QStringLiteral("--self-test-replace"),
             QStringLiteral("--no-env"), QStringLiteral("--no-keychain")},
            test::privateHomeEnvironment(h, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                              QStringLiteral("unix:path=/nonexistent/bus")},
                                             {QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                                             {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("120")},
                                             {QStringLiteral("GL_SELFTEST_HOLD"), hold}}));
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor. After a timeout the fields are still filled and the test's own
        // checks go on.
        EXPECT_TRUE(run.waitForExit());
        output = run.output();
        exitCode = run.exitCode();
        lines = test::scenarioLines(output, replacePrefix);
    }

    std::string log() const { return output.toStdString(); }
};

} // namespace

TEST(ReplaceSelfTestRunTest, ALibraryOfTheUsersOwnKeepsItsEntriesAndLosesEveryTestText)
{
    QTemporaryDir library;
    makeLibrary(library.path());
    const QMap<QString, QByteArray> before = entryFiles(library.path());

    const ScenarioRun run(library.path());

    EXPECT_EQ(run.exitCode, 0) << run.log();
    // The cut at size() - 2 below needs at least two lines, so a shorter output stops the test
    // here.
    ASSERT_GE(run.lines.size(), 2) << run.log();
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2), QStringList({"all checks passed", "complete"}))
        << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("ok replaced 10 matches in 3 entries (10 in 3)")))
        << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("ok an edit in the entry text is saved as one revision")))
        << run.log();
    // Nothing of the run is left, and the user's entries are as they were.
    const QMap<QString, QByteArray> after = entryFiles(library.path());
    // When the snapshots differ, these two checks name the files that still hold a text of the
    // run; comparing the maps alone would not.
    EXPECT_EQ(filesHolding(after, "kopiluwakselftest"), QStringList());
    EXPECT_EQ(filesHolding(after, "Teh Melati Selftest"), QStringList());
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before);
    EXPECT_EQ(EntryStore(library.path()).listAll(true).size(), 2);
}

// The user's text starts with a capital K, yet the precheck for the lower-case word is expected to
// fail, so the scenario's search takes no notice of case. The exit code stays 0 all the same.
TEST(ReplaceSelfTestRunTest, AUserEntryHoldingTheTestWordFailsThePrecheckAndIsNeverWritten)
{
    QTemporaryDir library;
    makeLibrary(library.path(), QStringLiteral("Kopiluwakselftest dari teman, enak sekali."));
    const QMap<QString, QByteArray> before = entryFiles(library.path());

    const ScenarioRun run(library.path());

    EXPECT_EQ(run.exitCode, 0) << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("FAIL the library has no 'kopiluwakselftest' yet")))
        << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("left 1 entries of the library's own out of the replace")))
        << run.log();
    // Only the seeded entries were replaced, and they are gone again.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("ok replaced 10 matches in 3 entries (10 in 3)")))
        << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("complete"))) << run.log();
    const QMap<QString, QByteArray> after = entryFiles(library.path());
    // Paths are compared before contents, so an added or lost file is told apart from a changed
    // one.
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before) << "a file of the user's entries changed";
}

TEST(ReplaceSelfTestRunTest, ScreenshotHoldsShowEachPointLightAndDarkAndPutTheAppearanceBack)
{
    QTemporaryDir library;
    // Light is stored before the run, so that a dark left behind by the last shot would be seen at
    // the end.
    const QString preferences = QDir(library.path()).filePath(QStringLiteral(".local-preferences.json"));
    {
        const std::shared_ptr<PreferencesStore> store = PreferencesStore::open(preferences);
        store->setString(QStringLiteral("appearance"), QStringLiteral("light"));
        store->flush();
    }

    const ScenarioRun run(library.path(), QStringLiteral("0.1"));

    EXPECT_EQ(run.exitCode, 0) << run.log();
    QStringList shots;
    for (const QString& line : run.lines) {
        if (line.startsWith(QStringLiteral("shot "))) {
            shots.append(line);
        }
    }
    // Three points, each light and then dark, give six lines. The lists are compared whole, so a
    // missing, repeated or reordered shot fails.
    EXPECT_EQ(shots, QStringList({"shot replace-preview-light", "shot replace-preview-dark",
                                  "shot replace-result-light", "shot replace-result-dark",
                                  "shot entry-find-light", "shot entry-find-dark"}))
        << run.log();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("all checks passed"))) << run.log();
    EXPECT_EQ(PreferencesStore::open(preferences)->string(QStringLiteral("appearance")),
              QStringLiteral("light"));
}

// The Edit menu is told by its "Find Entries" item, wherever it stands.
class ReplaceSelfTestMenuTest : public test::EnglishInterfaceTest {};

TEST_F(ReplaceSelfTestMenuTest, TheEditMenuIsWrittenWithItsSubmenusAndShortcuts)
{
    // File stands before Edit here, so taking the first menu would give the wrong one.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open…"));
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Find Entries"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    QMenu* more = edit->addMenu(QStringLiteral("More"));
    more->addAction(QStringLiteral("Find and Replace in Entry…"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
    QStringList lines;
    ReplaceSelfTest::logEditMenu(&bar, [&lines](const QString& line) { lines.append(line); });
    // The separator gives no line. A submenu is written as an item of its own before its contents,
    // and as "More" has no shortcut, its line ends with the space that would come before one.
    EXPECT_EQ(lines, QStringList({"menu Edit ▸ Find Entries Ctrl+F", "menu Edit ▸ More ",
                                  "menu Edit ▸ More ▸ Find and Replace in Entry… Ctrl+Alt+Shift+F"}));

    QMenuBar withoutEdit;
    withoutEdit.addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Open…"));
    lines.clear();
    ReplaceSelfTest::logEditMenu(&withoutEdit, [&lines](const QString& line) { lines.append(line); });
    EXPECT_EQ(lines, QStringList({"edit menu not found"}));
}
