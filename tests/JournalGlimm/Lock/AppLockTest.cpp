/*
 * Drives an AppLock through launch, idle time, leaving the app, system notices and unlock
 * attempts, on a fake clock and with an authenticator that waits for the test's answer. LockBed
 * wires the parts: a test adjusts settings or bed members, calls make(), then moves the clock,
 * sends events or answers an attempt, and reads the lock state, last trigger and log. Whatever
 * matters at launch, and the buses, must be set before make(), because that is where start() runs.
 * Table rows that need a lock get a fresh bed each. The two cases that send session notices need a
 * private D-Bus bus and skip without one.
 */
#include "JournalGlimm/Lock/AppLock.h"

#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/EnglishInterface.h"
#include "support/FakeBusService.h"
#include "support/FakeClock.h"
#include "support/FakeLogind.h"
#include "support/LockScreenBed.h"
#include "support/LogRecorder.h"

#include <functional>
#include <memory>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>

namespace jg {
namespace {

using Trigger = AppLock::Trigger;

// A lock on a fake clock, a fake recorder and its own preferences, with
// session notices from a bus that does not exist.
class LockBed {
public:
    LockBed()
    {
        // The file lives in the bed's own temporary folder, so settings changed by one bed are not
        // found by the next.
        preferences = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
        PreferencesStore::replaceStandard(preferences);
        settings = std::make_unique<AppSettings>(preferences);
        // On before make() runs, so a launch on the default library starts locked unless a test
        // switches it off first.
        settings->setLockEnabled(true);
    }

    // The destructor body runs before the members go, so the flush still finds the temporary
    // folder in place.
    ~LockBed() { preferences->flush(); }

    // Makes and starts the lock for a run with `arguments`; by default one
    // with its own library, which never starts locked.
    AppLock& make(std::optional<QStringList> arguments = std::nullopt)
    {
        // No value and an empty list mean different things: without a value the run gets --library
        // and starts unlocked, while an empty list is a plain launch on the default library, which
        // starts locked.
        const QStringList given = arguments.value_or(QStringList{"--library", dir.path()});
        const LaunchOptions options = LaunchOptions::parse(QStringList{"journalglimm"} + given);
        lock = std::make_unique<AppLock>(clock, options.libraryOverride);
        // Reads `active` at each call, so a test can send the app to the back or front after the
        // lock has started.
        lock->setIsAppActive([this] { return active; });
        lock->setAuthenticator(authenticator.function());
        lock->setCapabilitiesProvider([] { return AppLock::Capabilities{true, AppLock::Biometry::none}; });
        lock->setSessionBuses(buses);
        lock->start(&owner, {settings.get(), &recorder, options.lockNow, [] {
                                 return nullptr;
                             }});
        return *lock;
    }

    // Runs the periodic check by hand at the clock's continuous time. Moving the clock and ticking
    // are separate steps, so a test can place an event between the limit passing and the check
    // noticing it.
    void tick() { lock->runAutoCheck(clock->continuousNow()); }
    void advance(double seconds)
    {
        // Time moves first and events run afterwards, so work that has come due is done before the
        // caller's next expectation.
        clock->advance(seconds);
        QCoreApplication::processEvents();
    }
    // A mouse move reaching one of the app's windows.
    void move()
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    void answer(const AuthResult& result)
    {
        authenticator.answer(result);
        // The answer may arrive through the event loop, so this waits for the attempt to end. A
        // failed ASSERT here returns from this helper and not from the test that called it.
        ASSERT_TRUE(test::processEventsUntil([&] { return !lock->isAuthenticating(); }));
    }
    // One attempt, answered with `result`.
    void attempt(const AuthResult& result)
    {
        lock->unlock();
        ASSERT_TRUE(lock->isAuthenticating());
        answer(result);
    }
    // Checks state and cause together, because lastTrigger() keeps its value after an unlock and
    // proves nothing alone.
    bool locked(Trigger trigger) const { return lock->isLocked() && lock->lastTrigger() == trigger; }

    QTemporaryDir dir;
    // Shared between the bed, the settings and the standard store, which is replaced by the next
    // bed's constructor.
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    test::FakeRecorderStatus recorder;
    QObject owner;
    QWindow window;
    bool active = true;
    // Nothing answers there: each source logs once and stays off.
    SessionSignals::Buses buses = test::unansweredSessionBuses(dir.path());
    // Counts the attempts and leaves each one open until answer() is called, which lets a test act
    // while a prompt is up.
    test::HeldAuthenticator authenticator;
    test::LogRecorder log;
    // Declared last and so destroyed first, while the settings, recorder and owner whose pointers
    // it was given still exist.
    std::unique_ptr<AppLock> lock;
};

class AppLockTest : public test::EnglishInterfaceTest {};

// Each row checks the state right after start and then the launch prompt, which is due 0.6 seconds
// later.
TEST_F(AppLockTest, LaunchLocksWhenTheLockIsOnAndNoLibraryIsGiven)
{
    struct Case {
        const char* name;
        bool lockEnabled;
        QStringList arguments;
        bool locked;
    };
    // An empty argument list here reaches make() as a given value, so it stands for the default
    // library and not for the bed's own folder.
    const Case cases[] = {
        {"lock on, no library", true, {}, true},
        {"lock on, --library <folder>", true, {"--library", "/tmp/other-library"}, false},
        // Not an option of the parser: the run opens the default library.
        {"lock on, --library=/x", true, {"--library=/x"}, true},
        {"lock off", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockBed bed;
        bed.settings->setLockEnabled(c.lockEnabled);
        AppLock& lock = bed.make(c.arguments);
        EXPECT_EQ(lock.isLocked(), c.locked);
        // A launch that does not lock leaves no trigger at all, rather than a leftover or default
        // one.
        EXPECT_EQ(lock.lastTrigger(), c.locked ? std::optional(Trigger::launch) : std::nullopt);
        EXPECT_EQ(bed.log.linesStartingWith(QStringLiteral("lock: locked at launch")).size(),
                  c.locked ? 1 : 0);
        // Brackets the prompt delay: at 0.59 seconds nothing has opened, and the next 0.01 brings
        // it to 0.60, where a locked launch makes exactly one attempt.
        bed.advance(0.59);
        EXPECT_EQ(bed.authenticator.attempts(), 0);
        bed.advance(0.01);
        EXPECT_EQ(bed.authenticator.attempts(), c.locked ? 1 : 0);
    }
}

TEST_F(AppLockTest, LaunchLockWaitsForTheAppToComeToTheFrontBeforePrompting)
{
    LockBed bed;
    bed.active = false;
    AppLock& lock = bed.make(QStringList{});
    // Far beyond the 0.6 second launch delay, so only the app being in the background can be
    // holding the prompt.
    bed.advance(5);
    EXPECT_EQ(bed.authenticator.attempts(), 0);
    bed.active = true;
    // Activation starts a shorter wait of its own, and 0.3 seconds later the prompt is open.
    lock.handleActivation();
    bed.advance(0.3);
    EXPECT_EQ(bed.authenticator.attempts(), 1);
}

TEST_F(AppLockTest, LockNowLocksManuallyAndNeverPromptsOnItsOwn)
{
    LockBed bed;
    AppLock& lock = bed.make(QStringList{"--library", bed.dir.path(), "--lock-now"});
    // The flag turns automatic prompting off for this run, which is why the activation and the ten
    // seconds below, enough to prompt after an ordinary launch, leave the count at 0.
    EXPECT_FALSE(lock.autoPromptEnabled());
    lock.lock(Trigger::manual);
    lock.handleActivation();
    bed.advance(10);
    EXPECT_TRUE(bed.locked(Trigger::manual));
    EXPECT_EQ(bed.authenticator.attempts(), 0);
    // The user's own request still starts one.
    lock.unlock();
    EXPECT_EQ(bed.authenticator.attempts(), 1);
}

// Each row acts on a started, unlocked bed, and the loop at the end compares the outcome. Rows
// that leave the limit alone get the starting setting, which locks after 300 seconds.
TEST_F(AppLockTest, AutomaticRules)
{
    // An empty `lockedBy` means the bed must end unlocked. An empty `logLine` means no message is
    // checked, not that none was written.
    struct Case {
        const char* name;
        std::function<void(LockBed&)> run;
        std::optional<Trigger> lockedBy;
        QString logLine = {};
    };
    // Going to idle is what ends a recording for the lock; it then looks again at whatever it held
    // back.
    const auto stopRecording = [](LockBed& bed) {
        bed.recorder.setState(RecorderStatus::State::idle);
    };
    const Case cases[] = {
        {"idle limit locks at the next tick",
         [](LockBed& bed) {
             // One second short of the limit the tick must do nothing; the next second makes it
             // 300 and the same tick locks.
             bed.advance(299);
             bed.tick();
             ASSERT_FALSE(bed.lock->isLocked());
             bed.advance(1);
             bed.tick();
         },
         Trigger::idle},
        {"a move after the limit locks before the tick",
         [](LockBed& bed) {
             bed.advance(300);
             // The limit has to be checked before the move counts as activity. Otherwise the first
             // touch after a long absence would restart the time and leave the journal open.
             bed.move();
         },
         Trigger::idle},
        {"a move before the limit starts the time again",
         [](LockBed& bed) {
             // 400 seconds pass in total, but only 200 since the move, so the tick finds the limit
             // not reached.
             bed.advance(200);
             bed.move();
             bed.advance(200);
             bed.tick();
         },
         std::nullopt},
        {"a recording holds the idle lock until it ends",
         [&](LockBed& bed) {
             bed.recorder.setState(RecorderStatus::State::recording);
             // 400 seconds is past the limit, yet the tick holds back. No further tick follows:
             // the end of the recording must start the check itself.
             bed.advance(400);
             bed.tick();
             ASSERT_FALSE(bed.lock->isLocked());
             stopRecording(bed);
         },
         Trigger::idle, "lock: recording ended; checking the lock again"},
        {"a wall clock set back a day changes nothing",
         [](LockBed& bed) {
             bed.advance(200);
             // Idle time is measured on the continuous clock: 200 and 100 seconds still add up to
             // 300 though the wall clock now shows yesterday.
             bed.clock->setWallClock(bed.clock->now().addDays(-1));
             bed.advance(100);
             bed.tick();
         },
         Trigger::idle},
        {"immediately: leaving the app locks",
         [](LockBed& bed) {
             // A limit of 0 means immediately, so the notice of leaving is enough and no tick is
             // needed.
             bed.settings->setLockAfterMinutes(0);
             bed.active = false;
             bed.lock->handleAppDidResignActive();
         },
         Trigger::deactivated},
        {"immediately: not while recording, then at its end",
         [&](LockBed& bed) {
             bed.settings->setLockAfterMinutes(0);
             // A paused recording counts as one under way and holds the lock just as a running one
             // does.
             bed.recorder.setState(RecorderStatus::State::paused);
             bed.active = false;
             bed.lock->handleAppDidResignActive();
             ASSERT_FALSE(bed.lock->isLocked());
             // The app is still in the background at this point, so the renewed check locks with
             // the deactivated trigger and not the idle one.
             stopRecording(bed);
         },
         Trigger::deactivated,
         "lock: not locking on deactivation while recording (checked again when it ends)"},
        {"a negative limit: the tick locks, leaving the app does not",
         [](LockBed& bed) {
             // The two paths read a negative limit differently: the handler for leaving the app
             // does not act on -3, while the tick sees an inactive app with no time left and
             // locks.
             bed.settings->setLockAfterMinutes(-3);
             bed.active = false;
             bed.lock->handleAppDidResignActive();
             ASSERT_FALSE(bed.lock->isLocked());
             bed.tick();
         },
         Trigger::deactivated},
        {"a huge limit never overflows into a lock",
         [](LockBed& bed) {
             // Turned into seconds, this many minutes does not fit in 64 bits; a wrapped negative
             // result would look like a limit long past. Thirty days, 2,592,000 seconds, must not
             // reach it.
             bed.settings->setLockAfterMinutes(std::numeric_limits<qint64>::max());
             bed.advance(30 * 24 * 3600);
             bed.tick();
         },
         std::nullopt},
        {"each system notice locks with its trigger",
         [](LockBed& bed) { bed.lock->lockForSystem(Trigger::screenLocked); }, Trigger::screenLocked},
        {"sleep during a recording locks when it ends",
         [&](LockBed& bed) {
             bed.recorder.setState(RecorderStatus::State::recording);
             // The notice itself is over at once, so its trigger has to be remembered until the
             // recording ends.
             bed.lock->lockForSystem(Trigger::sleep);
             ASSERT_FALSE(bed.lock->isLocked());
             // Saving still belongs to the recording, so the pending lock waits through this state
             // too and is carried out on idle.
             bed.recorder.setState(RecorderStatus::State::finishing);
             ASSERT_FALSE(bed.lock->isLocked());
             stopRecording(bed);
         },
         Trigger::sleep, "lock: sleep during a recording; locking when it ends"},
        {"lock on sleep switched off meanwhile drops the pending trigger",
         [&](LockBed& bed) {
             bed.recorder.setState(RecorderStatus::State::recording);
             bed.lock->lockForSystem(Trigger::wake);
             // The setting is read again when the recording ends, not only when the notice came.
             // The log line is still expected, as it was written at the notice.
             bed.settings->setLockOnSleep(false);
             stopRecording(bed);
         },
         std::nullopt, "lock: wake during a recording; locking when it ends"},
        {"lock on sleep off: system notices never lock",
         [](LockBed& bed) {
             bed.settings->setLockOnSleep(false);
             // Tries the four system triggers in turn on one bed, so a single one that ignored the
             // setting would leave it locked.
             for (Trigger trigger :
                  {Trigger::sleep, Trigger::wake, Trigger::screenLocked, Trigger::sessionSwitched}) {
                 bed.lock->lockForSystem(trigger);
             }
         },
         std::nullopt},
        {"lock off: nothing automatic",
         [](LockBed& bed) {
             // Uses the strictest limit and then goes through every automatic path in this table,
             // namely a system notice, leaving the app, a move and a tick, with the feature off.
             bed.settings->setLockEnabled(false);
             bed.settings->setLockAfterMinutes(0);
             bed.active = false;
             bed.lock->lockForSystem(Trigger::sleep);
             bed.lock->handleAppDidResignActive();
             bed.advance(3600);
             bed.move();
             bed.tick();
         },
         std::nullopt},
        {"lock off: the user's own lock still locks",
         [](LockBed& bed) {
             bed.settings->setLockEnabled(false);
             // The setting governs automatic locking; a manual request passes it by.
             bed.lock->lock(Trigger::manual);
         },
         Trigger::manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockBed bed;
        bed.make();
        // An ASSERT that fails inside a row returns from its lambda only, so the checks below
        // still run for that row.
        c.run(bed);
        EXPECT_EQ(bed.lock->isLocked(), c.lockedBy.has_value());
        if (c.lockedBy) {
            EXPECT_EQ(bed.lock->lastTrigger(), c.lockedBy);
            // Compares the whole list, so locking twice fails as well as naming the wrong trigger.
            EXPECT_EQ(bed.log.linesStartingWith(QStringLiteral("lock: locked (")),
                      QStringList{"lock: locked (" + AppLock::rawValue(*c.lockedBy) + ")"});
        }
        if (!c.logLine.isEmpty()) {
            EXPECT_EQ(bed.log.linesStartingWith(c.logLine).size(), 1);
        }
    }
}

// After an attempt there is a grace of 1.5 seconds in which losing the front does not lock, so
// that closing the prompt cannot lock the journal it has just opened.
TEST_F(AppLockTest, LeavingTheAppRightAfterAnAttemptDoesNotLockAgain)
{
    LockBed bed;
    AppLock& lock = bed.make();
    bed.settings->setLockAfterMinutes(0);
    lock.lock(Trigger::manual);
    bed.attempt(true);
    ASSERT_FALSE(lock.isLocked());
    bed.active = false;
    bed.advance(1.4);
    // At 1.4 seconds both the leave notice and the tick are held back, although the limit is 0 and
    // the app is inactive.
    lock.handleAppDidResignActive();
    bed.tick();
    EXPECT_FALSE(lock.isLocked());
    // Now 1.5 seconds after the answer, the grace is over and the same notice locks.
    bed.advance(0.1);
    lock.handleAppDidResignActive();
    EXPECT_TRUE(bed.locked(Trigger::deactivated));
}

// Only a plain true opens the lock. A failure keeps it and sets a specific text, the general one
// or none, and the log records it in each case.
TEST_F(AppLockTest, AttemptResults)
{
    struct Case {
        AuthResult result;
        bool locked;
        std::optional<QString> error;
        QString logLine;
    };
    const QString generic = QStringLiteral("Couldn't unlock. Try again.");
    // Builds a failed result from a bare number, so codes without a text of their own, such as
    // -77, can be tried too.
    const auto coded = [](int code) {
        return AuthResult(AuthError::withCode(code));
    };
    // An empty `error` beside `locked` set to true is a quiet failure: the lock stays and the user
    // is shown no message. An error without a code is logged by its own text, as in the PAM row.
    const Case cases[] = {
        {true, false, std::nullopt, "lock: unlocked"},
        {false, true, generic, "lock: unlock refused"},
        {coded(-1), true, QStringLiteral("That didn't match. Try again."),
         "lock: unlock did not succeed (AuthError -1)"},
        {coded(-2), true, std::nullopt, "lock: unlock did not succeed (AuthError -2)"},
        {coded(-3), true, std::nullopt, "lock: unlock did not succeed (AuthError -3)"},
        {coded(-4), true, std::nullopt, "lock: unlock did not succeed (AuthError -4)"},
        {coded(-9), true, std::nullopt, "lock: unlock did not succeed (AuthError -9)"},
        {coded(-1004), true, QStringLiteral("The unlock prompt couldn't open. Try again."),
         "lock: unlock did not succeed (AuthError -1004)"},
        // No password set never opens the journal by itself.
        {coded(-5), true, generic, "lock: unlock did not succeed (AuthError -5)"},
        {coded(-77), true, generic, "lock: unlock did not succeed (AuthError -77)"},
        {AuthError{std::nullopt, QStringLiteral("PAM 9")}, true, generic,
         "lock: unlock did not succeed (PAM 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine.toStdString());
        LockBed bed;
        AppLock& lock = bed.make();
        lock.lock(Trigger::manual);
        bed.attempt(c.result);
        EXPECT_EQ(lock.isLocked(), c.locked);
        EXPECT_EQ(lock.lastError(), c.error);
        // The trigger tells why the lock last closed, so even a successful attempt leaves it
        // unchanged.
        EXPECT_EQ(lock.lastTrigger(), Trigger::manual);
        // The closing bracket matters in this prefix search: without it the text for -1 would also
        // match the one for -1004.
        EXPECT_EQ(bed.log.linesStartingWith(c.logLine).size(), 1);
        EXPECT_TRUE(bed.log.linesStartingWith(QStringLiteral("lock: this Mac")).isEmpty());
    }
}

TEST_F(AppLockTest, ACancelledAttemptHoldsTheAutomaticPromptForTheGrace)
{
    LockBed bed;
    AppLock& lock = bed.make();
    lock.lock(Trigger::manual);
    bed.attempt(AuthError::withCode(AuthError::userCancel));
    bed.advance(1.0);
    // This activation falls inside the grace. It is dropped and not put off, as the five seconds
    // that follow bring no second attempt.
    lock.handleActivation();
    bed.advance(5);
    EXPECT_EQ(bed.authenticator.attempts(), 1);
    // The user's own request needs no grace.
    lock.unlock();
    EXPECT_EQ(bed.authenticator.attempts(), 2);
    bed.answer(AuthError::withCode(AuthError::userCancel));
    // Counted from the second cancel, not the first: each cancelled attempt starts the grace
    // again.
    bed.advance(1.5);
    lock.handleActivation();
    // The prompt waits 0.3 seconds after activation: at 0.29 the count is still 2, and the last
    // 0.01 makes it 3.
    bed.advance(0.29);
    EXPECT_EQ(bed.authenticator.attempts(), 2);
    bed.advance(0.01);
    EXPECT_EQ(bed.authenticator.attempts(), 3);
}

TEST_F(AppLockTest, OneAttemptAtATimeAndStaleAnswersAreDropped)
{
    LockBed bed;
    AppLock& lock = bed.make();
    lock.lock(Trigger::manual);
    lock.unlock();
    // A second request while the first is waiting must not open another prompt.
    lock.unlock();
    EXPECT_EQ(bed.authenticator.attempts(), 1);

    // Opened another way and locked again while the first attempt waited:
    // its yes belongs to the lock that is over.
    lock.setLocked(false);
    lock.lock(Trigger::idle);
    // The late yes must neither open the new lock nor change its trigger, and no unlock may be
    // logged.
    bed.answer(true);
    EXPECT_TRUE(bed.locked(Trigger::idle));
    EXPECT_TRUE(bed.log.linesStartingWith(QStringLiteral("lock: unlocked")).isEmpty());

    lock.unlock();
    lock.setLocked(false);
    // The same for a late failure: the lock is already open, so no error may be left for the next
    // time it closes.
    bed.answer(AuthError::withCode(AuthError::authenticationFailed));
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.lastError(), std::nullopt);
}

TEST_F(AppLockTest, APromptThatIsDueWhileAnAttemptRunsOpensNothing)
{
    LockBed bed;
    AppLock& lock = bed.make(QStringList{});
    // Starts before the launch prompt is due at 0.6 seconds, so that prompt comes up against an
    // attempt already running.
    lock.unlock();
    bed.advance(1);
    EXPECT_EQ(bed.authenticator.attempts(), 1);
    bed.answer(AuthError::withCode(AuthError::userCancel));
    // The prompt that was skipped is not made up for once the attempt ends.
    bed.advance(10);
    EXPECT_EQ(bed.authenticator.attempts(), 1);
}

TEST_F(AppLockTest, IsInstalledOnceStartedEvenWithoutABus)
{
    LockBed bed;
    AppLock& lock = bed.make();
    EXPECT_TRUE(lock.isInstalled());
    // One line for each of the two buses that could not be reached; the lock counts as installed
    // all the same.
    EXPECT_EQ(bed.log.linesStartingWith(QStringLiteral("session: ")).size(), 2);
    // A second start must not connect again, which would log both failures once more.
    lock.start(&bed.owner, {bed.settings.get(), &bed.recorder, false, {}});
    EXPECT_EQ(bed.log.linesStartingWith(QStringLiteral("session: ")).size(), 2);
}

TEST_F(AppLockTest, SessionNoticesLockWithTheirTriggers)
{
    if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    test::FakeLogind logind(address);
    ASSERT_EQ(logind.setUpError(), QString());
    test::FakeBusService freedesktop(address, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     new test::SilentBusObject);
    test::FakeBusService gnome(address, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                               new test::SilentBusObject);
    ASSERT_EQ(freedesktop.setUpError(), QString());
    ASSERT_EQ(gnome.setUpError(), QString());

    struct Case {
        const char* name;
        std::function<void()> send;
        std::optional<Trigger> lockedBy;
    };
    const Case cases[] = {
        {"sleep", [&] { logind.sendPrepareForSleep(true); }, Trigger::sleep},
        {"our session locked", [&] { logind.sendSessionLock(true); }, Trigger::screenLocked},
        {"our session left", [&] { logind.sendSessionActive(false); }, Trigger::sessionSwitched},
        {"freedesktop screen saver on",
         [&] { freedesktop.sendSignal("org.freedesktop.ScreenSaver", "ActiveChanged", {true}); },
         Trigger::screenLocked},
        {"gnome screen saver on", [&] { gnome.sendSignal("org.gnome.ScreenSaver", "ActiveChanged", {true}); },
         Trigger::screenLocked},
        {"another session locked",
         [&] { logind.sendSessionLock(true, "/org/freedesktop/login1/session/_99"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockBed bed;
        // Both addresses lead to the same private bus, which carries the fake login service and
        // the two screen savers alike.
        bed.buses = {address, address};
        AppLock& lock = bed.make();
        auto* notices = lock.findChild<SessionSignals*>();
        ASSERT_NE(notices, nullptr);
        // The lock must know its own session before a notice is sent, or it could not tell its
        // session's signals from another's.
        ASSERT_TRUE(test::processEventsUntil([&] { return notices->knowsOwnSession(); }));
        c.send();
        if (c.lockedBy) {
            ASSERT_TRUE(test::processEventsUntil([&] { return lock.isLocked(); }));
            EXPECT_EQ(lock.lastTrigger(), c.lockedBy);
        } else {
            // A notice of our session sent next arrives behind it.
            logind.sendSessionActive(false);
            // Waiting for nothing to happen would prove little, so the test waits for this second
            // lock. Had the foreign notice locked, the trigger would be screenLocked.
            ASSERT_TRUE(test::processEventsUntil([&] { return lock.isLocked(); }));
            EXPECT_EQ(lock.lastTrigger(), Trigger::sessionSwitched);
        }
        EXPECT_TRUE(bed.log.linesStartingWith(QStringLiteral("session: ")).isEmpty());
    }
}

// The bed starts unlocked on its own library, so no launch prompt is pending and the one attempt
// must come from the session notice.
TEST_F(AppLockTest, ReturningToTheSessionPromptsWhenLocked)
{
    if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
        GTEST_SKIP() << why->toStdString();
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    test::FakeLogind logind(address);
    ASSERT_EQ(logind.setUpError(), QString());
    for (bool viaUnlock : {false, true}) {
        LockBed bed;
        bed.buses = {address, address};
        AppLock& lock = bed.make();
        auto* notices = lock.findChild<SessionSignals*>();
        ASSERT_TRUE(test::processEventsUntil([&] { return notices->knowsOwnSession(); }));
        lock.lock(Trigger::manual);
        if (viaUnlock) {
            logind.sendSessionLock(false);
        } else {
            logind.sendSessionActive(true);
        }
        ASSERT_TRUE(test::processEventsUntil([&] {
            // The notice arrives in real time but the prompt delay runs on the fake clock, so time
            // moves a little at each poll. A single step could pass before the notice is in.
            bed.clock->advance(0.1);
            return bed.authenticator.attempts() == 1;
        }));
    }
}

TEST_F(AppLockTest, IsolationKeepsTheActivityFilterAway)
{
    LockBed bed;
    AppLock& lock = bed.make();
    lock.setIsolatedForSelfTest(true);
    bed.advance(300);
    // The same 300 seconds and move lock an ordinary bed; while isolated, the move does not reach
    // the lock.
    bed.move();
    EXPECT_FALSE(lock.isLocked());
}

TEST_F(AppLockTest, Texts)
{
    // The current setting is put in at its place when it is not among the standard choices, so 10
    // lands between 5 and 15, while 5 is there already and is not repeated.
    EXPECT_EQ(AppLock::afterChoices(10), (QList<qint64>{0, 1, 5, 10, 15, 30}));
    EXPECT_EQ(AppLock::afterChoices(5), (QList<qint64>{0, 1, 5, 15, 30}));
    EXPECT_EQ(AppLock::afterLabel(0), "Immediately");
    // Values below zero read like 0, so a damaged setting still has a sensible label.
    EXPECT_EQ(AppLock::afterLabel(-3), "Immediately");
    EXPECT_EQ(AppLock::afterLabel(1), "1 minute");
    EXPECT_EQ(AppLock::afterLabel(15), "15 minutes");

    struct Case {
        AppLock::Capabilities capabilities;
        QString hint;
    };
    const Case cases[] = {
        {{false, AppLock::Biometry::none}, "Your login password can't be checked on this computer"},
        {{true, AppLock::Biometry::none}, "Use your login password"},
        {{true, AppLock::Biometry::touchID}, "Touch ID or your login password"},
    };
    for (const Case& c : cases) {
        LockBed bed;
        AppLock& lock = bed.make();
        lock.setCapabilitiesProvider([&] { return c.capabilities; });
        // make() has already installed another provider, so the hint follows the new one only
        // after a refresh.
        lock.refreshCapabilities();
        EXPECT_EQ(lock.hint(), c.hint);
    }
    for (const char* raw :
         {"manual", "launch", "idle", "deactivated", "sleep", "screenLocked", "sessionSwitched", "wake"}) {
        // Goes from text to trigger and back, so a name that changed in one direction only would
        // fail.
        const std::optional<Trigger> trigger = AppLock::fromRawValue(QString::fromLatin1(raw));
        ASSERT_TRUE(trigger);
        EXPECT_EQ(AppLock::rawValue(*trigger), raw);
    }
    // Names match by exact case, and an unknown one gives no value instead of a default trigger.
    EXPECT_EQ(AppLock::fromRawValue("Manual"), std::nullopt);
}

} // namespace
} // namespace jg
