/*
 * Plays an account server in memory: it answers sign-in, account, logout and revocation calls from
 * a list of sessions and records what it was asked. Calls that carry a token go through
 * checkSession, which refuses them after expireTokens until a verify with the right code clears
 * the flag. The record is shared between threads under m_mutex, while the computer's description
 * comes from a future that is waited for without that mutex.
 */
#include "JournalGlimm/SelfTest/SelfTestAccountService.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Account/AccountController.h"

namespace jg {

namespace {

// describedSessions finds the computer's entry by this id, so the initial list and the lookup must
// use the same one.
const QString computerSession = QStringLiteral("s_mac");

// The offsets are seconds: -7200 puts the web session two hours before the account's creation, and
// -259200 puts the Telegram one three days before it.
QList<AccountSession> initialSessions(const QDateTime& createdAt)
{
    return {
        // Its device is this computer's description, filled in as it is read.
        {computerSession, DeviceInfo{}, createdAt, true},
        {QStringLiteral("s_web"),
         DeviceInfo{QStringLiteral("Safari on iPhone"), QStringLiteral("web"), QStringLiteral("web-0.3.0"),
                    std::nullopt},
         createdAt.addSecs(-7200), false},
        {QStringLiteral("s_tg"),
         DeviceInfo{QStringLiteral("Telegram"), QStringLiteral("telegram"), QStringLiteral("bot-0.2.0"),
                    std::nullopt},
         createdAt.addSecs(-259200), false},
    };
}

// Read once from the system clock: the account's creation and the sessions'
// last-seen times share it.
Account selfTestAccount()
{
    return Account{QStringLiteral("acc_selftest"), QStringLiteral("self-test@journalglimm.invalid"),
                   QDateTime::currentDateTimeUtc()};
}

} // namespace

// The base class is built before the members, so accountRecord() can already be read for
// m_sessions. std::launch::async starts the description at once instead of at the first get(), and
// share() lets it be read more than once. An empty describeComputer falls back to
// AccountController::deviceInfo.
SelfTestAccountService::SelfTestAccountService(Clock now, ComputerDescription describeComputer)
    : InMemoryAccountService(QStringLiteral("gl-selftest-"), QString::fromLatin1(code), selfTestAccount()),
      m_now(std::move(now)),
      m_computer(std::async(std::launch::async,
                            describeComputer ? std::move(describeComputer) : &AccountController::deviceInfo)
                     .share()),
      m_sessions(initialSessions(accountRecord().createdAt))
{
}

// The description's thread is joined by the last copy of its future.
SelfTestAccountService::~SelfTestAccountService() = default;

void SelfTestAccountService::requestCode(const QString& email, const QString& client, const QString& locale,
                                         std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    waitAnswerDelay(lock, stop);
    // Recorded after the wait, so a wait that ends in an exception leaves no entry.
    m_requestCodes.append(CodeRequest{email, client, locale});
}

AccountVerification SelfTestAccountService::verify(const QString&, const QString& code,
                                                   const DeviceInfo& device, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    waitAnswerDelay(lock, stop);
    ++m_verifyCount;
    m_verifyDeviceIDs.append(device.id);
    // Thrown before m_expired is reset, so a wrong code leaves an expired session expired.
    if (code != acceptedCode()) {
        throw invalidCode();
    }
    m_expired = false;
    return AccountVerification{token(), accountRecord()};
}

AccountDetails SelfTestAccountService::account(const QString& token, std::stop_token stop)
{
    return account(token, std::nullopt, stop);
}

AccountDetails SelfTestAccountService::account(const QString& token, const std::optional<QString>& deviceID,
                                               std::stop_token)
{
    QList<AccountSession> sessions;
    {
        // The list is copied under the lock and described after its release: describedSessions may
        // block, and would otherwise hold up every other call that needs the mutex. checkSession
        // comes first so that a refused read is neither counted nor recorded.
        const std::lock_guard guard(m_mutex);
        checkSession(token);
        ++m_accountCount;
        m_accountDeviceIDs.append(deviceID);
        sessions = m_sessions;
    }
    return AccountDetails{accountRecord(), describedSessions(sessions)};
}

void SelfTestAccountService::logout(const QString& token, std::stop_token)
{
    const std::lock_guard guard(m_mutex);
    checkSession(token);
    ++m_logoutCount;
}

void SelfTestAccountService::revokeSession(const QString& id, const QString& token, std::stop_token)
{
    const std::lock_guard guard(m_mutex);
    checkSession(token);
    const qsizetype removed =
        m_sessions.removeIf([&](const AccountSession& session) { return session.id == id; });
    // removeIf returns how many sessions it took out, so zero means an unknown id. Revoking the
    // same id twice throws the second time, and m_revoked keeps it once.
    if (removed == 0) {
        throw noSuchSession();
    }
    m_revoked.append(id);
}

void SelfTestAccountService::expireTokens()
{
    const std::lock_guard guard(m_mutex);
    // The token itself does not change, so the same one is accepted again after a successful
    // verify.
    m_expired = true;
}

QList<SelfTestAccountService::CodeRequest> SelfTestAccountService::requestCodes() const
{
    const std::lock_guard guard(m_mutex);
    // The returned copy is made before the guard is destroyed, so another thread cannot append
    // while it is taken.
    return m_requestCodes;
}

int SelfTestAccountService::verifyCount() const
{
    const std::lock_guard guard(m_mutex);
    return m_verifyCount;
}

int SelfTestAccountService::accountCount() const
{
    const std::lock_guard guard(m_mutex);
    return m_accountCount;
}

int SelfTestAccountService::logoutCount() const
{
    const std::lock_guard guard(m_mutex);
    return m_logoutCount;
}

QStringList SelfTestAccountService::revoked() const
{
    const std::lock_guard guard(m_mutex);
    return m_revoked;
}

QList<std::optional<QString>> SelfTestAccountService::verifyDeviceIDs() const
{
    const std::lock_guard guard(m_mutex);
    return m_verifyDeviceIDs;
}

QList<std::optional<QString>> SelfTestAccountService::accountDeviceIDs() const
{
    const std::lock_guard guard(m_mutex);
    return m_accountDeviceIDs;
}

// Needs no token and adds nothing to the counts, so a scenario can look at the list even while the
// session is expired.
QList<AccountSession> SelfTestAccountService::sessions() const
{
    QList<AccountSession> sessions;
    {
        const std::lock_guard guard(m_mutex);
        sessions = m_sessions;
    }
    return describedSessions(sessions);
}

// The caller must hold m_mutex, because m_expired is read here without locking. The parameter
// hides the inherited token(), hence the explicit this->.
void SelfTestAccountService::checkSession(const QString& token) const
{
    if (token != this->token() || m_expired) {
        throw sessionExpired();
    }
}

QList<AccountSession> SelfTestAccountService::describedSessions(QList<AccountSession> sessions) const
{
    for (AccountSession& session : sessions) {
        // If this session has been revoked, no entry matches and nothing is waited for. Otherwise
        // get() returns the same description on every call, or rethrows the exception if making it
        // failed.
        if (session.id == computerSession) {
            // Waited for outside the mutex: the description may take a while.
            const std::shared_future<DeviceInfo> computer = m_computer;
            session.device = computer.get();
        }
    }
    return sessions;
}

} // namespace jg
