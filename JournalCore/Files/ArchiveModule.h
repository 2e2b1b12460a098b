#pragma once

#include "JournalCore/Files/ArchiveCalls.h"

namespace jg {

// Loads the zip module (ArchiveCalls) once, at the first call, through
// LoadableModule. Thread-safe.
namespace ArchiveModule {

// libarchive's functions. Throws JournalError::storage naming the module and
// why it could not be loaded; a failed load is tried again at the next call.
const ArchiveCalls& calls();

// Whether the module is loaded in this process (for checks of what a start loads).
bool isLoaded();

} // namespace ArchiveModule

} // namespace jg
