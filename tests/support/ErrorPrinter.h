#pragma once

#include "JournalCore/Support/JournalError.h"

#include <ostream>

namespace jg {

// Failure messages show the error's description.
inline void PrintTo(const JournalError& error, std::ostream* out)
{
    *out << error.errorDescription().toStdString();
}

} // namespace jg
