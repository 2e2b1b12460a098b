/*
 * Picks last week's id when its reflection should be written now, testing the switches and stored
 * ids before the entries are gone through and counted.
 */
#include "JournalCore/Reflections/ReflectionSchedule.h"

#include "JournalCore/Reflections/ReflectionWeek.h"

namespace jg {

std::optional<QString> ReflectionSchedule::dueWeek(const QDateTime& now, const QList<Entry>& entries,
                                                   const QSet<QString>& existingIDs, bool autoEnabled,
                                                   bool hasAssistant, const CalendarContext& calendar)
{
    if (!autoEnabled || !hasAssistant) {
        return std::nullopt;
    }
    // With now on Wednesday 6 January 2027 this gives 2026-W53.
    const std::optional<QString> week = ReflectionWeek::previousCompleteWeek(now, calendar);
    if (!week || existingIDs.contains(*week)) {
        return std::nullopt;
    }
    if (ReflectionWeek::entries(entries, *week, calendar).size() < minimumEntries) {
        return std::nullopt;
    }
    return week;
}

} // namespace jg
