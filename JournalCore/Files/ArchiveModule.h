#pragma once

#include "JournalCore/Files/ArchiveCalls.h"

namespace jg {

// Loads the zip module (ArchiveCalls) once, at the first call, through
// LoadableModule. Thread-safe.
namespace ArchiveModule {

// libarchive's functions. Throws JournalError::storage naming the module and
// why it could not be loaded; a failed load is tried again at the next call.
const ArchiveCalls& calls();

} // namespace ArchiveModule

} // namespace jg
