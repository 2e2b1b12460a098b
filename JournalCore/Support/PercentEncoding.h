#pragma once

#include <optional>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace jg {

// Percent-encoding of text for URLs and keys: the text's UTF-8 bytes, each
// written as "%" and two upper-case hexadecimal digits unless it is an ASCII
// letter, an ASCII digit, one of "-._~" (RFC 3986's unreserved characters,
// always kept) or one of the characters a caller also keeps.
namespace PercentEncoding {

// RFC 3986's characters of a path besides the unreserved ones: the
// sub-delimiters, ":", "@" and the segment separator "/".
inline constexpr char pathCharacters[] = "!$&'()*+,;=:@/";

// Absent when the text is not valid UTF-16 (a lone surrogate has no UTF-8
// form, and a stand-in would name another file).
std::optional<QString> encoded(QStringView text, QByteArrayView alsoKept);

// The text with every "%" and two hexadecimal digits replaced by that byte,
// read as UTF-8. Absent when a "%" is not followed by two hexadecimal digits
// or the bytes are not well-formed UTF-8: a caller then keeps the text as
// written rather than guess.
std::optional<QString> decoded(QStringView text);

} // namespace PercentEncoding

} // namespace jg
