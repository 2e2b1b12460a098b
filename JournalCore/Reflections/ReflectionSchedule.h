#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace jg {

// When a weekly reflection is due for automatic writing. Only the previous
// complete week can be due: an older week without a reflection is never
// written automatically, and the current, unfinished week never is.
namespace ReflectionSchedule {

// The fewest live entries a week needs before its reflection is due.
inline constexpr qsizetype minimumEntries = 2;

// The id of the week whose reflection is due now, or nothing: automatic
// writing must be on with an assistant at hand, and the previous complete
// week must have no stored reflection and at least minimumEntries live
// entries.
std::optional<QString> dueWeek(const QDateTime& now, const QList<Entry>& entries,
                               const QSet<QString>& existingIDs, bool autoEnabled, bool hasAssistant,
                               const CalendarContext& calendar);

} // namespace ReflectionSchedule

} // namespace jg
