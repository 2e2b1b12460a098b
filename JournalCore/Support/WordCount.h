#pragma once

#include <QStringView>

namespace jg {

// The word count shown for typed text.
namespace WordCount {

// The number of maximal runs of code points without the Unicode White_Space
// property: punctuation, digits and emoji are word characters, so "well-being"
// and a lone "—" are one word each; line breaks and tabs separate words.
qsizetype count(QStringView text);

} // namespace WordCount

} // namespace jg
