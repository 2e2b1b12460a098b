#include "JournalGlimm/Recording/SystemPowerNotifier.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/SleepAcknowledgement.h"
#include "Platform/Power/Logind.h"

#include <QObject>
#include <QThread>
#include <utility>

namespace jg {

namespace {

const QString who = QStringLiteral("Journal Glimm");

// The state behind a token of holdOffIdleSleep: the lock, once logind gave
// it. Dropping the last reference closes the descriptor and so releases it.
struct IdleSleepHold {
    std::mutex mutex;
    QDBusUnixFileDescriptor lock;
};

void logUnavailable(const QString& reason)
{
    log(QStringLiteral("power: logind unavailable (") + reason +
        QStringLiteral("); sleep and wake are not watched"));
}

} // namespace

SystemPowerNotifier::SystemPowerNotifier(Handlers handlers, const QString& busAddress)
    : m_handlers(std::move(handlers)), m_busAddress(busAddress),
      m_deadlines(QStringLiteral("app.journalglimm.sleep-deadline"))
{
}

SystemPowerNotifier::~SystemPowerNotifier()
{
    std::vector<std::thread> simulations;
    {
        std::lock_guard lock(m_simulationsMutex);
        simulations.swap(m_simulations);
    }
    for (std::thread& simulation : simulations) {
        simulation.join();
    }
    if (m_thread != nullptr) {
        m_thread->quit();
        m_thread->wait();
        // The thread has finished, so its objects may be deleted from here.
        delete m_context;
        delete m_thread;
    }
    m_delayLock = QDBusUnixFileDescriptor();
}

void SystemPowerNotifier::start(std::chrono::milliseconds acknowledgeDeadline)
{
    if (m_thread != nullptr) {
        return;
    }
    m_acknowledgeDeadline = acknowledgeDeadline;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Journal Glimm power notifications"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_context, [this] { connectToLogind(); }, Qt::QueuedConnection);
}

void SystemPowerNotifier::simulate(SimulatedMessage message, std::function<void()> acknowledged)
{
    std::lock_guard lock(m_simulationsMutex);
    m_simulations.emplace_back([this, message, acknowledged = std::move(acknowledged)]() mutable {
        switch (message) {
        case SimulatedMessage::canSleep:
            // A query whether the system may sleep is always allowed at once.
            if (acknowledged) {
                acknowledged();
            }
            break;
        case SimulatedMessage::willSleep:
            announceWillSleep(std::move(acknowledged));
            break;
        case SimulatedMessage::hasPoweredOn:
            if (m_handlers.onWake) {
                m_handlers.onWake();
            }
            break;
        }
    });
}

std::shared_ptr<void> SystemPowerNotifier::holdOffIdleSleep(const QString& why)
{
    if (m_context == nullptr) {
        return nullptr;
    }
    auto hold = std::make_shared<IdleSleepHold>();
    std::weak_ptr<IdleSleepHold> weakHold = hold;
    QMetaObject::invokeMethod(
        m_context,
        [this, weakHold, why] {
            // A token dropped before its turn needs no lock at all.
            if (weakHold.expired() || !m_logindReachable) {
                return;
            }
            try {
                QDBusUnixFileDescriptor lock =
                    m_logind->inhibit(QStringLiteral("idle:sleep"), who, why, QStringLiteral("block"));
                if (const std::shared_ptr<IdleSleepHold> held = weakHold.lock()) {
                    std::lock_guard guard(held->mutex);
                    held->lock = std::move(lock);
                }
            } catch (const Logind::Error& error) {
                log(QStringLiteral("power: cannot hold off idle sleep (") + error.message() + u')');
            }
        },
        Qt::QueuedConnection);
    return hold;
}

void SystemPowerNotifier::connectToLogind()
{
    m_logind = new Logind(m_busAddress, m_context);
    if (!m_logind->isConnected()) {
        logUnavailable(m_logind->connectionError());
        return;
    }
    try {
        m_logind->watchPowerSignals();
    } catch (const Logind::Error& error) {
        logUnavailable(error.message());
        return;
    }
    m_logindReachable = true;
    QObject::connect(m_logind, &Logind::prepareForSleep, m_logind, [this](bool start) {
        if (start) {
            systemWillSleep();
        } else {
            systemDidWake();
        }
    });
    QObject::connect(m_logind, &Logind::prepareForShutdown, m_logind, [this](bool start) {
        // A cancelled shut-down (false) needs nothing: the power-off mark
        // clears itself after a while.
        if (start && m_handlers.onWillPowerOff) {
            m_handlers.onWillPowerOff();
        }
    });
    takeDelayLock();
}

void SystemPowerNotifier::takeDelayLock()
{
    try {
        m_delayLock = m_logind->inhibit(QStringLiteral("sleep"), who, QStringLiteral("Saving the recording"),
                                        QStringLiteral("delay"));
    } catch (const Logind::Error& error) {
        if (error.serviceMissing()) {
            m_logindReachable = false;
            logUnavailable(error.message());
        } else {
            log(QStringLiteral("power: no sleep delay lock (") + error.message() +
                QStringLiteral("); sleep is not held back for the recording"));
        }
    }
}

void SystemPowerNotifier::systemWillSleep()
{
    // The lock goes with this announcement: releasing it is the answer that
    // lets the system sleep. Without one (it could not be taken) the system
    // is not waiting for us, and the acknowledgement has nothing to release.
    QDBusUnixFileDescriptor lock = std::exchange(m_delayLock, QDBusUnixFileDescriptor());
    announceWillSleep([lock = std::move(lock)]() mutable { lock = QDBusUnixFileDescriptor(); });
}

void SystemPowerNotifier::systemDidWake()
{
    if (m_handlers.onWake) {
        m_handlers.onWake();
    }
    // Also after a sleep that was cancelled: there is a next one to hold back.
    if (!m_delayLock.isValid()) {
        takeDelayLock();
    }
}

void SystemPowerNotifier::announceWillSleep(std::function<void()> acknowledge)
{
    auto acknowledgement = std::make_shared<SleepAcknowledgement>(std::move(acknowledge));
    acknowledgement->completeAfter(m_acknowledgeDeadline, m_deadlines);
    if (m_handlers.onWillSleep) {
        m_handlers.onWillSleep(std::move(acknowledgement));
    }
}

} // namespace jg
