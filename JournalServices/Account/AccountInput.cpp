/*
 * Cleans and checks the e-mail address and the code a user enters, keeping no state.
 * normalizedEmail either returns the cleaned address or refuses it, whereas sanitizedCode drops
 * what doesn't belong and may return a partial code, which isCompleteCode then tells from a full
 * one.
 */
#include "JournalServices/Account/AccountInput.h"

#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <QStringList>

namespace jg::AccountInput {

namespace {

constexpr qsizetype maxEmailCharacters = 254;

bool isASCIIDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool holdsWhiteSpace(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (QChar::isSpace(codePoint)) {
            return true;
        }
    }
    return false;
}

bool isAcceptableDomain(QStringView domain)
{
    return domain.contains(u'.') && !domain.startsWith(u'.') && !domain.endsWith(u'.') &&
           !domain.contains(u"..");
}

} // namespace

std::optional<QString> normalizedEmail(const QString& text)
{
    const QString email = TextUnits::trimmedWhiteSpace(text).toString().toLower();
    if (TextUnits::characterCount(email) > maxEmailCharacters || holdsWhiteSpace(email)) {
        return std::nullopt;
    }
    // Empty parts are kept so that they count: "a@@b.c" splits into three parts and is refused,
    // but would pass as two if the empty one were skipped.
    const QStringList parts = email.split(u'@', Qt::KeepEmptyParts);
    if (parts.size() != 2 || parts.first().isEmpty() || !isAcceptableDomain(parts.last())) {
        return std::nullopt;
    }
    return email;
}

QString sanitizedCode(const QString& text)
{
    // Counted by user-perceived character: a digit carrying a combining mark
    // or a keycap is not a plain digit.
    const std::vector<qsizetype> starts = TextUnits::characterStarts(text);
    QString code;
    // Each character runs from starts[i] to starts[i + 1], hence the bound on i + 1. The loop ends
    // at six digits, so "12 34-567" gives "123456".
    for (std::size_t i = 0; i + 1 < starts.size() && code.size() < codeLength; ++i) {
        if (starts[i + 1] - starts[i] == 1 && isASCIIDigit(text[starts[i]])) {
            code.append(text[starts[i]]);
        }
    }
    return code;
}

bool isCompleteCode(const QString& text)
{
    return text.size() == codeLength && std::all_of(text.begin(), text.end(), isASCIIDigit);
}

} // namespace jg::AccountInput
