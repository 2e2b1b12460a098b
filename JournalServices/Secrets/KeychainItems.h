#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>
#include <stop_token>

namespace jg {

// One generic password in the user's keyring, found by two attributes.
struct KeychainItem {
    QString service;
    QString account;
};

// Generic passwords in the user's keyring: the one layer every keychain store
// goes through.
//
// A keyring call may take any time, even forever: a write can wait on the
// keyring daemon's prompt ("Choose password for new keyring"), and a prompt
// whose display went away is never answered. So every call runs on a thread
// of its own and the caller waits for it only until the call's `timeout`;
// past that the caller goes on with "no answer" and the call is asked to stop
// and left to end by itself. No lock is held across a call that reads, so a
// read never waits on another thread's prompt; calls that may prompt (writes
// and deletes) take turns among themselves, each within its own deadline.
// Nothing is cached here: a write is seen by the next read.
namespace KeychainItems {

// Stable codes of the keychain's storage errors, "Keychain write failed
// (status -2)": the keyring reports failures in many forms, with no status of
// its own. A missing item is never a failure.
namespace Status {
inline constexpr int failed = -1;    // the keyring refused or failed the call
inline constexpr int locked = -2;    // the keyring is locked and was not unlocked
inline constexpr int noService = -3; // no keyring service on the session bus
inline constexpr int timedOut = -4;  // no answer within the call's time-out
} // namespace Status

// The keyring itself: blocking calls with the rules of the functions below.
// `stop` is requested once the caller has given up; a backend ends as soon as
// it can then, but nothing relies on it.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::optional<QString> readText(const KeychainItem& item, std::stop_token stop) = 0;
    // Whether there is a keyring at all; never prompts, never throws.
    virtual bool isAvailable(std::stop_token stop) = 0;
    virtual void store(const KeychainItem& item, const QString& label, const QByteArray& data,
                       std::stop_token stop) = 0;
    virtual void remove(const KeychainItem& item, std::stop_token stop) = 0;
};

// The user's keyring through the Secret Service (libsecret).
std::shared_ptr<Backend> secretService();

// What a read came back with.
struct Reading {
    // False when the keyring gave no answer within the time-out.
    bool answered = false;
    std::optional<QString> text;
};

// The item's data as UTF-8 text trimmed of white space and line breaks;
// nothing when there is no item, the keyring is locked (it is not unlocked
// for a read) or unreachable, or the data is not UTF-8 or blank. Never throws.
Reading readText(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
                 std::chrono::milliseconds timeout);

// False when there is no keyring to keep anything (no keyring service on the
// session bus); true when there is one, also when it is locked or did not
// answer within the time-out, as it may then be waiting on a prompt. Never
// prompts, never throws.
bool isAvailable(const std::shared_ptr<Backend>& backend, std::chrono::milliseconds timeout);

// Replaces the data of every item that matches (each keeps its label), or,
// when none does, adds one with `label` to the default collection. A locked
// keyring may be unlocked through the daemon's prompt. Throws
// JournalError::storage("Keychain write failed (status N)"), N one of Status.
void store(const std::shared_ptr<Backend>& backend, const KeychainItem& item, const QString& label,
           const QByteArray& data, std::chrono::milliseconds timeout);

// Deletes every matching item; no item is fine. Throws
// JournalError::storage("Keychain delete failed (status N)").
void remove(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
            std::chrono::milliseconds timeout);

} // namespace KeychainItems

} // namespace jg
