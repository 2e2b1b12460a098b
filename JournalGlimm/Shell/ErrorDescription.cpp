/*
 * Rethrows a stored exception to recover its type and takes the text from the first handler that
 * matches.
 */
#include "JournalGlimm/Shell/ErrorDescription.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Recording/RecorderError.h"

namespace jg::ErrorDescription {

QString of(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null: rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const RecorderError& recorderError) {
        return recorderError.errorDescription();
    } catch (const JournalError& journalError) {
        return journalError.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace jg::ErrorDescription
