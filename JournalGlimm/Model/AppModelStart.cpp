// The model coming alive: starting the controllers each time the main window
// appears, and the work that follows each library load (leftover deletes,
// interrupted recordings, the leftover draft, the launch options, the first
// sync and unfinished pipeline work).
#include "JournalCore/Files/ScratchSweep.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Composer/ComposerDraftStore.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/NextSignal.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Updates/UpdatesController.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent>
#include <QTimeZone>
#include <unistd.h>
#include <variant>

namespace jg {

namespace {

constexpr double onboardingDelay = 0.6;
constexpr double composerDelay = 0.6;
constexpr double openDelay = 1.0;
constexpr int resumeConcurrency = 2;

// Creates a task for each requested scenario of catalogue order `first` to
// `last`, in that order.
void startScenarios(AppModel& model, const LaunchOptions& options, int first, int last,
                    const std::function<void(std::function<void()>)>& afterLaunch)
{
    for (const SelfTests::CatalogueRow& row : SelfTests::requested(options, first, last)) {
        afterLaunch([&model, name = QString::fromLatin1(row.name)] { SelfTests::start(model, name); });
    }
}

// A tombstone is left over while it still holds files of the entry: its
// audio, or photos (a typed entry has only those).
bool holdsFiles(const Entry& entry)
{
    return entry.deleted && (entry.audio.has_value() || !entry.attachments.isEmpty());
}

} // namespace

// MARK: - Start

void AppModel::start()
{
    EntryStore::setDefaultClient(QStringLiteral("mac"));
    m_appLock->start(this);
    m_ask->start(this);
    m_dayClock->start();
    m_reflections->start(this);
    m_importer->start(this);
    m_attachments->start();
    m_journalThis->start(this);
    m_tagManager->start(this);
    m_findReplace->start(this);
    m_account->start();
    m_permissions->start(this);
    m_diagnostics->start();
    m_updates->start(this);
    m_cloud->start();
    if (m_started) {
        return;
    }
    m_started = true;
    applyHotkey();
    installActivationObserver();
    installWindowObservers();
    installNetworkMonitor();
    installWakeObserver();
    restartSyncTimer();
    recoverInterruptedExport();
    launchWork();
}

// Direct connections: a worker reading the snapshots never sees a state the
// model has already left.
void AppModel::trackLaunchSnapshots()
{
    connect(&recorder(), &VoiceRecorder::stateChanged, this, &AppModel::publishLiveRecordings);
    connect(this, &AppModel::deleteUndoChanged, this, [this] {
        m_undoableDelete->set(m_deleteUndo ? std::optional<QString>(m_deleteUndo->id) : std::nullopt);
    });
}

void AppModel::publishLiveRecordings()
{
    QSet<QString> live = m_recording->savingRecordings();
    if (const std::optional<QString> id = recorder().currentID()) {
        live.insert(*id);
    }
    m_liveRecordings->set(std::move(live));
}

// MARK: - Launch work

QCoro::Task<> AppModel::launchWork()
{
    const QPointer<AppModel> self(this);
    const qint64 generation = m_libraryGeneration;
    // The load publishes isLoaded when it ends; a newer opening's load ends
    // it instead, and this launch work then steps aside for that one's.
    while (!isLoaded()) {
        NextSignal loaded(this, &AppModel::isLoadedChanged);
        co_await loaded;
        if (!self) {
            co_return;
        }
    }
    if (m_libraryGeneration != generation) {
        co_return;
    }
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store) {
        co_return;
    }

    // Both read the model's snapshots as they go, so a recording begun or a
    // delete confirmed while they run is left alone.
    const std::optional<QString> recordingID = recorder().currentID();
    const auto liveRecordings = m_liveRecordings;
    const auto undoableDelete = m_undoableDelete;
    QFuture<QStringList> leftovers = QtConcurrent::run([store, recordingID, liveRecordings, undoableDelete] {
        // Scratch that killed runs left behind (unpacked exports, photo and
        // download copies); before anything of this run makes its own.
        ScratchSweep::sweepStale();
        finishLeftoverTombstones(*store, [undoableDelete] { return undoableDelete->get(); });
        RecoveryService::Environment environment;
        environment.isLive = [liveRecordings](const QString& id) {
            return liveRecordings->get().contains(id);
        };
        return RecoveryService::recoverWithReport(*store, recordingID, environment).recovered;
    });
    const QStringList recovered = co_await leftovers;
    if (!self || m_libraryGeneration != generation) {
        co_return;
    }
    if (!recovered.isEmpty()) {
        // The entries made from interrupted recordings are listed before any
        // option selects or searches.
        co_await reloadEntriesInBackground();
        if (!self || m_libraryGeneration != generation) {
            co_return;
        }
    }

    // From here on only the import suspends, before any option creates its
    // task: every task begins after the launch work has ended.
    if (const std::shared_ptr<ComposerDrafts>& drafts = m_composer->drafts();
        m_launchOptions.draftText && drafts) {
        drafts->save(*m_launchOptions.draftText, std::nullopt);
        drafts->flush();
    }
    checkLeftoverDraft();
    // The rule looks at the library as it was opened, before the import.
    if (entries().isEmpty()) {
        failWithoutEntries();
    }
    if (m_launchOptions.importFile) {
        // Awaited, so the options below see the imported entry.
        co_await importForDebug(*m_launchOptions.importFile);
        if (!self || m_libraryGeneration != generation) {
            co_return;
        }
    }
    applyFirstOptions();
    applySecondOptions();
    m_sync->scheduleFirstSync();
    resumeInBackground();
}

void AppModel::applyFirstOptions()
{
    const LaunchOptions& options = m_launchOptions;
    const auto soon = [this](std::function<void()> action) {
        afterLaunch(0, std::move(action));
    };
    if (options.openComposer) {
        afterLaunch(composerDelay, [this] { openComposer(); });
    }
    startScenarios(*this, options, 1, 16, soon);
    // A normal first run shows the onboarding; a run on another library
    // only when asked. Never over a locked journal: it waits for the unlock.
    if (options.showOnboarding || (!m_settings.onboardingDone() && !options.libraryOverride)) {
        presentOnboardingWhenUnlocked(onboardingDelay);
    }
    if (options.openAccount) {
        afterLaunch(openDelay, [this] { m_account->openSettings(); });
    }
    if (options.openAsk) {
        afterLaunch(openDelay, [this] {
            refreshKeyPresence();
            m_ask->open();
        });
    }
    if (options.openTags) {
        afterLaunch(openDelay, [this] { m_tagManager->setPresented(true); });
    }
    if (options.openReflection) {
        afterLaunch(openDelay, [this] { m_reflections->open(std::nullopt); });
    }
    startScenarios(*this, options, 17, 18, soon);
    if (options.openPalette) {
        afterLaunch(openDelay, [this] { setShowingCommandPalette(true); });
    }
    if (options.lockNow) {
        afterLaunch(openDelay, [this] { m_appLock->lock(AppLock::Trigger::manual); });
    }
    startScenarios(*this, options, 19, 19, soon);
}

// A scenario that needs entries would check nothing in an empty library:
// the run fails at once, before any scenario starts, naming the first such
// option in argument order.
void AppModel::failWithoutEntries()
{
    const QSet<QString>& needingEntries = LaunchOptions::selfTestsNeedingEntries();
    for (const QString& argument : QCoreApplication::arguments()) {
        if (!needingEntries.contains(argument)) {
            continue;
        }
        log(argument.mid(2) +
            QStringLiteral(": FAIL this library has no entries; it needs the seed library from ") +
            QString::fromLatin1(SelfTests::seedLibraryScript));
        RollingLog::shared().flush();
        _exit(1);
    }
}

void AppModel::applySecondOptions()
{
    const LaunchOptions& options = m_launchOptions;
    const auto soon = [this](std::function<void()> action) {
        afterLaunch(0, std::move(action));
    };
    startScenarios(*this, options, 20, 20, soon);
    startScenarios(*this, options, 21, 24, soon);
    if (options.demoRecording) {
        setSelectedID(std::nullopt);
        recorder().startDemo();
    }
    // The imported entry stays selected.
    if (options.selectFirst && !options.importFile) {
        const QList<Entry> shown = filteredEntries();
        setSelectedID(shown.isEmpty() ? std::nullopt : std::optional<QString>(shown.first().id));
    }
    if (options.search) {
        setSearchText(*options.search);
    }
    if (options.filterTag) {
        filterByTag(*options.filterTag);
    }
    if (options.openSettings) {
        afterLaunch(openDelay, [this] { raiseSettingsOpenRequest(); });
    }
    // The second lane's scenarios start themselves from their own options.
    SelfTests::start(*this, QStringLiteral("self-test-lane-2"));
    startScenarios(*this, options, 25, 25, soon);
}

void AppModel::afterLaunch(double seconds, std::function<void()> action)
{
    if (seconds <= 0) {
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
        return;
    }
    [](QPointer<AppModel> self, std::shared_ptr<ModelClock> clock, double delay,
       std::function<void()> then) -> QCoro::Task<> {
        co_await clock->sleep(delay);
        if (self) {
            then();
        }
    }(this, m_clock, seconds, std::move(action));
}

// Entries an earlier run left between stages are taken up again, two at a
// time, on the pipeline's workers.
void AppModel::resumeInBackground()
{
    const std::shared_ptr<PipelineRunner> runner = m_runner;
    if (!runner) {
        return;
    }
    m_pipelineJobs.start([runner, stop = m_pipelineStop.get_token()] {
        try {
            runner->resumePending(resumeConcurrency, stop);
        } catch (...) {
            // Each run stores its own failure in its entry.
        }
    });
}

// MARK: - Background re-list

QCoro::Task<> AppModel::reloadEntriesInBackground()
{
    if (!m_store || !isLoaded()) {
        reloadEntries();
        co_return;
    }
    const QPointer<AppModel> self(this);
    const std::shared_ptr<EntryStore> store = m_store;
    const qint64 generation = m_libraryGeneration;
    const qint64 localChanges = m_localChanges;
    const SidebarEntryInfos reusing = m_sidebar->infos();
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    const QString localeId = L10n::localeId();
    QFuture<std::pair<QList<Entry>, SidebarEntryInfos>> listing =
        QtConcurrent::run([store, reusing, timeZone, localeId] {
            QList<Entry> entries = store->listAll(false);
            SidebarEntryInfos infos = SidebarEntryInfo::build(entries, reusing, timeZone, localeId);
            return std::make_pair(std::move(entries), std::move(infos));
        });
    auto [entries, infos] = co_await listing;
    if (!self || m_libraryGeneration != generation) {
        co_return;
    }
    if (m_localChanges != localChanges) {
        // An edit was saved while the list was read: read it again here.
        entries = m_store->listAll(false);
    }
    applyEntries(entries, infos);
}

// MARK: - Leftover draft

void AppModel::checkLeftoverDraft()
{
    const std::shared_ptr<ComposerDrafts>& drafts = m_composer->drafts();
    if (m_showingComposer || !drafts) {
        return;
    }
    const std::optional<ComposerDraftStore::Draft> draft = drafts->load();
    if (!draft || TextUnits::isBlank(draft->text)) {
        return;
    }
    setLeftoverDraftSavedAt(draft->savedAt);
}

// MARK: - Leftover deletes

void AppModel::finishLeftoverTombstones(EntryStore& store,
                                        const std::function<std::optional<QString>()>& keeping)
{
    QList<Entry> entries;
    try {
        entries = store.listTombstones();
    } catch (...) {
        log(QStringLiteral("delete failed: ") + ErrorDescription::of(std::current_exception()));
        return;
    }
    for (const Entry& entry : entries) {
        if (!holdsFiles(entry)) {
            continue;
        }
        // Read as each tombstone is reached: a delete confirmed after the
        // pass began can still be undone.
        if (keeping && keeping() == entry.id) {
            continue;
        }
        try {
            store.markDeleted(entry.id, QDateTime::currentDateTimeUtc());
            log(QStringLiteral("finished deleting ") + entry.id);
        } catch (...) {
            log(QStringLiteral("delete failed: ") + ErrorDescription::of(std::current_exception()));
        }
    }
}

// MARK: - Command-line import

QCoro::Task<> AppModel::importForDebug(QString file)
{
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store) {
        co_return;
    }
    const QPointer<AppModel> self(this);
    const QDateTime createdAt = m_clock->now();
    const std::optional<QString> client = EntryStore::defaultClient();
    // Reading the duration, copying and hashing a long recording take
    // seconds; the result (or the error's text) comes back here.
    QFuture<std::variant<Entry, QString>> importing =
        QtConcurrent::run([store, file, createdAt, client]() -> std::variant<Entry, QString> {
            try {
                const double duration = AudioExport::duration(file).value_or(0);
                return LibraryImport::importAudio(*store, file, createdAt, duration, false, client);
            } catch (...) {
                return ErrorDescription::of(std::current_exception());
            }
        });
    const std::variant<Entry, QString> imported = co_await importing;
    if (const QString* failure = std::get_if<QString>(&imported)) {
        log(QStringLiteral("import failed: ") + *failure);
        co_return;
    }
    const Entry& entry = std::get<Entry>(imported);
    log(QStringLiteral("imported ") + QFileInfo(file).fileName() + QStringLiteral(" as ") + entry.id);
    if (!self || m_store != store) {
        co_return;
    }
    reloadEntries();
    setSelectedID(entry.id);
    process(entry.id);
}

} // namespace jg
