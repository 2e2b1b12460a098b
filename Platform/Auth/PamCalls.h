#pragma once

#include "Platform/Auth/PamAuthenticator.h"

#include <QByteArray>

namespace jg {

// The login stack's own calls. libpam and the libraries it brings would cost
// every start their dynamic linking, yet only an unlock or turning the lock
// on asks the stack anything; so they live in a module of our own, loaded at
// the first question (PamAuthenticator). Only types of Qt, the standard
// library and PamAuthenticator cross this interface. Calls block; any thread.
class PamCalls {
public:
    // Raised for the version of this interface the module was built with;
    // the loader refuses a module of another version.
    static constexpr int interfaceVersion = 1;

    virtual ~PamCalls() = default;

    // Starts the stack for the service and user, asking nothing, and ends it:
    // pam_start()'s code.
    virtual int start(const QByteArray& service, const QByteArray& user) = 0;
    // One attempt, as PamAuthenticator::authenticate: the password answers
    // the first hidden prompt and is wiped before this returns.
    virtual PamAuthenticator::Outcome authenticate(const QByteArray& service, const QByteArray& user,
                                                   QByteArray password,
                                                   const PamAuthenticator::Conversation& conversation) = 0;
};

} // namespace jg
