#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>

namespace jg::test {

// A model clock that stands still until the test moves it. Moving it runs,
// in deadline order, every GUI-thread wake that comes due (on the calling
// thread, inside advance()) and releases the worker threads blocked in
// sleepBlocking() whose time has come. Make it with std::make_shared: sleeps
// keep the clock alive.
class FakeClock final : public ModelClock {
public:
    // 14 March 2025, 09:00 UTC, continuous clock at 1000 s.
    static QDateTime defaultStart();

    explicit FakeClock(QDateTime start = defaultStart());

    QDateTime now() const override;
    Instant continuousNow() const override;
    quint64 scheduleWake(double seconds, Wake wake) override;
    void cancelWake(quint64 id) override;
    void sleepBlocking(double seconds, std::stop_token stop) override;

    // Moves both clocks forward by `seconds`. A wake scheduled by a wake that
    // runs during the move runs too when it falls due within it, so a loop
    // that sleeps 600 s turns twice in advance(1200).
    void advance(double seconds);
    // Moves the wall clock alone, as when the user changes the system time.
    void setWallClock(const QDateTime& now);

    // GUI-thread wakes not yet run.
    int pendingWakes() const;
    // Seconds from now until the earliest pending wake; none when none waits.
    std::optional<double> nextWakeIn() const;
    // Worker threads blocked in sleepBlocking().
    int blockedSleepers() const;
    // Waits (in real time, up to `timeout`) until at least `count` worker
    // threads are blocked in sleepBlocking(); returns whether they are.
    bool waitForBlockedSleepers(int count,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    struct Pending {
        Instant deadline;
        Wake wake;
    };

    mutable std::mutex m_lock;
    mutable std::condition_variable_any m_changed;
    QDateTime m_wallClock;
    Instant m_continuous;
    quint64 m_lastID = 0;
    std::map<quint64, Pending> m_pending;
    int m_blocked = 0;
};

// Runs the GUI thread's events while moving `clock` on in steps of 0.02 s, so
// that a scenario's pauses pass while its real work catches up, until `done`
// holds or `timeout` of real time passed; returns whether `done` held.
// `mayAdvance`, when given, holds the clock while it is false: a bounded wait
// inside the scenario then never runs out while slow real work goes on.
bool advanceUntil(FakeClock& clock, const std::function<bool()>& done, std::chrono::milliseconds timeout,
                  const std::function<bool()>& mayAdvance = {});

} // namespace jg::test
