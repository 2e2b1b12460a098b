/*
 * Forwards to the core Insights functions, handing both the same mood key function, so the day map
 * and the mood series group moods alike; it keeps no state of its own.
 */
#include "JournalGlimm/Insights/AppInsights.h"

#include "JournalGlimm/L10n/MoodText.h"

namespace jg {

QHash<QDateTime, Insights::DayAggregate> AppInsights::dayMap(const QList<Entry>& entries,
                                                             const CalendarContext& calendar)
{
    return Insights::dayMap(entries, calendar, MoodText::filterKey);
}

QList<Insights::DayMood> AppInsights::moodSeries(const QList<Entry>& entries, qint64 lastDays,
                                                 const QDateTime& today, const CalendarContext& calendar)
{
    return Insights::moodSeries(entries, lastDays, today, calendar, MoodText::filterKey);
}

} // namespace jg
