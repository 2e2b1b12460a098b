#pragma once

#include <optional>
#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace jg {

class PowerMonitor;

// Plays a whole sleep and wake through the power monitor's real path: the
// will-sleep and wake announcements are injected into its notifier, so the
// same acknowledgement, hand-off to the GUI thread, recorder pause, wake
// handling and auto-stop run as after a real sleep. Each step is logged,
// including how long the sleep took to be acknowledged.
namespace SimulatedSleep {

struct Script {
    double after = 0;                  // seconds from the recording's start to the sleep
    double wakeAfter = 0;              // seconds asleep
    std::optional<double> resumeAfter; // seconds after the wake to resume; none: stay paused

    bool operator==(const Script&) const = default;
};

// Waits (up to about 60 s) for the monitor's recorder to record, then plays
// the script on the GUI thread. Ends quietly when the monitor goes away.
QCoro::Task<> play(QPointer<PowerMonitor> monitor, Script script);

// A number of seconds as written in the log: the shortest decimal form that
// reads back as the same value, with at least one digit after the point
// ("2.0", "0.25").
QString secondsText(double seconds);

} // namespace SimulatedSleep

} // namespace jg
