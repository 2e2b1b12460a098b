#pragma once

#include <exception>
#include <QString>

namespace jg {

// What a log line says of a failure: the error's own description, which
// names what failed and why (never the user's sentence, which leaves the
// detail out).
namespace ErrorDescription {

// A JournalError by its description, any other exception by its what()
// (which for the application's own error types, RecorderError among them,
// is their description), anything else "unknown error".
QString of(const std::exception_ptr& error);

} // namespace ErrorDescription

} // namespace jg
