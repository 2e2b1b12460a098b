#include "JournalCore/Support/WordCount.h"

#include <unicode/uchar.h>

namespace jg {

namespace {

// No White_Space code point lies between U+0021 and U+0084 or above U+3000
// (ideographic space): the letters of most texts, Latin or CJK, are told
// apart without asking ICU.
bool isWhiteSpace(char16_t unit)
{
    if (unit < 0x85) {
        // Bitwise, so that a text of short words costs no mispredicted branch.
        return (unit == u' ') | (char16_t(unit - 0x09) <= 0x0D - 0x09);
    }
    return unit <= 0x3000 && u_isUWhiteSpace(unit);
}

} // namespace

qsizetype WordCount::count(QStringView text)
{
    // Every White_Space code point lies in the Basic Multilingual Plane and
    // no surrogate is white space, so walking UTF-16 units finds the same runs
    // as walking code points. A word starts at each unit that is not white
    // space after one that is (or at the start).
    qsizetype words = 0;
    bool insideWord = false;
    for (const QChar unit : text) {
        const bool word = !isWhiteSpace(unit.unicode());
        words += qsizetype(word & !insideWord);
        insideWord = word;
    }
    return words;
}

} // namespace jg
