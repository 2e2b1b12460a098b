// The lock screen in the real main window: it covers the window, the lock
// knows the window it covers, and nothing of the journal stays within reach
// of the keyboard or of assistive technology until the journal unlocks.
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockCard.h"
#include "JournalGlimm/Lock/LockScreenView.h"
#include "JournalGlimm/Lock/LockUnlockButton.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Restyler.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Locks a real MainWindow through the model's own AppLock and checks the window from outside:
// where the overlay lies, where Tab takes the focus, and what the accessibility tree offers. SetUp
// fakes the session buses, the authenticator and the capabilities before the window exists, shows
// it, and locks last, so each test starts with the overlay in place. The tests use isJournal to
// sort widgets into journal and not journal, and unlock by answering the held attempt.
class LockScreenWindowTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        // Set up before the base SetUp and the window, so that everything built afterwards meets
        // this look with reduced motion.
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
        LoadedModelTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Onboarding and the style picker are put out of the way so that the lock screen is the
        // only thing over the journal.
        fixture.settings->setOnboardingDone(true);
        model->setShowingStylePicker(false);
        AppLock& lock = model->appLock();
        // Nothing answers on this bus, and attempts wait for the test.
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder(QStringLiteral("no-bus"))));
        lock.setAuthenticator(authenticator.function());
        lock.setCapabilitiesProvider([] { return AppLock::Capabilities{true, AppLock::Biometry::none}; });
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        // The window must be active before it is locked, because the Tab test depends on
        // QApplication::focusWidget(), which is set only for an active application window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        lock.lock(AppLock::Trigger::manual);
        ASSERT_NE(window->lockOverlay(), nullptr);
    }
    void TearDown() override
    {
        // The window goes while the look is still registered; the pointer is cleared afterwards,
        // before the member it points to is destroyed.
        window.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // Null when there is no overlay, and also when the overlay holds some other kind of view, so
    // callers can check for both at once.
    LockScreenView* screen() const
    {
        return window->lockOverlay() != nullptr ? qobject_cast<LockScreenView*>(window->lockOverlay()->view())
                                                : nullptr;
    }
    // A widget of the journal: the sidebar, the toolbar, the detail column or
    // anything inside them.
    bool isJournal(const QObject* object) const
    {
        // The cast gives null both for a null pointer and for an object that is not a widget. Both
        // count as outside the journal, so a missing focus widget passes the Tab check.
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget == nullptr) {
            return false;
        }
        // The casts give the three parts one common type, which the braced list needs for the loop
        // to compile.
        for (const QWidget* part :
             {static_cast<QWidget*>(window->sidebar()), static_cast<QWidget*>(window->toolbar()),
              static_cast<QWidget*>(window->detail())}) {
            // isAncestorOf does not count a widget as its own ancestor, so the part itself needs
            // the separate comparison.
            if (widget == part || part->isAncestorOf(widget)) {
                return true;
            }
        }
        return false;
    }
    // Every object that assistive technology can reach from `node`: what is
    // not marked invisible, and what lies inside it.
    static void reachable(QAccessibleInterface* node, QList<QObject*>& found)
    {
        for (int index = 0; index < node->childCount(); ++index) {
            QAccessibleInterface* child = node->child(index);
            // Skipping an invisible node also skips everything inside it, so a button in a hidden
            // sidebar is not reported even if the button is not marked invisible itself.
            if (child == nullptr || child->state().invisible) {
                continue;
            }
            found.append(child->object());
            reachable(child, found);
        }
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::HeldAuthenticator authenticator;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(LockScreenWindowTest, TheScreenCoversTheWindowAndKeepsTheJournalOutOfReach)
{
    // The geometry is compared in two steps: the view must fill the restyler's content, and that
    // content must fill the central widget's place in the window. Together they show that the
    // screen covers the whole central area.
    LockScreenView* view = screen();
    ASSERT_NE(view, nullptr);
    QWidget* content = window->restyler()->content();
    EXPECT_EQ(QRect(view->mapTo(content, QPoint()), view->size()), content->rect());
    EXPECT_EQ(QRect(content->mapTo(window.get(), QPoint()), content->size()),
              window->centralWidget()->geometry());
    EXPECT_EQ(model->appLock().lockScreenCount(), 1);
    EXPECT_EQ(model->appLock().coverWindow(), window.get());

    for (int press = 0; press < 12; ++press) {
        // Focus may have moved with the last press or be nowhere at all; without a focus widget
        // the key goes to the window, so the walk goes on.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Tab);
        EXPECT_FALSE(isJournal(QApplication::focusWidget())) << "Tab " << press + 1;
    }

    QList<QObject*> found;
    reachable(QAccessible::queryAccessibleInterface(window.get()), found);
    // Guards against an empty result. If the walk had found nothing, the loop below would pass
    // without having tested a single object.
    EXPECT_TRUE(found.contains(view->card()->unlockButton()));
    for (const QObject* object : found) {
        EXPECT_FALSE(isJournal(object)) << object->metaObject()->className();
    }
    // Tab moves the focus over the lock screen's controls, and that alone must not begin an
    // unlock.
    EXPECT_EQ(authenticator.attempts(), 0) << "no key asked for an attempt";
}

// Holds only once the lock hides toolbars and holds the keyboard.
TEST_F(LockScreenWindowTest, TheLockHidesTheToolbarAndHoldsTheKeyboardInTheWindow)
{
    EXPECT_TRUE(window->toolbar()->isHidden());
    const QWidget* catcher = model->appLock().keyCatcher();
    ASSERT_NE(catcher, nullptr);
    EXPECT_TRUE(window->isAncestorOf(catcher)) << "the catcher is in the window";
}

TEST_F(LockScreenWindowTest, UnlockingBringsTheJournalBack)
{
    QTest::mouseClick(screen()->card()->unlockButton(), Qt::LeftButton);
    // The click opens one attempt and the authenticator holds it, so the lock changes only after
    // answer(true) and a turn of the event loop.
    ASSERT_EQ(authenticator.attempts(), 1);
    authenticator.answer(true);
    ASSERT_TRUE(processEventsUntil([&] { return !model->appLock().isLocked(); }));
    EXPECT_EQ(window->lockOverlay(), nullptr);
    EXPECT_TRUE(window->sidebar()->isVisible());
    EXPECT_TRUE(window->detail()->isVisible());
    // The overlay is already gone from the window, but its screen may be counted out a little
    // later, so this is awaited and not checked at once.
    ASSERT_TRUE(processEventsUntil([&] { return model->appLock().lockScreenCount() == 0; }));
    EXPECT_EQ(model->appLock().coverWindow(), window.get());
}

} // namespace jg
