#include "JournalGlimm/Insights/AppInsights.h"

#include "JournalGlimm/L10n/MoodText.h"

namespace jg {

QHash<QDateTime, Insights::DayAggregate> AppInsights::dayMap(const QList<Entry>& entries,
                                                             const QTimeZone& timeZone)
{
    return Insights::dayMap(entries, timeZone, MoodText::filterKey);
}

QList<Insights::DayMood> AppInsights::moodSeries(const QList<Entry>& entries, qint64 lastDays,
                                                 const QDateTime& today, const QTimeZone& timeZone)
{
    return Insights::moodSeries(entries, lastDays, today, timeZone, MoodText::filterKey);
}

} // namespace jg
