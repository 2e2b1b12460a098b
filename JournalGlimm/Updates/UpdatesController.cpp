/*
 * Owns the updater and mirrors its state in properties. start() decides from the build identity
 * and the process arguments whether to go on; startUpdater() then sets the gate, builds and starts
 * the Updater and connects its signals to refresh(), which copies the live values through
 * assign(). Requests travel the other way, to the updater, and do nothing unless it runs.
 */
#include "JournalGlimm/Updates/UpdatesController.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Updates/UpdatesConfig.h"

#include <QCoreApplication>

namespace jg {

UpdatesController::UpdatesController(QObject* parent) : QObject(parent)
{
    m_environment.signingTeamID = &UpdatesConfig::signingTeamID;
    m_environment.configuration = &UpdatesConfig::updaterConfiguration;
}

UpdatesController::~UpdatesController() = default;

void UpdatesController::setEnvironment(Environment environment)
{
    m_environment = std::move(environment);
}

template <typename T, typename Signal>
void UpdatesController::assign(T& property, const T& value, Signal signal)
{
    if (property == value) {
        return;
    }
    // Stored before the signal, so a slot that reads the property sees the new value.
    property = value;
    signal();
}

void UpdatesController::start(AppModel*)
{
    if (m_didStart) {
        return;
    }
    m_didStart = true;
    assign(m_teamID, m_environment.signingTeamID(), [this] { emit teamIDChanged(); });
    const QStringList arguments = m_environment.arguments.value_or(QCoreApplication::arguments());
    // Tested before the force option, so a run with both does not start the updater here; the team
    // ID has been published by then.
    if (arguments.contains(QStringLiteral("--self-test-updates"))) {
        return;
    }
    if (!m_teamID && !arguments.contains(QStringLiteral("--updates-force"))) {
        log(QStringLiteral("updates: off (ad-hoc signature, no Team ID); download new versions from ") +
            UpdatesConfig::downloadPage());
        return;
    }
    startUpdater(false);
}

bool UpdatesController::startUpdater(bool blockChecks)
{
    // Set before the early return, so a call while the updater runs still changes the blocking.
    m_gate.setBlockChecks(blockChecks);
    if (m_isRunning) {
        return true;
    }
    // The prompt was made from a reference to the old updater, so it must go before that updater
    // is replaced, as when a failed start is tried again.
    m_prompt.reset();
    m_updater = std::make_unique<Updater>(
        m_environment.configuration(), [this](UpdateCheckKind kind) { return m_gate.mayPerformCheck(kind); });
    if (const auto error = m_updater->start()) {
        // The updater that failed is kept, so updater() is not null here although isRunning() is
        // false.
        assign(m_startError, std::optional<QString>(*error), [this] { emit startErrorChanged(); });
        log(QStringLiteral("updates: Updater did not start: ") + *error);
    } else {
        assign(m_isRunning, true, [this] { emit isRunningChanged(true); });
        assign(m_startError, std::optional<QString>(), [this] { emit startErrorChanged(); });
        // The updater lives on this thread, so its changes arrive here directly.
        connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, this, &UpdatesController::refresh);
        connect(m_updater.get(), &Updater::lastUpdateCheckDateChanged, this, &UpdatesController::refresh);
        connect(m_updater.get(), &Updater::automaticallyChecksChanged, this, &UpdatesController::refresh);
        if (m_environment.presents && m_makePrompt) {
            m_prompt = m_makePrompt(*m_updater);
        }
        const auto feed = m_updater->feedURL();
        log(QStringLiteral("updates: started (team ") + m_teamID.value_or(QStringLiteral("none, forced")) +
            QStringLiteral("), feed ") + (feed ? feed->toString() : QStringLiteral("none")));
    }
    refresh();
    return m_isRunning;
}

void UpdatesController::refresh()
{
    // Without a running updater the three values fall back to false, false and none.
    const bool live = m_isRunning && m_updater;
    assign(m_canCheckForUpdates, live && m_updater->canCheckForUpdates(),
           [this] { emit canCheckForUpdatesChanged(m_canCheckForUpdates); });
    assign(m_automaticallyChecks, live && m_updater->automaticallyChecks(),
           [this] { emit automaticallyChecksChanged(m_automaticallyChecks); });
    assign(m_lastCheckDate, live ? m_updater->lastUpdateCheckDate() : std::nullopt,
           [this] { emit lastCheckDateChanged(); });
}

void UpdatesController::checkForUpdates()
{
    if (m_isRunning && m_updater && m_updater->canCheckForUpdates()) {
        m_updater->checkForUpdates();
    }
}

void UpdatesController::setAutomaticallyChecks(bool on)
{
    if (m_isRunning && m_updater) {
        m_updater->setAutomaticallyChecks(on);
        // Brings the property up to date at once; if the updater's own signal already did so,
        // assign() finds no change and stays silent.
        refresh();
    }
}

} // namespace jg
