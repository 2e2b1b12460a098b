// What the lock closes, hides and cancels around the lock screen, and what
// it brings back after the unlock, over the real model and main window.
#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Composer/ComposerSheet.h"
#include "JournalGlimm/Composer/ComposerView.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/MainWindow/FeatureSheet.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/FakePanels.h"
#include "support/LoadedModelTest.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/SidebarJournal.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

namespace jg {
namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;
using Sheet = FeatureSheets::Sheet;

// A fixed moment for both the model's clock and the journal's entries, so nothing depends on the
// day the tests run.
const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());
// The start of the log line for a cancelled panel; the panel test counts these lines.
const QString panelLine = QStringLiteral("lock: cancelling a file panel opened while locked");

// Shows a real main window over a loaded model with one entry, and lets a test lock, unlock and
// move the clock by hand. The login succeeds at once and the automatic prompt is off, so the state
// changes only when a test asks. The settings window is a plain widget that counts as open while
// it is visible.
class AppLockSurfacesTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Set before the model and the window are made, so that a session bus connection they open
        // finds this address and not the desktop's.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        fixture.clock->setWallClock(now);
        fixture.recorder.runsMeterLoop = false;
        journal = entries({{hour, QStringLiteral("Morning pages")}}, now);
        // Has to be on disk before the base SetUp, which loads the model from this library.
        write(fixture.library, journal);
        LoadedModelTest::SetUp();
        AppLock& lock = model->appLock();
        lock.setIsAppActive([] { return true; });
        lock.setAutoPromptEnabled(false);
        lock.setAuthenticator([](const QString&) -> QCoro::Task<AuthResult> { co_return true; });
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder("no-bus")));

        settings.setObjectName(QStringLiteral("settings"));
        // The pages are plain stand-ins: the lock covers them all alike.
        MainWindowViews views = MainWindowViews::standard();
        views.home = [](AppModel&) {
            return new QWidget;
        };
        views.entry = [](AppModel&, const QString&) {
            return new QWidget;
        };
        views.calendar = [](AppModel&, MainWindowViews::OpenEntry) {
            return new QWidget;
        };
        window = std::make_unique<MainWindow>(*model, QStringList{},
                                              MainWindow::Actions{[this] { showSettings(); }, {}}, views);
        window->resize(MainWindow::defaultSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, as it was built with this look and refers to the model. The look
        // is then withdrawn, because it is a member of the fixture and must not be reachable after
        // the fixture is gone.
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    AppLock& lock() { return model->appLock(); }
    void lockNow()
    {
        lock().lock(AppLock::Trigger::manual);
        ASSERT_TRUE(lock().isLocked());
    }
    void unlockNow()
    {
        lock().unlock();
        ASSERT_TRUE(processEventsUntil([&] { return !lock().isLocked(); }));
    }
    void showSettings()
    {
        settings.show();
        settings.activateWindow();
    }
    // The model's clock, by which the lock's reopen delays run.
    void advance(double seconds)
    {
        // The model's time stands still between calls, which lets a test stop just before a delay
        // ends and then step over it.
        fixture.clock->advance(seconds);
        QCoreApplication::processEvents();
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::FakePanels panels;
    QList<Entry> journal;
    QWidget settings;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(AppLockSurfacesTest, TheComposerIsWrittenAndClosedAndComesBackWithItsTextAndDate)
{
    const QDateTime written = now.addDays(-2);
    model->openComposer();
    model->setComposerText(QStringLiteral("Half a thought"));
    model->setComposerDate(written);
    // With text in the composer this asks whether to discard it, so the lock meets an open
    // question as well as an open composer.
    model->requestCancelComposer();
    ASSERT_NE(window->composer()->view(), nullptr);
    const QPointer<QMessageBox> question = window->composer()->view()->discardQuestion();
    ASSERT_TRUE(question && question->isVisible());
    // Typed after the last save: only the lock writes it.
    model->setComposerText(QStringLiteral("Half a thought, and more"));

    lockNow();
    // Read back from the store straight after the lock, with no events run: the draft has to be
    // written by the time the lock is in place.
    const std::optional<ComposerDrafts::Draft> draft = model->drafts()->load();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->text, QStringLiteral("Half a thought, and more"));
    EXPECT_FALSE(model->showingComposer());
    EXPECT_FALSE(model->composerConfirmingDiscard());
    EXPECT_EQ(window->composer()->view(), nullptr);
    // The box may be deleted or merely hidden; the QPointer is null in the first case.
    EXPECT_TRUE(!question || !question->isVisible());

    unlockNow();
    // The composer returns 0.25 seconds after the unlock: not yet at 0.24, and there after 0.01
    // more.
    advance(0.24);
    EXPECT_FALSE(model->showingComposer());
    advance(0.01);
    ASSERT_TRUE(model->showingComposer());
    ASSERT_NE(window->composer()->view(), nullptr);
    EXPECT_EQ(model->composerText(), QStringLiteral("Half a thought, and more"));
    EXPECT_EQ(model->composerDate(), written);
}

TEST_F(AppLockSurfacesTest, WhatOpensWhileLockedClosesAtOnceAndOnlyTheComposerComesBack)
{
    const QString id = journal.at(0).id;
    // Left open on purpose, since a question pending at the lock is dropped for good and does not
    // return with the unlock.
    model->requestDelete(id);
    ASSERT_NE(window->confirmations()->deleteBox(), nullptr);

    lockNow();
    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    EXPECT_EQ(window->confirmations()->deleteBox(), nullptr);

    // Four ways in which the model can be asked to show something behind the lock screen. They are
    // undone once events run, hence the wait for all of them together.
    model->setShowingCommandPalette(true);
    model->requestDelete(id);
    model->setPendingRerun(PendingRerun{id, RerunMode::tidy, std::nullopt});
    model->openComposer(QStringLiteral("From a link"));
    ASSERT_TRUE(processEventsUntil([&] {
        return !model->showingCommandPalette() && !model->pendingDeleteID() && !model->pendingRerun() &&
               !model->showingComposer();
    }));
    EXPECT_EQ(window->confirmations()->deleteBox(), nullptr);
    EXPECT_EQ(window->confirmations()->rerunBox(), nullptr);
    EXPECT_EQ(window->composer()->view(), nullptr);

    unlockNow();
    // Beyond the delays for both the composer and the settings window, so anything that was going
    // to come back has done so.
    advance(1);
    EXPECT_TRUE(model->showingComposer());
    EXPECT_EQ(model->composerText(), QStringLiteral("From a link"));
    EXPECT_FALSE(model->showingCommandPalette());
    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    EXPECT_EQ(model->pendingRerun(), std::nullopt);
    EXPECT_TRUE(model->entry(id).has_value()) << "the entry is not deleted";
}

TEST_F(AppLockSurfacesTest, TheSettingsWindowReopensAfterTheUnlockOnlyWhenTheLockClosedIt)
{
    // The second case returns as well, because the lock closed that window too, only later. The
    // third guards against a reopen that happens without anything having been closed.
    const struct {
        const char* name;
        bool openAtLock;
        bool openedWhileLocked;
    } cases[] = {
        {"open at lock", true, false},
        {"opened while locked", false, true},
        {"never open", false, false},
    };
    for (const auto& testCase : cases) {
        // Clears what the case before left visible, as its window was reopened at the end.
        settings.hide();
        if (testCase.openAtLock) {
            model->raiseSettingsOpenRequest();
            ASSERT_TRUE(settings.isVisible()) << testCase.name;
        }
        lockNow();
        EXPECT_FALSE(settings.isVisible()) << testCase.name;
        if (testCase.openedWhileLocked) {
            showSettings();
            // A window shown during the lock is closed through the event loop, while one open at
            // the lock is already hidden when lock() returns.
            EXPECT_TRUE(processEventsUntil([&] { return !settings.isVisible(); })) << testCase.name;
        }
        unlockNow();
        // Settings take 0.3 seconds, a little longer than the composer, so the two steps are 0.29
        // and 0.01.
        advance(0.29);
        EXPECT_FALSE(settings.isVisible()) << testCase.name;
        advance(0.01);
        EXPECT_EQ(settings.isVisible(), testCase.openAtLock || testCase.openedWhileLocked) << testCase.name;
    }
}

TEST_F(AppLockSurfacesTest, AReopenThatWakesToANewLockDoesNothing)
{
    model->raiseSettingsOpenRequest();
    lockNow();
    unlockNow();
    // Locks again before the clock has moved, so the reopen from the first unlock is still waiting
    // when the second lock begins.
    lockNow();
    // Lets that reopen come due while locked; it has to notice the new lock and leave the window
    // closed.
    advance(1);
    EXPECT_FALSE(settings.isVisible());
}

TEST_F(AppLockSurfacesTest, FilePanelsAreCancelledWhetherOpenAtTheLockOrOpenedWhileLocked)
{
    // Made before the first lock, so that both cancellations are recorded.
    test::LogRecorder logged;
    const auto panel = [this] {
        auto* made = new QFileDialog(window.get());
        // Keeps the panel a Qt widget, whose visibility the test can follow; the desktop's own
        // panel would be outside its reach.
        made->setOption(QFileDialog::DontUseNativeDialog);
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->open();
        return QPointer<QFileDialog>(made);
    };
    const QPointer<QFileDialog> before = panel();
    ASSERT_TRUE(before->isVisible());

    lockNow();
    EXPECT_TRUE(processEventsUntil([&] { return !before || !before->isVisible(); }));
    // One line for one panel. The total of 2 further down shows that the second panel was logged
    // once too and the first was not repeated.
    EXPECT_EQ(logged.linesStartingWith(panelLine).size(), 1);

    const QPointer<QFileDialog> during = panel();
    EXPECT_TRUE(processEventsUntil([&] { return !during || !during->isVisible(); }));
    EXPECT_EQ(logged.linesStartingWith(panelLine).size(), 2);
}

TEST_F(AppLockSurfacesTest, TheToolbarHidesWhileLockedUnlessItWasHiddenBefore)
{
    MainToolbar* toolbar = window->toolbar();
    ASSERT_TRUE(toolbar->isVisible());
    lockNow();
    EXPECT_FALSE(toolbar->isVisible());
    unlockNow();
    EXPECT_TRUE(toolbar->isVisible());

    // Hidden by the user this time, so the unlock must restore the earlier state and not simply
    // show the toolbar.
    toolbar->hide();
    lockNow();
    unlockNow();
    EXPECT_FALSE(toolbar->isVisible());
}

// The lock passes every event but keys: a sheet left over the lock screen
// could be read and clicked.
TEST_F(AppLockSurfacesTest, SheetsHideWhileLockedAndReturnUnlessTheyWereClosedMeanwhile)
{
    EXPECT_EQ(window->attachedSheet(), nullptr);
    FeatureSheets::setPresented(*model, Sheet::ask, true);
    // Held as a QPointer and used again after the unlock, which shows that this very sheet is
    // hidden and shown again, not built anew.
    const QPointer<FeatureSheet> ask = window->sheets()->sheet(Sheet::ask);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(window->attachedSheet(), ask.data());
    EXPECT_TRUE(AppModel::showsSheet(window.get()));

    lockNow();
    EXPECT_FALSE(ask->isVisible());
    // A hidden sheet does not count as attached, although it still exists.
    EXPECT_EQ(window->attachedSheet(), nullptr);
    FeatureSheets::setPresented(*model, Sheet::tagManager, true);
    const QPointer<FeatureSheet> tags = window->sheets()->sheet(Sheet::tagManager);
    ASSERT_NE(tags, nullptr);
    // The sheet is created even though the journal is locked and is hidden once events run.
    EXPECT_TRUE(processEventsUntil([&] { return !tags->isVisible(); })) << "opened while locked";
    // Withdrawn while the sheet is hidden, so the unlock must not bring this one back, in contrast
    // to ask, whose flag is left alone.
    FeatureSheets::setPresented(*model, Sheet::tagManager, false);

    unlockNow();
    EXPECT_TRUE(ask->isVisible());
    // Hiding and showing must not cost the sheet its modality, or the window behind it would
    // accept input.
    EXPECT_EQ(ask->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(!tags || !tags->isVisible()) << "closed by its own flag while hidden";
}

} // namespace jg
