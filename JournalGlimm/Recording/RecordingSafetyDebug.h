#pragma once

#include "JournalGlimm/Recording/SimulatedSleep.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace jg {

class ModelClock;
class RecordingSession;

// Command-line switches that drive the recording-safety paths of a running
// application, so they can be tried without closing the lid, pulling a cable
// or cutting the power: a simulated sleep and wake, a shorter auto-stop after
// wake, a crash in the middle of a recording, a jump of the meter clock, the
// loss of the input device, a power-off followed by quitting, and hiding the
// application while recording. Every field stays empty unless its switch was
// given with a usable value.
struct RecordingSafetyDebug {
    // What the scenarios use of the application model, which builds it. A
    // scenario ends once the session is gone; the operations do nothing
    // once the model is.
    struct Host {
        // The model's recording session: its recorder, its error and whether
        // the microphone was refused.
        QPointer<RecordingSession> recording;
        // The model's clock. Every wait of a scenario runs on its continuous
        // clock, which keeps counting while the system sleeps, so a scenario
        // that spans a real sleep still ends on time.
        std::shared_ptr<ModelClock> clock;
        // Starts a recording when none runs, as every record control does.
        std::function<QCoro::Task<>()> toggleRecording;
        std::function<QWidget*()> mainWindow;
        std::function<bool()> isRecordingPanelShowing;
    };

    struct ClockJump {
        double wait = 0; // seconds of recording before the jump
        double jump = 0; // seconds the meter's deadline moves into the past

        bool operator==(const ClockJump&) const = default;
    };

    std::optional<SimulatedSleep::Script> simulatedSleep; // --simulate-sleep a,b[,c]
    std::optional<double> sleepAutoStop;                  // --sleep-auto-stop s
    std::optional<double> crashRecord;                    // --self-test-crash-record s
    std::optional<ClockJump> clockJump;                   // --simulate-clock-jump w,j
    std::optional<double> deviceLoss;                     // --simulate-device-lost s
    std::optional<double> powerOff;                       // --simulate-power-off s
    bool hideApp = false;                                 // --p1-hide-app

    bool operator==(const RecordingSafetyDebug&) const = default;

    // Reads the switches from the whole argument list (program path first).
    // A switch's value is the argument after it, split at commas; pieces
    // that are not finite numbers in the C locale are skipped. A switch
    // given twice takes the later usable value.
    static RecordingSafetyDebug parse(const QStringList& arguments);

    // Sets the auto-stop delay and starts one GUI-thread task per scenario;
    // without switches nothing happens. The power-off scenario quits through
    // `requestQuit`, as a quit from the system would; without it, it only
    // powers off.
    void apply(const Host& host, const std::function<void()>& requestQuit = {}) const;

    // The desktop's stand-in for hiding the application: the main window
    // goes to the task bar and every other window of ours out of sight, but
    // for the floating panels (recording panel, ready toast), which are
    // meant to show while the application is hidden.
    static void hideApplication(QWidget* mainWindow);
    // No window of the application but a floating panel is in view: each is
    // hidden or minimised.
    static bool isApplicationHidden();
};

} // namespace jg
