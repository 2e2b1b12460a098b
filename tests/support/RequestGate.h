#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace jg::test {

// Held closed until the test opens it, so a request that a fake server's
// handler passes through here stays unanswered for exactly as long as the
// test needs. Safe from any thread.
class RequestGate {
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Waits until the gate opens; the bound only keeps a broken test from hanging.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_open; });
        m_passed = true;
    }
    // How many callers reached the gate.
    int arrived() const
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    // Whether a caller has gone through.
    bool passed() const
    {
        std::lock_guard lock(m_mutex);
        return m_passed;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_passed = false;
    int m_arrived = 0;
};

} // namespace jg::test
