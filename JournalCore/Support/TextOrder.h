#pragma once

#include <QString>

namespace jg {

// The one order of people's text used for ties (tags, moods, ids): canonically
// equivalent spellings are one text, and order follows the Unicode scalar
// values of the composed form. QString's own comparison goes by UTF-16 code
// units, which would put emoji before U+E000 and above.
namespace TextOrder {

// The canonically composed (NFC) form, under which equivalent spellings meet.
QString composed(const QString& text);

// Whether `a` comes before `b`; neither comes first when they are
// canonically equivalent.
bool comesFirst(const QString& a, const QString& b);

} // namespace TextOrder

} // namespace jg
