#include "JournalGlimm/Foundation/ModelClock.h"

#include "JournalCore/Support/JournalError.h"
#include "Platform/Power/BootClockTimer.h"

#include <cmath>
#include <condition_variable>
#include <coroutine>
#include <map>
#include <mutex>
#include <optional>
#include <QCoreApplication>
#include <QMetaObject>

namespace jg {

namespace {

using namespace std::chrono;

// Waits beyond this are waits for ever: a deadline so far out no longer
// fits the clock's arithmetic.
constexpr double longestWaitSeconds = 1e9;

// A wait of `seconds` as a duration; nothing for a wait for ever.
std::optional<nanoseconds> waitDuration(double seconds)
{
    if (std::isnan(seconds) || seconds <= 0) {
        return nanoseconds(0);
    }
    if (seconds > longestWaitSeconds) {
        return std::nullopt;
    }
    return nanoseconds(qint64(seconds * 1e9));
}

// GUI-thread wakes on the boot clock, one timer per wake. A QTimer would
// measure on the monotonic clock, which stands still while the system sleeps.
class SystemClock final : public ModelClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    Instant continuousNow() const override { return BootClockTimer::now(); }

    quint64 scheduleWake(double seconds, Wake wake) override
    {
        const quint64 id = ++m_lastID;
        Pending& pending = m_pending[id];
        pending.wake = std::move(wake);
        const std::optional<nanoseconds> wait = waitDuration(seconds);
        if (!wait) {
            return id; // never fires; kept so that cancelWake finds it
        }
        pending.timer = new BootClockTimer();
        QObject::connect(pending.timer, &BootClockTimer::timeout, [this, id] { fire(id); });
        pending.timer->start(ceil<milliseconds>(*wait));
        return id;
    }

    void cancelWake(quint64 id) override
    {
        const auto found = m_pending.find(id);
        if (found == m_pending.end()) {
            return;
        }
        release(found->second);
        m_pending.erase(found);
    }

    void sleepBlocking(double seconds, std::stop_token stop) override
    {
        std::mutex lock;
        std::condition_variable_any wakeUp;
        std::unique_lock guard(lock);
        const auto never = [] {
            return false;
        };
        const std::optional<nanoseconds> wait = waitDuration(seconds);
        if (!wait) {
            wakeUp.wait(guard, stop, never);
        } else {
            // Condition variables wait on the monotonic clock; waiting in
            // short steps and reading the boot clock again counts sleep too.
            const Instant deadline = BootClockTimer::now() + *wait;
            for (Instant left = *wait; left > nanoseconds(0) && !stop.stop_requested();
                 left = deadline - BootClockTimer::now()) {
                wakeUp.wait_for(guard, stop, std::min<nanoseconds>(left, std::chrono::seconds(1)), never);
            }
        }
        if (stop.stop_requested()) {
            throw JournalError::cancelled();
        }
    }

private:
    struct Pending {
        Wake wake;
        BootClockTimer* timer = nullptr;
    };

    // The timer may be the sender of the signal being handled, so it is
    // deleted later, not here.
    static void release(Pending& pending)
    {
        if (pending.timer) {
            pending.timer->stop();
            pending.timer->deleteLater();
        }
    }

    void fire(quint64 id)
    {
        const auto found = m_pending.find(id);
        if (found == m_pending.end()) {
            return;
        }
        Wake wake = std::move(found->second.wake);
        release(found->second);
        m_pending.erase(found);
        wake();
    }

    // GUI thread only, like the calls that touch them.
    quint64 m_lastID = 0;
    std::map<quint64, Pending> m_pending;
};

// One coroutine waiting in ModelClock::sleep. Whichever comes first, the wake
// or the stop, resumes it; the other is then ignored. Both run on the GUI
// thread: a stop requested on another thread (or inside a call that is still
// on the stack) is posted, so the coroutine never resumes inside
// request_stop().
struct SleepState {
    std::shared_ptr<ModelClock> clock;
    std::stop_token stop;
    std::coroutine_handle<> waiting;
    quint64 wakeID = 0;
    bool finished = false;
    bool elapsed = false;

    static void finish(const std::shared_ptr<SleepState>& state, bool elapsed)
    {
        if (state->finished) {
            return;
        }
        // A stop asked before the wake ran wins, even while its own
        // notice is still on its way to this thread.
        elapsed = elapsed && !state->stop.stop_requested();
        state->finished = true;
        state->elapsed = elapsed;
        if (!elapsed) {
            state->clock->cancelWake(state->wakeID);
        }
        state->waiting.resume();
    }
};

class SleepAwaiter {
public:
    SleepAwaiter(std::shared_ptr<ModelClock> clock, double seconds, std::stop_token stop)
        : m_state(std::make_shared<SleepState>()), m_seconds(seconds), m_stop(std::move(stop))
    {
        m_state->clock = std::move(clock);
        m_state->stop = m_stop;
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        const std::shared_ptr<SleepState> state = m_state;
        m_state->wakeID =
            m_state->clock->scheduleWake(m_seconds, [state] { SleepState::finish(state, true); });
        if (m_stop.stop_possible()) {
            m_onStop = std::make_unique<StopCallback>(m_stop, [state] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [state] { SleepState::finish(state, false); },
                    Qt::QueuedConnection);
            });
        }
    }

    bool await_resume()
    {
        m_onStop.reset();
        return m_state->elapsed;
    }

private:
    using StopCallback = std::stop_callback<std::function<void()>>;

    std::shared_ptr<SleepState> m_state;
    double m_seconds;
    std::stop_token m_stop;
    // Held by pointer: the awaiter is moved into the coroutine before it
    // suspends, and a stop callback cannot move.
    std::unique_ptr<StopCallback> m_onStop;
};

} // namespace

QCoro::Task<bool> ModelClock::sleep(double seconds, std::stop_token stop)
{
    if (stop.stop_requested()) {
        co_return false;
    }
    co_return co_await SleepAwaiter(shared_from_this(), seconds, std::move(stop));
}

std::shared_ptr<ModelClock> ModelClock::system()
{
    static const std::shared_ptr<ModelClock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace jg
