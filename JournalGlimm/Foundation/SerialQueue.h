#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <QString>
#include <thread>

namespace jg {

// One background thread that runs posted work in the order it was posted.
// Callers that must not wait on disk (logging, preference writes) post to it;
// `sync` waits for everything posted before it. The destructor runs what is
// still queued, then stops the thread.
class SerialQueue {
public:
    // How the thread competes for the processor: `background` work (logging,
    // preference writes) lets everything else go first; `interactive` work is
    // something the user is waiting to see, such as search results.
    enum class Priority { background, interactive };

    // `label` names the thread (shortened to what the system allows).
    explicit SerialQueue(const QString& label, Priority priority = Priority::background);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `work`; returns at once. Work posted after `stop` is dropped.
    void post(std::function<void()> work);
    // Runs `work` after everything queued before it and waits for it. Called
    // from work already running on this queue it runs inline instead of
    // waiting for itself.
    void sync(const std::function<void()>& work = {});
    // Runs what is queued, then ends the thread; later posts are dropped.
    // Safe to call more than once.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace jg
