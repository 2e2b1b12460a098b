/*
 * Rewrites control characters and line breaks in a text as visible escapes, so the result stays on
 * one line.
 */
#include "JournalCore/Support/LogText.h"

namespace jg {

namespace {

bool needsEscape(char16_t unit)
{
    // Surrogate units fall outside these ranges, so a surrogate pair passes through unit by unit,
    // unchanged.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

} // namespace

QString LogText::escapedControls(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!needsEscape(unit)) {
            escaped.append(character);
        } else if (unit == u'\n') {
            escaped.append(u"\\n");
        } else if (unit == u'\r') {
            escaped.append(u"\\r");
        } else if (unit == u'\t') {
            escaped.append(u"\\t");
        } else {
            escaped.append(QStringLiteral("\\u{") +
                           QString::number(unsigned(unit), 16).toUpper().rightJustified(4, u'0') + u'}');
        }
    }
    return escaped;
}

} // namespace jg
