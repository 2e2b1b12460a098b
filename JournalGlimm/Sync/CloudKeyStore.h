#pragma once

#include "JournalGlimm/Sync/CloudKeyRecord.h"

#include <memory>
#include <optional>
#include <QFuture>

namespace jg {

class SecretStore;

// Keeps the journal key record in the secret slot "GL_JOURNAL_KEY" and in
// memory. The slot is read once, on first use; afterwards only this store's
// own saves and removals change what it answers. The secret store may block
// (the keyring is a D-Bus exchange), so it is never called under the lock:
// the first read runs on a worker thread and every caller that arrives
// meanwhile waits for that one read. The GUI thread awaits load() before it
// asks for the record; sync threads may simply call record().
class CloudKeyStore {
public:
    explicit CloudKeyStore(std::shared_ptr<SecretStore> base);
    ~CloudKeyStore();
    CloudKeyStore(const CloudKeyStore&) = delete;
    CloudKeyStore& operator=(const CloudKeyStore&) = delete;

    // The record, after reading the slot if that has not happened yet (then
    // it blocks until the read has finished). Any thread.
    std::optional<CloudKeyRecord> record() const;
    // Starts the first read of the slot on a worker thread, or joins the one
    // running; the future finishes with the record. Finished at once when the
    // slot has been read.
    QFuture<std::optional<CloudKeyRecord>> load() const;
    // Whether the slot has been read, or replaced by save() or remove().
    bool isLoaded() const;
    // Whether the slot holds the record in memory: after a read that found
    // a valid record, or a save the secret store accepted.
    bool persisted() const;

    // Writes the record to the slot and keeps it in memory whatever the
    // secret store answers; a refusal only leaves persisted() false. Never
    // throws. Blocks for the secret store: call it off the GUI thread.
    void save(const CloudKeyRecord& record);
    // Clears the slot (a refusal is ignored) and forgets the record; the slot
    // is not read again. Never throws. Blocks like save().
    void remove();

    const std::shared_ptr<SecretStore>& base() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace jg
