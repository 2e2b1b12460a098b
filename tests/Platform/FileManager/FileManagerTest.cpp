/*
 * Asks FileManager, directly and through the model's reveal and show commands, to show items, and
 * checks what each request reached. A request ends later, so a test starts it and then runs the
 * event loop until the fake file manager, the recorder of opened folders or a message box shows
 * the outcome. With no file manager on the bus the containing folder is opened instead, and when
 * that fails too, the main window shows a note with the path.
 */
#include "Platform/FileManager/FileManager.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeBusService.h"
#include "support/FakeFileManager.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/OpenedFolders.h"
#include "support/TopLevelWidgets.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace jg {

namespace {

using test::processEventsUntil;

// Every test talks to a private session bus (scripts/with-session-bus), so no
// real file manager ever opens a window.
class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so no request is made without the
        // private bus.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
    }

    // Only the tests that call this have a file manager on the bus; the others exercise the
    // fallback.
    void serveFileManager() { ASSERT_EQ(m_fake.serve(), QString()); }

    test::FakeFileManager m_fake;
    // Collects the folder openings of the fallback, so it has to stay empty when the bus call
    // succeeds.
    test::OpenedFolders m_opened;
};

} // namespace

TEST_F(FileManagerTest, TheFileManagerIsAskedToShowTheItems)
{
    serveFileManager();
    QTemporaryDir folder;
    const QString item = folder.filePath(QStringLiteral("My Journal"));
    FileManager::showItems({item});
    ASSERT_TRUE(processEventsUntil([&] { return !m_fake.shown.isEmpty(); }));
    // The item is sent as a fully encoded file URL, so the space in "My Journal" arrives as %20.
    EXPECT_EQ(m_fake.shown, QStringList{QUrl::fromLocalFile(item).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(m_opened.opened.isEmpty());
}

TEST_F(FileManagerTest, WithoutAFileManagerTheFolderIsOpenedInstead)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("entry.md"));
    // The temporary QFile creates an empty entry.md and closes it at the end of the statement, so
    // the item exists before it is shown.
    QFile(file).open(QIODevice::WriteOnly);
    test::LogRecorder log;
    FileManager::showItems({file});
    ASSERT_TRUE(processEventsUntil([&] { return !m_opened.opened.isEmpty(); }));
    // The fallback opens the folder that holds the item, not the item: for entry.md inside the
    // temporary folder, the URL is the temporary folder's.
    EXPECT_EQ(m_opened.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(folder.path()).absoluteFilePath())});
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("file manager: ShowItems failed")).size(), 1);
}

TEST_F(FileManagerTest, RevealingTheLibraryShowsItsFolder)
{
    serveFileManager();
    test::ModelFixture fixture;
    const auto model = fixture.make();
    model->revealLibrary();
    ASSERT_TRUE(processEventsUntil([&] { return !m_fake.shown.isEmpty(); }));
    EXPECT_EQ(m_fake.shown,
              QStringList{QUrl::fromLocalFile(*model->libraryURL()).toString(QUrl::FullyEncoded)});
}

TEST_F(FileManagerTest, ShowingAnEntryShowsItsFolderAndAnUnknownOneNothing)
{
    serveFileManager();
    test::ModelFixture fixture;
    const auto model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    // The entry goes straight into the store, so the model is told to reload before it is asked
    // for it.
    const Entry entry = model->store()->create(EntryStoreFixtures::sampleEntry(
        QStringLiteral("2025-03-14_080000_abcde"), EntryStoreFixtures::march14(8)));
    model->reloadEntries();

    // The first call names an ID that was not created and the second comes before the test selects
    // anything. The list compared below holds one folder, so a request from either call would show
    // up as a difference.
    model->showInFinder(QStringLiteral("2025-03-14_090000_abcde"));
    model->showInFinder();
    model->setSelectedID(entry.id);
    model->showInFinder();
    ASSERT_TRUE(processEventsUntil([&] { return !m_fake.shown.isEmpty(); }));
    EXPECT_EQ(
        m_fake.shown,
        QStringList{
            QUrl::fromLocalFile(model->store()->entryFolderURL(entry.id)).toString(QUrl::FullyEncoded)});
}

TEST_F(FileManagerTest, AFolderNothingOpensIsNamedInTheWindowWithItsPathToCopy)
{
    // No file manager on the bus, and no program for folders either.
    FileManager::setFolderOpenerForTesting([](const QString&) { return false; });
    test::ModelFixture fixture;
    const auto model = fixture.make();
    QWidget window;
    window.resize(400, 300);
    model->setMainWindow(&window);
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::LogRecorder log;

    model->revealLibrary();
    QMessageBox* note = nullptr;
    // The condition also assigns note, so once the wait succeeds it points at the visible box.
    ASSERT_TRUE(
        processEventsUntil([&] { return (note = test::visibleTopLevelWidget<QMessageBox>()) != nullptr; }));
    const QString folder = *model->libraryURL();
    EXPECT_EQ(note->text(), QStringLiteral("No file manager is installed; the folder is ") + folder + u'.');
    EXPECT_EQ(note->parentWidget(), &window) << "said in the window";
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("file manager: could not open the folder")).size(), 1);
    QPushButton* copy = nullptr;
    // The button is found by its label; copy stays null and the assertion after the loop fails if
    // no button carries it.
    for (QAbstractButton* button : note->buttons()) {
        if (button->text() == QStringLiteral("Copy Path")) {
            copy = qobject_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
    // The opener was set through a static function and would outlast this test, so it is cleared
    // here.
    FileManager::setFolderOpenerForTesting({});
    test::deleteTopLevelWidgets<QMessageBox>();
}

} // namespace jg
