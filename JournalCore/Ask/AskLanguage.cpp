#include "JournalCore/Ask/AskLanguage.h"

#include "JournalCore/Entries/LanguageCode.h"

namespace jg::AskLanguage {

std::optional<QString> name(const std::optional<QString>& code)
{
    const std::optional<QString> normalized = LanguageCode::normalized(code);
    if (normalized == QLatin1String("en")) {
        return QStringLiteral("English");
    }
    if (normalized == QLatin1String("id")) {
        return QStringLiteral("Indonesian");
    }
    return std::nullopt;
}

} // namespace jg::AskLanguage
