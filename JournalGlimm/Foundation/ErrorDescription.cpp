/*
 * Turns a captured exception into log text by rethrowing it and letting the first matching handler
 * choose the wording.
 */
#include "JournalGlimm/Foundation/ErrorDescription.h"

#include "JournalCore/Support/JournalError.h"

namespace jg::ErrorDescription {

QString of(const std::exception_ptr& error)
{
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        return journalError.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace jg::ErrorDescription
