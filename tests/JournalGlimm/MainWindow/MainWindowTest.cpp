// The main window over the real model and a small library: the narrow-window
// rule, the page routing, the toolbar and the recording bar, requests, the
// overlays, the sheets and the two questions, and restyling.
#include "JournalGlimm/MainWindow/MainWindow.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Composer/ComposerSheet.h"
#include "JournalGlimm/Composer/ComposerView.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/ActionToolbarButton.h"
#include "JournalGlimm/MainWindow/AppearanceToolbarMenu.h"
#include "JournalGlimm/MainWindow/CalendarToolbarButton.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/RecordingBar.h"
#include "JournalGlimm/MainWindow/RecordToolbarButton.h"
#include "JournalGlimm/MainWindow/SyncToolbarButton.h"
#include "JournalGlimm/MainWindow/WriteToolbarButton.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AnimationFrames.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/FakePanels.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;
using Page = DetailColumn::Page;
using State = VoiceRecorder::State;

// A fixed moment, to which the fixture sets its clock and from which the entries are dated, so
// that results do not depend on when the tests run.
const QDateTime windowNow(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

QWidget* named(const QString& name)
{
    // Created without a parent, so it belongs to whoever asked for the page.
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

// Puts a main window over a model loaded with two entries and a fixed clock. The pages are plain
// widgets whose object names tell which route was taken, so the tests can check routing without
// building the real pages.
class MainWindowTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // A finished re-run would be announced on the desktop: keep it off.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // Changes then take effect without running animations; the undo chip test switches this
        // off for the cases that measure them.
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        fixture.clock->setWallClock(windowNow);
        fixture.recorder.runsMeterLoop = false;
        journal = entries({{hour, QStringLiteral("Morning pages")}, {2 * hour, QStringLiteral("Breakfast")}},
                          windowNow);
        // The entries must be on disk before the base SetUp loads the library.
        write(fixture.library, journal);
        LoadedModelTest::SetUp();
    }
    void TearDown() override
    {
        // The window goes before the look is taken out of the style environment, as it was built
        // with that look.
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // Pages named for what they show; the calendar keeps its way to open an entry.
    MainWindowViews views()
    {
        // Starts from the standard set and replaces three pages, so the rest of the views, such as
        // the composer, are the real ones.
        MainWindowViews made = MainWindowViews::standard();
        made.home = [](AppModel&) {
            return named(QStringLiteral("home"));
        };
        made.entry = [](AppModel&, const QString& id) {
            return named(QStringLiteral("entry ") + id);
        };
        made.calendar = [this](AppModel&, MainWindowViews::OpenEntry open) {
            // Keeps the callback the window hands to its calendar, so a test can call it as if an
            // entry had been chosen there. Each calendar page that is built replaces it.
            openFromCalendar = std::move(open);
            return named(QStringLiteral("calendar"));
        };
        return made;
    }

    MainWindow& show(int width = MainWindow::defaultSize.width())
    {
        // The first action counts how often the window asks for the settings; the other is left
        // empty.
        window = std::make_unique<MainWindow>(*model, QStringList{},
                                              MainWindow::Actions{[this] { ++settingsOpened; }, {}}, views());
        // Sized before it is shown, so the narrow-window rule already meets the wanted width at
        // the first showing.
        window->resize(width, 600);
        window->show();
        // An expectation and not an assertion, because GoogleTest's fatal assertions cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    void resizeTo(int width)
    {
        // The height is kept, so that a test of the width rule changes nothing else. The wait
        // covers a platform that applies the new size only later.
        window->resize(width, window->height());
        EXPECT_TRUE(processEventsUntil([&] { return window->width() == width; }));
    }
    // Asks whether the sidebar is hidden within the window, which does not depend on the window
    // itself being on screen.
    bool sidebarShows() const { return window->sidebarPlace()->isVisibleTo(window.get()); }
    QString pageName() const { return window->detail()->page()->objectName(); }

    // Neither follows the desktop nor touches the application's palette, so the machine running
    // the tests does not colour the results.
    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::FakePanels panels;
    QList<Entry> journal;
    std::unique_ptr<MainWindow> window;
    MainWindowViews::OpenEntry openFromCalendar;
    int settingsOpened = 0;
};

} // namespace

TEST_F(MainWindowTest, TheWindowTellsTheModelItIsTheMainWindowWhileShownAndStartsIt)
{
    // The reference stays valid until window.reset() below; closing hides the window but does not
    // delete it.
    MainWindow& shown = show();
    EXPECT_EQ(shown.objectName(), QStringLiteral("main"));
    EXPECT_EQ(shown.minimumSize(), QSize(680, 480));
    EXPECT_EQ(shown.palette().color(QPalette::Highlight), Palette::controlTint().resolve(false));
    EXPECT_EQ(model->mainWindow(), &shown);
    EXPECT_TRUE(AppModelProbe::isStarted(*model));
    EXPECT_EQ(EntryStore::defaultClient(), QStringLiteral("mac"));

    // Closed, the window is no longer the model's; without a shell, the
    // action the model was given shows the same window again.
    shown.close();
    EXPECT_EQ(model->mainWindow(), nullptr);
    ASSERT_TRUE(model->openMainWindowAction());
    // The first call fetches the action from the model, the second runs it.
    model->openMainWindowAction()();
    EXPECT_TRUE(shown.isVisible());
    EXPECT_EQ(model->mainWindow(), &shown);

    // The window is destroyed while it is the model's main window again, so the model has to let
    // go of its pointer or be left with a dangling one.
    window.reset();
    EXPECT_EQ(model->mainWindow(), nullptr);
}

TEST_F(MainWindowTest, BelowSevenHundredSixtyPixelsTheSidebarHidesAndReturnsOnlyIfItHidItself)
{
    show();
    EXPECT_TRUE(sidebarShows());
    EXPECT_FALSE(window->isNarrow());

    // 759 and 760 are the two sides of the limit: a window is narrow below 760, and 760 itself
    // counts as wide.
    resizeTo(759);
    EXPECT_TRUE(window->isNarrow());
    EXPECT_TRUE(window->toolbar()->isNarrow());
    EXPECT_FALSE(sidebarShows());
    // This flag records that the window hid the sidebar and not the user. It is what allows the
    // sidebar to come back at 760.
    EXPECT_TRUE(window->sidebarAutoCollapsed());
    resizeTo(760);
    EXPECT_FALSE(window->isNarrow());
    EXPECT_TRUE(sidebarShows());
    EXPECT_FALSE(window->sidebarAutoCollapsed());

    // Hidden by the user in a wide window, it stays hidden through narrow and wide.
    window->toggleSidebar();
    EXPECT_FALSE(sidebarShows());
    resizeTo(700);
    resizeTo(900);
    EXPECT_FALSE(sidebarShows());
    EXPECT_EQ(window->columns(), MainWindow::Columns::detailOnly);
}

TEST_F(MainWindowTest, ANarrowWindowStartsCollapsedAndARevealLastsUntilTheNextChangeOfWidth)
{
    // Asked for before the window was ever shown: nothing happens.
    model->raiseSidebarRevealRequest();
    model->raiseSettingsOpenRequest();
    // 700 is under the limit of 760 but above the minimum width of 680, so the window really gets
    // this size.
    show(700);
    EXPECT_FALSE(sidebarShows());
    EXPECT_TRUE(window->sidebarAutoCollapsed());
    // The request raised before there was a window is not saved up and delivered once the window
    // appears.
    EXPECT_EQ(settingsOpened, 0);

    model->raiseSidebarRevealRequest();
    EXPECT_TRUE(sidebarShows());
    // A reveal by request lowers the flag, since the sidebar is no longer hidden by the width
    // rule.
    EXPECT_FALSE(window->sidebarAutoCollapsed());
    window->resize(700, 520);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sidebarShows()) << "a change of height alone leaves it";
    // Both 700 and 720 are narrow, so it is the change of width itself that hides the sidebar
    // again, not a crossing of the limit.
    resizeTo(720);
    EXPECT_FALSE(sidebarShows());
    EXPECT_TRUE(window->sidebarAutoCollapsed());

    model->raiseSettingsOpenRequest();
    model->raiseSettingsOpenRequest();
    // Two requests in a row count as two; they are not merged into one.
    EXPECT_EQ(settingsOpened, 2);
}

TEST(DetailColumnTest, TheCalendarWinsOverASelectionWhichCountsOnlyWhenLoaded)
{
    // Takes the place of the library: the id "here" is loaded and any other is not.
    const auto loaded = [](const QString& id) {
        return id == QStringLiteral("here");
    };
    // A route is a page and an entry id, which stays empty for the calendar and Home. With the
    // calendar off, "here" leads to its entry page, while "gone" is selected but not loaded and
    // falls back to Home just as no selection does.
    const struct {
        bool calendar;
        std::optional<QString> selected;
        DetailColumn::Route route;
    } cases[] = {
        {true, QStringLiteral("here"), {Page::calendar, {}}},
        {true, std::nullopt, {Page::calendar, {}}},
        {false, QStringLiteral("here"), {Page::entry, QStringLiteral("here")}},
        {false, QStringLiteral("gone"), {Page::home, {}}},
        {false, std::nullopt, {Page::home, {}}},
    };
    for (const auto& testCase : cases) {
        // The routing is a static function of its arguments, so the table runs without a window or
        // a model.
        EXPECT_EQ(DetailColumn::route(testCase.calendar, testCase.selected, loaded), testCase.route)
            << testCase.calendar << " " << testCase.selected.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(MainWindowTest, ThePageFollowsCalendarSelectionAndTheLoadedEntriesWithANewPagePerChange)
{
    show();
    const QString first = journal.at(0).id;
    const QString second = journal.at(1).id;
    EXPECT_EQ(pageName(), QStringLiteral("home"));
    // Guarded, because the page is deleted at some point after the window moves on to another.
    const QPointer<QWidget> home = window->detail()->page();

    // An id that is not loaded shows Home, stays selected, and keeps the page.
    model->setSelectedID(QStringLiteral("2020-01-01_000000_none"));
    // The route is Home before and after, so the very same widget must remain: a page is rebuilt
    // when its route changes, not whenever the selection does.
    EXPECT_EQ(window->detail()->page(), home.data());
    EXPECT_EQ(model->selectedID(), QStringLiteral("2020-01-01_000000_none"));

    model->setSelectedID(first);
    EXPECT_EQ(pageName(), QStringLiteral("entry ") + first);
    model->setSelectedID(second);
    EXPECT_EQ(pageName(), QStringLiteral("entry ") + second);

    // Opening the calendar clears the selection; choosing in it closes it.
    window->toggleCalendar();
    EXPECT_TRUE(model->showingCalendar());
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_EQ(pageName(), QStringLiteral("calendar"));
    ASSERT_TRUE(openFromCalendar);
    // Acts as a click on an entry in the calendar would: it selects the entry and closes the
    // calendar, and the page follows both.
    openFromCalendar(first);
    EXPECT_FALSE(model->showingCalendar());
    EXPECT_EQ(pageName(), QStringLiteral("entry ") + first);
    // Opens and closes the calendar. Opening cleared the selection, so closing leads to Home and
    // not back to the first entry.
    window->toggleCalendar();
    window->toggleCalendar();
    EXPECT_EQ(pageName(), QStringLiteral("home"));
    // Holds whether the first Home page has been deleted, which makes the guarded pointer null, or
    // still waits for its deletion.
    EXPECT_NE(window->detail()->page(), home.data()) << "Home is built anew each time it shows";
}

TEST(MainToolbarTest, WriteAndRecordJoinOffHomeWhileRecordingOrWhenNarrow)
{
    using Presence = MainToolbar::Presence;
    // Presence lists, in order, the sync item, the write item, the record item and whether these
    // show icons only. Sync appears for any kind but off. Write joins off Home or while a
    // recording is under way, and record also in a narrow window. Icons only needs both a page
    // other than Home and a recording that runs or is paused: an entry while recording gives true,
    // the same page while finishing gives false, and so does Home while recording.
    const struct {
        const char* name;
        bool entry;
        State state;
        bool calendar;
        bool narrow;
        SyncProviderKind sync;
        Presence presence;
    } cases[] = {
        {"wide Home idle: no write and no record item",
         false,
         State::idle,
         false,
         false,
         SyncProviderKind::off,
         {false, false, false, false}},
        {"narrow Home: record without write",
         false,
         State::idle,
         false,
         true,
         SyncProviderKind::off,
         {false, false, true, false}},
        {"wide Home recording",
         false,
         State::recording,
         false,
         false,
         SyncProviderKind::off,
         {false, true, true, false}},
        {"entry recording: icon only",
         true,
         State::recording,
         false,
         false,
         SyncProviderKind::off,
         {false, true, true, true}},
        {"calendar paused: icon only",
         false,
         State::paused,
         true,
         false,
         SyncProviderKind::folder,
         {true, true, true, true}},
        {"entry while saving",
         true,
         State::finishing,
         false,
         false,
         SyncProviderKind::cloud,
         {true, true, true, false}},
        {"calendar idle, narrow, S3",
         false,
         State::idle,
         true,
         true,
         SyncProviderKind::s3,
         {true, true, true, false}},
    };
    for (const auto& testCase : cases) {
        // Computed from plain values, so the combinations need neither a window nor a recorder
        // brought into each state.
        EXPECT_EQ(MainToolbar::presence(testCase.entry, testCase.state, testCase.calendar, testCase.narrow,
                                        testCase.sync),
                  testCase.presence)
            << testCase.name;
    }
}

TEST_F(MainWindowTest, TheRecordingBarShowsOffHomeWhileRecordingAndTheCapsulesShrinkToSymbols)
{
    show();
    MainToolbar* toolbar = window->toolbar();
    // The toolbar lays its items out when the event loop comes round.
    const auto shows = [&](QWidget* item, bool shown) {
        // Returns whether the wanted state was reached before the wait ran out, so the same helper
        // serves for appearing and for disappearing.
        return processEventsUntil([&] { return item->isVisibleTo(toolbar) == shown; });
    };
    // The starting point is a wide window on an idle Home with sync off, where the calendar button
    // is the one shown of these four.
    EXPECT_TRUE(shows(toolbar->writeButton(), false));
    EXPECT_TRUE(shows(toolbar->recordButton(), false));
    EXPECT_TRUE(shows(toolbar->syncButton(), false));
    EXPECT_TRUE(shows(toolbar->calendarButton(), true));

    model->recorder().startDemo();
    // The bar depends on the page as well as on the recorder: the recording has started, yet the
    // bar stays away until Home is left.
    EXPECT_FALSE(window->detail()->isShowingRecordingBar()) << "Home has its own recording panel";
    EXPECT_TRUE(shows(toolbar->writeButton(), true));
    EXPECT_TRUE(shows(toolbar->recordButton(), true));
    EXPECT_FALSE(toolbar->recordButton()->iconOnly());

    // Leaving Home in the middle of the recording changes two things at once: the bar comes up and
    // both buttons drop their text.
    model->setSelectedID(journal.at(0).id);
    EXPECT_TRUE(window->detail()->isShowingRecordingBar());
    EXPECT_TRUE(toolbar->writeButton()->iconOnly());
    EXPECT_TRUE(toolbar->recordButton()->iconOnly());
    model->togglePause();
    // A paused recording still counts as under way, so the bar stays.
    EXPECT_TRUE(window->detail()->isShowingRecordingBar());

    model->recorder().stopDemo();
    EXPECT_FALSE(window->detail()->isShowingRecordingBar());
    EXPECT_FALSE(toolbar->recordButton()->iconOnly());
    // The column's answer changes at once, but the bar widget may leave the screen a little later,
    // so its visibility is waited for.
    EXPECT_TRUE(processEventsUntil([&] { return !window->detail()->recordingBar()->isVisible(); }));

    model->settings().setSyncKind(SyncProviderKind::folder);
    EXPECT_TRUE(shows(toolbar->syncButton(), true));
    EXPECT_EQ(toolbar->syncButton()->toolTip(), "Not synced yet");
}

TEST_F(MainWindowTest, TheLockScreenLiesOverThePaletteAndEachOpeningMakesANewPalette)
{
    show();
    // The palette is opened before the lock, so the lock has to place itself above something that
    // is already there.
    model->setShowingCommandPalette(true);
    ASSERT_NE(window->paletteOverlay(), nullptr);
    const QPointer<QWidget> firstPalette = window->paletteOverlay()->view();
    model->appLock().setLocked(true);
    ASSERT_NE(window->lockOverlay(), nullptr);

    QWidget* content = window->restyler()->content();
    const QPoint middle = content->rect().center();
    // childAt returns the topmost widget at a point, so this tests the stacking order itself. It
    // gives the innermost child, which is why either the overlay or something inside it is
    // accepted below.
    QWidget* hit = content->childAt(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(window->lockOverlay() == hit || window->lockOverlay()->isAncestorOf(hit));
    // The overlay has to fill the whole content; a smaller one would leave parts of the journal in
    // view around it.
    EXPECT_EQ(window->lockOverlay()->geometry(), content->rect());

    model->appLock().setLocked(false);
    EXPECT_EQ(window->lockOverlay(), nullptr);
    // Lowering and raising the flag closes and reopens the palette. The guarded pointer differs
    // from the new view whether the first one is already deleted or not.
    model->setShowingCommandPalette(false);
    model->setShowingCommandPalette(true);
    EXPECT_NE(window->paletteOverlay()->view(), firstPalette.data());
}

TEST_F(MainWindowTest, FeatureSheetsFollowTheirFlagsAndAllButOnboardingCloseOnEscape)
{
    using Sheet = FeatureSheets::Sheet;
    show();
    // escapes tells whether the sheet may be closed by the user with Escape. Onboarding is the one
    // that must stay.
    const struct {
        Sheet sheet;
        bool escapes;
    } cases[] = {
        {Sheet::ask, true},        {Sheet::reflections, true}, {Sheet::importer, true},
        {Sheet::tagManager, true}, {Sheet::findReplace, true}, {Sheet::onboarding, false},
    };
    for (const auto& testCase : cases) {
        const int index = int(testCase.sheet);
        // Sheets are opened through their model flag and not through the window, which has to
        // follow the flag.
        FeatureSheets::setPresented(*model, testCase.sheet, true);
        FeatureSheet* sheet = window->sheets()->sheet(testCase.sheet);
        ASSERT_NE(sheet, nullptr) << index;
        EXPECT_TRUE(sheet->isVisible()) << index;
        // Window-modal: the sheet blocks the main window beneath it but no other window of the
        // application.
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal) << index;

        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet->close();
        // The flag and the sheet have to agree. For onboarding neither the key nor the close
        // request may lower the flag or remove the sheet; for the others the flag is down and the
        // window has let go of the sheet.
        EXPECT_EQ(FeatureSheets::isPresented(*model, testCase.sheet), !testCase.escapes) << index;
        EXPECT_EQ(window->sheets()->sheet(testCase.sheet) == nullptr, testCase.escapes) << index;

        // The flag closes what Escape did not.
        FeatureSheets::setPresented(*model, testCase.sheet, false);
        EXPECT_EQ(window->sheets()->sheet(testCase.sheet), nullptr) << index;
    }
}

// The window presents the real composer while the model shows it, and the
// model's own cancel closes it: blank text goes at once.
TEST_F(MainWindowTest, TheComposerIsTheWindowsSheetWhileTheModelShowsIt)
{
    show();
    // The window keeps no composer in reserve; the view exists while the model shows it.
    EXPECT_EQ(window->composer()->view(), nullptr);
    model->openComposer();
    ComposerView* view = window->composer()->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->parentWidget(), window.get());

    QTest::keyClick(view, Qt::Key_Escape);
    // Checked straight after the key, without a wait: the model's flag falls and the window drops
    // its view in the same step.
    EXPECT_FALSE(model->showingComposer());
    EXPECT_EQ(window->composer()->view(), nullptr);
}

TEST_F(MainWindowTest, ConfirmationTextsFollowTheSyncSettingTheAudioAndTheReRunMode)
{
    using Texts = ConfirmationDialogs::Texts;
    const QString audioToDevices =
        QStringLiteral("The audio is removed and the deletion syncs to your other devices.");
    const QString entryToDevices =
        QStringLiteral("The entry is removed and the deletion syncs to your other devices.");
    // Without sync the text speaks of this computer and mentions the audio along with the entry.
    // With any kind of sync it warns that the deletion reaches the other devices, and the kind
    // makes no difference to the wording.
    const struct {
        SyncProviderKind sync;
        bool hasAudio;
        QString message;
    } deletes[] = {
        {SyncProviderKind::off, true,
         QStringLiteral("The entry and its audio are removed from this computer.")},
        {SyncProviderKind::off, false, QStringLiteral("The entry is removed from this computer.")},
        {SyncProviderKind::folder, true, audioToDevices},
        {SyncProviderKind::s3, true, audioToDevices},
        {SyncProviderKind::cloud, true, audioToDevices},
        {SyncProviderKind::folder, false, entryToDevices},
        {SyncProviderKind::cloud, false, entryToDevices},
    };
    for (const auto& testCase : deletes) {
        // The three texts are the title, the explanation and the label of the confirming button.
        EXPECT_EQ(ConfirmationDialogs::deleteTexts(testCase.sync, testCase.hasAudio),
                  (Texts{QStringLiteral("Delete this entry?"), testCase.message, QStringLiteral("Delete")}));
    }
    const QString undo = QStringLiteral("You can undo it for 30 seconds afterwards.");
    // The two modes share the explanation and differ in the verb, which opens the title and is
    // repeated on the button.
    EXPECT_EQ(ConfirmationDialogs::rerunTexts(RerunMode::transcribe),
              (Texts{QStringLiteral("Re-transcribe replaces your edits to the title, text and tags."), undo,
                     QStringLiteral("Re-transcribe")}));
    EXPECT_EQ(ConfirmationDialogs::rerunTexts(RerunMode::tidy),
              (Texts{QStringLiteral("Re-tidy replaces your edits to the title, text and tags."), undo,
                     QStringLiteral("Re-tidy")}));
}

TEST_F(MainWindowTest, DeleteFromTheSidebarAsksEscapeKeepsTheEntryDeleteDeletesAndTheChipBringsItBack)
{
    show();
    const Entry entry = journal.at(0);
    model->setSelectedID(entry.id);

    // The row's "Delete…" asks.
    const RowModel row = model->sidebarSections().at(0).days.at(0).rows.at(0);
    ASSERT_EQ(row.id, entry.id);
    // The caller owns the menu. It is never shown; its action is found and triggered directly.
    const std::unique_ptr<QMenu> menu(window->sidebar()->list()->contextMenu(row));
    QAction* remove = menu->actions().constLast();
    // The action was taken by its position, last in the menu, so its text is checked before it is
    // triggered.
    ASSERT_EQ(remove->text(), QStringLiteral("Delete…"));
    remove->trigger();
    EXPECT_EQ(model->pendingDeleteID(), entry.id);
    QMessageBox* box = window->confirmations()->deleteBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Delete this entry?"));
    // The expected text is chosen by the entry itself, so the test holds whether or not the sample
    // entry comes with audio.
    EXPECT_EQ(box->informativeText(),
              entry.audio ? QStringLiteral("The entry and its audio are removed from this computer.")
                          : QStringLiteral("The entry is removed from this computer."));

    QTest::keyClick(box, Qt::Key_Escape);
    // Escape has to withdraw the request as well as the box, or the model would go on holding an
    // entry marked for deletion.
    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    EXPECT_EQ(window->confirmations()->deleteBox(), nullptr);
    EXPECT_TRUE(model->entry(entry.id).has_value());

    // Asks again through the model this time; the question appears in the same way as from the
    // menu.
    model->requestDelete(entry.id);
    box = window->confirmations()->deleteBox();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(ConfirmationDialogs::confirmButton(box), Qt::LeftButton);
    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    // The entry leaves the model at once, and what is needed to bring it back is held in
    // deleteUndo().
    EXPECT_FALSE(model->entry(entry.id).has_value());
    ASSERT_TRUE(model->deleteUndo());
    EXPECT_EQ(pageName(), QStringLiteral("home")) << "the deleted entry leaves the page by itself";

    DeletedUndoChip* chip = window->detail()->undoChip();
    ASSERT_NE(chip, nullptr);
    const QRect column = window->detail()->rect();
    // cardRect() is in the chip's own coordinates; adding the chip's position turns it into the
    // column's, where it can be compared.
    const QRectF card = chip->cardRect().translated(chip->pos());
    // QRect::bottom() is the last row inside, one less than the edge: a column 600 high gives 599,
    // and adding 1 gives the real edge at 600. The half added to the centre below corrects the
    // same effect sideways. One pixel of tolerance covers rounding.
    EXPECT_NEAR(card.bottom(), column.bottom() + 1 - DetailColumn::chipBottomInset, 1);
    EXPECT_NEAR(card.center().x(), column.center().x() + 0.5, 1);

    QTest::mouseClick(chip->undoButton(), Qt::LeftButton);
    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    EXPECT_EQ(window->detail()->undoChip(), nullptr);
    EXPECT_TRUE(model->entry(entry.id).has_value());
    // Undo brings back the selection along with the entry, so the page returns to where the user
    // was.
    EXPECT_EQ(model->selectedID(), entry.id);
}

TEST_F(MainWindowTest, TheUndoChipRisesInAndSinksOutWithItsFadeAndOnlyAppearsUnderReducedMotion)
{
    show();
    // An offer to undo made by hand, running out undoSeconds after the fixed time. No entry is
    // really deleted, so the chip is the thing that changes.
    const DeleteUndo undo{journal.at(0).id, journal.at(0).title, windowNow.addSecs(DeleteUndo::undoSeconds)};
    const struct {
        const char* name;
        std::optional<DeleteUndo> before;
        std::optional<DeleteUndo> after;
    } changes[] = {{"the chip comes", std::nullopt, undo}, {"the chip goes", undo, std::nullopt}};
    DetailColumn& detail = *window->detail();
    // The band at the column's foot where the chip rests and moves.
    const auto band = [&detail] {
        // Twice the inset, the chip, the distance it rises and 24 pixels to spare: high enough to
        // hold the chip both at rest and moved, while the rest of the column stays out of the
        // comparison.
        const int height = 2 * DetailColumn::chipBottomInset + int(DeletedUndoChip::height) +
                           int(DetailColumn::chipRise) + 24;
        return test::grabbed(detail).copy(0, detail.height() - height, detail.width(), height);
    };
    for (const auto& change : changes) {
        // Each change is run with and without reduced motion, four cases in all.
        for (const bool reduced : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (reduced ? ", reduced motion" : ""));
            // The state before the change is reached under reduced motion and waited for until no
            // animation is left. The setting under test is applied after that, so the animation
            // measured belongs to the change alone.
            look.setReduceMotionOverride(true);
            model->setDeleteUndo(change.before);
            ASSERT_TRUE(processEventsUntil([&] {
                return (detail.undoChip() != nullptr) == change.before.has_value() &&
                       test::longestAnimation(detail) == 0;
            }));
            look.setReduceMotionOverride(reduced);

            model->setDeleteUndo(change.after);
            // Read before any events run, while the animation is at its start: 200 in the normal
            // case, and 0 when motion is reduced.
            EXPECT_EQ(test::longestAnimation(detail), reduced ? 0 : 200);
            // The animations are set to fixed points, 0, 100 and 200, instead of being watched in
            // real time, so the pictures do not depend on the speed of the machine.
            test::seekAnimations(detail, 0);
            const QImage start = band();
            test::seekAnimations(detail, 100);
            const QImage middle = band();
            test::seekAnimations(detail, 200);
            const QImage end = band();
            if (reduced) {
                // With motion reduced the picture halfway is already the final one.
                EXPECT_EQ(middle, end);
            } else {
                // All three pictures must differ. A chip that jumped at the start would make the
                // middle equal the end, and one that jumped at the end would make it equal the
                // start.
                EXPECT_NE(start, end);
                EXPECT_NE(middle, start);
                EXPECT_NE(middle, end);
            }
        }
    }
}

TEST_F(MainWindowTest, TheDeleteQuestionIsWideEnoughForItsTitleAndItsExplanation)
{
    // The longest of the explanations.
    model->settings().setSyncKind(SyncProviderKind::folder);
    show();
    model->requestDelete(journal.at(0).id);
    QMessageBox* box = window->confirmations()->deleteBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());

    // A window manager sets the title in its own bar, commonly in bold,
    // beside its buttons and the window's icon.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // Pixels kept free beside the title for the buttons and the icon. A title 150 pixels wide
    // would thus need a box of at least 250.
    const int titleRoom = 100;
    EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + titleRoom)
        << box->width();

    // Both texts stand on one line each, inside the box.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        // These are the object names Qt itself gives to the two text labels inside a QMessageBox;
        // the class offers no direct access to the labels.
        const auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        // A label at least as wide as its text set in one run has no need to wrap it.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << name << " of " << label->width() << " px: " << label->text().toStdString();
        // Width alone is not enough, as a label could be wide and still reach past the edge of the
        // box.
        EXPECT_TRUE(box->rect().contains(label->geometry())) << name;
    }
    // Makes sure the box was measured with the sync wording and not with the shorter text for a
    // journal kept on one computer.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->text(),
              QStringLiteral("The entry is removed and the deletion syncs to your other devices."))
        << "the entry has no recording";
}

TEST_F(MainWindowTest, TheReRunQuestionClearsItsRequestOnCancelAndBeforeTheReRunStarts)
{
    show();
    const Entry entry = journal.at(0);
    model->setPendingRerun(PendingRerun{entry.id, RerunMode::transcribe, std::nullopt});
    QMessageBox* box = window->confirmations()->rerunBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Re-transcribe replaces your edits to the title, text and tags."));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(model->pendingRerun(), std::nullopt);
    // The stage is untouched, so cancelling did not start a re-run that the cleared request would
    // no longer show.
    EXPECT_EQ(model->entry(entry.id)->pipeline.stage, PipelineStage::done);

    model->setPendingRerun(PendingRerun{entry.id, RerunMode::tidy, std::nullopt});
    box = window->confirmations()->rerunBox();
    ASSERT_NE(box, nullptr);
    // Holds three answers: empty while the entry has not been written, true if it was written with
    // the request still pending, and false if the request had been cleared first.
    std::optional<bool> pendingWhenRerunWrote;
    QObject::connect(model.get(), &AppModel::entriesChanged, box, [&] {
        // The first change alone counts. A later one would come after the request is cleared in
        // any case and would hide a wrong order.
        if (!pendingWhenRerunWrote) {
            pendingWhenRerunWrote = model->pendingRerun().has_value();
        }
    });
    QAbstractButton* confirm = ConfirmationDialogs::confirmButton(box);
    EXPECT_EQ(confirm->text(), QStringLiteral("Re-tidy"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(pendingWhenRerunWrote.has_value()) << "the re-run wrote the entry";
    EXPECT_FALSE(*pendingWhenRerunWrote);
    // The entry has left the done stage, so the re-run really began and did not merely close the
    // question.
    EXPECT_NE(model->entry(entry.id)->pipeline.stage, PipelineStage::done);
}

TEST_F(MainWindowTest, ANewStyleRebuildsTheContentKeepsTheWindowsStateAndStartsTheModelAgain)
{
    // Starts narrow, with the sidebar hidden by the window, so there is a state that the rebuilt
    // content could lose.
    show(700);
    model->setSelectedID(journal.at(0).id);
    const QPointer<QWidget> before = window->restyler()->content();
    // Emptied by hand, so that an action found at the end can only have been set again by the
    // restyle.
    model->setOpenMainWindowAction({});

    model->settings().setStyleOverride(AppStyle::midnight);
    EXPECT_EQ(window->restyler()->style(), AppStyle::midnight);
    // The content is a new widget while the window object stays the same; the checks that follow
    // read what was carried over to it.
    EXPECT_NE(window->restyler()->content(), before.data());
    EXPECT_TRUE(window->isNarrow());
    EXPECT_TRUE(window->sidebarAutoCollapsed());
    EXPECT_FALSE(sidebarShows());
    EXPECT_TRUE(window->toolbar()->isNarrow());
    // The entry page is built anew too, and is found again through the model's selection, which
    // the restyle leaves alone.
    EXPECT_EQ(pageName(), QStringLiteral("entry ") + journal.at(0).id);
    EXPECT_TRUE(model->openMainWindowAction()) << "the start-up step ran again";
}

TEST_F(MainWindowTest, EveryStyleAndAppearanceLaysTheWindowOutAlike)
{
    show();
    // With sync on and an entry open, the sync, write and record buttons have a place in the
    // toolbar and take part in the comparison.
    model->settings().setSyncKind(SyncProviderKind::folder);
    model->setSelectedID(journal.at(0).id);
    const auto layout = [&] {
        QList<QRect> places;
        // Fetched on each call and not kept outside, because a change of style rebuilds the
        // content and the toolbar with it.
        MainToolbar* toolbar = window->toolbar();
        for (QWidget* part : std::initializer_list<QWidget*>{
                 window->sidebarPlace(), toolbar, window->detail(), window->detail()->page(),
                 toolbar->syncButton(), toolbar->writeButton(), toolbar->recordButton(),
                 toolbar->appearanceMenu(), toolbar->calendarButton(), toolbar->settingsButton()}) {
            // The parts have different parents, so each position is translated to the window
            // before it is compared.
            places.append(QRect(part->mapTo(window.get(), QPoint()), part->size()));
        }
        return places;
    };
    std::optional<QList<QRect>> first;
    for (const AppStyle style : AppStyles::allCases) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            model->settings().setStyleOverride(style);
            StyleEnvironment::setColorScheme(window.get(), scheme);
            // The toolbar places its items when events run; measured earlier, the places could be
            // those from before the change.
            QCoreApplication::processEvents();
            const QList<QRect> places = layout();
            // The first pair of style and scheme sets the measure, and each later pair has to
            // match it exactly, in position and in size.
            if (!first) {
                first = places;
            }
            EXPECT_EQ(places, *first) << AppStyles::rawValue(style).toStdString();
        }
    }
}

} // namespace jg
