/*
 * Builds an exception from a system error code and formats its message once, so what() can hand
 * out a pointer to stored bytes.
 */
#include "JournalCore/Support/PlatformError.h"

#include <climits>
#include <system_error>
#include <utility>

namespace jg {

PlatformError::PlatformError(QString domain, qint64 code, const QString& context)
    : m_domain(std::move(domain)), m_code(code)
{
    QString description = QStringLiteral("%1 %2").arg(m_domain).arg(m_code);
    // The message lookup takes an int, so a code outside 1 to INT_MAX, or one from another domain,
    // keeps the bare "domain code" form.
    if (isPosix() && code > 0 && code <= INT_MAX) {
        description = QString::fromStdString(std::generic_category().message(int(code))) +
                      QStringLiteral(" (") + description + QLatin1Char(')');
    }
    m_what = (context.isEmpty() ? description : context + QStringLiteral(": ") + description).toUtf8();
}

PlatformError PlatformError::posix(int errnoValue, const QString& context)
{
    return PlatformError(QString(posixDomain), errnoValue, context);
}

} // namespace jg
