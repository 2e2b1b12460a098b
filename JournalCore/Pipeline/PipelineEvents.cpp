/*
 * Passes pipeline events from the producing threads to one reader through a bounded queue. yield()
 * and finish() change the state under m_lock, then wake a blocked next() and call the listener
 * after releasing it.
 */
#include "JournalCore/Pipeline/PipelineEvents.h"

#include <algorithm>

namespace jg {

PipelineEventStream::PipelineEventStream(qsizetype bufferLimit)
    : m_bufferLimit(std::max<qsizetype>(bufferLimit, 1))
{
}

void PipelineEventStream::yield(const PipelineEvent& event)
{
    {
        const std::lock_guard guard(m_lock);
        if (m_finished) {
            return;
        }
        m_pending.push_back(event);
        // With a limit of 2 and events A and B queued, adding C drops A.
        while (qsizetype(m_pending.size()) > m_bufferLimit) {
            m_pending.pop_front();
        }
    }
    m_changed.notify_all();
    notifyAvailable();
}

void PipelineEventStream::finish()
{
    {
        const std::lock_guard guard(m_lock);
        if (m_finished) {
            return;
        }
        m_finished = true;
    }
    m_changed.notify_all();
    notifyAvailable();
}

std::optional<PipelineEvent> PipelineEventStream::next(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    // A stop request ends the wait too, but an event already queued is still returned.
    m_changed.wait(lock, stop, [this] { return !m_pending.empty() || m_finished; });
    if (m_pending.empty()) {
        return std::nullopt;
    }
    PipelineEvent event = std::move(m_pending.front());
    m_pending.pop_front();
    return event;
}

std::optional<PipelineEvent> PipelineEventStream::tryNext()
{
    const std::lock_guard guard(m_lock);
    if (m_pending.empty()) {
        return std::nullopt;
    }
    PipelineEvent event = std::move(m_pending.front());
    m_pending.pop_front();
    return event;
}

bool PipelineEventStream::isFinished() const
{
    const std::lock_guard guard(m_lock);
    return m_finished;
}

qsizetype PipelineEventStream::pendingCount() const
{
    const std::lock_guard guard(m_lock);
    return qsizetype(m_pending.size());
}

void PipelineEventStream::setOnAvailable(std::function<void()> onAvailable)
{
    const std::lock_guard guard(m_lock);
    m_onAvailable = std::move(onAvailable);
}

void PipelineEventStream::notifyAvailable()
{
    // The callback is copied and called unlocked because it may call tryNext(), which takes the
    // same non-recursive lock.
    std::function<void()> onAvailable;
    {
        const std::lock_guard guard(m_lock);
        onAvailable = m_onAvailable;
    }
    if (onAvailable) {
        onAvailable();
    }
}

} // namespace jg
