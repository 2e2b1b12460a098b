/*
 * Decides when the journal is hidden and runs the login check that opens it again. Timer ticks,
 * input events, application state, session notices and the recorder feed rules that end in lock(),
 * which covers the other windows. From there schedulePrompt() waits and calls unlock(), whose
 * answer goes through applyResult() and, when granted, finishUnlock(). The automatic locking rules
 * need start() to have supplied an owner and settings, both held weakly; the constructor may have
 * locked before that. Apart from this cycle, enable() tries the login stack on a worker before it
 * switches the setting on.
 */
#include "JournalGlimm/Lock/AppLock.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/LockKeyCatcher.h"
#include "JournalGlimm/Lock/SystemAuthentication.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"

#include <algorithm>
#include <QCoroTask>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace jg {

namespace {

struct TriggerName {
    AppLock::Trigger trigger;
    const char* raw;
};

// Read in both directions, by rawValue() and fromRawValue(). A Trigger case without a row here
// would get a null name in the log and could not be parsed back.
constexpr TriggerName triggerNames[] = {
    {AppLock::Trigger::manual, "manual"},
    {AppLock::Trigger::launch, "launch"},
    {AppLock::Trigger::idle, "idle"},
    {AppLock::Trigger::deactivated, "deactivated"},
    {AppLock::Trigger::sleep, "sleep"},
    {AppLock::Trigger::screenLocked, "screenLocked"},
    {AppLock::Trigger::sessionSwitched, "sessionSwitched"},
    {AppLock::Trigger::wake, "wake"},
};

// The idle limit is clamped to a year before it becomes seconds: a limit
// that only an edited preference can hold must neither overflow nor wrap
// round to "now".
constexpr qint64 longestIdleMinutes = 366LL * 24 * 60;

// Delays of the automatic prompt, in seconds.
constexpr double promptAfterLaunch = 0.6;
constexpr double promptAfterActivation = 0.3;
constexpr double promptAfterSessionReturn = 0.5;

// The standard preferences hold true under "lockEnabled" (a Boolean, or the
// number 1 that older writers stored).
bool lockEnabledAtLaunch()
{
    // Read straight from the preferences because the constructor needs the answer before start()
    // hands over any AppSettings.
    const std::shared_ptr<PreferencesStore> preferences = PreferencesStore::standard();
    const QString key = SettingsKeys::lockEnabled;
    // A stored Boolean settles the question even when it is false; the number is consulted only
    // when there is no Boolean.
    if (const std::optional<bool> flag = preferences->boolean(key)) {
        return *flag;
    }
    return preferences->integer(key) == 1;
}

// Presses, moves, left-button drags, the wheel and keys count as the user
// being there; releases, right and middle drags do not.
bool countsAsActivity(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        return true;
    case QEvent::MouseMove: {
        const Qt::MouseButtons buttons = static_cast<const QMouseEvent*>(event)->buttons();
        // The whole button set is compared, so a move with left and right held together does not
        // count, while a move with no button or only the left one does.
        return buttons == Qt::NoButton || buttons == Qt::LeftButton;
    }
    default:
        return false;
    }
}

} // namespace

// MARK: - Names

QString AppLock::rawValue(Trigger trigger)
{
    for (const TriggerName& name : triggerNames) {
        if (name.trigger == trigger) {
            return QString::fromLatin1(name.raw);
        }
    }
    return QString();
}

// The match is exact and case-sensitive: "screenLocked" gives its trigger, "screenlocked" gives
// nullopt.
std::optional<AppLock::Trigger> AppLock::fromRawValue(const QString& raw)
{
    for (const TriggerName& name : triggerNames) {
        if (raw == QLatin1StringView(name.raw)) {
            return name.trigger;
        }
    }
    return std::nullopt;
}

QString AppLock::displayName(Biometry biometry)
{
    switch (biometry) {
    case Biometry::touchID:
        return QStringLiteral("Touch ID");
    case Biometry::faceID:
        return QStringLiteral("Face ID");
    case Biometry::opticID:
        return QStringLiteral("Optic ID");
    case Biometry::none:
        break;
    }
    return QString();
}

// MARK: - Creation and start

AppLock::AppLock(std::shared_ptr<ModelClock> clock, const std::optional<QString>& libraryOverride,
                 QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    // Set directly rather than through setLocked(), since nothing can be connected to the signal
    // yet. A run with an alternate library starts unlocked whatever the preference says.
    m_isLocked = lockEnabledAtLaunch() && !libraryOverride.has_value();
    if (m_isLocked) {
        m_lastTrigger = Trigger::launch;
    }
    m_authenticator = [this](const QString& reason) {
        return systemAuthenticate(reason);
    };
    m_isAppActive = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    // The login stack options are read when the provider is called, not here, so setLoginStack()
    // still takes effect after construction.
    m_capabilitiesProvider = [this] {
        return Capabilities{SystemAuthentication::canAuthenticate(m_loginStack), Biometry::none};
    };
    m_lastActivity = now();
}

// The stop request ends a prompt that is still sleeping; its coroutine also holds the lock only
// through a QPointer, so waking late does no harm.
AppLock::~AppLock()
{
    cancelPrompt();
    // Between locks the catcher belongs to no window, so to the lock.
    if (m_keyCatcher && m_keyCatcher->parent() == nullptr) {
        delete m_keyCatcher.data();
    }
}

// The model must not be null, as it is dereferenced at once. The window callback keeps only a weak
// pointer and answers null once the model is gone.
void AppLock::start(AppModel* model)
{
    const QPointer<AppModel> weakModel(model);
    start(model, Surroundings{&model->settings(), &model->recorder(), model->launchOptions().lockNow,
                              [weakModel]() -> QWidget* {
                                  return weakModel ? weakModel->mainWindow() : nullptr;
                              }});
}

// May be called again: a later call swaps the surroundings and rewatches, but must not install the
// filter, observers or timer twice, or each notice would be handled more than once.
void AppLock::start(QObject* owner, Surroundings surroundings)
{
    m_model = owner;
    m_settings = surroundings.settings;
    // Compared before m_recorder is overwritten; afterwards the two would always be equal and a
    // new recorder would never be connected.
    const bool recorderChanged = m_recorder != surroundings.recorder;
    m_recorder = surroundings.recorder;
    m_surroundings = std::move(surroundings);
    if (m_filterInstalled) {
        if (recorderChanged) {
            watchRecorder();
        }
        watchSurfaces();
        return;
    }
    // Only the first start gets this far, and it can only switch the prompt off, so a value set
    // earlier through setAutoPromptEnabled(false) survives.
    if (m_surroundings.lockNow) {
        m_autoPromptEnabled = false;
    }
    QCoreApplication::instance()->installEventFilter(this);
    m_filterInstalled = true;
    installObservers();
    m_timer = new QTimer(this);
    m_timer->setInterval(idleTickMilliseconds);
    // The tick may come a little late: the check compares times on the
    // continuous clock, so a late tick locks late, never wrongly.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, unlessIsolated([this] { runAutoCheck(now()); }));
    m_timer->start();
    // Taken before the recorder is watched, so a recording already running at start is still
    // noticed when it ends.
    m_wasRecording = recorderBusy();
    watchRecorder();
    watchSurfaces();
    // Time between construction and start does not count as idle time.
    m_lastActivity = now();
    // The constructor locked without going through lock(), so the covering and the log line that
    // lock() would have done are made up for here.
    if (m_isLocked) {
        log(QStringLiteral("lock: locked at launch"));
        coverOtherSurfaces();
        if (appActive()) {
            schedulePrompt(promptAfterLaunch);
        }
    }
}

// With a QGuiApplication seven connections are made: two on the application and five on the
// session signals. Without one only the five remain, which is not more than 5, so the answer is
// false.
bool AppLock::isInstalled() const
{
    return m_filterInstalled && m_timer != nullptr && m_observers.size() > 5;
}

// The flag is tested on each call, not when the wrapper is made, so isolation can be switched on
// and off after the observers are installed. The wrapper holds a bare this; the connections use
// the lock as context object and end with it.
std::function<void()> AppLock::unlessIsolated(std::function<void()> action)
{
    return [this, action = std::move(action)] {
        if (!m_isolatedForSelfTest) {
            action();
        }
    };
}

void AppLock::installObservers()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application != nullptr) {
        m_wasActive = application->applicationState() == Qt::ApplicationActive;
        const std::function<void()> resigned = unlessIsolated([this] { handleAppDidResignActive(); });
        m_observers.append(connect(application, &QGuiApplication::applicationStateChanged, this,
                                   [this, resigned](Qt::ApplicationState state) {
                                       const bool active = state == Qt::ApplicationActive;
                                       // Only the step from active to something else counts. Going
                                       // on from inactive to hidden finds m_wasActive already
                                       // false and does nothing. The state is tracked outside the
                                       // wrapper, so it stays right during isolation.
                                       if (std::exchange(m_wasActive, active) && !active) {
                                           resigned();
                                       }
                                   }));
    }
    m_sessionSignals = new SessionSignals(m_sessionBuses, this);
    const auto system = [this](Trigger trigger) {
        return unlessIsolated([this, trigger] { lockForSystem(trigger); });
    };
    m_observers.append(connect(m_sessionSignals, &SessionSignals::willSleep, this, system(Trigger::sleep)));
    m_observers.append(
        connect(m_sessionSignals, &SessionSignals::sessionResigned, this, system(Trigger::sessionSwitched)));
    m_observers.append(connect(m_sessionSignals, &SessionSignals::sessionBecameActive, this,
                               unlessIsolated([this] { sessionReturned(); })));
    m_observers.append(
        connect(m_sessionSignals, &SessionSignals::screenLocked, this, system(Trigger::screenLocked)));
    m_observers.append(connect(m_sessionSignals, &SessionSignals::screenUnlocked, this,
                               unlessIsolated([this] { sessionReturned(); })));
    // Called after the connections above, so a notice that arrives as soon as watching begins
    // finds its handler in place.
    m_sessionSignals->watch();
    // The window rules act even while a self-test isolates the lock.
    if (application != nullptr) {
        m_observers.append(connect(application, &QGuiApplication::focusWindowChanged, this,
                                   [this](QWindow* window) { windowBecameKey(window); }));
    }
}

// MARK: - Surroundings

bool AppLock::hasModel() const
{
    return m_model && m_settings;
}

bool AppLock::lockEnabled() const
{
    return hasModel() && m_settings->lockEnabled();
}

qint64 AppLock::lockAfterMinutes() const
{
    return hasModel() ? m_settings->lockAfterMinutes() : 0;
}

bool AppLock::lockOnSleep() const
{
    return hasModel() && m_settings->lockOnSleep();
}

bool AppLock::recorderBusy() const
{
    // Recording, paused or still being saved.
    return hasModel() && m_recorder && m_recorder->state() != RecorderStatus::State::idle;
}

bool AppLock::appActive() const
{
    return m_isAppActive && m_isAppActive();
}

// Before the first attempt there is no grace. The comparison is strict: after an attempt that
// ended at 10.0 s, 11.4 s is within the 1.5 seconds and 11.5 s is not.
bool AppLock::withinGrace() const
{
    return m_authEndedAt && now() - *m_authEndedAt < std::chrono::duration<double>(graceSeconds);
}

bool AppLock::idleLimitReached(ModelClock::Instant at) const
{
    const qint64 minutes = lockAfterMinutes();
    if (!hasModel() || minutes < 1) {
        return false;
    }
    // Clamped before multiplying: 5 minutes become 300 seconds, and any huge value stops at
    // 527,040 minutes, or 31,622,400 seconds. Reaching the limit exactly counts.
    const std::chrono::seconds limit(std::min(minutes, longestIdleMinutes) * 60);
    return at - m_lastActivity >= limit;
}

// MARK: - Rules

void AppLock::runAutoCheck(ModelClock::Instant at)
{
    if (m_isLocked) {
        return;
    }
    if (!hasModel() || !lockEnabled()) {
        // Forgotten so that turning the lock on later does not lock for a sleep that happened
        // while it was off.
        m_pendingTrigger.reset();
        return;
    }
    // Returns before the exchange below, so the held-back trigger is still there when the
    // recording ends.
    if (recorderBusy()) {
        return;
    }
    // Taken out even when lockOnSleep has been switched off meanwhile; the trigger is then spent
    // and the ordinary rules below still apply.
    if (const std::optional<Trigger> pending = std::exchange(m_pendingTrigger, std::nullopt)) {
        if (lockOnSleep()) {
            lock(*pending);
            return;
        }
    }
    // Zero or a negative limit means there is no idle time to measure, so being away from the
    // front is enough. This also catches a deactivation that was skipped because of the grace time
    // or a recording.
    if (lockAfterMinutes() <= 0) {
        if (!appActive() && !m_isAuthenticating && !withinGrace()) {
            lock(Trigger::deactivated);
        }
        return;
    }
    if (idleLimitReached(at)) {
        lock(Trigger::idle);
    }
}

void AppLock::handleAppDidResignActive()
{
    if (m_isLocked || !hasModel() || !lockEnabled()) {
        return;
    }
    // Only the "Immediately" choice itself: a negative value, which only an
    // edited preference holds, is left to the timer.
    if (lockAfterMinutes() != 0 || m_isAuthenticating || withinGrace()) {
        return;
    }
    // Nothing is stored in m_pendingTrigger here. When the recording ends, recorderStateChanged()
    // runs runAutoCheck(), which locks if the app is still not in front.
    if (recorderBusy()) {
        log(QStringLiteral("lock: not locking on deactivation while recording (checked again when it ends)"));
        return;
    }
    lock(Trigger::deactivated);
}

void AppLock::handleActivation()
{
    // Must come before noteActivity(): a held-back trigger or an expired limit has to be judged
    // against the old activity time, not the one this return sets.
    runAutoCheck(now());
    noteActivity(now());
    if (m_isLocked) {
        schedulePrompt(promptAfterActivation);
    }
}

// Example with a limit of 5 minutes: a tick at 295 seconds finds nothing to do, then the mouse
// moves at 303 seconds. Since 303 is past 300, the move locks; storing it as activity would have
// reopened a journal left alone too long.
void AppLock::noteActivity(ModelClock::Instant at)
{
    if (m_isLocked) {
        return;
    }
    // Activity after the limit locks instead of restarting the clock: the
    // timer's tick may simply not have come yet.
    if (idleLimitReached(at) && lockEnabled() && !recorderBusy()) {
        lock(Trigger::idle);
        return;
    }
    m_lastActivity = at;
}

void AppLock::lockForSystem(Trigger trigger)
{
    if (m_isLocked || !hasModel() || !lockEnabled() || !lockOnSleep()) {
        return;
    }
    if (recorderBusy()) {
        // A later notice replaces an earlier one: sleep followed by screenLocked during one
        // recording is reported as screenLocked when the lock finally comes.
        m_pendingTrigger = trigger;
        log(QStringLiteral("lock: ") + rawValue(trigger) +
            QStringLiteral(" during a recording; locking when it ends"));
        return;
    }
    lock(trigger);
}

// Does not lock by itself; it only brings the prompt back. With the app in the background no
// dialog is scheduled, and handleActivation() does it later.
void AppLock::sessionReturned()
{
    if (m_isLocked && appActive()) {
        schedulePrompt(promptAfterSessionReturn);
    }
}

void AppLock::watchRecorder()
{
    if (m_recorder) {
        connect(m_recorder, &RecorderStatus::stateChanged, this, &AppLock::recorderStateChanged,
                Qt::UniqueConnection);
    }
}

void AppLock::recorderStateChanged()
{
    const bool busy = recorderBusy();
    // Acts only on the change from busy to idle. A move between recording, paused and saving
    // leaves busy true and passes without a check.
    if (std::exchange(m_wasRecording, busy) && !busy) {
        log(QStringLiteral("lock: recording ended; checking the lock again"));
        runAutoCheck(now());
    }
}

bool AppLock::eventFilter(QObject* watched, QEvent* event)
{
    // A locked key is answered wherever it arrives first: its window for the
    // desktop's own keys, the widget itself for keys sent to a widget.
    if (m_isLocked && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        return handleLockedKey(watched, static_cast<QKeyEvent*>(event));
    }
    // Every input event reaches its window before any widget: counting there
    // sees each move once, wherever it lands.
    if (!watched->isWindowType()) {
        return false;
    }
    // A window can be shown many times; the unique connection made in watchVisibility() keeps each
    // from being handled repeatedly.
    if (event->type() == QEvent::Show) {
        watchVisibility(static_cast<QWindow*>(watched));
        return false;
    }
    if (!countsAsActivity(event)) {
        return false;
    }
    if (!m_isolatedForSelfTest && !m_isLocked) {
        noteActivity(now());
    }
    return false;
}

// A window that comes back into view is treated like one that became key,
// so nothing of the journal shows in it while locked.
void AppLock::watchVisibility(QWindow* window)
{
    connect(window, &QWindow::visibilityChanged, this, &AppLock::windowVisibilityChanged,
            Qt::UniqueConnection);
}

void AppLock::windowVisibilityChanged(QWindow::Visibility visibility)
{
    if (visibility != QWindow::Hidden) {
        // Relies on sender(), so this must run as a slot of the window's own signal; a direct call
        // would have no window to pass on.
        windowBecameKey(qobject_cast<QWindow*>(sender()));
    }
}

// MARK: - Locking

void AppLock::setLocked(bool locked)
{
    if (locked != m_isLocked) {
        m_isLocked = locked;
        emit isLockedChanged();
    }
}

// The locked state is set before the surfaces are covered, because that work acts only while
// locked. Handlers of isLockedChanged run inside setLocked(), so they still see the previous
// trigger and error.
void AppLock::lock(Trigger trigger)
{
    if (m_isLocked) {
        return;
    }
    cancelPrompt();
    // Makes the answer of any attempt begun under an earlier lock stale; unlock() compares this
    // number after its wait.
    ++m_lockGeneration;
    setLocked(true);
    setLastTrigger(trigger);
    setLastError(std::nullopt);
    m_pendingTrigger.reset();
    startPanelSweeper();
    log(QStringLiteral("lock: locked (") + rawValue(trigger) + QStringLiteral(")"));
    coverOtherSurfaces();
}

// MARK: - Prompt

void AppLock::schedulePrompt(double seconds)
{
    // An existing m_prompt means one is already waiting, so repeated activations do not stack up
    // dialogs, and the earlier delay stands.
    if (!m_isLocked || !m_autoPromptEnabled || m_isAuthenticating || m_prompt || withinGrace()) {
        return;
    }
    m_prompt.emplace();
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine frame, whereas captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<AppLock> self, std::shared_ptr<ModelClock> clock, double delay,
       std::stop_token stop) -> QCoro::Task<> {
        const bool slept = co_await clock->sleep(delay, stop);
        if (!slept || !self || stop.stop_requested()) {
            co_return;
        }
        // The handle is dropped only if it is still this prompt's own, not one scheduled since. It
        // has to go before unlock(), whose cancelPrompt() would otherwise request a stop on the
        // very prompt that is calling it.
        if (self->m_prompt && self->m_prompt->get_token() == stop) {
            self->m_prompt.reset();
        }
        // Asked again because the user may have unlocked or left the app during the delay.
        if (self->m_isLocked && self->appActive() && !self->m_isAuthenticating) {
            co_await self->unlock();
        }
    }(this, m_clock, seconds, m_prompt->get_token());
}

void AppLock::cancelPrompt()
{
    if (m_prompt) {
        m_prompt->request_stop();
        m_prompt.reset();
    }
}

// MARK: - Unlocking

QCoro::Task<> AppLock::unlock()
{
    if (!m_isLocked || m_isAuthenticating) {
        co_return;
    }
    // A prompt that calls this has already let go of its handle; one still
    // waiting would open a second dialog after this attempt.
    cancelPrompt();
    setAuthenticating(true);
    setLastError(std::nullopt);
    // If this is 3 and the journal is opened another way and locked again during the wait,
    // m_lockGeneration is 4 and the answer is dropped. Testing m_isLocked alone would miss that
    // case.
    const quint64 generation = m_lockGeneration;
    const QPointer<AppLock> self(this);
    const AuthResult result = co_await m_authenticator(L10n::string(QStringLiteral("unlock your journal")));
    // The lock may be destroyed while the dialog is open, so no member may be touched before this
    // test.
    if (!self) {
        co_return;
    }
    setAuthenticating(false);
    // Recorded for every finished attempt, stale or refused ones included, so that focus changes
    // as the dialog closes neither lock again nor open another prompt at once.
    m_authEndedAt = now();
    // Opened another way meanwhile, perhaps locked again since: this answer
    // belongs to a lock that is over.
    if (!m_isLocked || generation != m_lockGeneration) {
        co_return;
    }
    applyResult(result);
}

// The result holds either a yes or no, or an error. Only a true Boolean reaches finishUnlock().
void AppLock::applyResult(const AuthResult& result)
{
    if (const bool* granted = std::get_if<bool>(&result)) {
        if (*granted) {
            finishUnlock();
            return;
        }
        setLastError(L10n::string(QStringLiteral("Couldn't unlock. Try again.")));
        log(QStringLiteral("lock: unlock refused"));
        return;
    }
    // Every error keeps the journal locked, "no password set" included: an
    // account without a password opens because the system itself says yes.
    const AuthError& error = std::get<AuthError>(result);
    setLastError(message(error));
    log(QStringLiteral("lock: unlock did not succeed (") + error.description + QStringLiteral(")"));
}

void AppLock::finishUnlock()
{
    setLocked(false);
    stopPanelSweeper();
    setLastError(std::nullopt);
    m_pendingTrigger.reset();
    // Activity is not recorded while locked, so the old time may lie far back; without this the
    // next idle check could lock again straight away.
    m_lastActivity = now();
    releaseKeyboard();
    log(QStringLiteral("lock: unlocked"));
    restoreSurfaces();
}

QCoro::Task<AuthResult> AppLock::systemAuthenticate(const QString& reason)
{
    return SystemAuthentication::authenticate(mainWindow(), reason,
                                              SystemAuthentication::loginStack(m_loginStack));
}

void AppLock::refreshCapabilities()
{
    if (!m_capabilitiesProvider) {
        return;
    }
    setCapabilities(m_capabilitiesProvider());
}

// Fills the cache on first use and emits nothing, so a getter does not trigger a change signal.
// Later reads reuse the answer until setCapabilities() replaces it.
const AppLock::Capabilities& AppLock::capabilities() const
{
    if (!m_capabilities) {
        m_capabilities = m_capabilitiesProvider ? m_capabilitiesProvider() : Capabilities();
    }
    return *m_capabilities;
}

void AppLock::setCapabilities(const Capabilities& capabilities)
{
    // An empty cache differs from any value, so the first answer stored here emits the signal even
    // if it equals the defaults.
    if (capabilities != m_capabilities) {
        m_capabilities = capabilities;
        emit capabilitiesChanged();
    }
}

// MARK: - Turning on

QCoro::Task<> AppLock::enable(AppSettings& settings)
{
    // A second call during the check returns at once, so only one check runs and its settings
    // object is the one that gets switched on.
    if (m_isCheckingLoginStack) {
        co_return;
    }
    const QPointer<AppLock> self(this);
    // The reference may dangle after the wait, so the settings are reached through a weak pointer
    // from here on.
    const QPointer<AppSettings> setting(&settings);
    m_isCheckingLoginStack = true;
    m_enableRefusal.reset();
    emit enableStateChanged();
    LoginStackCheck check = m_loginStackCheck;
    // The default check is what the capabilities ask as well: its answer
    // serves both, and the stack is not run again on this thread.
    const bool answersCapabilities = !check && m_capabilitiesFromLoginStack;
    if (!check) {
        // The options are copied into the closure, so the worker never reads this object's members
        // from its own thread.
        check = [options = m_loginStack] {
            return PamAuthenticator(options).readiness();
        };
    }
    auto checking = WorkerCall::run(std::move(check));
    const PamAuthenticator::Readiness readiness = co_await checking;
    if (!self) {
        co_return;
    }
    m_isCheckingLoginStack = false;
    if (readiness == PamAuthenticator::Readiness::ready) {
        if (setting) {
            setting->setLockEnabled(true);
        }
    } else {
        // The setting is left as it was, not written as false; the refusal text is what tells the
        // interface why nothing changed.
        log(QStringLiteral("lock: not turned on: the login stack ") +
            (readiness == PamAuthenticator::Readiness::cannotStart
                 ? QStringLiteral("does not start for service ")
                 : QStringLiteral("refuses every password for service ")) +
            m_loginStack.service);
        m_enableRefusal = L10n::string(QStringLiteral(
            "The lock stays off: this computer's login check (PAM) would refuse your password, so the "
            "journal could never be unlocked. Install Journal Glimm's PAM service (as root: cmake "
            "--install build --component pam, which writes /etc/pam.d/journalglimm), then turn the lock "
            "on again."));
    }
    emit enableStateChanged();
    // Storing the answer also fills the cache, so the captions do not have to ask the stack again.
    // With a check or provider of its own, the readiness proves nothing about the capabilities,
    // and the provider is asked instead.
    if (answersCapabilities) {
        setCapabilities({readiness == PamAuthenticator::Readiness::ready, Biometry::none});
    } else {
        refreshCapabilities();
    }
}

void AppLock::disable(AppSettings& settings)
{
    // The refusal belongs to the last attempt to turn the lock on, so it is cleared even if the
    // setting was already off.
    if (m_enableRefusal) {
        m_enableRefusal.reset();
        emit enableStateChanged();
    }
    settings.setLockEnabled(false);
}

// MARK: - Texts

QString AppLock::hint() const
{
    if (!canUseDeviceAuthentication()) {
        return L10n::string(QStringLiteral("No login password is set on this Mac"));
    }
    if (biometry() == Biometry::none) {
        return L10n::string(QStringLiteral("Use your login password"));
    }
    return L10n::format(QStringLiteral("%@ or your login password"), displayName(biometry()));
}

QString AppLock::settingsCaption() const
{
    if (!canUseDeviceAuthentication()) {
        return L10n::string(
            QStringLiteral("This Mac has no login password, so the lock only hides the journal. "
                           "Recording keeps going while locked."));
    }
    if (biometry() == Biometry::none) {
        return L10n::string(
            QStringLiteral("Unlock with your login password (no Touch ID is set up on this Mac). "
                           "Recording keeps going while locked."));
    }
    return L10n::format(
        QStringLiteral("Unlock with %@ or your login password. Recording keeps going while locked."),
        displayName(biometry()));
}

QString AppLock::afterLabel(qint64 minutes)
{
    // Negative values, possible only in an edited preference, share the label of 0.
    if (minutes < 1) {
        return L10n::string(QStringLiteral("Immediately"));
    }
    if (minutes == 1) {
        return L10n::string(QStringLiteral("1 minute"));
    }
    return L10n::format(QStringLiteral("%d minutes"), minutes);
}

QList<qint64> AppLock::afterChoices()
{
    return {0, 1, 5, 15, 30};
}

// Keeps a stored value selectable when it is not a standard choice: 10 gives 0, 1, 5, 10, 15, 30,
// while 5 leaves the list unchanged.
QList<qint64> AppLock::afterChoices(qint64 including)
{
    QList<qint64> choices = afterChoices();
    if (!choices.contains(including)) {
        choices.append(including);
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

std::optional<QString> AppLock::message(const AuthError& error)
{
    const QString generic = L10n::string(QStringLiteral("Couldn't unlock. Try again."));
    if (!error.code) {
        return generic;
    }
    switch (*error.code) {
    case AuthError::authenticationFailed:
        return L10n::string(QStringLiteral("That didn't match. Try again."));
    case AuthError::userCancel:
    case AuthError::userFallback:
    case AuthError::systemCancel:
    case AuthError::appCancel:
        // No sentence for a cancelled attempt: applyResult() passes the nullopt to setLastError(),
        // and the journal stays locked without a complaint.
        return std::nullopt;
    case AuthError::notInteractive:
        return L10n::string(QStringLiteral("The unlock prompt couldn't open. Try again."));
    default:
        return generic;
    }
}

// MARK: - Observed fields

void AppLock::setLastError(std::optional<QString> error)
{
    // Like the two setters below, this stores first and signals only a real change, so handlers
    // read the new value and repeated resets stay silent.
    if (error != m_lastError) {
        m_lastError = std::move(error);
        emit lastErrorChanged();
    }
}

void AppLock::setAuthenticating(bool authenticating)
{
    if (authenticating != m_isAuthenticating) {
        m_isAuthenticating = authenticating;
        emit isAuthenticatingChanged();
    }
}

void AppLock::setLastTrigger(std::optional<Trigger> trigger)
{
    if (trigger != m_lastTrigger) {
        m_lastTrigger = trigger;
        emit lastTriggerChanged();
    }
}

} // namespace jg
