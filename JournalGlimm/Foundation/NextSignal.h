#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>

namespace jg {

// Awaits the next emission of a signal, on the awaiting coroutine's thread:
//
//     NextSignal changed(controller, &ImportController::phaseChanged);
//     co_await changed;
//
// The resumption is queued, and a signal emitted twice before it runs queues
// two: only the first resumes, and none once the awaiter is gone. (The
// signal awaiter of the coroutine library resumes from each queued call
// through the awaiter it captured, which by the second is destroyed.)
// Nothing resumes when the object is destroyed first.
class NextSignal {
public:
    template <class Object, class Signal>
    NextSignal(Object* object, Signal signal) : m_state(std::make_shared<State>())
    {
        m_state->object = object;
        m_connect = [object, signal](const std::shared_ptr<State>& state) {
            return QObject::connect(
                object, signal, object,
                [state](auto&&...) {
                    QObject::disconnect(state->connection);
                    if (state->fired) {
                        return;
                    }
                    state->fired = true;
                    if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {})) {
                        waiting.resume();
                    }
                },
                Qt::QueuedConnection);
        };
    }
    // A copy (the coroutine library may take one to await) shares the wait;
    // only the awaiter made by the caller ends it when it goes.
    NextSignal(const NextSignal& other) : m_state(other.m_state), m_connect(other.m_connect), m_owner(false) {}
    NextSignal& operator=(const NextSignal&) = delete;
    ~NextSignal()
    {
        if (m_owner) {
            QObject::disconnect(m_state->connection);
            m_state->waiting = {};
        }
    }

    bool await_ready() const noexcept { return m_state->object.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        m_state->connection = m_connect(m_state);
    }
    void await_resume() const noexcept {}

private:
    struct State {
        QPointer<QObject> object;
        QMetaObject::Connection connection;
        std::coroutine_handle<> waiting;
        bool fired = false;
    };

    std::shared_ptr<State> m_state;
    std::function<QMetaObject::Connection(const std::shared_ptr<State>&)> m_connect;
    bool m_owner = true;
};

} // namespace jg
