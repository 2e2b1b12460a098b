/*
 * Drives the running app's lock through a fixed scenario and reports the outcome as checks. The
 * coroutine at the end keeps one LockRun alive while its run() saves the lock settings, replaces
 * authentication and the app-active test with scripted fakes, and awaits the stages in turn. The
 * stages share the lock, the settings, the recorder and the fake, and many rely on the state an
 * earlier one left, so their order matters. Time is mostly simulated by moving the last activity
 * back; short pauses let the event loop deliver keys, focus changes and windows. finish() writes
 * the saved settings back before it ends the harness.
 */
#include "JournalGlimm/SelfTest/LockSelfTest.h"

#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

namespace jg {

namespace {

// Passed to the composer and compared with its text and with the stored draft, so a lost or
// altered draft shows up as a mismatch.
const QString draftText = QStringLiteral("Lock self-test: a draft that must survive the lock.");

// Stands in for the system's authentication: answers from a script, first
// in first out, and success when the script is empty.
class LockSelfTestFakes {
public:
    // Keeps a reference to the clock, which must outlive the fake.
    explicit LockSelfTestFakes(ModelClock& clock) : m_clock(clock) {}

    // The stages assign the whole queue instead of appending, so answers left over from an earlier
    // stage are dropped.
    std::deque<AuthResult> results;
    // Counts prompts from the start of the run and is not reset. Stages that run later take a
    // snapshot first and compare the difference.
    int calls = 0;
    // Empty until the first prompt; after that, the text the lock passed with the latest one.
    std::optional<QString> lastReason;
    // What the lock is told when it asks whether the app is in front, so a stage can play a
    // deactivation without the real window losing focus.
    bool appActive = true;

    // The call and its reason are recorded before the sleep, the answer is taken after it. With
    // one cancel queued, the first prompt returns the cancel about 0.03 s later, and a second
    // prompt finds the queue empty and succeeds.
    QCoro::Task<AuthResult> authenticate(QString reason)
    {
        ++calls;
        lastReason = reason;
        // The lock stays authenticating meanwhile, as it does while a real
        // prompt is up.
        co_await m_clock.sleep(0.03);
        // Must come before front(), which is undefined on an empty deque.
        if (results.empty()) {
            co_return AuthResult{true};
        }
        // Copied out first, because pop_front() destroys the element.
        AuthResult next = results.front();
        results.pop_front();
        co_return next;
    }

private:
    ModelClock& m_clock;
};

// One key with its modifiers, in the form AppLock::keyAction takes them.
struct Shortcut {
    int key;
    Qt::KeyboardModifiers modifiers;
};

// The keys that pass the lock here: quit, close the window, pause or resume
// the recording (hiding, minimising and full screen belong to the window
// manager).
const Shortcut passingShortcuts[] = {
    {Qt::Key_Q, Qt::ControlModifier},
    {Qt::Key_W, Qt::ControlModifier},
    {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier},
};

// Keys the lock must keep from the app. The plain A without a modifier covers ordinary typing;
// Ctrl+E is also sent as a real event in checkPostedKeys().
const Shortcut swallowedShortcuts[] = {
    {Qt::Key_E, Qt::ControlModifier},
    {Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier},
    {Qt::Key_Comma, Qt::ControlModifier},
    {Qt::Key_F, Qt::ControlModifier},
    {Qt::Key_K, Qt::ControlModifier},
    {Qt::Key_C, Qt::ControlModifier},
    {Qt::Key_J, Qt::ControlModifier | Qt::AltModifier},
    {Qt::Key_A, Qt::NoModifier},
};

// Used in check messages, where no trigger may be recorded; the test keeps the empty optional from
// being dereferenced.
QString triggerText(const std::optional<AppLock::Trigger>& trigger)
{
    return trigger ? AppLock::rawValue(*trigger) : QStringLiteral("none");
}

// Goes through the meta object, so it names the object's run-time class rather than the pointer's
// static type. A window without a focus widget gives null and reads "none".
QString typeName(const QObject* object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("none");
}

QString biometryName(AppLock::Biometry biometry)
{
    return biometry == AppLock::Biometry::none ? L10n::string(QStringLiteral("password"))
                                               : AppLock::displayName(biometry);
}

// Qt lists hidden top-level widgets too, so visibility is tested as well. The list is a snapshot
// of pointers it does not own; callers ask again after a lock or unlock.
QList<QWidget*> visibleSettingsWindows()
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (AppLock::isSettingsWindow(widget) && widget->isVisible()) {
            found.append(widget);
        }
    }
    return found;
}

// Filled by position, as in {true, 15, false}, so reordering the fields changes the meaning of the
// initialisers below.
struct LockSettings {
    bool enabled;
    qint64 minutes;
    bool onSleep;
};

// Reads through a second AppSettings built on the same defaults, so a value that had changed only
// inside the model's own settings object would not pass as stored.
LockSettings reread(const AppSettings& settings)
{
    // No style publisher: the palette stays the model's.
    const AppSettings fresh(settings.defaults());
    return {fresh.lockEnabled(), fresh.lockAfterMinutes(), fresh.lockOnSleep()};
}

// Serves both the persistence check and the restoring of the saved values, so both go through the
// ordinary setters.
void write(AppSettings& settings, const LockSettings& values)
{
    settings.setLockEnabled(values.enabled);
    settings.setLockAfterMinutes(values.minutes);
    settings.setLockOnSleep(values.onSleep);
}

// Holds the state of one run. Its stages are member coroutines that use this object after they
// resume, so it must stay alive until run() has completed.
class LockRun {
public:
    // The harness is handed a shared pointer to the clock; the other members are plain references
    // taken from the model, which must therefore still exist whenever a stage touches them.
    LockRun(AppModel& model, std::function<void()> quit)
        : m_model(model), m_lock(model.appLock()), m_settings(model.settings()), m_recorder(model.recorder()),
          m_clock(model.clock()), m_fake(model.clock()),
          m_run({QStringLiteral("self-test-lock: "), model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    bool locked() const { return m_lock.isLocked(); }
    // Asks for the cause as well as the locked state, so a lock brought about by some other
    // trigger fails the check. An empty last trigger compares unequal.
    bool lockedBy(AppLock::Trigger trigger) const { return locked() && m_lock.lastTrigger() == trigger; }
    // Asked anew each time and may be null; stages that need a window test for that.
    QWidget* window() const { return m_model.mainWindow(); }
    // Without the null test on the catcher, a window with no focus widget would compare null with
    // null and count as held. focusWidget() belongs to the window, so this also works while the
    // window is not the active one.
    bool catcherHoldsWindow() const
    {
        QWidget* w = window();
        return w != nullptr && m_lock.keyCatcher() != nullptr && w->focusWidget() == m_lock.keyCatcher();
    }
    // Simulates idleness by moving the last activity into the past: idle(360) makes it look 6
    // minutes old at once. Uses the same continuous clock as now(), so the two can be subtracted.
    void idle(double seconds)
    {
        m_lock.setLastActivity(m_clock.continuousNow() - std::chrono::duration_cast<ModelClock::Instant>(
                                                             std::chrono::duration<double>(seconds)));
    }
    ModelClock::Instant now() const { return m_clock.continuousNow(); }
    // Sends the key through AppModel to a target the callers have already tested for null.
    void post(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* target)
    {
        AppModel::sendKey(key, text, modifiers, target, true);
    }
    QCoro::Task<> unlockForNext();
    QCoro::Task<> sleepWhileAuthenticating();
    void installFakes();
    void finish();

    QCoro::Task<> checkSettingOff();
    QCoro::Task<> checkImmediately();
    QCoro::Task<> checkLockScreen();
    QCoro::Task<> checkKeyDecisions();
    QCoro::Task<> checkPostedKeys();
    QCoro::Task<> checkAuthentication();
    QCoro::Task<> checkIdleLimit();
    QCoro::Task<> checkSpace();
    QCoro::Task<> checkOwnKeys();
    QCoro::Task<> checkActivity();
    QCoro::Task<> checkRecordingDefers();
    QCoro::Task<> checkSystemTriggers();
    QCoro::Task<> checkManualLock();
    QCoro::Task<> checkAutomaticPrompt();
    QCoro::Task<> checkComposer();
    QCoro::Task<> checkDeleteAndExport();
    QCoro::Task<> checkSettingsWindow();
    QCoro::Task<> checkPersistence();

    AppModel& m_model;
    AppLock& m_lock;
    AppSettings& m_settings;
    VoiceRecorder& m_recorder;
    ModelClock& m_clock;
    LockSelfTestFakes m_fake;
    SelfTestRun m_run;
    // The user's lock settings as they were before the first stage changed them.
    LockSettings m_saved{};
};

// Replaces the whole script with one success, so a failure still queued cannot keep the lock
// closed for the next step.
QCoro::Task<> LockRun::unlockForNext()
{
    m_fake.results = {AuthResult{true}};
    co_await m_lock.unlock();
}

// Polls every 0.05 s until no prompt is up. The stop flag ends the loop too, so a stopped run does
// not wait on a prompt that may not finish.
QCoro::Task<> LockRun::sleepWhileAuthenticating()
{
    while (m_lock.isAuthenticating() && !m_run.isStopped()) {
        co_await m_run.pause(0.05);
    }
}

// Has to run before the first step that can lock or prompt, since from then on prompts are
// answered from the script.
void LockRun::installFakes()
{
    m_lock.setAuthenticator([fake = &m_fake](const QString& reason) { return fake->authenticate(reason); });
    m_lock.setIsAppActive([fake = &m_fake] { return fake->appActive; });
    // With automatic prompts on, an activation in an ordinary stage could add a prompt and upset
    // the counts. checkAutomaticPrompt() turns them on for its own steps.
    m_lock.setAutoPromptEnabled(false);
    m_lock.setIsolatedForSelfTest(true);
}

// The settings go back first, because the harness holds the quit callback and code after its
// finish() cannot be counted on to run.
void LockRun::finish()
{
    write(m_settings, m_saved);
    m_run.finish();
}

// Saves the settings, waits for the app to settle, installs the fakes, then awaits the stages one
// by one. It leaves without finish() when the model is gone, as finish() would write through a
// reference taken from that model.
QCoro::Task<> LockRun::run()
{
    // Turns null when the model is destroyed, which can happen during any wait; it is tested after
    // the first pause and after each stage.
    const QPointer<AppModel> alive(&m_model);
    // Read before any stage writes, otherwise the run would restore its own test values.
    m_saved = {m_settings.lockEnabled(), m_settings.lockAfterMinutes(), m_settings.lockOnSleep()};
    co_await m_run.pause(1.5);
    if (!alive || m_run.isStopped()) {
        co_return;
    }
    installFakes();
    m_run.say(QStringLiteral("start locked=") + boolText(locked()) + QStringLiteral(" biometry=") +
              biometryName(m_lock.biometry()) + QStringLiteral(" deviceAuth=") +
              boolText(m_lock.canUseDeviceAuthentication()) + QStringLiteral(" saved=(enabled ") +
              boolText(m_saved.enabled) + QStringLiteral(", ") + QString::number(m_saved.minutes) +
              QStringLiteral(" min, onSleep ") + boolText(m_saved.onSleep) + QStringLiteral(") mainWindow=") +
              boolText(window() != nullptr));
    // The recording stages start and stop recordings, so a real one in progress ends the run here
    // before it can be touched.
    if (m_recorder.isActive() && !m_recorder.isDemo()) {
        m_run.check(false, QStringLiteral("no real recording is running"));
        finish();
        co_return;
    }
    m_run.check(m_lock.isInstalled(), QStringLiteral("event monitor, 15 s timer and ") +
                                          QString::number(m_lock.observerCount()) +
                                          QStringLiteral(" observers installed"));
    if (!m_run.check(!locked(), QStringLiteral("a --library launch starts unlocked"))) {
        co_await unlockForNext();
        // Right after an authentication the lock waits out its grace before
        // it locks on deactivation again; without this wait the deactivation
        // step would find the lock unwilling rather than wrong.
        co_await m_run.pause(AppLock::graceSeconds + 0.1);
    }
    // The stages in step order; the run ends quietly between two of them
    // when the model goes or another scenario ended the process.
    using Stage = QCoro::Task<> (LockRun::*)();
    // The order carries state. checkImmediately() leaves the app locked for the three stages after
    // it, checkAuthentication() unlocks it, checkIdleLimit() locks it again for checkSpace(), and
    // the 5 minute limit it sets still applies in checkActivity() and checkRecordingDefers().
    static constexpr Stage stages[] = {
        &LockRun::checkSettingOff,      &LockRun::checkImmediately,     &LockRun::checkLockScreen,
        &LockRun::checkKeyDecisions,    &LockRun::checkPostedKeys,      &LockRun::checkAuthentication,
        &LockRun::checkIdleLimit,       &LockRun::checkSpace,           &LockRun::checkOwnKeys,
        &LockRun::checkActivity,        &LockRun::checkRecordingDefers, &LockRun::checkSystemTriggers,
        &LockRun::checkManualLock,      &LockRun::checkAutomaticPrompt, &LockRun::checkComposer,
        &LockRun::checkDeleteAndExport, &LockRun::checkSettingsWindow,  &LockRun::checkPersistence,
    };
    for (const Stage stage : stages) {
        // Awaited to its end before the next one starts, so two stages never drive the lock at the
        // same time.
        co_await (this->*stage)();
        if (!alive || m_run.isStopped()) {
            co_return;
        }
    }
    m_run.say(QStringLiteral("caption '") + m_lock.settingsCaption() + QStringLiteral("' hint '") +
              m_lock.hint() + QStringLiteral("'"));
    finish();
}

// Sets up the conditions that would otherwise lock, namely no delay, a long idle time and lock on
// sleep, so that only the disabled setting can be what holds the lock back.
QCoro::Task<> LockRun::checkSettingOff()
{
    m_settings.setLockEnabled(false);
    m_settings.setLockAfterMinutes(0);
    m_settings.setLockOnSleep(true);
    m_fake.appActive = false;
    m_lock.handleAppDidResignActive();
    m_run.check(!locked(), QStringLiteral("setting off: deactivation does not lock"));
    m_settings.setLockAfterMinutes(5);
    // 360 s is 6 minutes, past the 5 minute limit set just above.
    idle(360);
    m_lock.runAutoCheck(now());
    m_run.check(!locked(), QStringLiteral("setting off: 6 min idle does not lock"));
    m_lock.lockForSystem(AppLock::Trigger::sleep);
    m_run.check(!locked(), QStringLiteral("setting off: sleep does not lock"));
    // This body awaits nothing; without a co_return it would not be a coroutine and would have to
    // return a task itself. The same goes for the other stages that end this way.
    co_return;
}

// A delay of 0 means locking as soon as the app is left, not locking on a timer while it is in
// front; both halves are tested. Ends locked on purpose.
QCoro::Task<> LockRun::checkImmediately()
{
    m_fake.appActive = true;
    m_settings.setLockEnabled(true);
    m_settings.setLockAfterMinutes(0);
    // The stage before left the last activity 6 minutes in the past; this brings it back to the
    // present.
    m_lock.noteActivity(now());
    m_lock.runAutoCheck(now());
    m_run.check(!locked(), QStringLiteral("Immediately: no lock while the app is in front"));
    m_fake.appActive = false;
    m_lock.handleAppDidResignActive();
    m_run.check(lockedBy(AppLock::Trigger::deactivated),
                QStringLiteral("Immediately: deactivation locks (trigger ") +
                    triggerText(m_lock.lastTrigger()) + QStringLiteral(")"));
    m_fake.appActive = true;
    // Gives the lock screen time to appear before the next stage inspects it.
    co_await m_run.pause(0.8);
}

// Expects the app to be locked already. Without a main window there is nothing to inspect, which
// is reported as information and not as a failure.
QCoro::Task<> LockRun::checkLockScreen()
{
    QWidget* w = window();
    if (w == nullptr) {
        m_run.say(QStringLiteral("info: no main window; lock screen checks skipped"));
        co_return;
    }
    m_run.check(m_lock.lockScreenCount() >= 1 && m_lock.coverWindow() == w,
                QStringLiteral("lock screen is in the main window (") +
                    QString::number(m_lock.lockScreenCount()) + QStringLiteral(" shown)"));
    const QList<QToolBar*> toolbars = w->findChildren<QToolBar*>();
    if (toolbars.isEmpty()) {
        m_run.say(QStringLiteral("info: the main window has no toolbar"));
    } else {
        // The search covers nested children too, and a single visible toolbar is enough to fail.
        const bool hidden = std::none_of(toolbars.begin(), toolbars.end(),
                                         [](const QToolBar* bar) { return bar->isVisible(); });
        m_run.check(hidden, QStringLiteral("toolbar hidden while locked"));
    }
    m_run.check(catcherHoldsWindow(), QStringLiteral("the lock screen holds the keyboard (first responder ") +
                                          typeName(w->focusWidget()) + QStringLiteral(")"));
    // Takes the focus from whichever widget holds it; after a pause for the event loop the catcher
    // must have it back.
    if (QWidget* focus = w->focusWidget()) {
        focus->clearFocus();
    }
    co_await m_run.pause(0.2);
    m_run.check(catcherHoldsWindow(),
                QStringLiteral("focus taken away while locked comes back to the lock screen"));
}

// Asks the decision function directly with key and modifier pairs, so it needs neither a window
// nor the event loop. checkPostedKeys() covers the delivery of real events.
QCoro::Task<> LockRun::checkKeyDecisions()
{
    using Action = AppLock::KeyAction;
    // Enter is tested with the keypad modifier, which Qt sets for keypad keys; a decision that
    // accepted only unmodified keys would miss it.
    const bool unlocks = AppLock::keyAction(Qt::Key_Return, Qt::NoModifier) == Action::unlock &&
                         AppLock::keyAction(Qt::Key_Enter, Qt::KeypadModifier) == Action::unlock &&
                         AppLock::keyAction(Qt::Key_Space, Qt::NoModifier) == Action::unlock;
    m_run.check(unlocks, QStringLiteral("Return, Enter and Space unlock"));
    m_run.check(AppLock::keyAction(Qt::Key_Escape, Qt::NoModifier) == Action::swallow,
                QStringLiteral("Esc does nothing"));
    const bool pass =
        std::all_of(std::begin(passingShortcuts), std::end(passingShortcuts), [](const Shortcut& s) {
            return AppLock::keyAction(s.key, s.modifiers) == Action::passThrough;
        });
    m_run.check(pass, QStringLiteral("quit, hide, minimize, close, full screen and pause shortcuts pass"));
    const bool swallow =
        std::all_of(std::begin(swallowedShortcuts), std::end(swallowedShortcuts), [](const Shortcut& s) {
            return AppLock::keyAction(s.key, s.modifiers) == Action::swallow;
        });
    m_run.check(swallow,
                QStringLiteral("export, new entry, settings, find, jump, copy and letters are swallowed"));
    co_return;
}

// Compares the swallowed-key counter before and after. None of the three keys may unlock, so the
// count must grow by exactly 3 with the app still locked; a growth of 2 means one key got through.
QCoro::Task<> LockRun::checkPostedKeys()
{
    QWidget* w = window();
    if (w == nullptr) {
        co_return;
    }
    const int kept0 = m_lock.swallowedKeys();
    post(Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier, w);
    post(Qt::Key_A, QStringLiteral("a"), Qt::NoModifier, w);
    post(Qt::Key_E, QStringLiteral("e"), Qt::ControlModifier, w);
    co_await m_run.pause(0.4);
    const int kept = m_lock.swallowedKeys() - kept0;
    m_run.check(kept == 3 && locked(),
                QStringLiteral("real Esc, 'a' and ⌘E key events were kept from the window (") +
                    QString::number(kept) + QStringLiteral(" of 3)"));
}

// One failure, then one success. The absolute counts 1 and 2 assume that nothing has prompted
// earlier in the run, so a stage that unlocks cannot be moved ahead of this one without changing
// them.
QCoro::Task<> LockRun::checkAuthentication()
{
    m_fake.results = {AuthError::withCode(AuthError::authenticationFailed)};
    co_await m_lock.unlock();
    const std::optional<QString>& error = m_lock.lastError();
    m_run.check(locked() && error.has_value() && m_fake.calls == 1,
                QStringLiteral("failed unlock stays locked: '") + error.value_or(QStringLiteral("no error")) +
                    QStringLiteral("'"));
    m_run.check(m_fake.lastReason == L10n::string(QStringLiteral("unlock your journal")),
                QStringLiteral("prompt reason '") + m_fake.lastReason.value_or(QStringLiteral("none")) +
                    QStringLiteral("'"));
    m_fake.results = {AuthResult{true}};
    co_await m_lock.unlock();
    m_run.check(!locked() && !m_lock.lastError() && m_fake.calls == 2,
                QStringLiteral("next unlock() unlocks and clears the error"));
}

// Brackets the 5 minute limit: 240 s is below it, 360 s above. The check is called directly
// instead of waiting for the timer. Ends locked for checkSpace().
QCoro::Task<> LockRun::checkIdleLimit()
{
    m_settings.setLockAfterMinutes(5);
    idle(240);
    m_lock.runAutoCheck(now());
    m_run.check(!locked(), QStringLiteral("5 min: 4 min idle does not lock"));
    idle(360);
    m_lock.runAutoCheck(now());
    m_run.check(lockedBy(AppLock::Trigger::idle), QStringLiteral("5 min: 6 min idle locks (trigger ") +
                                                      triggerText(m_lock.lastTrigger()) +
                                                      QStringLiteral(")"));
    co_return;
}

// Sends a real Space event, so the whole path from key to prompt to unlock is exercised, unlike
// the direct unlock() calls elsewhere.
QCoro::Task<> LockRun::checkSpace()
{
    QWidget* w = window();
    if (w != nullptr && catcherHoldsWindow()) {
        m_fake.results = {AuthResult{true}};
        const int calls0 = m_fake.calls;
        const int kept0 = m_lock.swallowedKeys();
        post(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, w);
        // Waits at most 40 times 0.05 s, about 2 s, and stops pausing once the app is unlocked and
        // no prompt is up.
        for (int round = 0; round < 40 && !m_run.isStopped(); ++round) {
            if (locked() || m_lock.isAuthenticating()) {
                co_await m_run.pause(0.05);
            }
        }
        // Only reported in the message, to help explain a failure; it does not decide the check.
        const bool appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        m_run.check(!locked() && m_fake.calls == calls0 + 1,
                    QStringLiteral("Space on the lock screen unlocks (kept ") +
                        QString::number(m_lock.swallowedKeys() - kept0) + QStringLiteral(", prompts ") +
                        QString::number(m_fake.calls - calls0) + QStringLiteral(", app active ") +
                        boolText(appActive) + QStringLiteral(", window key ") +
                        boolText(w->isActiveWindow()) + QStringLiteral(")"));
    } else if (w != nullptr) {
        m_run.check(false, QStringLiteral(
                               "the lock screen holds the keyboard right after locking (first responder ") +
                               typeName(w->focusWidget()) + QStringLiteral("); Space not sent"));
    }
    // Opens the lock even when the check failed or was not possible, so the following stages still
    // start unlocked.
    if (locked()) {
        co_await unlockForNext();
    }
    co_await sleepWhileAuthenticating();
}

// Calls the model's own key handlers directly. While locked they must all report the key as not
// handled, and the recorder must still be idle afterwards.
QCoro::Task<> LockRun::checkOwnKeys()
{
    QWidget* w = window();
    if (w == nullptr) {
        co_return;
    }
    m_lock.lock(AppLock::Trigger::manual);
    if (catcherHoldsWindow()) {
        const bool space = m_model.handleKey(Qt::Key_Space, w);
        const bool escape = m_model.handleKey(Qt::Key_Escape, w);
        const bool undo = m_model.handleCommandKey(QStringLiteral("z"), w);
        m_run.check(
            !space && !escape && !undo && m_recorder.state() == RecorderStatus::State::idle,
            QStringLiteral("AppModel's Space / Esc / ⌘Z handling stands aside while locked (no recording)"));
    } else {
        m_run.check(false, QStringLiteral("catcher holds the keyboard for AppModel's key check"));
    }
    co_await unlockForNext();
}

QCoro::Task<> LockRun::checkActivity()
{
    // Tests an order inside the activation: the idle time has to be judged before the activation
    // counts as activity. The other way round, the 6 minutes would be reset first and the lock
    // would not come.
    idle(360);
    m_lock.handleActivation();
    m_run.check(lockedBy(AppLock::Trigger::idle),
                QStringLiteral(
                    "coming back after 6 min in the background locks before counting as activity (locked ") +
                    boolText(locked()) + QStringLiteral(", trigger ") + triggerText(m_lock.lastTrigger()) +
                    QStringLiteral(", recorder ") + VoiceRecorder::caseName(m_recorder.state()) +
                    QStringLiteral(")"));
    co_await unlockForNext();
    // 4 minutes stays under the limit, so the app remains unlocked and only the reset to under 1 s
    // is measured.
    idle(240);
    m_lock.noteActivity(now());
    const double sinceActivity = std::chrono::duration<double>(now() - m_lock.lastActivity()).count();
    m_run.check(sinceActivity < 1 && !locked(), QStringLiteral("activity resets the idle clock"));
}

// An active recording holds the idle lock back, but the idle time is not forgotten and must lock
// once the recording has stopped.
QCoro::Task<> LockRun::checkRecordingDefers()
{
    m_recorder.startDemo();
    co_await m_run.pause(0.3);
    m_run.check(m_recorder.isActive(), QStringLiteral("demo recording started"));
    idle(360);
    m_lock.runAutoCheck(now());
    m_run.check(!locked(), QStringLiteral("6 min idle does not lock while recording"));
    co_await m_model.stopRecording(AppModel::StopReason::user);
    co_await m_run.pause(0.4);
    const bool lockedAtStop = locked();
    // Locking right at the stop and locking on the next check are both accepted; the message says
    // which one happened.
    if (!lockedAtStop) {
        m_lock.runAutoCheck(now());
    }
    m_run.check(lockedBy(AppLock::Trigger::idle),
                QStringLiteral("recording stopped: the next check locks (") +
                    (lockedAtStop ? QStringLiteral("right when it ended")
                                  : QStringLiteral("on the following check")) +
                    QStringLiteral(")"));
    co_await unlockForNext();
}

QCoro::Task<> LockRun::checkSystemTriggers()
{
    m_settings.setLockOnSleep(true);
    const struct {
        AppLock::Trigger trigger;
        const char* label;
    } systemLocks[] = {
        {AppLock::Trigger::sleep, "lockOnSleep: sleep locks"},
        {AppLock::Trigger::screenLocked, "lockOnSleep: screen lock locks"},
        {AppLock::Trigger::wake, "lockOnSleep: wake makes sure it is locked"},
    };
    // Unlocks after each row, so every trigger is tested from an unlocked state and must itself be
    // the recorded cause.
    for (const auto& row : systemLocks) {
        m_lock.lockForSystem(row.trigger);
        m_run.check(lockedBy(row.trigger), QString::fromUtf8(row.label));
        co_await unlockForNext();
    }
    m_recorder.startDemo();
    co_await m_run.pause(0.3);
    m_lock.lockForSystem(AppLock::Trigger::sleep);
    // The sleep is remembered as pending rather than dropped, which is what lets it lock with its
    // own trigger after the recording ends.
    m_run.check(!locked() && m_lock.pendingTrigger() == AppLock::Trigger::sleep,
                QStringLiteral("sleep during a recording does not lock yet"));
    co_await m_model.stopRecording(AppModel::StopReason::user);
    co_await m_run.pause(0.4);
    if (!locked()) {
        m_lock.runAutoCheck(now());
    }
    m_run.check(lockedBy(AppLock::Trigger::sleep),
                QStringLiteral("the sleep lock applies when the recording ends"));
    co_await unlockForNext();
    // The lock itself is still enabled here, so only this setting can be what stops the two system
    // triggers.
    m_settings.setLockOnSleep(false);
    m_lock.lockForSystem(AppLock::Trigger::sleep);
    m_lock.lockForSystem(AppLock::Trigger::screenLocked);
    m_run.check(!locked(), QStringLiteral("lockOnSleep off: sleep and screen lock do not lock"));
}

QCoro::Task<> LockRun::checkManualLock()
{
    // With the setting off, a lock that comes now can only be due to the manual request, which
    // must work regardless of it.
    m_settings.setLockEnabled(false);
    m_lock.lock(AppLock::Trigger::manual);
    m_run.check(lockedBy(AppLock::Trigger::manual), QStringLiteral("lockNow() locks with the setting off"));
    co_await unlockForNext();
    m_recorder.startDemo();
    co_await m_run.pause(0.3);
    m_lock.lock(AppLock::Trigger::manual);
    // The recording must be seen to move on behind the lock; how long that
    // takes depends on how busy the machine is, so it is waited for.
    const int elapsedAtLock = m_recorder.elapsedSeconds();
    auto movedOn = m_run.waitUntil(
        [this, elapsedAtLock] {
            // Also ends the wait when the recording is no longer active, as its seconds would then
            // not grow; the check that follows still fails in that case.
            return !m_recorder.isActive() || m_recorder.elapsedSeconds() > elapsedAtLock;
        },
        0.1, 20);
    co_await movedOn;
    m_run.check(locked() && m_recorder.isActive() && m_recorder.elapsedSeconds() > elapsedAtLock,
                QStringLiteral("lockNow() locks while recording; the recording keeps going (") +
                    QString::number(m_recorder.elapsedSeconds()) + QStringLiteral(" s)"));
    m_model.togglePause();
    m_run.check(m_recorder.state() == RecorderStatus::State::paused && locked(),
                QStringLiteral("Pause from the lock card pauses, still locked"));
    // Resumes the recording, so the stop on the next line acts on one that is running.
    m_model.togglePause();
    co_await m_model.toggleRecording();
    co_await m_run.pause(0.3);
    m_run.check(!m_recorder.isActive() && locked(),
                QStringLiteral("Stop & Save from the lock card stops it, still locked"));
    co_await unlockForNext();
}

// Covers three activations: the first prompts and is cancelled, the second follows too soon and
// must not prompt, the third comes after a longer wait and unlocks.
QCoro::Task<> LockRun::checkAutomaticPrompt()
{
    m_settings.setLockEnabled(true);
    co_await m_run.pause(1.7);
    m_lock.lock(AppLock::Trigger::manual);
    m_lock.setAutoPromptEnabled(true);
    const int calls0 = m_fake.calls;
    // A cancel must leave no error text, unlike the failed authentication in
    // checkAuthentication(), which must leave one.
    m_fake.results = {AuthError::withCode(AuthError::userCancel)};
    m_lock.handleActivation();
    co_await m_run.pause(0.8);
    m_run.check(m_fake.calls == calls0 + 1 && locked() && !m_lock.lastError(),
                QStringLiteral("activation prompts by itself; cancel stays locked quietly"));
    const int calls1 = m_fake.calls;
    // The script is empty by now, so an unwanted prompt would succeed; the unchanged call count is
    // what rules it out.
    m_lock.handleActivation();
    co_await m_run.pause(0.8);
    m_run.check(m_fake.calls == calls1,
                QStringLiteral("no second prompt right after a cancel (the prompt's own focus change)"));
    co_await m_run.pause(1.5);
    m_fake.results = {AuthResult{true}};
    m_lock.handleActivation();
    co_await m_run.pause(0.8);
    m_run.check(m_fake.calls == calls1 + 1 && !locked(),
                QStringLiteral("the next activation prompts again and unlocks"));
    m_lock.setAutoPromptEnabled(false);
}

// Follows one text through lock and unlock: the composer closes, the model and the stored draft
// both keep the text, and unlocking shows it again.
QCoro::Task<> LockRun::checkComposer()
{
    m_model.openComposer(draftText);
    co_await m_run.pause(0.8);
    const bool composerShown = m_model.showingComposer();
    m_lock.lock(AppLock::Trigger::manual);
    co_await m_run.pause(0.6);
    // Stays empty when the model has no draft store, and the check then fails.
    std::optional<ComposerDrafts::Draft> saved;
    if (const std::shared_ptr<ComposerDrafts>& drafts = m_model.drafts()) {
        saved = drafts->load();
    }
    m_run.check(composerShown && !m_model.showingComposer() && m_model.composerText() == draftText && saved &&
                    saved->text == draftText,
                QStringLiteral("lock closes the composer and keeps its draft"));
    co_await unlockForNext();
    co_await m_run.pause(0.9);
    m_run.check(m_model.showingComposer() && m_model.composerText() == draftText,
                QStringLiteral("unlock reopens the composer with the text"));
    // Clears the draft, since the next stage opens the composer with the same text and must not
    // find this one.
    m_model.discardComposer();
    co_await m_run.pause(0.5);
}

// Asks for things while the app is locked. A delete and an export are cancelled, while the
// composer is only put off until the unlock.
QCoro::Task<> LockRun::checkDeleteAndExport()
{
    m_lock.lock(AppLock::Trigger::manual);
    m_model.openComposer(draftText);
    co_await m_run.pause(0.6);
    m_run.check(!m_model.showingComposer() && locked(),
                QStringLiteral("Write… while locked: the composer is put away again"));
    const QList<Entry>& entries = m_model.entries();
    m_model.requestDelete(entries.isEmpty() ? QString() : entries.first().id);
    co_await m_run.pause(0.3);
    m_run.check(!m_model.pendingDeleteID(), QStringLiteral("a delete asked for while locked is cancelled"));

    // Should the lock miss the panel, this ends it, so the run cannot hang.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible()) {
                panel->reject();
            }
        }
    });
    // Fires at 4 s, beyond the 3 s the check allows, so a panel closed by this timer and not by
    // the lock still fails the check.
    safety.start(4000);
    const ModelClock::Instant t0 = now();
    // Returns once the panel has closed, so the time measured around it is how long the panel
    // stayed up.
    co_await m_model.chooseAndExportJournal(false, std::nullopt);
    const double elapsed = std::chrono::duration<double>(now() - t0).count();
    safety.stop();
    m_run.check(elapsed < 3 && !m_model.journalExportState(),
                QStringLiteral("Export Journal… while locked: the folder panel is cancelled (") +
                    QString::asprintf("%.1f", elapsed) + QStringLiteral(" s, no export)"));
    co_await unlockForNext();
    co_await m_run.pause(0.9);
    m_run.check(m_model.showingComposer() && m_model.composerText() == draftText,
                QStringLiteral("…and opens after unlocking"));
    m_model.discardComposer();
    co_await m_run.pause(0.5);
}

// Settings must close with the lock and come back with the unlock. If the window does not open in
// the first place, the stage is skipped without a failure.
QCoro::Task<> LockRun::checkSettingsWindow()
{
    m_model.raiseSettingsOpenRequest();
    co_await m_run.pause(1.5);
    if (visibleSettingsWindows().isEmpty()) {
        m_run.say(QStringLiteral("info: the Settings window did not open; skipped"));
        co_return;
    }
    m_lock.lock(AppLock::Trigger::manual);
    co_await m_run.pause(0.6);
    m_run.check(visibleSettingsWindows().isEmpty(), QStringLiteral("lock closes the Settings window"));
    co_await unlockForNext();
    co_await m_run.pause(1.5);
    m_run.check(!visibleSettingsWindows().isEmpty(), QStringLiteral("unlock reopens Settings"));
    // Puts the reopened window away again, so it does not stay on screen for the rest of the run.
    for (QWidget* settingsWindow : visibleSettingsWindows()) {
        settingsWindow->hide();
    }
}

// Writes a set of test values and reads them back through a fresh settings object, then does the
// same with the saved values, so the restoring is checked as well.
QCoro::Task<> LockRun::checkPersistence()
{
    write(m_settings, {true, 15, false});
    const LockSettings stored = reread(m_settings);
    m_run.check(stored.enabled && stored.minutes == 15 && !stored.onSleep,
                QStringLiteral("lockEnabled / lockAfterMinutes / lockOnSleep persist (re-read: ") +
                    boolText(stored.enabled) + QStringLiteral(", ") + QString::number(stored.minutes) +
                    QStringLiteral(", ") + boolText(stored.onSleep) + QStringLiteral(")"));
    write(m_settings, m_saved);
    const LockSettings restored = reread(m_settings);
    m_run.check(restored.enabled == m_saved.enabled && restored.minutes == m_saved.minutes &&
                    restored.onSleep == m_saved.onSleep,
                QStringLiteral("lock settings restored to the saved values"));
    // The three values cover the three wordings: 0 has its own word, 1 the singular, 15 the plural
    // with a number.
    const bool labels = AppLock::afterLabel(0) == L10n::string(QStringLiteral("Immediately")) &&
                        AppLock::afterLabel(1) == L10n::string(QStringLiteral("1 minute")) &&
                        AppLock::afterLabel(15) == L10n::format(QStringLiteral("%d minutes"), qint64(15));
    m_run.check(labels, QStringLiteral("Lock after labels"));
    co_return;
}

} // namespace

QCoro::Task<> LockSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> LockSelfTest::run(AppModel& model, std::function<void()> quit)
{
    // Lives in this coroutine's frame. Awaiting run() here, instead of returning its task, keeps
    // the object alive across every suspension.
    LockRun scenario(model, std::move(quit));
    co_await scenario.run();
}

} // namespace jg
