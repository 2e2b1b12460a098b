/*
 * Turns the blocking flag into the updater's answer: an empty optional lets the check run, and a
 * set flag yields the one fixed refusal().
 */
#include "JournalGlimm/Updates/UpdaterGate.h"

#include "JournalGlimm/L10n/L10n.h"

namespace jg {

std::optional<UpdateCheckRefusal> UpdaterGate::mayPerformCheck(UpdateCheckKind) const
{
    if (!m_blockChecks) {
        return std::nullopt;
    }
    return refusal();
}

UpdateCheckRefusal UpdaterGate::refusal()
{
    return {QStringLiteral("JournalGlimm.Updates"), 1,
            L10n::string(QStringLiteral("Update checks are paused by a self-test."))};
}

} // namespace jg
