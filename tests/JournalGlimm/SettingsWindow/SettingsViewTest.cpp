// The Settings window on the real model, offscreen: which tab the launch
// option and the requests from elsewhere select, the Advanced section's
// reveal, the one window per process, and its look following the style and
// the appearance at once.
#include "JournalGlimm/SettingsWindow/SettingsView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountSettingsView.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/SettingsWindow/GeneralSettingsView.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "JournalGlimm/Shell/JournalGlimmApp.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Sync/CloudSyncSettingsRows.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QMenuBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

namespace jg {

namespace {

using test::processEventsUntil;

// The menu test looks for the absence of this text, behind the "[JournalGlimm] " prefix, so it has
// to stay word for word what the app logs.
const QString noWindowLine = QStringLiteral("window: settings asked for, but there is no settings window");

// Call makeModel() first: the other helpers dereference m_model, and closeWindow() and general()
// also need a window that open() or present() has made.
class SettingsViewTest : public test::EnglishInterfaceTest {
protected:
    // The windows go before the model they were built on. Tests also call this midway to start
    // over; a second call finds empty pointers and does nothing. The fixture, and with it the
    // stored settings, stays.
    void TearDown() override
    {
        m_window.reset();
        m_main.reset();
        m_model.reset();
    }

    AppModel& makeModel(const QStringList& arguments = {})
    {
        // No onboarding or style chooser over the main window.
        m_fixture.settings->setOnboardingDone(true);
        m_fixture.settings->setStyleChosen(true);
        m_model = m_fixture.make(arguments);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one.
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*m_model));
        return *m_model;
    }

    // The main window with its menu, whose settings requests open the one
    // settings window as the shell's do.
    MainWindow& showMainWindow()
    {
        // The first action is what creates or shows the settings window. The menu target below
        // merely raises a request on the model, so a menu click ends in present() by way of this
        // main window.
        m_main = std::make_unique<MainWindow>(*m_model, QStringList{},
                                              MainWindow::Actions{[this] { present(); }, {}});
        AppCommands::Targets targets;
        targets.openSettings = [this] {
            m_model->raiseSettingsOpenRequest();
        };
        new AppCommands(*m_model, *m_main->menuBar(), targets, m_main.get());
        m_main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        return *m_main;
    }

    // Hands over the owning pointer itself, not the window: while it is empty the call fills it,
    // and later calls show the window it already holds.
    void present() { SettingsView::present(m_window, *m_model, {QStringLiteral("journalglimm")}); }

    SettingsView& open()
    {
        present();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_window;
    }

    // Closing hides the window but keeps the object in m_window, so a later open() brings the same
    // one back. The ASSERT here leaves this helper, not the calling test.
    void closeWindow()
    {
        m_window->close();
        ASSERT_FALSE(m_window->isVisible());
    }

    // Moves the clock on in small steps until `done`: the launch work
    // starts its one-second waits once the window showed.
    bool afterLaunch(const std::function<bool()>& done)
    {
        // Four polls make up one second. One big jump at the start would not do, since a wait that
        // begins after it would count from the clock already moved.
        return processEventsUntil([&] {
            m_fixture.clock->advance(0.25);
            return done();
        });
    }

    // The General page on show; a rebuilt one replaces the old at once.
    GeneralSettingsView* general() const
    {
        // The cast gives null while Sync or Account is on show, and the callers do not check, so
        // General has to be the selected tab.
        return qobject_cast<GeneralSettingsView*>(m_window->currentPage());
    }
    // The General page rests with the Advanced section's bottom at the
    // viewport's bottom.
    bool showsAdvancedAtTheBottom() const
    {
        // Fetched anew at each poll, so a page rebuilt between two polls is not read through an
        // old reference.
        SettingsPage& page = *general()->page();
        const QWidget* section = page.viewWithId(QStringLiteral("advanced"));
        // Measured in the scrolled content, not the viewport, so the number stays the same however
        // far the page has scrolled.
        const int bottom = section->mapTo(page.widget(), QPoint(0, section->height())).y();
        // With the section's bottom at 900 and a viewport 400 high the page should rest at 500; if
        // the scroll bar ends at 450, it should rest at 450.
        const int wanted = std::min(page.verticalScrollBar()->maximum(), bottom - page.viewport()->height());
        // Without the first condition a page that fits its viewport would pass with 0 == 0,
        // although nothing had scrolled.
        return wanted > 0 && page.verticalScrollBar()->value() == wanted;
    }

    // This state belongs to the model, so its scroll token counts on when the window closes and
    // reopens, and starts from 0 with a new model.
    AdvancedSettingsState& advanced() const { return m_model->advancedSettings(); }

    // Members are destroyed from the last to the first, which gives the same order as TearDown():
    // settings window, main window, model, fixture.
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<SettingsView> m_window;
};

// Where a view's top sits in its page's scrolled content.
int topInPage(const SettingsPage& page, const QWidget& view)
{
    // In content coordinates, so the result is also the scroll bar value that puts the view at the
    // top of the viewport.
    return view.mapTo(page.widget(), QPoint(0, 0)).y();
}

} // namespace

// One launch per row, with a new model each time, and two shows of the window within it.
TEST_F(SettingsViewTest, TheLaunchOptionChoosesTheTabAndTheAdvancedSectionAtEachShow)
{
    // For "advanced" the tag is general, page 0 shows, the section is open, and the token is 1
    // after the first show and 2 after the second. The match is case-sensitive: "Advanced" stays
    // as the tag, matches no tab, shows page 0 and reveals nothing.
    const struct {
        std::optional<QString> option;
        QString tag;
        int shownIndex;
        bool expanded;
        qint64 firstToken;
        qint64 reopenedToken;
    } cases[] = {
        {std::nullopt, "general", 0, false, 0, 0},
        {"general", "general", 0, false, 0, 0},
        {"app", "general", 0, false, 0, 0},
        {"sync", "sync", 1, false, 0, 0},
        {"account", "account", 2, false, 0, 0},
        {"ai", "general", 0, true, 1, 2},
        {"advanced", "general", 0, true, 1, 2},
        {"Advanced", "Advanced", 0, false, 0, 0},
        {"", "", 0, false, 0, 0},
    };
    for (const auto& testCase : cases) {
        // The quotes tell an empty option value apart from an absent option in a failure message.
        const std::string name = testCase.option ? '"' + testCase.option->toStdString() + '"' : "absent";
        QStringList arguments;
        if (testCase.option) {
            arguments << QStringLiteral("--settings-tab") << *testCase.option;
        }
        makeModel(arguments);
        SettingsView& window = open();
        EXPECT_EQ(window.tab(), testCase.tag) << name;
        // Checked apart from the tag, because a tag that no tab carries still has to show a page,
        // the first one.
        EXPECT_EQ(window.findChild<QStackedWidget*>()->currentIndex(), testCase.shownIndex) << name;
        EXPECT_EQ(advanced().expanded(), testCase.expanded) << name;
        EXPECT_EQ(advanced().scrollToken(), testCase.firstToken) << name;
        EXPECT_EQ(window.size(), QSize(560, 470)) << name;
        EXPECT_EQ(window.tabLabels(), (QStringList{"General", "Sync", "Account"})) << name;

        closeWindow();
        open();
        // The option counts at each show, not just the first: a second reveal raises the token
        // again, which lets the page scroll a second time.
        EXPECT_EQ(advanced().scrollToken(), testCase.reopenedToken) << name;
        // The next row needs a new model, so that its option is read and its token starts from 0.
        TearDown();
    }
}

TEST_F(SettingsViewTest, AppOpensWithTheAppSectionAtTheTopAndAdvancedJumpsToTheSectionsBottom)
{
    makeModel({QStringLiteral("--settings-tab"), QStringLiteral("app")});
    open();
    SettingsPage& page = *general()->page();
    const int appTop = topInPage(page, *general()->appSection());
    // A scroll bar cannot go past its maximum, so on a shorter page the wait below could never see
    // appTop.
    ASSERT_GT(page.verticalScrollBar()->maximum(), appTop) << "the page is tall enough to start at App";
    ASSERT_TRUE(processEventsUntil([&] { return page.verticalScrollBar()->value() == appTop; }));
    // The page reference above dies here with its window and must not be used further down.
    TearDown();

    makeModel({QStringLiteral("--settings-tab"), QStringLiteral("advanced")});
    open();
    EXPECT_TRUE(processEventsUntil([&] { return showsAdvancedAtTheBottom(); }));
}

// Three ways in, one after the other on the same model, with the window closed between them so
// that each has to bring it back.
TEST_F(SettingsViewTest, TheMenuTheLaunchOptionAndTheKeyNoticeOpenTheOneWindow)
{
    // Made before the model, so the check at the end covers the log from the launch on.
    test::LogRecorder log;
    AppModel& model = makeModel({QStringLiteral("--open-settings")});
    MainWindow& main = showMainWindow();

    // "--open-settings" asks a second after the launch work, which the
    // shown window starts.
    ASSERT_TRUE(afterLaunch([] { return AppModel::settingsWindowForTest() != nullptr; }));
    SettingsView* first = m_window.get();
    EXPECT_EQ(AppModel::settingsWindowForTest(), first);
    EXPECT_TRUE(SettingsView::isSettingsWindow(first));
    EXPECT_FALSE(SettingsView::isSettingsWindow(&main));
    closeWindow();
    // A hidden window does not count as the settings window, although m_window still owns it.
    EXPECT_EQ(AppModel::settingsWindowForTest(), nullptr);

    // The menu's "Settings…" (Ctrl+,) brings the same window back.
    QAction* item = AppModel::menuItem(main.menuBar(), QKeySequence(QStringLiteral("Ctrl+,")));
    // Looked up by its shortcut, so that the text can be checked separately below.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Settings…"));
    item->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return m_window->isVisible(); }));
    EXPECT_EQ(m_window.get(), first);
    closeWindow();

    // The key notice opens General at the Advanced section.
    model.settings().setUseOwnKeys(true);
    // Own keys are switched on and the test saves none, which is what puts the notice into the
    // account slot.
    const HomeContext home = model.homeContext();
    HomeNotices notices(home);
    notices.refresh();
    HomeNoticeCard* card = notices.card(HomeNotices::Slot::account);
    ASSERT_NE(card, nullptr);
    card->mainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return m_window->isVisible(); }));
    EXPECT_EQ(m_window->tab(), QStringLiteral("general"));
    EXPECT_TRUE(advanced().expanded());
    // The first reveal on this model: the two earlier shows had no tab option and left the token
    // at 0.
    EXPECT_EQ(advanced().scrollToken(), 1);

    EXPECT_FALSE(log.lines().contains(QStringLiteral("[JournalGlimm] ") + noWindowLine));
}

TEST_F(SettingsViewTest, CtrlWAndEscapeCloseTheWindowFromAnyTab)
{
    makeModel();
    const struct {
        const char* tab;
        QKeyCombination keys;
    } cases[] = {{"General", Qt::CTRL | Qt::Key_W},
                 {"Sync", QKeyCombination(Qt::Key_Escape)},
                 {"Account", Qt::CTRL | Qt::Key_W}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.tab);
        SettingsView& window = open();
        ASSERT_TRUE(AppModel::selectSettingsTab(QString::fromLatin1(testCase.tab)));
        // Shortcuts fire in the active window only, so it is made active before the key is sent.
        QApplication::setActiveWindow(&window);
        // The key goes to the focused child, as a real key press would, so it also has to get past
        // that child to close the window.
        QTest::keyClick(window.focusWidget() != nullptr ? window.focusWidget() : &window, testCase.keys.key(),
                        testCase.keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(SettingsViewTest, AccountRequestsSelectTheAccountTabAtOnceOrWhenTheWindowShows)
{
    AppModel& model = makeModel({QStringLiteral("--open-account")});
    showMainWindow();
    // The window does not exist until the request arrives, hence the null check in the condition.
    ASSERT_TRUE(afterLaunch([&] { return m_window && m_window->isVisible(); }));
    EXPECT_EQ(m_window->tab(), QStringLiteral("account"));
    auto* stack = m_window->findChild<QStackedWidget*>();
    EXPECT_NE(qobject_cast<AccountSettingsView*>(stack->currentWidget()), nullptr);
    // Showing the pane served the request.
    ASSERT_TRUE(processEventsUntil([&] { return !model.account().requestedTab(); }));

    // Selecting through the real tool bar, while the window shows only.
    EXPECT_TRUE(AppModel::selectSettingsTab(QStringLiteral("Sync")));
    EXPECT_EQ(m_window->tab(), QStringLiteral("sync"));
    EXPECT_EQ(stack->currentIndex(), 1);

    // On Sync, the cloud rows' "Sign in…" switches to Account at once; a
    // second request after the pane showed switches again.
    for (int request = 0; request < 2; ++request) {
        EXPECT_TRUE(AppModel::selectSettingsTab(QStringLiteral("Sync")));
        model.account().openSettings();
        EXPECT_EQ(m_window->tab(), QStringLiteral("account")) << request;
        // The pane clears the request some events later. Without this wait the next round would
        // start with the old request still open.
        ASSERT_TRUE(processEventsUntil([&] { return !model.account().requestedTab(); }));
    }

    closeWindow();
    EXPECT_FALSE(AppModel::selectSettingsTab(QStringLiteral("Account")));
    present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    EXPECT_TRUE(AppModel::selectSettingsTab(QStringLiteral("Account")));
}

TEST_F(SettingsViewTest, ARevealWhileSyncShowsKeepsSyncAndGeneralJumpsWhenOpened)
{
    makeModel({QStringLiteral("--settings-tab"), QStringLiteral("sync")});
    SettingsView& window = open();
    // Opens the section and raises the token while General is not on show. The jump then has to
    // wait until that page appears, and must not pull the user away from Sync.
    advanced().reveal();
    m_model->raiseSettingsOpenRequest();
    // No main window exists in this test to answer the request, so the test presents the window
    // itself.
    present();
    EXPECT_EQ(window.tab(), QStringLiteral("sync"));

    ASSERT_TRUE(AppModel::selectSettingsTab(QStringLiteral("General")));
    EXPECT_TRUE(processEventsUntil([&] { return showsAdvancedAtTheBottom(); }));
}

TEST_F(SettingsViewTest, StyleAndAppearanceRepaintTheShownWindowAtOnceAndHidingResetsTheStyleNote)
{
    // Does not follow the desktop, so the result does not depend on the machine's own light or
    // dark setting.
    SystemLook look(SystemLook::Options{.followsDesktop = false, .setsApplicationPalette = true});
    // Points to a local object, so the last line of the test sets it back to null.
    StyleEnvironment::setSystemLook(&look);
    AppModel& model = makeModel();
    AppSettings& settings = model.settings();
    JournalGlimmApp::followLook(look, model, settings);
    QObject::connect(&settings, &AppSettings::activeStyleChanged, &look,
                     [&settings] { Palette::setStyle(settings.activeStyle()); });
    // The connection above reports changes only, so the style in force at the start is set by
    // hand.
    Palette::setStyle(settings.activeStyle());
    look.applyApplicationPalette();

    SettingsView& window = open();
    // The page's margin beside the Journal card, and inside that card's
    // padding: the background and the card.
    const auto probe = [&] {
        // Window coordinates are used as image coordinates below, which holds at a device pixel
        // ratio of 1.
        const QImage shot = window.grab().toImage();
        const QWidget& card = *general()->journalSection()->findChild<PaperCard*>();
        // For a card at (20, 60) that is 100 high this gives (26, 110), and the margin is then
        // read at (8, 110).
        const QPoint inCard = card.mapTo(&window, QPoint(6, card.height() / 2));
        return std::pair{shot.pixelColor(8, inCard.y()), shot.pixelColor(inCard)};
    };
    const auto expected = [&](bool dark) {
        return std::pair{Palette::paperDeep().resolve(dark), Palette::paper().resolve(dark)};
    };

    // What shows once the events the change posted ran.
    const auto shows = [&](bool dark) {
        return processEventsUntil([&] { return probe() == expected(dark); });
    };

    EXPECT_TRUE(shows(false));
    settings.setAppearance(AppearancePreference::dark);
    EXPECT_TRUE(look.isDark());
    EXPECT_TRUE(shows(true));
    settings.setAppearance(AppearancePreference::system);
    EXPECT_TRUE(shows(false));

    const AppStyle before = settings.activeStyle();
    const auto colorsBefore = expected(false);
    // Adopts whichever of the two styles is not in force, so this is a real change from any start.
    settings.adopt(before == AppStyle::midnight ? AppStyle::paper : AppStyle::midnight);
    // If both styles had the same colours, the repaint check below would pass without a repaint.
    EXPECT_NE(expected(look.isDark()), colorsBefore);
    EXPECT_TRUE(shows(look.isDark()));
    for (const QString& label :
         {QStringLiteral("Sync"), QStringLiteral("Account"), QStringLiteral("General")}) {
        ASSERT_TRUE(AppModel::selectSettingsTab(label));
        EXPECT_EQ(window.size(), QSize(560, 470)) << label.toStdString();
    }

    model.setStyleNoteShown(true);
    closeWindow();
    EXPECT_FALSE(model.styleNoteShown());
    StyleEnvironment::setSystemLook(nullptr);
}

} // namespace jg
