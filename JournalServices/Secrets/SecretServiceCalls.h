#pragma once

#include "JournalServices/Secrets/KeychainItems.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>
#include <stop_token>

namespace jg {

// The Secret Service calls themselves. libsecret, GLib's GIO and the
// libraries they bring would cost every start their dynamic linking, yet a
// start reads the keyring, if at all, on a worker thread after the window
// shows; so they live in a module of their own, loaded at the first keyring
// call (KeychainItems::secretService()). Only types of Qt, the standard
// library and KeychainItem cross this interface. Calls block; any thread.
class SecretServiceCalls {
public:
    // Raised for the version of this interface the module was built with;
    // the loader refuses a module of another version.
    static constexpr int interfaceVersion = 2;

    // A write or delete failed; status() is one of KeychainItems::Status.
    // The daemon's own words went to the log, never into the exception.
    class Failed : public std::runtime_error {
    public:
        explicit Failed(int status) : std::runtime_error("keychain call failed"), m_status(status) {}
        int status() const { return m_status; }

    private:
        int m_status;
    };

    virtual ~SecretServiceCalls() = default;

    // Where the module's log lines go; set by the loader before anything else runs.
    virtual void setLog(void (*log)(const QString& line)) = 0;

    // The data of every item that matches, in the keyring's order: none when
    // there is no keyring service, it is locked (it is not unlocked for a
    // read) or the lookup failed. Never throws.
    virtual QList<QByteArray> secrets(const KeychainItem& item, std::stop_token stop) = 0;
    // Whether a keyring service answers on the session bus; asks nothing of
    // it beyond the connection, so no prompt. Never throws.
    virtual bool isAvailable(std::stop_token stop) = 0;
    // The rules of KeychainItems::store and remove; failures throw Failed.
    virtual void store(const KeychainItem& item, const QString& label, const QByteArray& data,
                       std::stop_token stop) = 0;
    virtual void remove(const KeychainItem& item, std::stop_token stop) = 0;
};

} // namespace jg
