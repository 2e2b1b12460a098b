#pragma once

#include "JournalGlimm/Recording/DeadlineThread.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <thread>
#include <vector>

class QObject;
class QThread;

namespace jg {

class Logind;
class SleepAcknowledgement;

// Listens to the system's sleep, wake and power-off announcements (logind) on
// a thread of its own, so they are answered even while the GUI thread is
// busy. While nothing is announced it holds a "delay" inhibitor lock; a
// will-sleep announcement moves that lock into a SleepAcknowledgement, whose
// completion releases it and lets the system sleep. The acknowledgement's
// deadline runs on a deadline thread of its own. A wake takes a new lock for
// the next sleep. The handlers run on the notification thread (or on a
// simulation's thread) and must only hand their work on.
class SystemPowerNotifier {
public:
    enum class SimulatedMessage { canSleep, willSleep, hasPoweredOn };

    struct Handlers {
        std::function<void(std::shared_ptr<SleepAcknowledgement>)> onWillSleep;
        std::function<void()> onWake;
        std::function<void()> onWillPowerOff;
    };

    // `busAddress` empty: the system bus.
    SystemPowerNotifier(Handlers handlers, const QString& busAddress);
    // Stops the notification thread; a held lock is released.
    ~SystemPowerNotifier();

    SystemPowerNotifier(const SystemPowerNotifier&) = delete;
    SystemPowerNotifier& operator=(const SystemPowerNotifier&) = delete;

    // Starts the thread "Journal Glimm power notifications", which connects
    // to logind, subscribes and takes the delay lock. Without a bus or logind
    // it logs one line and announces nothing. Call once.
    void start(std::chrono::milliseconds acknowledgeDeadline);

    // Delivers one message on a new thread of its own, as an announcement
    // from the system would be; `acknowledged` stands in for the system's
    // acknowledgement (called at once for canSleep, exactly once through a
    // SleepAcknowledgement for willSleep, never for hasPoweredOn).
    void simulate(SimulatedMessage message, std::function<void()> acknowledged);

    std::chrono::milliseconds acknowledgeDeadline() const { return m_acknowledgeDeadline; }

    // Holds off idle sleep (a "block" lock on "idle:sleep" with `why` as the
    // reason) until the returned token is dropped. Returns at once; the lock
    // is taken on the notification thread, and nothing is taken without
    // logind. Before `start` it returns no token.
    std::shared_ptr<void> holdOffIdleSleep(const QString& why);

private:
    // On the notification thread.
    void connectToLogind();
    void systemWillSleep();
    void systemDidWake();
    void takeDelayLock();
    void announceWillSleep(std::function<void()> acknowledge);

    const Handlers m_handlers;
    const QString m_busAddress;
    std::chrono::milliseconds m_acknowledgeDeadline{1000};
    DeadlineThread m_deadlines;

    QThread* m_thread = nullptr;
    // Lives on the notification thread together with its children (Logind).
    QObject* m_context = nullptr;
    Logind* m_logind = nullptr;
    // Touched only on the notification thread.
    QDBusUnixFileDescriptor m_delayLock;
    bool m_logindReachable = false;

    std::mutex m_simulationsMutex;
    std::vector<std::thread> m_simulations;
};

} // namespace jg
