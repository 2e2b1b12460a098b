#pragma once

#include <exception>
#include <QString>

namespace jg {

// The C++ type of an exception by its readable name ("jg::JournalError"),
// for log lines that must say what kind of failure happened without its
// text, which may carry private details.
namespace ExceptionType {

// The type of the exception being handled, inside a catch block; "unknown
// error" outside one.
QString currentName();
// The type of the stored exception; "unknown error" for a null one.
QString name(const std::exception_ptr& error);

} // namespace ExceptionType

} // namespace jg
