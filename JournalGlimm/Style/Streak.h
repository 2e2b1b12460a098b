#pragma once

#include "JournalCore/Insights/Insights.h"

#include <optional>
#include <QString>

namespace jg {

namespace Streak {

// The streak in words for the month card, in the interface language: the
// current run with the best ("3-day streak · best 7") while a run is on,
// else the best run alone; nothing when there has never been a day.
std::optional<QString> sentence(const Insights::Streak& streak);

} // namespace Streak

} // namespace jg
