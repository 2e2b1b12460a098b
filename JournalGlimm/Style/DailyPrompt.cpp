/*
 * Picks one of a fixed list of questions by the day of the year; prompt() looks up the translation
 * with the English text at index() as its key.
 */
#include "JournalGlimm/Style/DailyPrompt.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

const std::array<const char*, 14> DailyPrompt::prompts = {
    "What made you smile today?",
    "What is on your mind right now?",
    "What are you grateful for?",
    "What would you like to let go of?",
    "What surprised you today?",
    "Who made your day a little better?",
    "What did you learn today?",
    "What are you looking forward to?",
    "How are you feeling, honestly?",
    "What gave you energy today?",
    "What was hard today, and how did you handle it?",
    "What small win can you celebrate?",
    "What would make tomorrow good?",
    "What do you want to remember about today?",
};

int DailyPrompt::index(const QDateTime& date, const QTimeZone& timeZone)
{
    // One moment can fall on different days in two time zones, so the date is converted before its
    // day is read.
    const int dayOfYear = date.toTimeZone(timeZone).date().dayOfYear();
    // QDate counts 0 for an invalid date: that counts as the first day.
    const int day = dayOfYear >= 1 ? dayOfYear : 1;
    // Day 1 gives 0, day 14 gives 13 and day 15 gives 0 again.
    return (day - 1) % int(prompts.size());
}

QString DailyPrompt::prompt(const QDateTime& date, const QTimeZone& timeZone)
{
    return L10n::string(QString::fromUtf8(prompts[std::size_t(index(date, timeZone))]));
}

} // namespace jg
