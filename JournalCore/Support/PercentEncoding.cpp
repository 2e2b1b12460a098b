#include "JournalCore/Support/PercentEncoding.h"

#include <QByteArray>

namespace jg {

std::optional<QString> PercentEncoding::encoded(QStringView text, QByteArrayView alsoKept)
{
    if (!text.isValidUtf16()) {
        return std::nullopt;
    }
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(alsoKept.toByteArray()));
}

} // namespace jg
