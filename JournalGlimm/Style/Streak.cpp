/*
 * Turns a streak's day counts into one translated line, or none when neither count reaches 1.
 */
#include "JournalGlimm/Style/Streak.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

std::optional<QString> Streak::sentence(const Insights::Streak& streak)
{
    if (streak.current >= 1) {
        return L10n::format(QStringLiteral("%d-day streak \u00B7 best %d"), streak.current, streak.best);
    }
    // One day has its own sentence, since the other is worded in the plural.
    if (streak.best == 1) {
        return L10n::string(QStringLiteral("Best streak: 1 day"));
    }
    if (streak.best >= 2) {
        return L10n::format(QStringLiteral("Best streak: %d days"), streak.best);
    }
    return std::nullopt;
}

} // namespace jg
