/*
 * Writes instants and titles as short plain text for prompts, through two fixed date patterns that
 * are each built once and then shared.
 */
#include "JournalCore/Ask/PromptDate.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Support/TextUnits.h"

namespace jg::PromptDate {

QString day(const QDateTime& instant, const QTimeZone& timeZone)
{
    static const DatePattern pattern(QStringLiteral("EEE d MMM yyyy"), QStringLiteral("en_US_POSIX"));
    return pattern.format(instant, timeZone);
}

QString dateTime(const QDateTime& instant, const QTimeZone& timeZone)
{
    static const DatePattern pattern(QStringLiteral("EEE d MMM yyyy HH:mm"), QStringLiteral("en_US_POSIX"));
    return pattern.format(instant, timeZone);
}

QString oneLine(const QString& text)
{
    // Breaks become spaces before the trim, so a break at either end goes too: "\nWalk\n" ends as
    // "Walk".
    const QString spaced = TextUnits::withLineBreaksAsSpaces(text);
    return TextUnits::trimmedSpacesAndTabs(spaced).toString();
}

} // namespace jg::PromptDate
