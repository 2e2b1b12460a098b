#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <QThreadPool>
#include <tuple>
#include <type_traits>
#include <utility>

namespace jg {

// Blocking work (a service call, the keychain, a file) awaited by a coroutine
// on the GUI thread. QtConcurrent alone wraps whatever the work throws into
// QUnhandledException; this hands the caller the work's own exception, so a
// JournalError stays a JournalError.
namespace WorkerCall {

// What one piece of work gave: its value (none for work without one) or
// what it threw.
template <class Result> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    std::exception_ptr error;
};

// The awaitable of run(): resumes the awaiting coroutine on its own thread
// once the work is done, with the work's value, or throws what it threw.
template <class Result> class Pending {
public:
    explicit Pending(QFuture<Outcome<Result>> future) : m_future(std::move(future)) {}

    bool await_ready() const { return m_future.isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Deleted later: the resumed coroutine may run on past this awaiter
        // while the watcher is still sending its signal.
        auto* watcher = new QFutureWatcher<Outcome<Result>>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(m_future);
    }

    Result await_resume()
    {
        Outcome<Result> outcome = m_future.result();
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*outcome.value);
        }
    }

private:
    QFuture<Outcome<Result>> m_future;
};

// Starts `work` on `pool` and gives what the caller co_awaits. A pool with
// one thread runs its work in the order given. `work` is copied to the
// worker: capture values and shared pointers, never references to the
// caller's locals.
//
// Keep the result in a variable and co_await that, never the call itself:
// g++ 12 can destroy the temporaries of a co_await expression twice (a
// lambda's captures among them), most readily inside a try block.
//
//     auto reading = WorkerCall::run([store] { return store->load(); });
//     const Value value = co_await reading;
template <class Work>
auto run(Work&& work, QThreadPool* pool = QThreadPool::globalInstance())
    -> Pending<std::invoke_result_t<std::decay_t<Work>&>>
{
    using Result = std::invoke_result_t<std::decay_t<Work>&>;
    return Pending<Result>(
        QtConcurrent::run(pool, [work = std::decay_t<Work>(work)]() mutable -> Outcome<Result> {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    return {true, nullptr};
                } else {
                    return {work(), nullptr};
                }
            } catch (...) {
                return {std::nullopt, std::current_exception()};
            }
        }));
}

// Lets go of `values` on a worker of the global pool: freeing a large list
// of entries or items, each made of many small blocks, would hold the
// window up for tens of milliseconds. Whatever they share with others is
// only let go of by the last holder.
template <class... Values> void release(Values&&... values)
{
    QThreadPool::globalInstance()->start([held = std::make_tuple(std::forward<Values>(values)...)] {});
}

} // namespace WorkerCall

} // namespace jg
