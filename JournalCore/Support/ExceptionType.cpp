/*
 * Asks the C++ runtime for the type of the exception being handled and demangles it, keeping the
 * mangled name when that fails.
 */
#include "JournalCore/Support/ExceptionType.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace jg {

QString ExceptionType::currentName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        return QStringLiteral("unknown error");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    // The buffer is malloc'ed and owned here; name already holds a copy, and free accepts null.
    std::free(demangled);
    return name;
}

QString ExceptionType::name(const std::exception_ptr& error)
{
    if (!error) {
        return QStringLiteral("unknown error");
    }
    try {
        // Rethrowing makes the stored exception the current one, which currentName reads.
        std::rethrow_exception(error);
    } catch (...) {
        return currentName();
    }
}

} // namespace jg
