#pragma once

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

// The first or last `count` characters; the whole text when it is shorter,
// nothing for a count below 1.
QStringView firstCharacters(QStringView text, qsizetype count);
QStringView lastCharacters(QStringView text, qsizetype count);

// The text split at white space and line breaks (Unicode White_Space), without
// empty pieces.
QList<QStringView> words(QStringView text);

// The text cut at Unicode sentence boundaries as the locale segments them.
// The pieces are untrimmed and cover the whole text in order.
QList<QStringView> sentences(QStringView text, const QLocale& locale = QLocale());

} // namespace TextUnits

} // namespace jg
