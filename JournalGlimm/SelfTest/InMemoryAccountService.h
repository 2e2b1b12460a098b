#pragma once

#include "JournalServices/Account/AccountService.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QString>
#include <stop_token>

namespace jg {

class JournalError;

// What the self-tests' in-process stand-ins for the account service share: one
// account, one accepted sign-in code, one session token fixed for the fake's
// life, the refusals shaped as the account client throws them when the real
// service refuses (so the application's handling of refusals runs unchanged),
// and the short answer delay of a real service.
//
// A fake's state sits behind one mutex; the delay waits with it released, and
// a call changes its state after the wait in one locked step.
class InMemoryAccountService : public AccountService {
public:
    static constexpr std::chrono::milliseconds answerDelay{250};

    // Fixed for the fake's life; readable from any thread.
    const QString& token() const { return m_token; }
    const QString& acceptedCode() const { return m_acceptedCode; }
    const Account& accountRecord() const { return m_account; }

    // 400 "invalid_code: That code is not right."
    static JournalError invalidCode();
    // 401 "unauthorized"
    static JournalError unauthorized();
    // 401 "unauthorized: Session expired"
    static JournalError sessionExpired();
    // 404 "not_found: No such session"
    static JournalError noSuchSession();

protected:
    // The token is `tokenPrefix` and a new random UUID in lower case.
    InMemoryAccountService(const QString& tokenPrefix, QString acceptedCode, Account account);
    // A token made elsewhere, for a fake whose sessions another fake accepts.
    struct GivenToken {
        QString text;
    };
    InMemoryAccountService(GivenToken token, QString acceptedCode, Account account);

    // Waits answerDelay with `lock` (on m_mutex) released meanwhile; a stop
    // request ends the wait at once with JournalError::cancelled.
    void waitAnswerDelay(std::unique_lock<std::mutex>& lock, std::stop_token stop);

    mutable std::mutex m_mutex;

private:
    const QString m_token;
    const QString m_acceptedCode;
    const Account m_account;
    // Never notified: only a stop request or the delay's end wakes it.
    std::condition_variable_any m_delay;
};

} // namespace jg
