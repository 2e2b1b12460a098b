#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "Platform/Auth/AuthResult.h"
#include "Platform/Auth/PamAuthenticator.h"
#include "Platform/Power/SessionSignals.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <stop_token>

class QDialog;
class QFileDialog;
class QKeyEvent;
class QToolBar;

namespace jg {

class AppModel;
class AppSettings;
class LockKeyCatcher;
class RecorderStatus;

// The app lock: hides the journal behind the user's own login password and
// opens it again. It decides when to lock (at launch, on demand, after idle
// time, when the app is left, when the system sleeps, wakes, locks its screen
// or switches session), holds system triggers back while a voice recording
// runs (the recording is never interrupted), schedules the unlock prompt and
// runs the authentication. One per process, made and owned by the model and
// started by AppModel::start(). GUI thread only. It stores nothing of its
// own: "lockEnabled", "lockAfterMinutes" and "lockOnSleep" are read from the
// settings at each decision.
class AppLock final : public QObject {
    Q_OBJECT

public:
    // What asked for the lock; the raw values are the case names.
    enum class Trigger { manual, launch, idle, deactivated, sleep, screenLocked, sessionSwitched, wake };
    static QString rawValue(Trigger trigger);
    static std::optional<Trigger> fromRawValue(const QString& raw);

    // Which biometric sensor can unlock; none on this system, where a
    // fingerprint module in the login stack still works through the prompts.
    enum class Biometry { touchID, faceID, opticID, none };
    // "Touch ID", "Face ID", "Optic ID" (names, not translated); empty for none.
    static QString displayName(Biometry biometry);

    // What the system can authenticate with, as refreshCapabilities() reads it.
    struct Capabilities {
        bool canUseDeviceAuthentication = true;
        Biometry biometry = Biometry::none;
        bool operator==(const Capabilities&) const = default;
    };

    // Performs one authentication with the reason shown to the user.
    using Authenticator = std::function<QCoro::Task<AuthResult>(const QString& reason)>;

    // What the lock reads of the application. The model gives its own at
    // start; a test may give stand-ins.
    struct Surroundings {
        AppSettings* settings = nullptr;
        RecorderStatus* recorder = nullptr;
        // --lock-now: the automatic prompt stays off for the whole run.
        bool lockNow = false;
        // The window the unlock dialog belongs to; null when there is none.
        std::function<QWidget*()> mainWindow;
    };

    // Locked at once when "lockEnabled" in the standard preferences holds
    // true and the run has no alternate library (`libraryOverride`), so the
    // journal is hidden before any window exists.
    AppLock(std::shared_ptr<ModelClock> clock, const std::optional<QString>& libraryOverride,
            QObject* parent = nullptr);
    ~AppLock() override;

    // MARK: Starting

    // Remembers the model; the first call also installs the activity filter,
    // the observers and the idle timer and, when locked at launch, schedules
    // the first prompt.
    void start(AppModel* model);
    // The same with the surroundings given; `owner` stands for the model (the
    // automatic rules act only while it exists).
    void start(QObject* owner, Surroundings surroundings);
    // The filter, the timer and more than five observers are in place (seven
    // are installed, whether or not their bus answers, and each shown
    // window's visibility is watched).
    bool isInstalled() const;

    // MARK: Observed state

    bool isLocked() const { return m_isLocked; }
    // Sets the field alone, for views and tests that need a locked journal;
    // lock() and unlock() are the operations.
    void setLocked(bool locked);
    // The sentence under the unlock button after a failed attempt.
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool isAuthenticating() const { return m_isAuthenticating; }
    // What caused the current (or last) lock.
    std::optional<Trigger> lastTrigger() const { return m_lastTrigger; }
    bool canUseDeviceAuthentication() const { return capabilities().canUseDeviceAuthentication; }
    Biometry biometry() const { return capabilities().biometry; }

    // The window the lock screen sits in, as the screen last reported it;
    // kept when the screen leaves its window.
    QWidget* coverWindow() const { return m_coverWindow; }
    void setCoverWindow(QWidget* window) { m_coverWindow = window; }
    // How many lock screens are on screen now; never below 0.
    int lockScreenCount() const { return m_lockScreenCount; }
    void setLockScreenCount(int count) { m_lockScreenCount = count < 0 ? 0 : count; }
    // The latest user activity, on the model's continuous clock; a self-test
    // moves it back to stand for idle time.
    ModelClock::Instant lastActivity() const { return m_lastActivity; }
    void setLastActivity(ModelClock::Instant at) { m_lastActivity = at; }
    // A system lock held back until the running recording ends.
    std::optional<Trigger> pendingTrigger() const { return m_pendingTrigger; }
    // How many observers start() installed.
    qsizetype observerCount() const { return m_observers.size(); }

    // MARK: Injection points (production defaults; the self-test mode and
    // tests replace them)

    const Authenticator& authenticator() const { return m_authenticator; }
    void setAuthenticator(Authenticator authenticator) { m_authenticator = std::move(authenticator); }
    // Whether the app is the one in front.
    void setIsAppActive(std::function<bool()> isAppActive) { m_isAppActive = std::move(isAppActive); }
    bool autoPromptEnabled() const { return m_autoPromptEnabled; }
    void setAutoPromptEnabled(bool enabled) { m_autoPromptEnabled = enabled; }
    // While set, system notices, the idle timer and the activity filter leave
    // the lock alone, and the model forwards no activation or wake.
    bool isolatedForSelfTest() const { return m_isolatedForSelfTest; }
    void setIsolatedForSelfTest(bool isolated) { m_isolatedForSelfTest = isolated; }
    // Which login stack service and user the default authenticator and
    // capabilities ask; "journalglimm" and the real user by default.
    void setLoginStack(PamAuthenticator::Options options) { m_loginStack = std::move(options); }
    void setCapabilitiesProvider(std::function<Capabilities()> provider)
    {
        m_capabilitiesProvider = std::move(provider);
        m_capabilitiesFromLoginStack = false;
    }
    // Where the session notices come from; the system's buses by default.
    // Read once, at the first start.
    void setSessionBuses(SessionSignals::Buses buses) { m_sessionBuses = std::move(buses); }

    // MARK: Operations

    // The app came to the front.
    void handleActivation();
    // sleep, wake, screenLocked or sessionSwitched: locks when the settings
    // ask for it, after the recording when one runs.
    void lockForSystem(Trigger trigger);
    // Locks now, whatever the settings say.
    void lock(Trigger trigger);
    // The idle timer's tick; `now` on the model's continuous clock.
    void runAutoCheck(ModelClock::Instant now);
    void noteActivity(ModelClock::Instant at);
    void handleAppDidResignActive();
    // One authentication attempt; returns when it is over. Does nothing while
    // unlocked or while an attempt runs.
    QCoro::Task<> unlock();
    void refreshCapabilities();

    // MARK: Turning the lock on

    // How ready the login stack is to unlock the journal; blocking, so it
    // runs on a worker. The stack named by setLoginStack() by default.
    using LoginStackCheck = std::function<PamAuthenticator::Readiness()>;
    void setLoginStackCheck(LoginStackCheck check) { m_loginStackCheck = std::move(check); }
    // Turns "lockEnabled" on once the login stack is known to be able to
    // unlock the journal. Where it cannot (no service of ours and a
    // fallback that refuses everyone), a lock would shut the user out of
    // their own journal: the setting stays off and enableRefusal() says
    // what to install.
    QCoro::Task<> enable(AppSettings& settings);
    // Turns "lockEnabled" off; nothing to check.
    void disable(AppSettings& settings);
    bool isCheckingLoginStack() const { return m_isCheckingLoginStack; }
    const std::optional<QString>& enableRefusal() const { return m_enableRefusal; }

    // MARK: Surfaces and keyboard (act only while locked)

    // How a key press is taken while locked.
    enum class KeyAction { unlock, passThrough, swallow };

    // Hides the window's visible toolbars until the unlock, remembering them.
    void hideToolbar(QWidget* window);
    // Moves the invisible key catcher into the window and gives it the focus.
    void holdKeyboard(QWidget* window);
    // The invisible widget that holds the focus while locked; null before the
    // first hold.
    QWidget* keyCatcher() const;
    // Gives the focus back to the catcher when its window lost it.
    void reclaimKeyboard();
    // Takes the catcher out of its window; the focus is reset there only
    // when the catcher held it.
    void releaseKeyboard();
    // A window of the app came to the front or into view: a file panel is
    // cancelled, the settings window closed and a sheet of the main window
    // hidden until the unlock.
    void windowBecameKey(QWindow* window);
    // A key press while locked, in `window` (null: none); true when it is
    // consumed. `isKeyPress` false is Qt's question before the press
    // (ShortcutOverride): answered alike, without counting or unlocking, so
    // no menu shortcut runs for a key the press will swallow.
    bool handleEvent(bool isKeyPress, int key, Qt::KeyboardModifiers modifiers, QWidget* window,
                     bool isRepeat);
    // The fixed table: plain Return, keypad Enter and Space unlock; Ctrl+Q,
    // Ctrl+W and Ctrl+Shift+P pass (quit, close the window, pause or resume
    // the recording); everything else is swallowed. Only Shift, Ctrl and Alt
    // count.
    static KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers);
    static bool isSettingsWindow(const QWidget* window);
    // Key presses consumed while locked.
    int swallowedKeys() const { return m_swallowedKeys; }
    // File panels the lock has cancelled since it was made.
    int cancelledPanels() const { return m_cancelledPanels; }

    // How often open file panels are looked for while locked.
    static constexpr int panelSweepMilliseconds = 250;
    // Delays of bringing back what the lock closed, after the unlock.
    static constexpr double reopenComposerSeconds = 0.25;
    static constexpr double reopenSettingsSeconds = 0.3;

    // MARK: Texts

    QString hint() const;
    QString settingsCaption() const;
    static QString afterLabel(qint64 minutes);
    static QList<qint64> afterChoices();
    static QList<qint64> afterChoices(qint64 including);
    // The sentence for a failed attempt; none when the user cancelled.
    static std::optional<QString> message(const AuthError& error);

    // The idle timer's period.
    static constexpr int idleTickMilliseconds = 15'000;
    // No automatic lock or prompt this soon after an attempt ended.
    static constexpr double graceSeconds = 1.5;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void isLockedChanged();
    void lastErrorChanged();
    void isAuthenticatingChanged();
    void lastTriggerChanged();
    void capabilitiesChanged();
    // isCheckingLoginStack() or enableRefusal() changed.
    void enableStateChanged();

private:
    // Read at the first question, not at start: asking the login stack loads
    // it, which a start that never shows the lock need not do.
    const Capabilities& capabilities() const;
    void setCapabilities(const Capabilities& capabilities);
    bool hasModel() const;
    bool lockEnabled() const;
    qint64 lockAfterMinutes() const;
    bool lockOnSleep() const;
    bool recorderBusy() const;
    bool appActive() const;
    ModelClock::Instant now() const { return m_clock->continuousNow(); }
    bool withinGrace() const;
    bool idleLimitReached(ModelClock::Instant at) const;

    void installObservers();
    // Runs `action` unless a self-test has isolated the lock.
    std::function<void()> unlessIsolated(std::function<void()> action);
    void watchRecorder();
    void watchVisibility(QWindow* window);
    void windowVisibilityChanged(QWindow::Visibility visibility);
    void recorderStateChanged();
    void sessionReturned();

    void schedulePrompt(double seconds);
    void cancelPrompt();
    void finishUnlock();
    void applyResult(const AuthResult& result);
    QCoro::Task<AuthResult> systemAuthenticate(const QString& reason);

    void setLastError(std::optional<QString> error);
    void setAuthenticating(bool authenticating);
    void setLastTrigger(std::optional<Trigger> trigger);

    // What the lock closed or hid, to bring back after the unlock (toolbars
    // and sheets each once).
    struct Restore {
        bool reopenComposer = false;
        std::optional<QDateTime> composerDate;
        bool reopenSettings = false;
        QList<QPointer<QToolBar>> toolbars;
        QList<QPointer<QDialog>> sheets;
    };

    // Covering the other windows, the file-panel sweeper and the keyboard
    // hold (AppLockSurfaces.cpp).
    AppModel* surfaceModel() const;
    QWidget* mainWindow() const;
    void watchSurfaces();
    void surfaceChanged();
    void coverOtherSurfaces();
    void closeModelSurfaces(AppModel& model);
    void cancelFilePanels();
    void cancelFilePanel(QFileDialog* panel);
    void closeSettingsWindows();
    void hideSheets(QWidget* window);
    void hideSheet(QDialog* sheet);
    void forgetFinishedSheet();
    void restoreSurfaces();
    void reopenLater(double seconds, std::function<void(AppModel&)> reopen);
    void startPanelSweeper();
    void stopPanelSweeper();
    void focusMoved(QWidget* old, QWidget* now);
    bool belongsToLockedWindow(const QWidget* window) const;
    void unlockSoon();
    bool handleLockedKey(QObject* watched, QKeyEvent* event);

    const std::shared_ptr<ModelClock> m_clock;
    bool m_isLocked = false;
    std::optional<QString> m_lastError;
    bool m_isAuthenticating = false;
    std::optional<Trigger> m_lastTrigger;
    mutable std::optional<Capabilities> m_capabilities;

    Authenticator m_authenticator;
    std::function<bool()> m_isAppActive;
    bool m_autoPromptEnabled = true;
    bool m_isolatedForSelfTest = false;
    std::function<Capabilities()> m_capabilitiesProvider;
    // The capabilities are the login stack's readiness (no provider set).
    bool m_capabilitiesFromLoginStack = true;
    SessionSignals::Buses m_sessionBuses;
    PamAuthenticator::Options m_loginStack;
    LoginStackCheck m_loginStackCheck;
    bool m_isCheckingLoginStack = false;
    std::optional<QString> m_enableRefusal;

    ModelClock::Instant m_lastActivity{};
    std::optional<Trigger> m_pendingTrigger;
    QPointer<QObject> m_model;
    Surroundings m_surroundings;
    QPointer<AppSettings> m_settings;
    QPointer<RecorderStatus> m_recorder;
    bool m_filterInstalled = false;
    QList<QMetaObject::Connection> m_observers;
    SessionSignals* m_sessionSignals = nullptr;
    QTimer* m_timer = nullptr;
    bool m_wasRecording = false;
    bool m_wasActive = false;
    std::optional<ModelClock::Instant> m_authEndedAt;
    // The scheduled prompt, until it wakes or is cancelled.
    std::optional<std::stop_source> m_prompt;
    // Counts locks, so an attempt that outlives the lock it began under
    // cannot open a later one.
    quint64 m_lockGeneration = 0;
    QPointer<QWidget> m_coverWindow;
    int m_lockScreenCount = 0;
    QPointer<LockKeyCatcher> m_keyCatcher;
    QMetaObject::Connection m_focusObservation;
    int m_swallowedKeys = 0;
    int m_cancelledPanels = 0;
    QTimer* m_panelSweeper = nullptr;
    Restore m_restore;
};

} // namespace jg
