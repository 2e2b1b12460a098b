/*
 * Feeds a single worker thread from a locked deque. Callers append under m_mutex and signal
 * m_wake; run() takes one item at a time from the front, which gives the posting order. Stopping
 * only sets a flag, and the worker leaves once the flag is set and the deque is empty.
 */
#include "JournalGlimm/Foundation/SerialQueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace jg {

SerialQueue::SerialQueue(const QString& label, Priority priority)
{
    // Thread names are limited to 15 bytes; the tail of a label is the part
    // that tells queues apart.
    const QByteArray name = label.toUtf8().right(15);
    m_thread = std::thread([this, name, priority] {
        pthread_setname_np(pthread_self(), name.constData());
        // Linux keeps a nice value per thread, so giving the thread's own id lowers this worker
        // alone.
        if (priority == Priority::background) {
            // Let the GUI and workers that someone waits for go first.
            setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
        }
        run();
    });
}

SerialQueue::~SerialQueue()
{
    stop();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        if (work) {
            work();
        }
        return;
    }
    // These locals can be captured by reference because this call does not return before the
    // worker has set `done`.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    {
        std::lock_guard lock(m_mutex);
        // After a stop, `work` is not run at all and the caller returns at once.
        if (m_stopping) {
            return;
        }
        m_work.push_back([&] {
            if (work) {
                work();
            }
            // Signalling under the lock keeps the caller from seeing `done`, returning and
            // destroying doneSignal while notify_one is still using it.
            std::lock_guard doneLock(doneMutex);
            done = true;
            doneSignal.notify_one();
        });
    }
    m_wake.notify_one();
    std::unique_lock doneLock(doneMutex);
    doneSignal.wait(doneLock, [&] { return done; });
}

void SerialQueue::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // A second call finds the thread already joined or detached and ends here.
    if (!m_thread.joinable()) {
        return;
    }
    if (std::this_thread::get_id() == m_thread.get_id()) {
        // Stopped from its own work: the thread ends after that work returns.
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
            // Tests the deque, not m_stopping, so work queued before the stop still runs.
            if (m_work.empty()) {
                return;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        // Runs without m_mutex held, so the work may itself post to this queue.
        work();
    }
}

} // namespace jg
