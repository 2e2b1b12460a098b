/*
 * Runs queued work on one thread: schedule() adds an entry to a time-ordered map and wakes run(),
 * which waits for the earliest entry and runs it with the mutex released, so work may schedule
 * more.
 */
#include "JournalGlimm/Recording/DeadlineThread.h"

#include <pthread.h>

namespace jg {

DeadlineThread::DeadlineThread(const QString& label)
{
    // Thread names are limited to 15 bytes; the tail tells threads apart.
    const QByteArray name = label.toUtf8().right(15);
    m_thread = std::thread([this, name] {
        pthread_setname_np(pthread_self(), name.constData());
        run();
    });
}

DeadlineThread::~DeadlineThread()
{
    std::multimap<Clock::time_point, std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_work);
    }
    m_wake.notify_all();
    // Waits for work already running, so the destructor must not be called from that work.
    m_thread.join();
    // Destroyed outside the lock: the work may own objects that act when destroyed.
    dropped.clear();
}

void DeadlineThread::schedule(Clock::time_point at, std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_work.emplace(at, std::move(work));
    }
    m_wake.notify_all();
}

void DeadlineThread::scheduleAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    schedule(Clock::now() + delay, std::move(work));
}

void DeadlineThread::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_work.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_work.begin();
        if (Clock::now() < first->first) {
            // A new entry ends this wait early and the loop looks again: work due in 100 ms
            // overtakes a wait of 500 ms.
            m_wake.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> work = std::move(first->second);
        m_work.erase(first);
        lock.unlock();
        work();
        // Destroys the captures while still unlocked, since a destructor that calls schedule()
        // would otherwise deadlock on m_mutex.
        work = nullptr;
        lock.lock();
    }
}

} // namespace jg
