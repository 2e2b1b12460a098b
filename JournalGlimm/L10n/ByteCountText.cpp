/*
 * Writes a byte count as a localised size. file() handles zero and sizes below 1,000 bytes
 * separately, then climbs the unit table until the rounded value fits, and number() writes the
 * figure for the locale.
 */
#include "JournalGlimm/L10n/ByteCountText.h"

#include "JournalGlimm/L10n/L10n.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace jg {

namespace {

struct Unit {
    const char* format;
    int decimals;
};

// From kilobytes up, each 1,000 times the one before.
constexpr std::array<Unit, 5> units{{
    {"%@ KB", 0},
    {"%@ MB", 1},
    {"%@ GB", 2},
    {"%@ TB", 2},
    {"%@ PB", 2},
}};

QString number(double value, int decimals)
{
    QString text = L10n::locale().toString(value, 'f', decimals);
    if (decimals > 0) {
        // No trailing zeros: 1.0 MB reads 1 MB.
        const QString point = L10n::locale().decimalPoint();
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text;
}

} // namespace

namespace ByteCountText {

QString file(qint64 bytes)
{
    if (bytes == 0) {
        return L10n::string(QStringLiteral("Zero KB"));
    }
    const QString sign = bytes < 0 ? L10n::locale().negativeSign() : QString();
    // Converted before abs(), because the lowest qint64 has no positive counterpart.
    const double size = std::abs(double(bytes));
    if (size < 1000) {
        return sign + (size == 1 ? L10n::string(QStringLiteral("1 byte"))
                                 : L10n::format(QStringLiteral("%@ bytes"), number(size, 0)));
    }
    double value = size / 1000;
    std::size_t unit = 0;
    // Move up a unit when the value, rounded as shown, reaches 1,000.
    while (unit + 1 < units.size()) {
        // For 999,600 bytes the value 999.6 rounds to 1000 at no decimals, so it moves up to
        // 0.9996, shown as 1 MB. The last unit has nowhere to go and may exceed 1,000.
        const double scale = std::pow(10.0, units[unit].decimals);
        if (std::round(value * scale) / scale < 1000) {
            break;
        }
        value /= 1000;
        ++unit;
    }
    return sign + L10n::format(QString::fromLatin1(units[unit].format), number(value, units[unit].decimals));
}

} // namespace ByteCountText

} // namespace jg
