#pragma once

#include "JournalGlimm/SelfTest/InMemoryAccountService.h"

#include <functional>
#include <future>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

namespace jg {

// The account service of the account and onboarding self-tests: one account
// with three signed-in devices, the code "739105", answers to code requests
// and sign-ins after a short delay like a real service, a record of what the
// application sent, and a session that can be made to expire.
class SelfTestAccountService final : public InMemoryAccountService {
public:
    static constexpr const char* code = "739105";

    // One code request, as received.
    struct CodeRequest {
        QString email;
        QString client;
        QString locale;

        bool operator==(const CodeRequest&) const = default;
    };

    using Clock = std::function<QDateTime()>;
    using ComputerDescription = std::function<DeviceInfo()>;

    // `now` is the scenario's clock, kept for it. This computer's session
    // ("s_mac") describes it with `describeComputer`, which may block on the
    // system bus: it runs on a thread of its own from the start.
    explicit SelfTestAccountService(Clock now, ComputerDescription describeComputer = {});
    ~SelfTestAccountService() override;

    // Waits, then records the three texts unchanged; never refuses.
    void requestCode(const QString& email, const QString& client, const QString& locale,
                     std::stop_token stop) override;
    // Waits, counts the call and records the device's id, refused calls
    // included; then the accepted code with any address gives the token and
    // ends an expiry, another code is refused with 400.
    AccountVerification verify(const QString& email, const QString& code, const DeviceInfo& device,
                               std::stop_token stop) override;
    // The same as with no device id.
    AccountDetails account(const QString& token, std::stop_token stop) override;
    // Another token, or an expired session: 401 "unauthorized: Session
    // expired". Otherwise counted, the device id recorded, and the account
    // with the sessions left.
    AccountDetails account(const QString& token, const std::optional<QString>& deviceID,
                           std::stop_token stop) override;
    // Refused as account reads are; otherwise counted. The token stays valid.
    void logout(const QString& token, std::stop_token stop) override;
    // Refused as account reads are, then 404 for an id no session has;
    // otherwise the session is gone for good and its id recorded.
    void revokeSession(const QString& id, const QString& token, std::stop_token stop) override;

    // Refuses account reads, logout and revocation until the next successful verify.
    void expireTokens();

    // Copies of the record, in call order.
    const Clock& now() const { return m_now; }
    QList<CodeRequest> requestCodes() const;
    int verifyCount() const;
    int accountCount() const;
    int logoutCount() const;
    QStringList revoked() const;
    QList<std::optional<QString>> verifyDeviceIDs() const;
    QList<std::optional<QString>> accountDeviceIDs() const;
    // May wait for this computer's description.
    QList<AccountSession> sessions() const;

private:
    void checkSession(const QString& token) const;
    // The stored list with this computer's description in its session.
    QList<AccountSession> describedSessions(QList<AccountSession> sessions) const;

    const Clock m_now;
    // Made once; each reader waits on its own copy.
    const std::shared_future<DeviceInfo> m_computer;

    // Guarded by m_mutex.
    QList<CodeRequest> m_requestCodes;
    int m_verifyCount = 0;
    int m_accountCount = 0;
    int m_logoutCount = 0;
    QStringList m_revoked;
    bool m_expired = false;
    QList<std::optional<QString>> m_verifyDeviceIDs;
    QList<std::optional<QString>> m_accountDeviceIDs;
    QList<AccountSession> m_sessions;
};

} // namespace jg
