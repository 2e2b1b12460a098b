#pragma once

#include <optional>
#include <QString>
#include <variant>

namespace jg {

// Why one attempt to prove the user's identity did not succeed.
struct AuthError {
    // The outcomes the lock tells apart. The numbers are the ones the lock's
    // messages and log lines have always used, so they stay stable.
    enum Code : int {
        authenticationFailed = -1, // the password (or another proof) did not match
        userCancel = -2,
        userFallback = -3,
        systemCancel = -4,
        passcodeNotSet = -5,
        appCancel = -9,
        notInteractive = -1004, // no window to ask in
    };

    // One of the codes above or another of that family; none for a failure
    // outside it, such as an authentication service that is not set up.
    std::optional<int> code;
    // How the log names the failure ("PAM 9", "AuthError -1"); never holds
    // anything the user typed.
    QString description;

    // An error of the code family, described by its number.
    static AuthError withCode(int code)
    {
        return AuthError{code, QStringLiteral("AuthError ") + QString::number(code)};
    }

    bool operator==(const AuthError&) const = default;
};

// The outcome of one attempt: true when the user proved who they are, false
// when they were refused without an error, or the error.
using AuthResult = std::variant<bool, AuthError>;

} // namespace jg
