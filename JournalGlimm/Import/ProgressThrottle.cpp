/*
 * Gates progress values by the time elapsed since the last one let through.
 */
#include "JournalGlimm/Import/ProgressThrottle.h"

namespace jg {

ProgressThrottle::ProgressThrottle(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::steady_clock::now();
        };
    }
}

bool ProgressThrottle::shouldPublish(const ImportProgress& progress)
{
    const std::lock_guard guard(m_lock);
    const std::chrono::steady_clock::time_point now = m_clock();
    const bool final = progress.completed == progress.total;
    // After a pass at 0 ms, values at 50 and 79 are held back and one at 80 passes.
    if (!final && m_last && now - *m_last < spacing) {
        return false;
    }
    m_last = now;
    return true;
}

} // namespace jg
