#pragma once

#include <chrono>
#include <optional>
#include <QByteArray>
#include <QString>

namespace jg {

// One generic password in the user's keyring, found by two attributes.
struct KeychainItem {
    QString service;
    QString account;
};

// Generic passwords in the user's keyring through the Secret Service
// (libsecret): the one layer every keychain store goes through.
//
// Items are matched by their two attributes only, not by a schema name, so an
// item made by another tool (secret-tool store service JournalGlimm account …)
// counts. Every call is a synchronous D-Bus exchange with the keyring daemon:
// call it from a worker thread, never from the GUI thread. Calls are
// serialised process-wide and each is cancelled after its `timeout`, so a
// missing prompt or a hung daemon never blocks the caller for good. Nothing
// is cached: a write is seen by the next read.
namespace KeychainItems {

// libsecret reports failures as GLib errors of many domains, with no status
// of its own; the keychain's storage errors carry these stable codes instead,
// "Keychain write failed (status -2)". A missing item is never a failure.
namespace Status {
inline constexpr int failed = -1;    // the Secret Service refused or failed the call
inline constexpr int locked = -2;    // the keyring is locked and was not unlocked
inline constexpr int noService = -3; // no Secret Service on the session bus
inline constexpr int timedOut = -4;  // no answer within the call's time-out
} // namespace Status

// The item's data as UTF-8 text trimmed of white space and line breaks;
// nothing when there is no item, the keyring is locked (it is not unlocked
// for a read) or unreachable, or the data is not UTF-8 or blank. Never throws.
std::optional<QString> readText(const KeychainItem& item, std::chrono::milliseconds timeout);

// Replaces the data of every item that matches (each keeps its label), or,
// when none does, adds one with `label` to the default collection. A locked
// keyring may be unlocked through the daemon's prompt. Throws
// JournalError::storage("Keychain write failed (status N)"), N one of Status.
void store(const KeychainItem& item, const QString& label, const QByteArray& data,
           std::chrono::milliseconds timeout);

// Deletes every matching item; no item is fine. Throws
// JournalError::storage("Keychain delete failed (status N)").
void remove(const KeychainItem& item, std::chrono::milliseconds timeout);

} // namespace KeychainItems

} // namespace jg
