#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalGlimm/L10n/EntryCountText.h"

#include <QHash>

namespace jg::CommandPalette {

namespace {

// Finding a locale's best pattern costs far more than formatting with it,
// and every keystroke may label several days: each thread keeps the few
// patterns it found.
const DatePattern& patternFor(const QString& skeleton, const QString& localeId)
{
    thread_local QHash<QString, DatePattern> kept;
    const QString key = skeleton + QChar(0x1f) + localeId;
    auto found = kept.constFind(key);
    if (found == kept.constEnd()) {
        found = kept.insert(key, DatePattern::bestFor(skeleton, localeId));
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
    QString skeleton = longForm ? QStringLiteral("EEEEdMMMM") : QStringLiteral("EEEdMMM");
    if (calendar.date(day).year() != calendar.date(now).year()) {
        skeleton += QStringLiteral("yyyy");
    }
    return patternFor(skeleton, localeId).format(day, calendar.timeZone);
}

} // namespace jg::CommandPalette
