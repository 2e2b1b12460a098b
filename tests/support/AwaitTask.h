#pragma once

#include <exception>
#include <optional>
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

namespace jg {

// Runs a coroutine to its end in a nested event loop and returns its result,
// rethrowing what it threw. QCoro::waitFor() cannot stand in: a task that
// throws leaves it waiting for ever.
namespace AwaitTask {

namespace detail {
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T>& task, std::optional<T>& result, std::exception_ptr& error, bool& done,
                      QEventLoop& loop)
{
    try {
        result = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Gives up (and throws std::runtime_error) after `timeoutMilliseconds`.
template <typename T> T result(QCoro::Task<T>&& task, int timeoutMilliseconds = 60'000)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = detail::runInto(task, value, error, done, loop);
    if (!done) {
        QTimer::singleShot(timeoutMilliseconds, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!done) {
        throw std::runtime_error("task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

namespace detail {
inline QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}
} // namespace detail

// A task without a result: waits for its end the same way.
template <> inline void result(QCoro::Task<>&& task, int timeoutMilliseconds)
{
    result(detail::finished(std::move(task)), timeoutMilliseconds);
}

} // namespace AwaitTask

} // namespace jg
