// The app lock's settings rows in a small host on settings and a lock of
// their own, and in the General tab of a real model.
#include "JournalGlimm/Lock/LockSettingsRows.h"

#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "support/EnglishInterface.h"
#include "support/GeneralTabTest.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

// Places the rows in a plain host widget on the bed's settings and lock, clicks their switches and
// picker, and compares the stored settings with what the rows show. Turning the lock on goes
// through a check of the login stack and ends in the event loop, so those tests wait for its
// outcome; turning it off takes effect at once. A second fixture at the end checks the way the
// rows get into the General tab.
class LockSettingsRowsTest : public test::EnglishInterfaceTest {
protected:
    LockSettingsRows& show()
    {
        // Adding the rows to the host's layout makes the host their parent and owner. The host is
        // declared after the bed, so the rows are destroyed before the settings and lock they
        // refer to.
        rows = new LockSettingsRows(*bed.settings, *bed.lock);
        auto* column = new QVBoxLayout(&host);
        column->addWidget(rows);
        // The stretch takes up the spare height, so the rows keep their natural size at the top
        // when some of them appear or vanish.
        column->addStretch();
        host.resize(520, 260);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        return *rows;
    }

    // The picker's texts in menu order; tests compare the whole list, so a wrong position fails as
    // well as a wrong choice.
    static QStringList labels(const SettingsMenuPicker& picker)
    {
        QStringList texts;
        for (const QAction* option : picker.options()) {
            texts.append(option->text());
        }
        return texts;
    }

    test::LockScreenBed bed;
    QWidget host;
    LockSettingsRows* rows = nullptr;
};

} // namespace

TEST_F(LockSettingsRowsTest, FreshPreferencesShowOnlyTheSwitchAndTheCaptionUntilTheLockIsOn)
{
    bed.settings->setLockEnabled(false);
    // Taken before the rows exist, so the one extra read can only come from building and showing
    // them.
    const int readsBefore = bed.capabilityReads;
    show();
    EXPECT_EQ(bed.capabilityReads, readsBefore + 1) << "what can unlock is read on showing";
    EXPECT_FALSE(rows->lockSwitch()->isChecked());
    EXPECT_EQ(rows->lockSwitch()->text(), QString());
    EXPECT_EQ(rows->lockSwitch()->accessibleName(), "Lock the journal");
    EXPECT_FALSE(rows->afterRow()->isVisible());
    EXPECT_FALSE(rows->sleepRow()->isVisible());
    EXPECT_TRUE(rows->caption()->isVisible());
    EXPECT_EQ(rows->caption()->text(),
              "Unlock with your login password. Recording keeps going while locked.");

    QTest::mouseClick(rows->lockSwitch(), Qt::LeftButton);
    // On once the login stack was found able to unlock.
    ASSERT_TRUE(test::processEventsUntil([this] { return bed.settings->lockEnabled(); }));
    // A refusal is shown only when the login stack cannot unlock, so here it must stay away while
    // the dependent rows appear.
    EXPECT_FALSE(rows->refusal()->isVisible());
    EXPECT_TRUE(rows->afterRow()->isVisible());
    EXPECT_EQ(rows->afterRow()->label(), "Lock after");
    EXPECT_EQ(rows->afterPicker()->label(), "5 minutes");
    EXPECT_EQ(rows->sleepRow()->label(), "Also lock when the computer sleeps");
    EXPECT_TRUE(rows->sleepSwitch()->isChecked());
    EXPECT_FALSE(bed.lock->isLocked()) << "switching on locks nothing";
    // The caption belongs below the sleep row, also after that row has come into view above it.
    EXPECT_LT(rows->sleepRow()->geometry().bottom(), rows->caption()->geometry().top());
}

TEST_F(LockSettingsRowsTest, AStoredDelayOutsideTheChoicesIsOfferedUntilAnotherIsChosen)
{
    bed.settings->setLockEnabled(true);
    // Ten is not one of the standard delays, so the picker has to add it, and in its place by size
    // between 5 and 15, not at the end.
    bed.settings->setLockAfterMinutes(10);
    show();
    SettingsMenuPicker* picker = rows->afterPicker();
    EXPECT_EQ(labels(*picker), QStringList({"Immediately", "1 minute", "5 minutes", "10 minutes",
                                            "15 minutes", "30 minutes"}));
    // The selection carries the minutes as a 64-bit integer, not the label's text.
    EXPECT_EQ(picker->selection(), QVariant(qint64(10)));
    EXPECT_EQ(picker->label(), "10 minutes");

    // With the extra choice in the list, index 4 is 15 minutes: Immediately is 0, then 1, 5 and 10
    // minutes. Without it, the same index would be 30 minutes.
    picker->options().at(4)->trigger();
    EXPECT_EQ(bed.settings->lockAfterMinutes(), 15);
    // Once another delay is stored, nothing needs the extra 10 minutes, and the list falls back to
    // the five standard choices.
    EXPECT_EQ(labels(*picker),
              QStringList({"Immediately", "1 minute", "5 minutes", "15 minutes", "30 minutes"}));
    EXPECT_EQ(picker->selection(), QVariant(qint64(15)));
    EXPECT_EQ(picker->label(), "15 minutes");

    QTest::mouseClick(rows->sleepSwitch(), Qt::LeftButton);
    EXPECT_FALSE(bed.settings->lockOnSleep());
    // Turning the lock off hides the rows below it but must not reset what they store, so the
    // delay of 15 and the sleep choice made above are read again.
    QTest::mouseClick(rows->lockSwitch(), Qt::LeftButton);
    EXPECT_FALSE(rows->afterRow()->isVisible());
    EXPECT_EQ(bed.settings->lockAfterMinutes(), 15) << "hidden rows keep their values";
    EXPECT_FALSE(bed.settings->lockOnSleep());
}

TEST_F(LockSettingsRowsTest, WhileTheJournalIsLockedTheRowsTakeNoInput)
{
    bed.settings->setLockEnabled(true);
    show();
    // Locked after the rows are shown, so they have to follow the lock while open. Otherwise the
    // lock could be switched off from the settings without unlocking the journal first.
    bed.lock->setLocked(true);
    EXPECT_FALSE(rows->isEnabled());
    QTest::mouseClick(rows->lockSwitch(), Qt::LeftButton);
    QTest::mouseClick(rows->sleepSwitch(), Qt::LeftButton);
    EXPECT_TRUE(bed.settings->lockEnabled());
    EXPECT_TRUE(bed.settings->lockOnSleep());
    bed.lock->setLocked(false);
    EXPECT_TRUE(rows->isEnabled());
}

TEST_F(LockSettingsRowsTest, TheCaptionSaysWhenNoPasswordCanBeChecked)
{
    show();
    // The caption has to change on rows that are already open, since the capabilities are replaced
    // only after show().
    bed.canUnlockWith({false, AppLock::Biometry::none});
    EXPECT_EQ(rows->caption()->text(),
              "Your login password can't be checked on this computer, so the journal stays locked until it "
              "can. Recording keeps going while locked.");
    // The switch stays usable although no password can be checked: the capabilities change only
    // the caption, while the login stack decides when the lock is turned on.
    EXPECT_TRUE(rows->lockSwitch()->isEnabled());
}

TEST_F(LockSettingsRowsTest, ALoginStackThatCouldNeverUnlockKeepsTheLockOffAndSaysWhatToInstall)
{
    for (const PamAuthenticator::Readiness readiness :
         {PamAuthenticator::Readiness::refusesEveryone, PamAuthenticator::Readiness::cannotStart}) {
        SCOPED_TRACE(int(readiness));
        bed.settings->setLockEnabled(false);
        bed.loginStack = readiness;
        // The host can take only one layout, so the rows are built in the first round and used
        // again in the second. That round therefore also starts with the refusal of the first
        // still on screen.
        if (rows == nullptr) {
            show();
        }
        QTest::mouseClick(rows->lockSwitch(), Qt::LeftButton);
        // Waits for the check to end and not for the setting to change, because after a refusal
        // the setting stays off and there would be nothing to wait for.
        ASSERT_TRUE(test::processEventsUntil([this] { return !bed.lock->isCheckingLoginStack(); }));
        EXPECT_FALSE(bed.settings->lockEnabled());
        EXPECT_FALSE(rows->lockSwitch()->isChecked());
        // The switch must go back to off and still take a click, or there would be no way to try
        // again, as the last step does.
        EXPECT_TRUE(rows->lockSwitch()->isEnabled());
        EXPECT_FALSE(rows->afterRow()->isVisible());
        ASSERT_TRUE(rows->refusal()->isVisible());
        EXPECT_TRUE(
            rows->refusal()->text().startsWith("The lock stays off: this computer's login check (PAM) "
                                               "would refuse your password"));
    }

    // Once the service is installed the same switch turns the lock on, and
    // the reason goes.
    bed.loginStack = PamAuthenticator::Readiness::ready;
    QTest::mouseClick(rows->lockSwitch(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([this] { return bed.settings->lockEnabled(); }));
    EXPECT_FALSE(rows->refusal()->isVisible());
}

// An empty fixture gives this test a suite name of its own; GoogleTest requires all tests of one
// suite to share the same fixture class.
class LockSettingsRowsTabTest : public test::GeneralTabTest {};

TEST_F(LockSettingsRowsTabTest, TheRowsTakeTheGeneralTabsLockSlot)
{
    makeModel();
    // Registered before the tab is shown, so that the rows are there when the tab fills its lock
    // slot.
    LockSettingsRows::contributeToGeneralTab();
    GeneralSettingsView& tab = show();
    auto* lockRows = tab.appSection()->findChild<LockSettingsRows*>();
    ASSERT_NE(lockRows, nullptr);
    EXPECT_TRUE(lockRows->isVisible());
    // The contribution is made through static functions and so outlives this fixture. Giving the
    // slot an empty one keeps the rows out of tabs that later tests in the same process open.
    GeneralSettingsView::contributeRows(GeneralSettingsView::ContributedRows::lock, {});
}

} // namespace jg
