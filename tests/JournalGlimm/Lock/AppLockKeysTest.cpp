// The keyboard while the journal is locked: the key table as the desktop's
// keys meet it in the locked main window and in the app's other windows,
// the unlock dialog's own keys, and the key catcher's hold on the focus.
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Shell/AppCommands.h"
#include "support/EnglishInterface.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace jg {
namespace {

using KeyAction = AppLock::KeyAction;
using test::processEventsUntil;

// A QAction on a window's shortcut that counts what reaches it.
struct Probe {
    Probe(QWidget& window, const QKeySequence& keys)
    {
        action.setShortcut(keys);
        // The connection captures this, so a probe has to stay at its address while its action
        // lives. QAction cannot be copied, which keeps Probe from being copied as well.
        QObject::connect(&action, &QAction::triggered, [this] { ++fired; });
        window.addAction(&action);
    }
    QAction action;
    int fired = 0;
};

// Sends key events to shown windows while the lock's login is replaced by a scripted one. A test
// sets answer or askInDialog before a key starts an attempt, then reads attempts, and typed for
// the dialog, to see what came of it.
class AppLockKeysTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        AppLock& lock = model->appLock();
        // With the app reported as active and the automatic prompt off, an attempt comes only from
        // what the test itself does, so the counts can be compared exactly.
        lock.setIsAppActive([] { return true; });
        lock.setAutoPromptEnabled(false);
        // One call is one attempt. Without the dialog it ends with answer straight away; with it
        // the coroutine stays suspended until Unlock is chosen, and the lock counts as
        // authenticating all that time.
        lock.setAuthenticator([this](const QString&) -> QCoro::Task<AuthResult> {
            ++attempts;
            if (askInDialog) {
                // Stands in for the login dialog: answered by its Unlock.
                auto* dialog = new UnlockDialog(QStringLiteral("someone"), QStringLiteral("test"), &window);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                unlockDialog = dialog;
                dialog->open();
                NextSignal chosen(dialog, &UnlockDialog::unlockChosen);
                co_await chosen;
                // Taken before close(), because WA_DeleteOnClose has the dialog deleted
                // afterwards.
                typed = dialog->takeTypedText();
                dialog->close();
                co_return true;
            }
            co_return answer;
        });
        lock.setSessionBuses(test::unansweredSessionBuses(fixture.folder("no-bus")));
        // The window owns the field from here on, which is why the plain pointer is not deleted
        // anywhere.
        window.setCentralWidget(field);
        model->setMainWindow(&window);
        model->start();
        showActive(window);
        field->setFocus();
    }

    static void showActive(QWidget& shown)
    {
        shown.show();
        shown.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    }
    AppLock& lock() { return model->appLock(); }
    void lockNow()
    {
        lock().lock(AppLock::Trigger::manual);
        ASSERT_TRUE(lock().isLocked());
    }
    // As the desktop delivers it: to the window, shortcut question first,
    // with the modifier keys pressed before.
    static void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target.windowHandle(), Qt::Key(key), modifiers);
    }
    static void pressRepeating(QWidget& target, int key)
    {
        // The last argument marks the event as an auto-repeat, which keyClick does not send.
        QTest::simulateEvent(target.windowHandle(), true, key, Qt::NoModifier, QString(), true);
        QTest::simulateEvent(target.windowHandle(), false, key, Qt::NoModifier, QString(), true);
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    QMainWindow window;
    QLineEdit* field = new QLineEdit;
    int attempts = 0;
    // A cancelled login leaves the journal locked, so one test can send many keys to the same lock
    // screen.
    AuthResult answer = AuthError::withCode(AuthError::userCancel);
    bool askInDialog = false;
    // Turns null by itself when the closed dialog is deleted.
    QPointer<UnlockDialog> unlockDialog;
    QByteArray typed;
};

} // namespace

TEST(AppLockKeyTableTest, OnlyReturnSpaceAndEnterUnlockAndOnlyQuitCloseAndPausePass)
{
    // Modifiers decide as much as the key. The keypad flag and Meta do not keep Enter or Return
    // from unlocking, but Shift does; Ctrl+Q passes, yet the same key with Alt or Shift added is
    // swallowed, so a match on the letter and Ctrl alone would be too loose.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyAction action;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, KeyAction::unlock},
        {Qt::Key_Enter, Qt::KeypadModifier, KeyAction::unlock},
        {Qt::Key_Space, Qt::NoModifier, KeyAction::unlock},
        {Qt::Key_Return, Qt::MetaModifier, KeyAction::unlock},
        {Qt::Key_Return, Qt::ShiftModifier, KeyAction::swallow},
        {Qt::Key_A, Qt::NoModifier, KeyAction::swallow},
        {Qt::Key_Tab, Qt::NoModifier, KeyAction::swallow},
        {Qt::Key_Escape, Qt::NoModifier, KeyAction::swallow},
        {Qt::Key_Q, Qt::ControlModifier, KeyAction::passThrough},
        {Qt::Key_W, Qt::ControlModifier, KeyAction::passThrough},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, KeyAction::passThrough},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, KeyAction::swallow},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, KeyAction::swallow},
        {Qt::Key_P, Qt::ControlModifier, KeyAction::swallow},
        {Qt::Key_N, Qt::ControlModifier, KeyAction::swallow},
        {Qt::Key_K, Qt::ControlModifier, KeyAction::swallow},
        {Qt::Key_H, Qt::ControlModifier, KeyAction::swallow},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AppLock::keyAction(testCase.key, testCase.modifiers), testCase.action)
            << QKeySequence(testCase.key | testCase.modifiers).toString().toStdString();
    }
    // The keys that pass are the menu's own.
    for (const AppCommands::Item item : {AppCommands::Item::quit, AppCommands::Item::pauseRecording}) {
        // Read from the menu's own definition, so a shortcut changed there without the key table
        // fails here.
        const QKeyCombination keys = AppCommands::shortcut(item)[0];
        EXPECT_EQ(AppLock::keyAction(keys.key(), keys.keyboardModifiers()), KeyAction::passThrough);
    }
}

TEST_F(AppLockKeysTest, InTheLockedWindowOnlyQuitCloseAndPauseReachTheMenuAndTheUnlockKeysStartOneAttempt)
{
    Probe quit(window, QKeySequence(Qt::CTRL | Qt::Key_Q));
    Probe close(window, QKeySequence(Qt::CTRL | Qt::Key_W));
    Probe pause(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    Probe newRecording(window, QKeySequence(Qt::CTRL | Qt::Key_N));
    Probe jumpTo(window, QKeySequence(Qt::CTRL | Qt::Key_K));
    // Unlocked, the menu keys and typing arrive.
    press(window, Qt::Key_N, Qt::ControlModifier);
    press(window, Qt::Key_A);
    // The starting point for the checks after the table: it proves that the probe and the field do
    // receive keys, so their unchanged values later are due to the lock.
    ASSERT_EQ(newRecording.fired, 1);
    ASSERT_EQ(field->text(), QStringLiteral("a"));

    lockNow();
    // Keys sent before the catcher has the focus would not test the locked state.
    ASSERT_TRUE(processEventsUntil([&] { return window.focusWidget() == lock().keyCatcher(); }));
    // The probe in reaches must fire once for its key, and nullptr means that the key fires none
    // of them. The number in attempts is what the key adds, not a running total.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Probe* reaches;
        int attempts;
    } cases[] = {
        {Qt::Key_Q, Qt::ControlModifier, &quit, 0},
        {Qt::Key_W, Qt::ControlModifier, &close, 0},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, &pause, 0},
        {Qt::Key_N, Qt::ControlModifier, nullptr, 0},
        {Qt::Key_K, Qt::ControlModifier, nullptr, 0},
        {Qt::Key_A, Qt::NoModifier, nullptr, 0},
        {Qt::Key_Return, Qt::ShiftModifier, nullptr, 0},
        {Qt::Key_Tab, Qt::NoModifier, nullptr, 0},
        {Qt::Key_Return, Qt::NoModifier, nullptr, 1},
        {Qt::Key_Space, Qt::NoModifier, nullptr, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, nullptr, 1},
    };
    for (const auto& testCase : cases) {
        const std::string name = QKeySequence(testCase.key | testCase.modifiers).toString().toStdString();
        const int firedBefore = testCase.reaches != nullptr ? testCase.reaches->fired : 0;
        const int attemptsBefore = attempts;
        press(window, testCase.key, testCase.modifiers);
        if (testCase.attempts > 0) {
            // The rise in the count shows that the attempt began, and the second wait shows that
            // it ended. Without that, the next unlock key could arrive while this attempt is still
            // running.
            ASSERT_TRUE(processEventsUntil([&] { return attempts == attemptsBefore + 1; })) << name;
            ASSERT_TRUE(processEventsUntil([&] { return !lock().isAuthenticating(); })) << name;
        }
        // Gives a key that should do nothing the chance to show a late effect before the counts
        // are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(attempts, attemptsBefore + testCase.attempts) << name;
        if (testCase.reaches != nullptr) {
            EXPECT_EQ(testCase.reaches->fired, firedBefore + 1) << name;
        }
        EXPECT_TRUE(lock().isLocked()) << name;
        EXPECT_EQ(window.focusWidget(), lock().keyCatcher()) << name;
    }
    // Still the one from before the lock, so neither Ctrl+N in the table nor the letter A got
    // through.
    EXPECT_EQ(newRecording.fired, 1);
    EXPECT_EQ(jumpTo.fired, 0);
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    // Holding the key down repeats nothing.
    pressRepeating(window, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Return, Space and Enter made one attempt each in the table; the repeated Return adds none.
    EXPECT_EQ(attempts, 3);
}

TEST_F(AppLockKeysTest, InAnotherWindowTypingAndReturnPassButShortcutsAreSwallowed)
{
    // This window has no lock screen over it and may hold a field of its own, such as a password,
    // so plain keys have to reach it even while the journal is locked.
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    Probe newRecording(other, QKeySequence(Qt::CTRL | Qt::Key_N));
    int returns = 0;
    QObject::connect(otherField, &QLineEdit::returnPressed, [&] { ++returns; });
    lockNow();
    showActive(other);
    otherField->setFocus();

    press(other, Qt::Key_A);
    press(other, Qt::Key_Return);
    press(other, Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(otherField->text(), QStringLiteral("a"));
    // Return belongs to the field here: it fires returnPressed once and, unlike in the main
    // window, starts no attempt.
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(newRecording.fired, 0);
    EXPECT_EQ(QApplication::focusWidget(), otherField) << "the catcher stays in the locked window";
}

TEST_F(AppLockKeysTest, TheUnlockDialogKeepsItsFocusAndItsKeys)
{
    // Set before the key is pressed, since the authenticator reads it when the attempt starts.
    askInDialog = true;
    lockNow();
    press(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return unlockDialog != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(unlockDialog));
    // The attempt is now suspended inside the authenticator, waiting for the dialog, and the
    // catcher must not pull the focus back during that time.
    ASSERT_TRUE(lock().isAuthenticating());

    for (const char letter : QByteArray("secret")) {
        QTest::keyClick(unlockDialog->windowHandle(), letter);
    }
    // A focus change in the main window while the dialog is up stays there.
    field->setFocus();
    // Lets a wrongly queued return of the focus to the catcher happen before the dialog's focus is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), unlockDialog->field());
    EXPECT_EQ(unlockDialog->field()->text(), QStringLiteral("secret"));

    // Here Return chooses Unlock in the dialog instead of starting a second attempt, so attempts
    // is still 1 at the end.
    press(*unlockDialog, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !lock().isLocked(); }));
    EXPECT_EQ(typed, QByteArray("secret"));
    EXPECT_EQ(attempts, 1);
}

TEST_F(AppLockKeysTest, TheCatcherHoldsTheLockedWindowsFocusAndLeavesWithTheUnlock)
{
    // With this answer unlock() is expected to have ended the lock by the time it returns, as the
    // check right after it shows.
    answer = true;
    lockNow();
    auto* catcher = lock().keyCatcher();
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->parentWidget(), &window);
    EXPECT_EQ(catcher->size(), QSize(1, 1));
    EXPECT_EQ(catcher->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(catcher)->state().invisible);
    // Locking takes the focus at once; only the returns further down need the event loop, hence
    // their waits.
    EXPECT_EQ(window.focusWidget(), catcher);

    // A move inside the locked window is taken back.
    field->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return window.focusWidget() == catcher; }));
    // So is a focus cleared to no widget at all.
    catcher->clearFocus();
    ASSERT_TRUE(processEventsUntil([&] { return window.focusWidget() == catcher; }));

    // Held by the catcher, the focus is reset with the unlock.
    lock().unlock();
    ASSERT_FALSE(lock().isLocked());
    // The catcher leaves the window but is not deleted, so the pointer stays good for the next
    // lock.
    EXPECT_EQ(catcher->parentWidget(), nullptr);
    EXPECT_EQ(window.focusWidget(), nullptr);

    // Held elsewhere at the unlock, it stays where it is; the same catcher
    // serves the next lock.
    lockNow();
    EXPECT_EQ(lock().keyCatcher(), catcher);
    // No events run between this and the unlock, so the catcher has no chance to take the focus
    // back first.
    field->setFocus();
    lock().unlock();
    ASSERT_FALSE(lock().isLocked());
    // Runs whatever the catcher may have queued, which must not move the focus after the unlock.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), field);
    EXPECT_EQ(catcher->parentWidget(), nullptr);
}

} // namespace jg
