#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <QString>
#include <thread>

namespace jg {

// One thread that runs work at given times, in the order of those times
// (work due at the same moment in the order it was scheduled). Used where a
// deadline must fire while every other thread may be busy or blocked.
class DeadlineThread {
public:
    using Clock = std::chrono::steady_clock;

    // `label` names the thread (shortened to what the system allows).
    explicit DeadlineThread(const QString& label);
    // Ends the thread; work not yet due is destroyed without running.
    ~DeadlineThread();

    DeadlineThread(const DeadlineThread&) = delete;
    DeadlineThread& operator=(const DeadlineThread&) = delete;

    void schedule(Clock::time_point at, std::function<void()> work);
    void scheduleAfter(std::chrono::milliseconds delay, std::function<void()> work);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace jg
