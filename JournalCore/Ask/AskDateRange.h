#pragma once

#include "JournalCore/Entries/CalendarContext.h"

#include <QDateTime>
#include <QString>

namespace jg {

// The period a question names, with an English label for the prompt
// ("last week", "the past 7 days", "March 2024", "2023").
struct AskDateRange {
    // Start included, end excluded.
    DateInterval interval;
    QString label;

    bool operator==(const AskDateRange&) const = default;
    bool contains(const QDateTime& instant) const { return interval.contains(instant); }
};

} // namespace jg
