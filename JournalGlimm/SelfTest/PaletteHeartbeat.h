#pragma once

#include <chrono>
#include <optional>
#include <QObject>

class QTimer;

namespace jg {

// A probe of how long the GUI thread goes without serving its timers: a
// precise 4 ms timer whose ticks note the longest gap between two ticks
// beyond the interval. The owner resets `maxStall` and `last` before each
// sample and reads `maxStall` after it. One clock read and one comparison
// per tick. GUI thread only.
class PaletteHeartbeat final : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double intervalSeconds = 0.004;

    explicit PaletteHeartbeat(QObject* parent = nullptr);
    ~PaletteHeartbeat() override;

    void start();
    void stop();
    bool isRunning() const;

    void tick();
    // One tick seen at `now`.
    void tick(Clock::time_point now);

    // The largest stall since it was last set to 0, in milliseconds.
    double maxStall = 0;
    // The last tick, or when the owner last reset it.
    std::optional<Clock::time_point> last;

private:
    QTimer* m_timer = nullptr;
};

} // namespace jg
