/*
 * Keeps a wall clock and a continuous clock that move only when told to. Wakes wait in a map until
 * advance() finds them due and runs them; threads in sleepBlocking() wait on m_changed and check
 * the continuous clock again after each move. m_lock guards all of this state but is released
 * while a wake runs, so a wake may schedule, cancel or read the clock.
 */
#include "FakeClock.h"

#include "JournalCore/Support/JournalError.h"

#include <cmath>
#include <limits>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>

namespace jg::test {

namespace {

// Beyond any test: a deadline for a wait for ever.
constexpr ModelClock::Instant never = ModelClock::Instant::max();

// NaN, zero and negative times are due at once. Above 1e9 seconds, infinity included, the deadline
// is never, which also keeps the conversion in range: 1e9 s is 1e18 ns and still fits in 64 bits.
ModelClock::Instant deadlineAfter(ModelClock::Instant from, double seconds)
{
    if (std::isnan(seconds) || seconds <= 0) {
        return from;
    }
    if (seconds > 1e9) {
        return never;
    }
    return from + std::chrono::nanoseconds(qint64(seconds * 1e9));
}

} // namespace

QDateTime FakeClock::defaultStart()
{
    return QDateTime(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
}

FakeClock::FakeClock(QDateTime start)
    : m_wallClock(std::move(start)), m_continuous(std::chrono::seconds(1000))
{
}

QDateTime FakeClock::now() const
{
    std::lock_guard guard(m_lock);
    return m_wallClock;
}

ModelClock::Instant FakeClock::continuousNow() const
{
    std::lock_guard guard(m_lock);
    return m_continuous;
}

quint64 FakeClock::scheduleWake(double seconds, Wake wake)
{
    std::lock_guard guard(m_lock);
    const quint64 id = ++m_lastID;
    // Even a wake without delay does not run here; it waits for the next advance(), for which
    // advance(0) is enough.
    m_pending.emplace(id, Pending{deadlineAfter(m_continuous, seconds), std::move(wake)});
    return id;
}

void FakeClock::cancelWake(quint64 id)
{
    std::lock_guard guard(m_lock);
    // An id that has already run or was never given out is ignored.
    m_pending.erase(id);
}

void FakeClock::sleepBlocking(double seconds, std::stop_token stop)
{
    std::unique_lock guard(m_lock);
    const Instant deadline = deadlineAfter(m_continuous, seconds);
    ++m_blocked;
    // Tells waitForBlockedSleepers() that the count has changed.
    m_changed.notify_all();
    m_changed.wait(guard, stop, [&] { return m_continuous >= deadline; });
    --m_blocked;
    m_changed.notify_all();
    // A stop wins even when the deadline has passed too.
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

void FakeClock::advance(double seconds)
{
    Instant target;
    {
        std::lock_guard guard(m_lock);
        // Fixed before any wake runs, so what the wakes do cannot move the end of this advance.
        target = deadlineAfter(m_continuous, seconds);
    }
    for (;;) {
        Wake wake;
        {
            std::lock_guard guard(m_lock);
            // The earliest due wake; among equal deadlines the one scheduled first.
            auto due = m_pending.end();
            // The map is ordered by rising id, so the strict comparison leaves a tie with the wake
            // scheduled earlier.
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->second.deadline != never && it->second.deadline <= target &&
                    (due == m_pending.end() || it->second.deadline < due->second.deadline)) {
                    due = it;
                }
            }
            if (due == m_pending.end()) {
                break;
            }
            // Moves the clock just to this deadline, so the wake sees the time it asked for and
            // not the end of the move. An overdue wake does not turn the clock back.
            if (due->second.deadline > m_continuous) {
                const auto step = due->second.deadline - m_continuous;
                m_wallClock =
                    m_wallClock.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(step).count());
                m_continuous = due->second.deadline;
            }
            wake = std::move(due->second.wake);
            // Removed before it runs, so pendingWakes() no longer counts it and cancelling it has
            // no effect.
            m_pending.erase(due);
        }
        m_changed.notify_all();
        wake();
    }
    {
        std::lock_guard guard(m_lock);
        // A wake may have called advance() itself and passed the target already. An advance
        // without end stops at the last wake it ran.
        if (target > m_continuous && target != never) {
            const auto step = target - m_continuous;
            m_wallClock =
                m_wallClock.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(step).count());
            m_continuous = target;
        }
    }
    m_changed.notify_all();
}

void FakeClock::setWallClock(const QDateTime& now)
{
    std::lock_guard guard(m_lock);
    // Deadlines follow the continuous clock, so no wake or sleeper comes due through this.
    m_wallClock = now;
}

int FakeClock::pendingWakes() const
{
    std::lock_guard guard(m_lock);
    return int(m_pending.size());
}

std::optional<double> FakeClock::nextWakeIn() const
{
    std::lock_guard guard(m_lock);
    std::optional<Instant> earliest;
    for (const auto& [id, pending] : m_pending) {
        if (pending.deadline != never && (!earliest || pending.deadline < *earliest)) {
            earliest = pending.deadline;
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    // Zero for a wake that is due now but has not been run by advance().
    return std::chrono::duration<double>(*earliest - m_continuous).count();
}

int FakeClock::blockedSleepers() const
{
    std::lock_guard guard(m_lock);
    return m_blocked;
}

bool FakeClock::waitForBlockedSleepers(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_blocked >= count; });
}

bool advanceUntil(FakeClock& clock, const std::function<bool()>& done, std::chrono::milliseconds timeout,
                  const std::function<bool()>& mayAdvance)
{
    QElapsedTimer real;
    real.start();
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // a zero timeout.
    while (!done()) {
        if (real.elapsed() >= timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Gives worker threads real time to get on before the clock moves again.
        QThread::msleep(1);
        if (!mayAdvance || mayAdvance()) {
            // Small steps let events and workers react between moves: a pause of 2 s takes 100
            // rounds.
            clock.advance(0.02);
        }
    }
    return true;
}

} // namespace jg::test
