#pragma once

#include "FakeClock.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockScreenInputs.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "Platform/Power/SessionSignals.h"

#include <atomic>
#include <memory>
#include <QList>
#include <QPromise>
#include <QTemporaryDir>

namespace jg::test {

// Session notices from a bus nothing answers at `folder`: each source logs
// once and stays off.
SessionSignals::Buses unansweredSessionBuses(const QString& folder);

// A recorder whose state and clock the test sets.
class FakeRecorderStatus final : public RecorderStatus {
public:
    using RecorderStatus::setElapsedSeconds;
    using RecorderStatus::setState;

    void show(State state, int elapsedSeconds)
    {
        setElapsedSeconds(elapsedSeconds);
        setState(state);
    }
};

// An authenticator that answers when the test says so: each attempt waits
// on a promise of its own.
class HeldAuthenticator {
public:
    AppLock::Authenticator function();
    // Answers the oldest waiting attempt.
    void answer(const AuthResult& result);
    int attempts() const { return m_started; }
    qsizetype waiting() const { return m_pending.size(); }

private:
    QCoro::Task<AuthResult> attempt(std::shared_ptr<QPromise<AuthResult>> promise);

    QList<std::shared_ptr<QPromise<AuthResult>>> m_pending;
    int m_started = 0;
};

// What the lock screen and the lock rows read, without a model: their own
// preferences (also the process's standard ones), the look settings, a lock
// that did not start locked, a fake recorder and counted pill presses.
class LockScreenBed {
public:
    LockScreenBed();
    ~LockScreenBed();

    LockScreenBed(const LockScreenBed&) = delete;
    LockScreenBed& operator=(const LockScreenBed&) = delete;

    LockScreenInputs inputs();
    // Has the lock read `capabilities` as what can unlock.
    void canUnlockWith(AppLock::Capabilities given);

    QTemporaryDir dir;
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<AppLock> lock;
    HeldAuthenticator authenticator;
    FakeRecorderStatus recorder;
    AppLock::Capabilities capabilities{true, AppLock::Biometry::none};
    // What the login stack check answers when the lock is turned on (read
    // on a worker thread).
    std::atomic<PamAuthenticator::Readiness> loginStack{PamAuthenticator::Readiness::ready};
    int capabilityReads = 0;
    int pauses = 0;
    int stops = 0;
};

} // namespace jg::test
