#include "JournalGlimm/Sync/CloudFormat.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/L10n/L10n.h"

#include <algorithm>
#include <array>
#include <unicode/numberformatter.h>

namespace jg::CloudFormat {

namespace {

constexpr qint64 justNowMilliseconds = 60'000;

// The written number of `value`: at most one fraction digit below 100,
// none from 100 on, half to even, in the locale's separators.
QString number(double value, const QString& localeId)
{
    const int fractionDigits = value < 100 ? 1 : 0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(ICUText::locale(localeId))
                                        .precision(icu::number::Precision::minMaxFraction(0, fractionDigits))
                                        .roundingMode(UNUM_ROUND_HALFEVEN)
                                        .formatDouble(value, status)
                                        .toString(status);
    if (U_FAILURE(status) || text.isEmpty()) {
        // ICU without its data still gives a readable number.
        return QString::asprintf("%.1f", value);
    }
    return ICUText::fromUnicode(text);
}

} // namespace

QString bytes(qint64 count)
{
    return bytes(count, L10n::localeId());
}

QString bytes(qint64 count, const QString& localeId)
{
    // The units are the same in every language.
    static constexpr std::array<const char*, 4> units = {"KB", "MB", "GB", "TB"};
    double value = double(std::max<qint64>(count, 0)) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    return number(value, localeId) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString usedLine(const CloudController::Usage& usage)
{
    return L10n::format(QStringLiteral("%@ of %@ used"), bytes(usage.bytesUsed), bytes(usage.bytesIncluded));
}

QString relative(const QDateTime& date, const QDateTime& now)
{
    // A last sync "in 2 minutes" means the clock moved back; it still just
    // happened as far as the reader can tell.
    if (date.msecsTo(now) < justNowMilliseconds) {
        return L10n::string(QStringLiteral("just now"));
    }
    return AccountText::relative(date, now);
}

QString statusLine(const QString& email, const std::optional<QDateTime>& lastSync, const QDateTime& now)
{
    const QString synced =
        lastSync ? L10n::string(QStringLiteral("Last sync")) + QLatin1Char(' ') + relative(*lastSync, now)
                 : L10n::string(QStringLiteral("Not synced yet"));
    return QStringList{L10n::format(QStringLiteral("Signed in as %@"), email),
                       L10n::string(QStringLiteral("Encrypted")), synced}
        .join(QStringLiteral(" \u00B7 "));
}

QString usageAwaited(bool unavailable)
{
    return unavailable ? L10n::string(QStringLiteral("Unavailable; checked again at the next sync"))
                       : L10n::string(QStringLiteral("Checking…"));
}

double usageFraction(const std::optional<CloudController::Usage>& usage)
{
    if (!usage || usage->bytesIncluded < 1) {
        return 0;
    }
    return std::min(double(usage->bytesUsed) / double(usage->bytesIncluded), 1.0);
}

} // namespace jg::CloudFormat
