#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jg {

// Checks the user's own login password with the system's login stack (PAM),
// under a service of our own ("journalglimm"; its file includes the system's
// common authentication, so a fingerprint module there works too).
//
// authenticate() blocks while the stack works (a wrong password can take
// seconds on purpose): call it on a worker thread. Nothing here retries: a
// stack with a lock-out module counts every call against the user's account.
class PamAuthenticator {
public:
    struct Options {
        QString service = QStringLiteral("journalglimm");
        // Empty: the login name of the real user id.
        QString user;
        // Where the stack's service files are read, first match first.
        QStringList serviceFolders{QStringLiteral("/etc/pam.d"), QStringLiteral("/usr/lib/pam.d")};
    };

    // What the stack can do for our service, found without a password.
    enum class Readiness {
        ready,
        // pam_start() fails, or the module that holds the stack's calls
        // cannot be loaded: no attempt could even begin.
        cannotStart,
        // The stack that answers for the service (its own file, else the
        // fallback "other") checks nobody: no stack at all, or only modules
        // that never let anyone in by themselves (pam_deny, pam_warn,
        // pam_env …), as in the "other" of systems that lock out every
        // service they do not know.
        refusesEveryone,
    };

    // How the stack's later prompts and messages reach the user. Both are
    // called on the thread that runs authenticate().
    struct Conversation {
        // Asks a prompt after the first hidden one (a one-time code, a second
        // factor); blocks until the user answers, none when they cancel.
        std::function<std::optional<QByteArray>(const QString& prompt, bool echo)> ask;
        // A message of the stack: information, or an error when `isError`.
        std::function<void(const QString& text, bool isError)> show;
    };

    // What one attempt gave: PAM's result code (PAM_SUCCESS is 0), and
    // whether the user cancelled a later prompt.
    struct Outcome {
        int code = 0;
        bool cancelled = false;
    };

    PamAuthenticator();
    explicit PamAuthenticator(Options options);

    const QString& service() const { return m_options.service; }
    // The user the stack is asked about.
    QString user() const;

    // The login name of the real user id; empty when the system has none.
    static QString realUserName();

    // Whether the stack starts for our service and user.
    bool canStart() const;
    // Starts the stack, then reads the service file that answers for the
    // service (its own, else "other") and the files it includes. Asks
    // nothing of any module: a probe that ran pam_authenticate() would
    // count as a failed login where failures are counted.
    Readiness readiness() const;

    // One attempt: the password answers the stack's first hidden prompt.
    // The password is wiped before this returns; it is never logged. The
    // code is PAM_OPEN_ERR when the stack's module cannot be loaded.
    Outcome authenticate(QByteArray password, const Conversation& conversation) const;

private:
    Options m_options;
};

} // namespace jg
