#pragma once

#include "JournalCore/Entries/CalendarContext.h"

#include <QDateTime>
#include <QString>

namespace jg {

namespace CommandPalette {

// "1 entry", or "%d entries" with the count in the interface's digits (so
// also "0 entries"), looked up.
QString countText(int count);

// The label of a day in the palette's rows: "Monday 3 June" (long) and
// "Mon 3 Jun" (short) in English, "Senin, 3 Juni" and "Sen, 3 Jun" in
// Indonesian, the names in the locale's language. The year is added when
// the day lies in another year than `now`, both read in the calendar's time
// zone. Safe on any thread.
QString dayText(const QDateTime& day, const QDateTime& now, const CalendarContext& calendar,
                const QString& localeId, bool longForm);

} // namespace CommandPalette

} // namespace jg
