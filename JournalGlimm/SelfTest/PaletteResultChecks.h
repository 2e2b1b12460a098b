#pragma once

#include <functional>
#include <QString>
#include <QTimeZone>

namespace jg {

// The palette search's ranking and date-phrase checks over a fixed journal
// of 21 entries held in memory, with the clock fixed at Wednesday
// 2026-10-21 12:00 local time and the "en_GB" locale: the empty query,
// entry ranking, go-to rows and date phrases, tags and moods, and actions.
// No window, no library, no settings, no waiting. Each of the 45 checks is
// reported once, in a fixed order, through `check(passed, label)`; none
// stops the others.
namespace PaletteResultChecks {

using Check = std::function<void(bool passed, const QString& label)>;

// `zone` is the calendar's time zone: the machine's own by default.
void run(const Check& check, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace PaletteResultChecks

} // namespace jg
