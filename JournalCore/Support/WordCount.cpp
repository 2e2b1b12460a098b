#include "JournalCore/Support/WordCount.h"

#include <unicode/uchar.h>

namespace jg {

qsizetype WordCount::count(QStringView text)
{
    // Every White_Space code point lies in the Basic Multilingual Plane and
    // no surrogate is white space, so walking UTF-16 units finds the same runs
    // as walking code points.
    qsizetype words = 0;
    bool insideWord = false;
    for (const QChar unit : text) {
        if (u_isUWhiteSpace(unit.unicode())) {
            insideWord = false;
        } else if (!insideWord) {
            insideWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace jg
