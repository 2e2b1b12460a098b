// What the model does on its own when the system tells it something: the
// global hot key, the application coming to the front or going to the
// background, the main window's focus, the network coming back and the
// system waking.
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/AfterFirstPaint.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"
#include "Platform/HotKey/GlobalHotkeyService.h"
#include "Platform/Network/NetworkReachability.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QtConcurrent>
#include <QTimer>
#include <QWindow>

namespace jg {

namespace {

// When the network watcher comes at the latest after a start with a window.
constexpr std::chrono::milliseconds networkMonitorLatest(2000);

} // namespace

// MARK: - Global hot key

void AppModel::applyHotkey()
{
    const QPointer<AppModel> self(this);
    // The service runs the action after its own handler has returned.
    m_hotkeys->configure(m_settings.hotkeyEnabled(), [self] {
        if (self) {
            self->toggleRecording();
        }
    });
    assign(m_hotkeyRegistered, m_hotkeys->isRegistered(), &AppModel::hotkeyRegisteredChanged);
}

// MARK: - Activation

void AppModel::installActivationObserver()
{
    if (m_activationObserver || qGuiApp == nullptr) {
        return;
    }
    m_activationObserver =
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                appDidBecomeActive();
            }
        });
}

void AppModel::appDidBecomeActive()
{
    floatingPanels().dismissReadyToast();
    if (!m_appLock->isolatedForSelfTest()) {
        m_appLock->handleActivation();
    }
    m_sync->syncOnActivation();
    // The user may have plugged a microphone in meanwhile.
    if (micDenied() && microphoneAccess()) {
        setMicDenied(false);
    }
    refreshKeyPresence();
    emit didBecomeActive();
}

// MARK: - Windows

// The main window's own showing, hiding, closing, minimising and activation
// reach the panel through its probe (setMainWindowProbe); these add the
// application going to the background or coming back, and the focus moving
// into the main window. The focus moving into another window changes nothing.
void AppModel::installWindowObservers()
{
    if (!m_windowObservers.isEmpty() || qGuiApp == nullptr) {
        return;
    }
    m_windowObservers.append(connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                     [this](Qt::ApplicationState) { refreshRecordingHUD(); }));
    m_windowObservers.append(
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window != nullptr && m_mainWindow && window == m_mainWindow->windowHandle()) {
                refreshRecordingHUD();
            }
        }));
}

// MARK: - Network

void AppModel::installNetworkMonitor()
{
    if (m_pathMonitor) {
        return;
    }
    if (m_network) {
        m_pathMonitor = m_network;
        connect(m_pathMonitor.get(), &NetworkReachability::changed, this, &AppModel::networkChanged);
        return;
    }
    // The system's backend loads Qt Network with Kerberos and the proxy
    // libraries, then asks the network manager over the system bus: tens of
    // milliseconds that nothing before the first frame needs (until then the
    // network counts as up, as without a backend). The module loads on a
    // worker; only the watch is installed here. A window that is never drawn
    // gets it all the same.
    const QPointer<AppModel> self(this);
    const auto loadThenInstall = [self] {
        const auto install = [self] {
            if (self && !self->m_pathMonitor) {
                self->m_pathMonitor = NetworkReachability::system();
                connect(self->m_pathMonitor.get(), &NetworkReachability::changed, self,
                        &AppModel::networkChanged);
            }
        };
        if (self && !self->m_pathMonitor) {
            QtConcurrent::run(&NetworkReachability::preload).then(self.data(), install);
        }
    };
    if (m_mainWindow && !m_mainWindow->isMinimized()) {
        AfterFirstPaint::runWithin(*m_mainWindow, networkMonitorLatest, *this, loadThenInstall);
    } else {
        loadThenInstall();
    }
}

void AppModel::networkChanged(bool up)
{
    const bool wasUp = std::exchange(m_networkUp, up);
    if (!up) {
        return;
    }
    QString reason;
    if (!wasUp) {
        reason = QStringLiteral("network is back");
    } else if (m_resumeWhenOnline) {
        reason = QStringLiteral("after wake");
    } else {
        return;
    }
    m_resumeWhenOnline = false;
    resumePendingWork(reason);
}

void AppModel::resumePendingWork(const QString& reason)
{
    if (!m_runner || !isLoaded() || !hasPendingEntries()) {
        return;
    }
    log(QStringLiteral("resuming unfinished entries (") + reason + QStringLiteral(")"));
    warmNetwork();
    resumeInBackground();
}

bool AppModel::hasPendingEntries() const
{
    return m_runner && std::any_of(entries().cbegin(), entries().cend(), [this](const Entry& entry) {
               return m_runner->qualifiesForResume(entry);
           });
}

// MARK: - Wake

void AppModel::installWakeObserver()
{
    if (m_wakeObserver) {
        return;
    }
    m_wakeObserver = connect(&PowerMonitor::shared(), &PowerMonitor::didWake, this, &AppModel::systemDidWake);
}

void AppModel::systemDidWake()
{
    if (!m_appLock->isolatedForSelfTest()) {
        m_appLock->lockForSystem(AppLock::Trigger::wake);
    }
    m_sync->syncOnWake();
    const std::shared_ptr<PipelineRunner> runner = m_runner;
    if (!runner) {
        return;
    }
    const bool online = m_pathMonitor ? m_pathMonitor->isUp() : m_networkUp;
    m_resumeWhenOnline = !online;
    // Runs that were under way when the system slept hold connections that
    // are gone: they are cancelled, then taken up again from their stage.
    [](QPointer<AppModel> self, std::shared_ptr<PipelineRunner> cancelling, bool resume) -> QCoro::Task<> {
        QFuture<QStringList> cancelled =
            QtConcurrent::run([cancelling] { return cancelling->cancelInFlight(); });
        const QStringList ids = co_await cancelled;
        if (!ids.isEmpty()) {
            log(QStringLiteral("wake: cancelled ") + QString::number(ids.size()) +
                QStringLiteral(" pipeline run(s)"));
        }
        if (resume && self) {
            self->resumePendingWork(QStringLiteral("after wake"));
        }
    }(this, runner, online);
}

} // namespace jg
