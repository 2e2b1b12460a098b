#pragma once

#include <optional>
#include <stop_token>

namespace jg {

// The handle of one long-lived task of the model (a timed clearing, a load, a
// debounce): starting the task again cancels the earlier run. Cancelling
// only asks: a task checks its token after each co_await and ends quietly.
// GUI thread only.
class ModelTask {
public:
    ModelTask() = default;
    ModelTask(const ModelTask&) = delete;
    ModelTask& operator=(const ModelTask&) = delete;
    ~ModelTask() { cancel(); }

    // Cancels the running task, if any, and returns the token of the next one.
    std::stop_token restart()
    {
        cancel();
        m_source.emplace();
        return m_source->get_token();
    }

    // Asks the running task to stop and forgets it.
    void cancel()
    {
        if (m_source) {
            m_source->request_stop();
            m_source.reset();
        }
    }

    // Forgets the task without stopping it, when `token` is still its token:
    // a task that ends on its own clears its handle this way.
    void finished(const std::stop_token& token)
    {
        if (m_source && m_source->get_token() == token) {
            m_source.reset();
        }
    }

    bool isRunning() const { return m_source.has_value(); }

private:
    std::optional<std::stop_source> m_source;
};

} // namespace jg
