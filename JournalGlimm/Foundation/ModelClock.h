#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <QCoroTask>
#include <QDateTime>
#include <stop_token>

namespace jg {

// The model's sense of time, injected so that tests and self-tests move it
// instead of waiting. Two clocks: the wall clock for dates that are stored or
// shown, and a continuous clock for waits ("8 s after launch", "5 s after
// wake"), which never goes back and keeps counting while the system sleeps
// (CLOCK_BOOTTIME), so a wait that spans a sleep ends on time.
//
// Waits come in two forms: a coroutine sleep for GUI-thread tasks and a
// blocking sleep for worker threads. Both end early when their stop token is
// asked to stop. All members are thread-safe except where noted.
class ModelClock : public std::enable_shared_from_this<ModelClock> {
public:
    // A point on the continuous clock, from an arbitrary origin.
    using Instant = std::chrono::nanoseconds;
    using Wake = std::function<void()>;

    virtual ~ModelClock() = default;

    // The wall clock, UTC, millisecond precision.
    virtual QDateTime now() const = 0;
    virtual Instant continuousNow() const = 0;

    // GUI thread only: calls `wake` on the GUI thread once `seconds` of
    // continuous time have passed, never from inside this call. Zero, a
    // negative number or NaN wakes as soon as possible; an infinite time
    // never. Returns an id for cancelWake.
    virtual quint64 scheduleWake(double seconds, Wake wake) = 0;
    // GUI thread only: forgets a wake that has not run; an unknown id or one
    // that already ran is ignored.
    virtual void cancelWake(quint64 id) = 0;

    // For worker threads: blocks for `seconds` of continuous time. Throws
    // JournalError::cancelled when `stop` is requested first (also when it
    // already was).
    virtual void sleepBlocking(double seconds, std::stop_token stop) = 0;

    // GUI thread only: suspends the calling coroutine for `seconds` of
    // continuous time. True when the time passed; false when `stop` was
    // requested first (at once when it already was). A task that sleeps keeps
    // the clock alive, not the object that started it: check a QPointer
    // after the sleep.
    QCoro::Task<bool> sleep(double seconds, std::stop_token stop = {});

    // The real clocks of this system.
    static std::shared_ptr<ModelClock> system();
};

} // namespace jg
