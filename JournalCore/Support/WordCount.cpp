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
        return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
    }
    return unit <= 0x3000 && u_isUWhiteSpace(unit);
}

} // namespace

qsizetype WordCount::count(QStringView text)
{
    // Every White_Space code point lies in the Basic Multilingual Plane and
    // no surrogate is white space, so walking UTF-16 units finds the same runs
    // as walking code points.
    qsizetype words = 0;
    bool insideWord = false;
    for (const QChar unit : text) {
        if (isWhiteSpace(unit.unicode())) {
            insideWord = false;
        } else if (!insideWord) {
            insideWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace jg
