#pragma once

#include "JournalCore/Insights/Insights.h"

namespace jg {

// The insights the calendar and the trends page show, with moods keyed as
// the rest of the interface keys them (MoodText::filterKey): a mood word, its
// Indonesian synonym and a different spelling of its case count as one mood.
namespace AppInsights {

QHash<QDateTime, Insights::DayAggregate> dayMap(const QList<Entry>& entries, const CalendarContext& calendar);

QList<Insights::DayMood> moodSeries(const QList<Entry>& entries, qint64 lastDays, const QDateTime& today,
                                    const CalendarContext& calendar);

} // namespace AppInsights

} // namespace jg
