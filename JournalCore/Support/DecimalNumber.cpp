#include "JournalCore/Support/DecimalNumber.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <QByteArray>
#include <QString>

namespace jg::DecimalNumber {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The grammar is checked by hand, since strtod alone would also take
// leading blanks, hexadecimal, "inf", "nan" and "infinity".
bool isPlainDecimal(QByteArrayView text)
{
    qsizetype index = 0;
    const qsizetype size = text.size();
    if (index < size && (text[index] == '+' || text[index] == '-')) {
        ++index;
    }
    qsizetype digits = 0;
    while (index < size && isDigit(text[index])) {
        ++index;
        ++digits;
    }
    if (index < size && text[index] == '.') {
        ++index;
        while (index < size && isDigit(text[index])) {
            ++index;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (index < size && (text[index] == 'e' || text[index] == 'E')) {
        ++index;
        if (index < size && (text[index] == '+' || text[index] == '-')) {
            ++index;
        }
        qsizetype exponentDigits = 0;
        while (index < size && isDigit(text[index])) {
            ++index;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return index == size;
}

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

std::optional<double> parse(QByteArrayView text)
{
    if (!isPlainDecimal(text)) {
        return std::nullopt;
    }
    const QByteArray terminated = text.toByteArray();
    const double value = strtod_l(terminated.constData(), nullptr, cLocale());
    // An overflow gives ±HUGE_VAL, which is infinite; an underflow gives a
    // tiny or zero value, which is what was written for every purpose here.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    return parse(QByteArrayView(text.toLatin1()));
}

} // namespace jg::DecimalNumber
