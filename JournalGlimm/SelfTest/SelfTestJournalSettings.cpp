/*
 * Plays the server side of one on/off setting, with switches that make its calls slow or refused.
 * fetch and update each record the call under the lock, pass through gate, and lock again to read
 * or write the value. The lock is let go in between because gate takes the same non-recursive
 * mutex and may sleep.
 */
#include "JournalGlimm/SelfTest/SelfTestJournalSettings.h"

#include "JournalCore/Support/JournalError.h"

namespace jg {

SelfTestJournalSettings::SelfTestJournalSettings(std::shared_ptr<ModelClock> clock)
    : m_clock(std::move(clock))
{
}

JournalSettings SelfTestJournalSettings::fetch(const QString& token, std::stop_token stop)
{
    {
        const std::lock_guard guard(m_lock);
        ++m_gets;
    }
    gate(token, stop);
    const std::lock_guard guard(m_lock);
    return JournalSettings{m_serverValue};
}

JournalSettings SelfTestJournalSettings::update(bool weeklyReflections, const QString& token,
                                                std::stop_token stop)
{
    {
        const std::lock_guard guard(m_lock);
        ++m_patches;
        m_patchValues.append(weeklyReflections);
    }
    gate(token, stop);
    const std::lock_guard guard(m_lock);
    // Reached only if gate did not throw, so a refused update leaves the stored value as it was.
    m_serverValue = weeklyReflections;
    return JournalSettings{weeklyReflections};
}

void SelfTestJournalSettings::gate(const QString& token, std::stop_token stop)
{
    std::optional<double> delay;
    {
        const std::lock_guard guard(m_lock);
        // Copied so that the sleep runs without the lock: the scenario can still read and set the
        // fields meanwhile, and a new delay affects later calls only.
        delay = m_delay;
    }
    if (delay) {
        try {
            m_clock->sleepBlocking(*delay, stop);
        } catch (...) {
            // The exception from the wait is counted and rethrown unchanged.
            const std::lock_guard guard(m_lock);
            ++m_stopped;
            throw;
        }
    }
    const std::lock_guard guard(m_lock);
    // Read after the wait, so a switch set during the delay still decides this call. With both
    // switches on, the expired session wins.
    if (token.isEmpty() || m_expired) {
        throw JournalError::plan(PlanBlock::sessionExpired);
    }
    if (m_offline) {
        throw JournalError::network(QString::fromLatin1(offlineMessage));
    }
}

bool SelfTestJournalSettings::serverValue() const
{
    const std::lock_guard guard(m_lock);
    return m_serverValue;
}

int SelfTestJournalSettings::gets() const
{
    const std::lock_guard guard(m_lock);
    return m_gets;
}

int SelfTestJournalSettings::patches() const
{
    const std::lock_guard guard(m_lock);
    return m_patches;
}

QList<bool> SelfTestJournalSettings::patchValues() const
{
    const std::lock_guard guard(m_lock);
    return m_patchValues;
}

int SelfTestJournalSettings::stopped() const
{
    const std::lock_guard guard(m_lock);
    return m_stopped;
}

void SelfTestJournalSettings::setOffline(bool on)
{
    const std::lock_guard guard(m_lock);
    m_offline = on;
}

void SelfTestJournalSettings::setExpired(bool on)
{
    const std::lock_guard guard(m_lock);
    m_expired = on;
}

void SelfTestJournalSettings::setDelay(std::optional<double> seconds)
{
    const std::lock_guard guard(m_lock);
    m_delay = seconds;
}

} // namespace jg
