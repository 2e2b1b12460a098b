#include "JournalCore/Ask/AskRetriever.h"

#include "JournalCore/Support/TextUnits.h"

#include <QChar>

namespace jg {

namespace {

// A user-perceived character counts as white space by its first code point,
// so CR LF (one character) does too.
bool isWhiteSpace(QStringView character)
{
    return !character.isEmpty() && QChar::isSpace(character.toUcs4().constFirst());
}

} // namespace

QString AskRetriever::truncate(const QString& text, qsizetype limit)
{
    const QStringView trimmed = TextUnits::trimmedWhiteSpace(text);
    const std::vector<qsizetype> starts = TextUnits::characterStarts(trimmed);
    const qsizetype count = qsizetype(starts.size()) - 1;
    if (count <= limit) {
        return trimmed.toString();
    }
    if (limit < 2) {
        return TextUnits::firstCharacters(trimmed, limit).toString();
    }
    qsizetype kept = limit - 1;
    for (qsizetype index = kept - 1; index >= 0; --index) {
        const QStringView character = trimmed.sliced(starts[index], starts[index + 1] - starts[index]);
        if (isWhiteSpace(character)) {
            // A cut back to a word boundary only when it keeps more than half.
            if (index > limit / 2) {
                kept = index;
            }
            break;
        }
    }
    return TextUnits::trimmedWhiteSpace(trimmed.first(starts[kept])).toString() + QChar(0x2026);
}

} // namespace jg
