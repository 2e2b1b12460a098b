/*
 * Supplies the shared parts of in-process account services: a token set at construction,
 * ready-made refusals and a cancellable delay. A derived call locks m_mutex, passes the lock to
 * waitAnswerDelay and then acts on the state.
 */
#include "JournalGlimm/SelfTest/InMemoryAccountService.h"

#include "JournalCore/Support/JournalError.h"

#include <QUuid>

namespace jg {

InMemoryAccountService::InMemoryAccountService(const QString& tokenPrefix, QString acceptedCode,
                                               Account account)
    : m_token(tokenPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()),
      m_acceptedCode(std::move(acceptedCode)), m_account(std::move(account))
{
}

// The GivenToken wrapper keeps this overload distinct from the prefix one, which also starts with
// a string.
InMemoryAccountService::InMemoryAccountService(GivenToken token, QString acceptedCode, Account account)
    : m_token(std::move(token.text)), m_acceptedCode(std::move(acceptedCode)), m_account(std::move(account))
{
}

JournalError InMemoryAccountService::invalidCode()
{
    return JournalError::providerRejected(400, QStringLiteral("invalid_code: That code is not right."));
}

JournalError InMemoryAccountService::unauthorized()
{
    return JournalError::providerRejected(401, QStringLiteral("unauthorized"));
}

// Shares status 401 with unauthorized(); the two differ in their text.
JournalError InMemoryAccountService::sessionExpired()
{
    return JournalError::providerRejected(401, QStringLiteral("unauthorized: Session expired"));
}

JournalError InMemoryAccountService::noSuchSession()
{
    return JournalError::providerRejected(404, QStringLiteral("not_found: No such session"));
}

void InMemoryAccountService::waitAnswerDelay(std::unique_lock<std::mutex>& lock, std::stop_token stop)
{
    // The predicate is always false, so a spurious wake-up cannot shorten the delay. The lock is
    // held again on return, but other calls may have changed the state meanwhile.
    m_delay.wait_for(lock, stop, answerDelay, [] { return false; });
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

} // namespace jg
