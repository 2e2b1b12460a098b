// The model's side of the transcription pipeline: the shared runner, handing
// entries to it, and turning its events into model state (the entry read
// back into the list, processing times, the re-run undo, the announcement
// of a finished entry, a sync).
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/Announcer.h"
#include "JournalGlimm/Foundation/WindowVisibilityProbe.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "Platform/Notifications/DoneNotifier.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace jg {

namespace {

constexpr double rerunUndoSeconds = 30;

// Runs `action` on the application's thread in a later pass of its event
// loop; from any thread. Nothing once the application is gone.
template <typename Action> void onGUIThread(Action action)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(action), Qt::QueuedConnection);
    }
}

} // namespace

// MARK: - The runner

void AppModel::rebuildRunner()
{
    m_runner = makeRunner(LanguagePreferences::transcriptionHint(m_settings.language()));
}

std::shared_ptr<PipelineRunner> AppModel::makeRunner(const std::optional<QString>& languageHint)
{
    if (!m_store) {
        return nullptr;
    }
    // The routing chooses the clients (own keys, the product's proxy, or
    // while signed out ones that keep entries waiting for the account); the
    // transcriber first, which tells the routing which mode was built.
    const std::shared_ptr<Transcriber> transcriber = makeTranscriber();
    const std::shared_ptr<TextRefiner> refiner = makeRefiner();
    // The model's clock dates the runner's writes and times its retries, so
    // a test moves time instead of waiting it out.
    const std::shared_ptr<ModelClock> clock = m_clock;
    auto runner = std::make_shared<PipelineRunner>(
        m_store, transcriber, refiner, languageHint, [clock] { return clock->now(); },
        [clock](double seconds, std::stop_token stop) { clock->sleepBlocking(seconds, std::move(stop)); },
        PipelineRunner::defaultBackoff(), PipelineRunner::defaultMaxResumeAttempts);
    readEvents(runner->events());
    return runner;
}

// Every runner's events, the shared one's and those of the runners it
// replaced while they still had runs in flight, reach handle() on this
// thread in the order they happened.
// The stream tells on the runner's worker that it has something; this
// thread reads it, never waiting on it. The stream is kept until it has
// finished and been read to its end, so the events a released runner sent
// last are still handled.
void AppModel::readEvents(const std::shared_ptr<PipelineEventStream>& events)
{
    m_eventStreams.append(events);
    const QPointer<AppModel> self(this);
    const std::weak_ptr<PipelineEventStream> stream = events;
    events->setOnAvailable([self, stream] {
        onGUIThread([self, stream] {
            const std::shared_ptr<PipelineEventStream> available = stream.lock();
            if (self && available) {
                self->drainEvents(available);
            }
        });
    });
}

void AppModel::drainEvents(const std::shared_ptr<PipelineEventStream>& events)
{
    while (const std::optional<PipelineEvent> event = events->tryNext()) {
        handle(*event);
    }
    if (events->isFinished() && events->pendingCount() == 0) {
        m_eventStreams.removeAll(events);
    }
}

// MARK: - Processing one entry

void AppModel::process(const QString& id, const std::optional<QString>& languageHint)
{
    const std::shared_ptr<PipelineRunner> runner = m_runner;
    if (!runner) {
        return;
    }
    if (!processingStartedAt().contains(id)) {
        setProcessingStartedAt(id, m_clock->now());
    }
    const QPointer<AppModel> self(this);
    m_pipelineJobs.start([self, runner, id, languageHint, stop = m_pipelineStop.get_token()] {
        try {
            runner->process(id, languageHint, stop);
        } catch (...) {
            // The runner has stored the failure in the entry; reading it
            // back shows it.
        }
        onGUIThread([self, id] {
            if (self) {
                self->refresh(id);
            }
        });
    });
}

// MARK: - Events

void AppModel::handle(const PipelineEvent& event)
{
    const QString& id = event.entryID;
    if (event.kind == PipelineEvent::Kind::failed) {
        log(QStringLiteral("pipeline ") + id + QStringLiteral(" failed: ") + event.message);
        refresh(id);
        return;
    }
    log(QStringLiteral("pipeline ") + id + QStringLiteral(" -> ") + PipelineStages::rawValue(event.stage));
    if (m_launchOptions.selfTestWrite) {
        m_selfTestStages[id].append(event.stage);
    }
    refresh(id);
    switch (event.stage) {
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
    case PipelineStage::refining:
        if (!processingStartedAt().contains(id)) {
            setProcessingStartedAt(id, m_clock->now());
        }
        break;
    case PipelineStage::done:
        setProcessingStartedAt(id, std::nullopt);
        offerUndoIfPending(id);
        announceDone(id);
        requestSync(true);
        break;
    case PipelineStage::failed:
        // The snapshot of a re-run that failed is dropped: nothing to undo.
        setProcessingStartedAt(id, std::nullopt);
        m_pendingUndos.remove(id);
        break;
    }
}

// An entry that can no longer be read changes nothing.
void AppModel::refresh(const QString& id)
{
    if (!m_store) {
        return;
    }
    std::optional<Entry> entry;
    try {
        entry = m_store->load(id);
    } catch (...) {
        return;
    }
    replace(*entry);
}

void AppModel::offerUndoIfPending(const QString& id)
{
    const auto pending = m_pendingUndos.constFind(id);
    if (pending == m_pendingUndos.constEnd()) {
        return;
    }
    RerunUndo undo = *pending;
    m_pendingUndos.erase(pending);
    undo.expiresAt = m_clock->now().addMSecs(qint64(rerunUndoSeconds * 1000));
    setRerunUndo(undo);
    runAfter(&AppModel::m_rerunUndoTask, rerunUndoSeconds, [this] { setRerunUndo(std::nullopt); });
}

void AppModel::announceDone(const QString& id)
{
    const std::optional<Entry> finished = entry(id);
    if (!finished) {
        return;
    }
    const QString title = displayTitle(*finished, L10n::localeId());
    Announcer::shared().announce(L10n::format(QStringLiteral("Entry ready: %@"), title));
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && isMainWindowVisible()) {
        return;
    }
    // While the journal is locked, nothing of the entry shows.
    const bool locked = m_appLock->isLocked();
    const QString ready = L10n::string(QStringLiteral("Your entry is ready"));
    DoneNotifier::post(ready, locked ? QString() : title);
    if (!floatingPanels().isRecordingPanelShowing() && !locked) {
        const QPointer<AppModel> self(this);
        floatingPanels().showReadyToast(
            {ready, title, m_settings.visibleCompanion(), m_settings.decorationInEffect(), [self, id] {
                 if (self) {
                     self->setSelectedID(id);
                     self->showMainWindow();
                 }
             }});
    }
    Announcer::shared().requestAttention(m_mainWindow);
}

bool AppModel::isMainWindowVisible() const
{
    return m_mainWindowProbe && m_mainWindowProbe->isInView();
}

} // namespace jg
