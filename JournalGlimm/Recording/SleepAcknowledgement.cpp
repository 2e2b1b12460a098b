#include "JournalGlimm/Recording/SleepAcknowledgement.h"

#include "JournalGlimm/Recording/DeadlineThread.h"

namespace jg {

SleepAcknowledgement::SleepAcknowledgement(std::function<void()> acknowledge)
    : m_acknowledge(std::move(acknowledge))
{
}

SleepAcknowledgement::~SleepAcknowledgement()
{
    complete();
}

void SleepAcknowledgement::complete()
{
    std::function<void()> acknowledge;
    {
        std::lock_guard lock(m_mutex);
        acknowledge.swap(m_acknowledge);
    }
    // Run outside the lock: the action may take its time (closing a lock
    // descriptor, resuming a waiting task).
    if (acknowledge) {
        acknowledge();
    }
}

void SleepAcknowledgement::completeAfter(std::chrono::milliseconds delay, DeadlineThread& thread)
{
    thread.scheduleAfter(delay, [self = shared_from_this()] { self->complete(); });
}

bool SleepAcknowledgement::isCompleted()
{
    std::lock_guard lock(m_mutex);
    return !m_acknowledge;
}

} // namespace jg
