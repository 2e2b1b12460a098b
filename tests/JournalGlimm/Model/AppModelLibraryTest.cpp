/*
 * Drives an AppModel over folders of a ModelFixture and checks which library it opens, what it
 * publishes and what it reports when a folder cannot be used. A test first fills a folder through
 * an EntryStore and writes the settings, then makes the model, which opens the folder during
 * construction but lists it later, as the event loop runs. So settings, options and permissions
 * must be in place before make(), and signal spies go between make() and the wait for the load.
 * Results come back through the global thread pool and posted events, which some tests drain by
 * hand to show that nothing more arrives.
 */
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/MainWindow/MainWindowDialogs.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/FolderBookmark.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "support/AppModelProbe.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>
#include <unistd.h>

namespace jg {

namespace {

using EntryStoreFixtures::idsOf;
using EntryStoreFixtures::march14;
using EntryStoreFixtures::namesIn;
using EntryStoreFixtures::sampleEntry;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

// A library holding entries made at the given hours of 14 March 2025.
QStringList fillLibrary(const QString& folder, const QList<int>& hours)
{
    EntryStore store(folder);
    QStringList ids;
    for (const int hour : hours) {
        // The hour becomes a six-digit time: 8 gives 80000, padded to 080000, and 10 gives 100000.
        // One entry per hour therefore has its own id, and ids sort by time.
        const QString id = QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QChar(u'0'));
        store.create(sampleEntry(id, march14(hour)));
        ids.append(id);
    }
    // The ids keep the order of the hours passed in, not the order of time, so callers can refer
    // to an entry by its place in their own list.
    return ids;
}

QString canonical(const QString& path)
{
    // This resolves symbolic links, so an expected path matches even when the fixture's folder is
    // reached through one. For a path that does not exist Qt returns an empty string, so use it
    // only on folders that are there.
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

TEST(AppModelLibraryTest, TheLoadPublishesTheEntriesNewestFirstOffTheWindowsThread)
{
    ModelFixture fixture;
    // The hours are neither rising nor falling, so the newest-first result below cannot be
    // mistaken for the order of creation or its reverse.
    const QStringList ids = fillLibrary(fixture.library, {8, 10, 9});
    const auto model = fixture.make();
    EXPECT_FALSE(model->isLoaded()) << "construction does not list the library";
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(model->libraryURL(), canonical(fixture.library));
    EXPECT_EQ(model->libraryError(), std::nullopt);
    ASSERT_NE(model->store(), nullptr);
    ASSERT_NE(model->drafts(), nullptr);

    QSignalSpy entries(model.get(), &AppModel::entriesChanged);
    // Taken before the event loop runs, so that the load can be seen to raise it by exactly one.
    const qint64 generation = AppModelProbe::entriesGeneration(*model);
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    // Index 1 is 10 o'clock, index 2 is 9 and index 0 is 8, so the entry of 8 o'clock ends up in
    // row 2, which the index by id must agree with.
    EXPECT_EQ(idsOf(model->entries()), (QStringList{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(AppModelProbe::indexByID(*model).value(ids[0]), 2);
    EXPECT_EQ(AppModelProbe::entriesGeneration(*model), generation + 1);
    EXPECT_EQ(entries.count(), 1);
}

// A library is shown with its texts as they were read; they are packed
// afterwards, and the shown list and its rows take the packed ones without
// anything shown changing or anyone being told.
TEST(AppModelLibraryTest, TheShownEntriesTakeTheirPackedTextsLaterWithoutTellingAnyone)
{
    ModelFixture fixture;
    {
        // The store lives only in this block, so it is gone before the model opens the same
        // folder.
        EntryStore store(fixture.library);
        for (int hour = 8; hour < 11; ++hour) {
            Entry entry = sampleEntry(
                QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QChar(u'0')), march14(hour));
            entry.transcript.raw = QStringLiteral("We walked along the river and saw a heron.\n").repeated(8);
            entry.transcript.tidy = QStringLiteral("A walk by the river.");
            store.create(entry);
        }
    }
    const auto model = fixture.make();
    QSignalSpy entries(model.get(), &AppModel::entriesChanged);
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    // This copy keeps the entries as first published; the model's own list is replaced or changed
    // later without touching it.
    const QList<Entry> shown = model->entries();
    ASSERT_EQ(shown.size(), 3);
    const auto allPacked = [&model] {
        // all_of is true for an empty list, so the check of three entries above is what gives this
        // condition its meaning.
        return std::all_of(model->entries().cbegin(), model->entries().cend(),
                           [](const Entry& entry) { return entry.transcript.raw.isPacked(); });
    };
    ASSERT_TRUE(processEventsUntil(allPacked));
    // Equality goes by the text, not by how it is held, and the count of one is the load's own
    // signal: the packing added none.
    EXPECT_EQ(model->entries(), shown);
    EXPECT_EQ(entries.count(), 1);
    // The model's list and the store's share one buffer, so the packed texts are not held twice. A
    // change that makes the model detach its list would break this.
    EXPECT_TRUE(model->entries().isSharedWith(model->store()->listAll(false)));
    // Each sidebar row carries an Entry of its own. A row left with the old one would keep the
    // unpacked text in memory.
    for (const SidebarEntryInfo& info : model->sidebar().infos()) {
        EXPECT_TRUE(info.entry.transcript.raw.isPacked());
    }
}

TEST(AppModelLibraryTest, AHeldFirstListingStartsWhenReleasedOrOnceItsHoldRunsOut)
{
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "left to run out");
        ModelFixture fixture;
        const QStringList ids = fillLibrary(fixture.library, {8, 9});
        // An hour cannot run out during the test, so only releaseFirstLoad() can start that
        // listing. The 20 milliseconds run out by themselves, with no release at all.
        fixture.firstLoadHold = released ? std::chrono::hours(1) : std::chrono::milliseconds(20);
        const auto model = fixture.make();
        if (released) {
            // Turns of the event loop and an idle pool list an unheld library.
            QCoreApplication::processEvents();
            // Events first, then the pool, then events again: a listing started by the first turn
            // would finish in the pool and be handed back in the second.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            EXPECT_FALSE(model->isLoaded()) << "held until released";
            model->releaseFirstLoad();
        }
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
        EXPECT_EQ(idsOf(model->entries()), (QStringList{ids[1], ids[0]}));
    }
}

TEST(AppModelLibraryTest, TheLibraryOptionLeavesTheStoredChoiceAloneAndAStaleBookmarkIsRenewed)
{
    ModelFixture fixture;
    const QString chosen = fixture.folder(QStringLiteral("chosen"));
    // The bookmark and the path are stored as a pair for the same folder. The test later compares
    // the stored bytes with this one to tell a kept bookmark from a renewed one.
    const QByteArray bookmark = *FolderBookmark::make(chosen);
    fixture.settings->setLibraryBookmark(bookmark);
    fixture.settings->setLibraryPath(chosen);
    const QString other = fixture.folder(QStringLiteral("other"));

    // The option wins for this model only; both stored values must read as before, or the next
    // launch without the option would open the wrong library.
    const auto overridden = fixture.make({"--library", other});
    EXPECT_EQ(overridden->libraryURL(), canonical(other));
    EXPECT_EQ(fixture.settings->libraryBookmark(), bookmark);
    EXPECT_EQ(fixture.settings->libraryPath(), chosen);

    // The folder is replaced by another of the same name: the bookmark is
    // stale. The old one is kept elsewhere, so the new one cannot reuse its
    // identity.
    ASSERT_TRUE(QDir().rename(chosen, chosen + QStringLiteral("-before")));
    ASSERT_TRUE(QDir().mkpath(chosen));
    const auto renewed = fixture.make();
    EXPECT_EQ(renewed->libraryURL(), canonical(chosen));
    ASSERT_TRUE(fixture.settings->libraryBookmark().has_value());
    EXPECT_NE(fixture.settings->libraryBookmark(), bookmark);
    // Resolving the new bookmark offers no refreshed one, so what was stored is current and the
    // renewal does not repeat at each launch.
    EXPECT_EQ(FolderBookmark::resolve(*fixture.settings->libraryBookmark())->refreshed, std::nullopt);
}

TEST(AppModelLibraryTest, WithoutAStoredFolderTheDefaultLibraryIsMadeInTheDataFolder)
{
    ModelFixture fixture;
    // With no path stored and no option given, the model has to fall back to the default folder.
    fixture.settings->setLibraryPath(std::nullopt);
    const auto model = fixture.make();
    const QString expected = fixture.folder(QStringLiteral("data")) + QStringLiteral("/JournalGlimm/Journal");
    EXPECT_EQ(AppModel::defaultLibraryURL(), expected);
    EXPECT_EQ(model->libraryURL(), canonical(expected));
    // The library.json shows that the folder was set up as a library and not merely created.
    EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/library.json")));
}

TEST(AppModelLibraryTest, ALibraryThatCannotBeOpenedIsAnErrorAndNothingIsWrittenElsewhere)
{
    struct Case {
        const char* name;
        // The path is built by a function because each case runs with a new fixture, whose folders
        // do not exist yet when this table is made.
        std::function<QString(ModelFixture&)> make; // the stored library path
        QString sentence;                           // what the home page says
    };
    const Case cases[] = {
        {"a file",
         [](ModelFixture& f) {
             return EntryStoreFixtures::writeFile(
                 f.folder(QStringLiteral("place")) + QStringLiteral("/notes.txt"), "my notes");
         },
         QStringLiteral("Something went wrong. Please try again.")},
        {"a folder that is gone",
         [](ModelFixture& f) {
             // Neither the last folder nor its parent exists, as when a volume is not mounted. The
             // names in the place folder are compared afterwards to show that the model did not
             // create them.
             return f.folder(QStringLiteral("place")) + QStringLiteral("/unmounted/Journal");
         },
         QStringLiteral("The folder or file could not be found.")},
        {"a folder inside a file",
         [](ModelFixture& f) {
             return EntryStoreFixtures::writeFile(
                        f.folder(QStringLiteral("place")) + QStringLiteral("/notes.txt"), "my notes") +
                    QStringLiteral("/Journal");
         },
         QStringLiteral("The folder or file could not be found.")},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        const QString path = c.make(fixture);
        fixture.settings->setLibraryPath(path);
        // Taken after the case has written its file and before the model exists, so a difference
        // later can only come from the model.
        const QStringList before = namesIn(fixture.folder(QStringLiteral("place")));
        // The error is logged while the model is being made, so the recorder has to exist first.
        LogRecorder log;
        const auto model = fixture.make();
        // With no store there is no listing to wait for, so a failed opening counts as loaded at
        // once.
        EXPECT_TRUE(model->isLoaded()) << c.name;
        EXPECT_EQ(model->store(), nullptr) << c.name;
        EXPECT_EQ(model->drafts(), nullptr) << c.name;
        // The path is compared as it was stored, since a missing folder has no canonical path.
        EXPECT_EQ(model->libraryURL(), path) << c.name;
        EXPECT_EQ(model->libraryError(), c.sentence) << c.name;
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("library error: ")).size(), 1) << c.name;
        EXPECT_EQ(namesIn(fixture.folder(QStringLiteral("place"))), before) << c.name;
        // An empty data folder shows that the model did not quietly start a default library in
        // place of the chosen one.
        EXPECT_TRUE(namesIn(fixture.folder(QStringLiteral("data"))).isEmpty()) << c.name;
    }
}

TEST(AppModelLibraryTest, AFolderThatCannotBeWrittenIsAnError)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    ModelFixture fixture;
    QFile::setPermissions(fixture.library, QFile::ReadOwner | QFile::ExeOwner);
    const auto model = fixture.make();
    // The folder is tried during construction, so the write permission can be given back straight
    // away; the error the model holds stays.
    QFile::setPermissions(fixture.library, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(model->store(), nullptr);
    EXPECT_EQ(model->libraryError(),
              QStringLiteral("Journal Glimm is not allowed to use this folder. Choose another one."));
    EXPECT_TRUE(namesIn(fixture.library).isEmpty());
}

TEST(AppModelLibraryTest, OpeningASecondLibraryWhileTheFirstLoadsPublishesOnlyTheSecond)
{
    ModelFixture fixture;
    fillLibrary(fixture.library, {8, 9});
    const QString second = fixture.folder(QStringLiteral("second"));
    const QStringList secondIDs = fillLibrary(second, {11});

    const auto model = fixture.make();
    // Each signal adds the ids shown at that moment, so a late result of the first library would
    // appear as a second item even if it were replaced soon after.
    QList<QStringList> published;
    QObject::connect(model.get(), &AppModel::entriesChanged,
                     [&] { published.append(idsOf(model->entries())); });
    // The first listing is under way (its result cannot come back before the
    // event loop runs again) when the second library opens.
    ASSERT_FALSE(model->isLoaded());
    model->useLibraryFolder(second);
    // Each opening raises the generation: one for the library opened by make(), two for this one.
    // A listing begun under generation one can be told apart by it and dropped.
    EXPECT_EQ(AppModelProbe::libraryGeneration(*model), 2);
    EXPECT_EQ(fixture.settings->libraryPath(), second);
    EXPECT_EQ(fixture.settings->libraryBookmark(), FolderBookmark::make(second));

    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    // Let the first listing finish and hand its result back too.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(published, (QList<QStringList>{secondIDs}));
    EXPECT_EQ(model->libraryURL(), canonical(second));
}

TEST(AppModelLibraryTest, GoingBackToTheDefaultFolderForgetsTheChoiceAndClearsTheError)
{
    ModelFixture fixture;
    fixture.settings->setLibraryPath(fixture.library + QStringLiteral("/gone"));
    const auto model = fixture.make();
    ASSERT_TRUE(model->libraryError().has_value());
    // The selection belongs to the library being left, so the switch has to clear it.
    model->setSelectedID(QStringLiteral("2025-03-14_080000_abcde"));

    model->useDefaultLibraryFolder();
    EXPECT_EQ(fixture.settings->libraryPath(), std::nullopt);
    EXPECT_EQ(fixture.settings->libraryBookmark(), std::nullopt);
    EXPECT_EQ(model->libraryError(), std::nullopt);
    EXPECT_EQ(model->libraryURL(), canonical(AppModel::defaultLibraryURL()));
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
}

TEST(AppModelLibraryTest, ChoosingTheLibraryIsAWindowModalFolderDialog)
{
    ModelFixture fixture;
    const auto model = fixture.make();
    QWidget window;
    model->setMainWindow(&window);
    // chooseLibraryFolder() needs both calls made first: the window to put the dialog on and the
    // object that shows dialogs.
    model->setDialogs(std::make_shared<MainWindowDialogs>(*model));
    const QString chosen = fixture.folder(QStringLiteral("chosen"));

    model->chooseLibraryFolder();
    // The dialog is found as a child of the window, so it must be parented to it.
    QFileDialog* dialog = window.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use Folder"));
    // It starts in the parent of the current library, where the library folder itself can be seen
    // and picked.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QFileInfo(canonical(fixture.library)).absolutePath());

    // Emitting the signal stands for the user's choice. The checks follow without an event loop in
    // between, so the handler has to open the folder within the emit.
    emit dialog->fileSelected(chosen);
    EXPECT_EQ(model->libraryURL(), canonical(chosen));
    EXPECT_EQ(fixture.settings->libraryPath(), chosen);
    dialog->reject();
}

} // namespace jg
