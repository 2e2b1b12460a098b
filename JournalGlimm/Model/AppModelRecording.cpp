// Recording control: the recording session's state as the model's, starting,
// pausing, stopping and discarding a voice recording, saving a finished one
// as a new entry, and showing or hiding the floating recording panel.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/Guarded.h"
#include "JournalGlimm/Foundation/WidgetVisibilityProbe.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/Dialogs.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Model/RecordingPanelInputs.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/RecordingSafety.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalServices/Http/AIMode.h"
#include "JournalServices/Http/HTTPMessage.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/NetworkWarmup.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Http/ResponseChecks.h"
#include "Platform/Notifications/DoneNotifier.h"

#include <exception>
#include <QCoroFuture>
#include <QScopeGuard>
#include <QtConcurrent>

namespace jg {

namespace {

// Shorter recordings are taken for a slip of the finger.
constexpr double minimumSavedSeconds = 1.5;
// Up to this much is thrown away without asking.
constexpr double discardWithoutAskingSeconds = 10;
constexpr double hintSeconds = 3;

struct ImportOutcome {
    std::optional<Entry> entry;
    std::exception_ptr failure;
};

// States 2 hours even when the limit was changed for a test run.
QString lengthLimitNotice()
{
    return L10n::string(QStringLiteral("The recording reached 2 hours, so it was stopped and saved."));
}

// The root of an endpoint's host, where a warm-up opens its connection.
QUrl hostRoot(const QUrl& endpoint)
{
    QUrl root = endpoint.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    root.setPath(QStringLiteral("/"));
    return root;
}

QCoro::Task<> finished()
{
    co_return;
}

} // namespace

// MARK: - The session's state

VoiceRecorder& AppModel::recorder() const
{
    return m_recording->recorder();
}

RecorderStatus& AppModel::recorderStatus() const
{
    return m_recording->status();
}

bool AppModel::hudConfirmingDiscard() const
{
    return m_recording->hudConfirmingDiscard();
}

void AppModel::setHudConfirmingDiscard(bool value)
{
    m_recording->setHudConfirmingDiscard(value);
}

bool AppModel::micDenied() const
{
    return m_recording->micDenied();
}

void AppModel::setMicDenied(bool value)
{
    m_recording->setMicDenied(value);
}

const std::optional<QString>& AppModel::recordingError() const
{
    return m_recording->recordingError();
}

void AppModel::setRecordingError(const std::optional<QString>& value)
{
    m_recording->setRecordingError(value);
}

const std::optional<QString>& AppModel::recordingNotice() const
{
    return m_recording->recordingNotice();
}

void AppModel::setRecordingNotice(const std::optional<QString>& value)
{
    m_recording->setRecordingNotice(value);
}

const std::optional<QString>& AppModel::transientHint() const
{
    return m_recording->transientHint();
}

void AppModel::setTransientHint(const std::optional<QString>& value)
{
    m_recording->setTransientHint(value);
}

// MARK: - Start and stop

QCoro::Task<> AppModel::toggleRecording()
{
    switch (recorder().state()) {
    case VoiceRecorder::State::recording:
    case VoiceRecorder::State::paused:
        co_await stopRecording(StopReason::user);
        break;
    case VoiceRecorder::State::idle:
        co_await startRecording();
        break;
    case VoiceRecorder::State::finishing:
        // A save is under way: the press is ignored.
        break;
    }
}

QCoro::Task<> AppModel::startRecording()
{
    setRecordingError(std::nullopt);
    setRecordingNotice(std::nullopt);
    setSelectedID(std::nullopt);
    const QString unavailable = L10n::string(QStringLiteral("The journal folder is not available."));
    if (!m_store) {
        setRecordingError(m_libraryError.value_or(unavailable));
        m_recording->noteStartRefused(RecordingSession::StartNotice::recordingError);
        co_return;
    }
    // The desktop asks no question for the microphone: there is nothing to
    // wait for.
    if (!microphoneAccess()) {
        setMicDenied(true);
        m_recording->noteStartRefused(RecordingSession::StartNotice::microphone);
        co_return;
    }
    setMicDenied(false);
    m_player->pause();
    try {
        recorder().start(m_store->recoveryFolderURL());
    } catch (...) {
        setRecordingError(HumanError::describe(std::current_exception()));
        m_recording->noteStartRefused(RecordingSession::StartNotice::recordingError);
        co_return;
    }
    warmNetwork();
}

QCoro::Task<> AppModel::stopRecording(StopReason reason)
{
    if (recorder().isDemo()) {
        recorder().stopDemo();
        if (reason == StopReason::lengthLimit) {
            setRecordingNotice(lengthLimitNotice());
        }
        co_return;
    }
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store || !recorder().isActive()) {
        co_return;
    }
    if (reason != StopReason::quitting && recorder().elapsed() < minimumSavedSeconds) {
        recorder().discard();
        showTransientHint(L10n::string(QStringLiteral("Too short, nothing saved")));
        co_return;
    }

    const QPointer<AppModel> self(this);
    std::optional<VoiceRecorder::StoppedRecording> stopped;
    std::exception_ptr failure;
    // Recovery leaves the recording alone until its entry exists and its
    // leftover files are gone, not only while the recorder holds it.
    const QString savingID = recorder().currentID().value_or(QString());
    m_recording->setSaving(savingID, true);
    publishLiveRecordings();
    const auto released = qScopeGuard([self, savingID] {
        if (self) {
            self->m_recording->setSaving(savingID, false);
            self->publishLiveRecordings();
        }
    });
    QCoro::Task<VoiceRecorder::StoppedRecording> stopping = recorder().stop();
    try {
        stopped = co_await stopping;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The segments and the marker stay in the recovery folder.
        reportStopFailure(failure);
        co_return;
    }

    // The import moves the file, digests it and writes the entry durably:
    // work for a worker, not the window's thread. When it fails, the
    // exported file and its marker stay for the next recovery pass.
    // The failure comes back as it was thrown: QtConcurrent would wrap it.
    // A named future: g++ 12 destroys the captures of a lambda made inside a
    // co_await expression twice.
    const std::optional<QString> client = EntryStore::defaultClient();
    QFuture<ImportOutcome> importing = QtConcurrent::run([store, recording = *stopped, client] {
        ImportOutcome outcome;
        try {
            outcome.entry = LibraryImport::importAudio(*store, recording.url, recording.createdAt,
                                                       recording.duration, true, client);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    const ImportOutcome imported = co_await importing;
    if (!self) {
        co_return;
    }
    if (imported.failure) {
        reportStopFailure(imported.failure);
        co_return;
    }
    const std::optional<Entry>& entry = imported.entry;
    recorder().finish(stopped->id, store->recoveryFolderURL());
    if (m_store != store) {
        // Another library was opened meanwhile: the entry waits in its own
        // library, whose next opening resumes it.
        co_return;
    }
    reloadEntries();

    switch (reason) {
    case StopReason::user:
        setSelectedID(entry->id);
        break;
    case StopReason::lengthLimit:
        setSelectedID(std::nullopt);
        setRecordingNotice(lengthLimitNotice());
        break;
    case StopReason::quitting:
        // Taken up when pending work resumes at a later launch.
        co_return;
    }
    DoneNotifier::prepare();
    process(entry->id);
}

void AppModel::reportStopFailure(const std::exception_ptr& failure)
{
    setRecordingError(HumanError::describe(failure));
    log(QStringLiteral("stop failed: ") + ErrorDescription::of(failure));
}

// The connections to the services are open by the time the recording is
// sent. Through the model's endpoints, so a test run reaches only its fakes.
void AppModel::warmNetwork()
{
    QList<QUrl> hosts{hostRoot(m_speechEndpoint), hostRoot(m_chatEndpoint)};
    // A self-test run talks to fakes on this machine only: a vendor's host
    // is never contacted, not even to open a connection.
    if (!m_launchOptions.selfTests().isEmpty() || m_launchOptions.logSearchTiming) {
        hosts.removeIf([](const QUrl& host) { return !isLoopbackURL(host); });
    }
    NetworkWarmup::warm(ProviderSession::shared(), hosts, m_clock->now());
}

// MARK: - Pause and discard

void AppModel::togglePause()
{
    m_recording->togglePause();
}

void AppModel::discardRecording()
{
    if (!recorder().isActive()) {
        return;
    }
    setHudConfirmingDiscard(false);
    recorder().discard();
    showTransientHint(L10n::string(QStringLiteral("Recording discarded, nothing saved")));
}

void AppModel::requestDiscardRecording()
{
    if (!recorder().isActive()) {
        return;
    }
    if (recorder().elapsed() <= discardWithoutAskingSeconds) {
        discardRecording();
        return;
    }
    if (floatingPanels().isRecordingPanelShowing()) {
        // The panel asks with its own confirmation.
        setHudConfirmingDiscard(true);
        return;
    }
    const bool onMainWindow = m_mainWindow && isMainWindowVisible();
    if (onMainWindow) {
        showMainWindow();
    }
    if (m_dialogs) {
        const QPointer<AppModel> self(this);
        m_dialogs->confirmDiscardRecording(onMainWindow, [self] {
            if (self) {
                self->discardRecording();
            }
        });
    }
}

// MARK: - Hints

void AppModel::showTransientHint(const QString& text)
{
    setTransientHint(text);
    // A newer hint restarts the clearing, so it gets its full time and an
    // older clearing never takes it away.
    runAfter(&AppModel::m_transientHintTask, hintSeconds, [this] { setTransientHint(std::nullopt); });
}

// MARK: - The floating panel

void AppModel::refreshRecordingHUD()
{
    FloatingPanels& panels = floatingPanels();
    if (!recorder().isActive()) {
        panels.hideRecordingPanel();
        return;
    }
    // The user works in the main window, whose own recording bar is in view.
    if (m_mainWindowProbe && m_mainWindowProbe->isActiveAndShown()) {
        panels.hideRecordingPanel();
        return;
    }
    // A main window in view but not active keeps the panel as it is.
    if (!isMainWindowVisible() && !panels.isRecordingPanelShowing()) {
        panels.showRecordingPanel(recordingPanelInputs());
    }
}

void AppModel::setMainWindow(QWidget* window)
{
    m_mainWindow = window;
    setMainWindowProbe(window != nullptr ? std::make_shared<WidgetVisibilityProbe>(window) : nullptr);
}

void AppModel::setMainWindowProbe(std::shared_ptr<WindowVisibilityProbe> probe)
{
    if (m_mainWindowProbe) {
        m_mainWindowProbe->disconnect(this);
    }
    m_mainWindowProbe = std::move(probe);
    if (m_mainWindowProbe) {
        // Shown, hidden, closed, minimised, activated or moved to another
        // desktop: the panel may have to come or go.
        connect(m_mainWindowProbe.get(), &WindowVisibilityProbe::visibilityChanged, this,
                &AppModel::refreshRecordingHUD);
    }
}

void AppModel::openHomeFromHUD()
{
    setHudConfirmingDiscard(false);
    goHome();
    showMainWindow();
}

RecordingActions AppModel::recordingActions()
{
    const QPointer<AppModel> target(this);
    return {
        guarded(target, [](AppModel& m) { m.startRecording(); }),
        guarded(target, [](AppModel& m) { m.stopRecording(StopReason::user); }),
        guarded(target, [](AppModel& m) { m.discardRecording(); }),
        guarded(target, [](AppModel& m) { m.requestDiscardRecording(); }),
        guarded(target, [](AppModel& m) { m.openHomeFromHUD(); }),
    };
}

RecordingPanelInputs AppModel::recordingPanelInputs()
{
    return {recording(), clock(), recordingActions(), preferredColorScheme()};
}

RecordingSafety::Host AppModel::recordingSafetyHost()
{
    const QPointer<AppModel> target(this);
    RecordingSafetyDebug::Host debug{
        .recording = m_recording,
        .clock = m_clock,
        .toggleRecording = [target] { return target ? target->toggleRecording() : finished(); },
        .mainWindow = guarded(target, [](AppModel& m) { return m.mainWindow(); }),
        .isRecordingPanelShowing =
            guarded(target, [](AppModel& m) { return m.floatingPanels().isRecordingPanelShowing(); }),
    };
    return {
        .recording = m_recording,
        .store = guarded(target, [](AppModel& m) { return m.store(); }),
        .reloadEntries = guarded(target, [](AppModel& m) { m.reloadEntries(); }),
        .process = guarded(target, [](AppModel& m, const QString& id) { m.process(id); }),
        .stopRecording = recordingActions().stop,
        .finalizePendingDelete = guarded(target, [](AppModel& m) { m.finalizePendingDelete(); }),
        .savePendingText = guarded(target, [](AppModel& m) { m.savePendingText(); }),
        .isProcessing = guarded(target, [](AppModel& m) { return !m.processingStartedAt().isEmpty(); }),
        .onProcessingChanged = guarded(target,
                                       [](AppModel& m, const std::function<void()>& handler) {
                                           QObject::connect(&m, &AppModel::processingStartedAtChanged, &m,
                                                            handler);
                                       }),
        .debug = std::move(debug),
    };
}

void AppModel::goHome()
{
    setSelectedID(std::nullopt);
    setShowingCalendar(false);
}

} // namespace jg
