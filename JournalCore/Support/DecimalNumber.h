#pragma once

#include <optional>
#include <QByteArrayView>
#include <QStringView>

namespace jg {

// Machine-readable numbers from the command line and the environment:
// launch options, test switches, test hooks. Read in the C locale whatever
// the user's locale is ("1,5" is never one and a half).
namespace DecimalNumber {

// Plain decimal notation: an optional sign, digits with an optional
// fraction (".5" and "5." included), an optional exponent. Nothing else is a
// number: no blanks, no hexadecimal, no "inf" or "nan", and no value too
// large for a double, so every result is finite.
std::optional<double> parse(QStringView text);
std::optional<double> parse(QByteArrayView text);

} // namespace DecimalNumber

} // namespace jg
