#pragma once

#include <limits>
#include <optional>
#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QStringView>
#include <vector>

namespace jg {

// Units of text as a reader perceives them. Lengths, limits and cuts of user
// text count user-perceived characters (extended grapheme clusters): an emoji
// with a skin-tone modifier or a letter with a combining accent is one
// character, however many UTF-16 code units it takes.
namespace TextUnits {

// The UTF-16 offset where each character starts, followed by the text's size;
// an empty text gives {0}.
std::vector<qsizetype> characterStarts(QStringView text);

qsizetype characterCount(QStringView text);

// Whether a character boundary lies at the UTF-16 offset. The text's ends,
// and offsets outside it, count as boundaries.
bool isCharacterBoundary(QStringView text, qsizetype offset);

// The offset `count` characters after (count > 0) or before (count < 0) the
// character boundary at `offset`, stopping at the text's ends. Only the
// characters passed over are looked at, so stepping a little way inside a
// long text costs little.
qsizetype characterOffset(QStringView text, qsizetype offset, qsizetype count);

// The first or last `count` characters; the whole text when it is shorter,
// nothing for a count below 1. The first characters are found without
// looking past them.
QStringView firstCharacters(QStringView text, qsizetype count);
QStringView lastCharacters(QStringView text, qsizetype count);

// The text without the white space and line breaks (Unicode White_Space) at
// either end. QString::trimmed() trims the same set.
QStringView trimmedWhiteSpace(QStringView text);

// The tabs and space separators (Unicode Zs) at either end removed; line
// breaks stay.
QStringView trimmedSpacesAndTabs(QStringView text);

// The line-break code points: LF, VT, FF, CR, NEL, LINE SEPARATOR and
// PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t c);

// Every line-break code point replaced by one space (CR LF gives two), so user
// text stays on the line it is written into.
QString withLineBreaksAsSpaces(QString text);

// Whether the text is blank: empty once white space and line breaks are
// trimmed.
bool isBlank(QStringView text);

// The text split at white space and line breaks (Unicode White_Space), without
// empty pieces; at most the first `limit` of them.
QList<QStringView> words(QStringView text, qsizetype limit = std::numeric_limits<qsizetype>::max());

// The text cut at Unicode sentence boundaries as the locale segments them.
// The pieces are untrimmed and cover the whole text in order.
QList<QStringView> sentences(QStringView text, const QLocale& locale = QLocale());

// The text of UTF-8 bytes as QString::fromUtf8 makes it, but with a leading
// U+FEFF kept: QString takes that character for a byte order mark and drops
// it, so a stored text that begins with it would lose it at every read.
QString utf8Text(QByteArrayView utf8);

// The text of bytes that must be well-formed UTF-8; absent when any byte
// sequence is not (no replacement characters slip into stored values).
std::optional<QString> strictUtf8(QByteArrayView bytes);

} // namespace TextUnits

} // namespace jg
