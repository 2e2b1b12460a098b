/*
 * Assembles a lock with its preferences, clock and capability source for tests, along with an
 * authenticator whose answers the test hands out. An attempt parks on a promise in a queue, and
 * answer() takes the oldest promise and finishes it, which lets the waiting coroutine go on. The
 * callbacks given to the lock and to the screen's inputs point back into the bed, so the bed has
 * to outlive their use.
 */
#include "LockScreenBed.h"

#include <QCoroFuture>
#include <QFuture>

namespace jg::test {

SessionSignals::Buses unansweredSessionBuses(const QString& folder)
{
    const QString address = QStringLiteral("unix:path=") + folder + QStringLiteral("/bus");
    return {address, address};
}

AppLock::Authenticator HeldAuthenticator::function()
{
    return [this](const QString&) {
        return attempt(m_pending.emplace_back(std::make_shared<QPromise<AuthResult>>()));
    };
}

void HeldAuthenticator::answer(const AuthResult& result)
{
    // An attempt must be waiting, since takeFirst() needs a non-empty list. Taking the promise out
    // before finishing it keeps waiting() right for code that runs as a result.
    const std::shared_ptr<QPromise<AuthResult>> next = m_pending.takeFirst();
    next->addResult(result);
    next->finish();
}

// The promise is passed by value so that the coroutine shares its ownership; answer() drops the
// list's reference while this may still be suspended.
QCoro::Task<AuthResult> HeldAuthenticator::attempt(std::shared_ptr<QPromise<AuthResult>> promise)
{
    ++m_started;
    promise->start();
    co_return co_await promise->future();
}

LockScreenBed::LockScreenBed()
{
    preferences = PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")));
    PreferencesStore::replaceStandard(preferences);
    settings = std::make_unique<AppSettings>(preferences);
    // A run on a library of its own never starts locked: each test locks.
    lock = std::make_unique<AppLock>(clock, dir.path());
    lock->setAuthenticator(authenticator.function());
    lock->setCapabilitiesProvider([this] {
        ++capabilityReads;
        return capabilities;
    });
    lock->refreshCapabilities();
    lock->setLoginStackCheck([this] { return loginStack.load(); });
}

LockScreenBed::~LockScreenBed()
{
    // Runs before the members are destroyed, so the temporary folder that holds the preferences
    // file still exists.
    preferences->flush();
}

LockScreenInputs LockScreenBed::inputs()
{
    return {*lock,
            *settings,
            recorder,
            {[this] { ++pauses; },
             [this] {
                 ++stops;
             }},
            clock};
}

void LockScreenBed::canUnlockWith(AppLock::Capabilities given)
{
    capabilities = given;
    lock->refreshCapabilities();
}

} // namespace jg::test
