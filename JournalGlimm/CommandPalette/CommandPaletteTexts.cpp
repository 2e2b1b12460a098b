#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/EntryCountText.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QHash>

namespace jg::CommandPalette {

namespace {

// Finding a formatter costs far more than formatting with it, and every
// keystroke may label several days: each thread keeps the few it made.
const DatePattern& patternFor(const QString& pattern, const QString& localeId)
{
    thread_local QHash<QString, DatePattern> kept;
    const QString key = pattern + QChar(0x1f) + localeId;
    auto found = kept.constFind(key);
    if (found == kept.constEnd()) {
        found = kept.insert(key, DatePattern(pattern, localeId));
    }
    return *found;
}

} // namespace

QString countText(int count)
{
    return EntryCountText::entries(count);
}

QString dayText(const QDateTime& day, const QDateTime& now, const CalendarContext& calendar,
                const QString& localeId, bool longForm)
{
    // Fixed patterns rather than the locale's preferred arrangement, which
    // puts a comma after the weekday in British English: the palette's rows
    // read "Monday 19 October" in English and "Senin, 19 Oktober" in
    // Indonesian, whatever the region.
    const bool indonesian = DayLabel::isIndonesian(localeId);
    QString pattern = longForm ? (indonesian ? QStringLiteral("EEEE, d MMMM") : QStringLiteral("EEEE d MMMM"))
                               : (indonesian ? QStringLiteral("EEE, d MMM") : QStringLiteral("EEE d MMM"));
    if (calendar.date(day).year() != calendar.date(now).year()) {
        pattern += QStringLiteral(" yyyy");
    }
    return patternFor(pattern, localeId).format(day, calendar.timeZone);
}

} // namespace jg::CommandPalette
