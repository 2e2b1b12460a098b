#pragma once

#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <utility>
#include <variant>

namespace jg {

// The records of the signed-in account as the account service sends them and
// as the account cache keeps them. JSON keys equal the field names; keys a
// record does not list are ignored on reading and never written. Reading
// failures are the coder's JSONCodingError, whose path names the failing key.

// The account itself; read strictly.
struct Account {
    QString id;
    QString email;
    QDateTime createdAt;

    bool operator==(const Account&) const = default;
    QJsonObject toJson() const;
    static Account fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// One device as the account service knows it. Read tolerantly: a member that
// is missing, null or of the wrong type takes its fallback (the empty text, or
// no id), so a service that adds or changes a field never hides the account.
struct DeviceInfo {
    QString name;
    QString platform;
    QString appVersion;
    // When this computer describes itself: the hashed device id, never the raw one.
    std::optional<QString> id;

    bool operator==(const DeviceInfo&) const = default;
    QJsonObject toJson() const;
    static DeviceInfo fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// One signed-in device of the account, identified by `id`. Only "id" is
// required; the other members fall back as DeviceInfo's do.
struct AccountSession {
    QString id;
    DeviceInfo device;
    std::optional<QDateTime> lastSeenAt;
    // True for the session of the device that asked.
    bool current = false;

    bool operator==(const AccountSession&) const = default;
    QJsonObject toJson() const;
    static AccountSession fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// The answer to a successful code check. The token belongs in secret storage
// and never reaches the account cache.
struct AccountVerification {
    QString token;
    Account account;

    bool operator==(const AccountVerification&) const = default;
    QJsonObject toJson() const;
    static AccountVerification fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// The account as the service reports it. The session list is read as a
// whole: when it is missing, null, not a list, or any one session cannot be
// read, it is empty and the account still reads.
struct AccountDetails {
    Account account;
    QList<AccountSession> sessions;

    bool operator==(const AccountDetails&) const = default;
    QJsonObject toJson() const;
    static AccountDetails fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// What the application holds and caches about the signed-in account; every
// key is required, the session list included.
struct AccountSnapshot {
    Account account;
    QList<AccountSession> sessions;
    // When the details were received from the service.
    QDateTime fetchedAt;

    static AccountSnapshot fromDetails(const AccountDetails& details, const QDateTime& fetchedAt);

    bool operator==(const AccountSnapshot&) const = default;
    QJsonObject toJson() const;
    static AccountSnapshot fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// The sign-in state; not stored as JSON.
class AccountState {
public:
    enum class Kind { signedOut, codeSent, signedIn };

    // A sign-in code was requested for `email` at `sentAt`.
    struct CodeRequest {
        QString email;
        QDateTime sentAt;

        bool operator==(const CodeRequest&) const = default;
    };

    // Signed out.
    AccountState() = default;

    static AccountState signedOut() { return AccountState(); }
    static AccountState codeSent(const QString& email, const QDateTime& sentAt)
    {
        return AccountState(CodeRequest{email, sentAt});
    }
    static AccountState signedIn(const AccountSnapshot& snapshot) { return AccountState(snapshot); }

    Kind kind() const { return Kind(m_value.index()); }
    // The payload of codeSent; absent in the other states.
    std::optional<CodeRequest> codeRequest() const;
    // The payload of signedIn; absent in the other states.
    std::optional<AccountSnapshot> snapshot() const;
    bool isSignedIn() const { return kind() == Kind::signedIn; }

    bool operator==(const AccountState&) const = default;

private:
    // The alternatives are in the order of Kind.
    using Value = std::variant<std::monostate, CodeRequest, AccountSnapshot>;
    explicit AccountState(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

} // namespace jg
