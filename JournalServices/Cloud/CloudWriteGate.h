#pragma once

#include "JournalCore/Sync/SyncWriteGate.h"
#include "JournalCore/Sync/WriteGatedSyncProvider.h"

#include <exception>
#include <memory>

namespace jg {

// The write gate of the managed cloud: writes wait while the journal key is
// not confirmed, and a key the service no longer takes closes the gate, so
// the changes stay pending rather than failing.
namespace CloudWriteGate {

// The error a write meets at the closed gate (JournalError::sync).
std::exception_ptr refusal();
// The gate's own refusal and the key-changed problem; nothing else.
bool isRefusal(const std::exception_ptr& error) noexcept;
// Wraps any provider in the gate with the refusal and test above.
std::shared_ptr<WriteGatedSyncProvider> wrap(std::shared_ptr<SyncProvider> base,
                                             std::shared_ptr<SyncWriteGate> gate);

} // namespace CloudWriteGate

} // namespace jg
