#include "JournalCore/Sync/SyncWriteGate.h"

namespace jg {

SyncWriteGate::SyncWriteGate(bool open) : m_open(open) {}

bool SyncWriteGate::isOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_open;
}

void SyncWriteGate::setOpen(bool open)
{
    const std::lock_guard lock(m_lock);
    m_open = open;
}

} // namespace jg
