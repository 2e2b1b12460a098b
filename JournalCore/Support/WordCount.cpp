#include "JournalCore/Support/WordCount.h"

#include <unicode/uchar.h>
#include <utility>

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

bool isWhiteSpace(char32_t codePoint)
{
    if (codePoint < 0x85) {
        return isWhiteSpace(char16_t(codePoint));
    }
    return codePoint <= 0x3000 && u_isUWhiteSpace(UChar32(codePoint));
}

// The code point that the lead byte at `at` begins, and the bytes it takes.
std::pair<char32_t, qsizetype> decodedAt(QByteArrayView text, qsizetype at)
{
    const uchar lead = uchar(text[at]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t codePoint = lead & (0x7F >> length);
    qsizetype taken = 1;
    for (; taken < length && at + taken < text.size(); ++taken) {
        codePoint = (codePoint << 6) | (uchar(text[at + taken]) & 0x3F);
    }
    return {codePoint, taken};
}

} // namespace

qsizetype WordCount::countUtf8(QByteArrayView text)
{
    qsizetype words = 0;
    bool insideWord = false;
    for (qsizetype at = 0; at < text.size();) {
        const uchar byte = uchar(text[at]);
        bool word = true;
        if (byte < 0x80) {
            word = !isWhiteSpace(char16_t(byte));
            ++at;
        } else {
            const auto [codePoint, taken] = decodedAt(text, at);
            word = !isWhiteSpace(codePoint);
            at += taken;
        }
        words += qsizetype(word & !insideWord);
        insideWord = word;
    }
    return words;
}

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
