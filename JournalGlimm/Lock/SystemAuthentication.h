#pragma once

#include "Platform/Auth/AuthResult.h"
#include "Platform/Auth/PamAuthenticator.h"

#include <functional>
#include <QCoroTask>
#include <QString>

class QWidget;

namespace jg {

// The lock's own authentication: the user's login password, asked in our
// unlock dialog and checked by the system's login stack (PAM).
namespace SystemAuthentication {

// Who is asked about, and how a typed password is checked (on a worker
// thread); the login stack by default.
struct PasswordCheck {
    QString user;
    std::function<PamAuthenticator::Outcome(QByteArray password,
                                            const PamAuthenticator::Conversation& conversation)>
        check;
};
PasswordCheck loginStack(const PamAuthenticator::Options& options = {});

// Whether the login stack starts for the user and would check a password
// at all.
bool canAuthenticate(const PamAuthenticator::Options& options = {});

// Opens the unlock dialog on `window` with `reason`, beside the lock card
// when the window shows one. Only Unlock checks the typed password, once per
// press, on a worker thread while the dialog shows it is busy; the stack's
// later prompts appear in the dialog. A wrong password keeps the dialog open
// with the refusal under the field for another try; any other answer ends
// the attempt. Cancel gives userCancel, no window notInteractive.
QCoro::Task<AuthResult> authenticate(QWidget* window, const QString& reason,
                                     PasswordCheck check = loginStack());

// The result of one check: success unlocks; a wrong password, an unknown
// user or too many tries is authenticationFailed; any other code is an error
// outside the family. Described as "PAM <code>".
AuthResult resultOf(const PamAuthenticator::Outcome& outcome);

} // namespace SystemAuthentication

} // namespace jg
