#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace jg {

// The word count shown for typed text.
namespace WordCount {

// The number of maximal runs of code points without the Unicode White_Space
// property: punctuation, digits and emoji are word characters, so "well-being"
// and a lone "—" are one word each; line breaks and tabs separate words.
qsizetype count(QStringView text);
// The same over valid UTF-8, without converting it: most entry texts are
// held so, and a journal's word counts read all of them.
qsizetype countUtf8(QByteArrayView text);

} // namespace WordCount

} // namespace jg
