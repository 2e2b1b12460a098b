#pragma once

#include <mutex>

namespace jg {

// An open-or-closed switch for the writes of a sync target, shared (through a
// std::shared_ptr) by a WriteGatedSyncProvider and whoever decides when its
// target may be written. Safe from any thread; the lock is held only to read
// or set the flag.
class SyncWriteGate {
public:
    explicit SyncWriteGate(bool open);

    bool isOpen() const;
    void setOpen(bool open);

private:
    mutable std::mutex m_lock;
    bool m_open;
};

} // namespace jg
