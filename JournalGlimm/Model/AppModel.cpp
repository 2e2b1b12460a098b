/*
 * Assembles the application's central model from launch options and injected services, and passes
 * calls and signals between its parts. The constructor makes the controllers, relays their signals
 * as the model's own, then sets up overrides, secrets, sync and drafts before it opens the
 * library. Most later methods hand over to the part that does the work, with sync kept by the
 * coordinator. Callbacks that may arrive after the model is gone hold a guarded pointer, and
 * pipeline runs are waited for in the destructor.
 */
#include "JournalGlimm/Model/AppModel.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Ask/AskController.h"
#include "JournalGlimm/Composer/ComposerDraftStore.h"
#include "JournalGlimm/Composer/ComposerState.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Foundation/KeySender.h"
#include "JournalGlimm/Foundation/MenuSearch.h"
#include "JournalGlimm/Foundation/SettingsTabs.h"
#include "JournalGlimm/Import/ImportController.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Model/Dialogs.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Model/TimedAction.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/Playback/AudioPlayerBackend.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/MicrophoneAccess.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/BodyFontSize.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "JournalServices/Account/KeychainDeviceIDStore.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Secrets/EnvironmentSecretStore.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/HotKey/GlobalHotkeyService.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QProcess>

namespace jg {

namespace {

AudioPlayerController* makePlayer(const AppModel::Services& services, QObject* parent)
{
    // Without a backend the controller is made with its defaults, and a probe given alone is not
    // used.
    if (!services.playerBackend) {
        return new AudioPlayerController(parent);
    }
    AudioPlayerController::Probe probe = services.playerProbe;
    // A backend given without a probe gets the audio export's duration function, so the controller
    // is always handed a callable one.
    if (!probe) {
        probe = &AudioExport::duration;
    }
    return new AudioPlayerController(services.playerBackend(), std::move(probe), parent);
}

} // namespace

// Phase 1 makes the members in declaration order, so the recording session
// with its recorder, the player, the controllers, the composer's state, the
// hot-key service and the sidebar's state with its search service come into
// being in that order, and the composer's date and the launch time are read
// from the clock in that order too.
AppModel::AppModel(AppSettings& settings, LaunchOptions launchOptions, Services services, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(services.clock ? services.clock : ModelClock::system()),
      m_recording(new RecordingSession(std::move(services.recorder), this)),
      m_player(makePlayer(services, this)), m_launchOptions(std::move(launchOptions)),
      m_entryList(new EntryList(this)),
      m_appLock(new AppLock(m_clock, m_launchOptions.libraryOverride, this)), m_ask(new AskController(this)),
      m_dayClock(new DayClock(m_clock, this)),
      m_reflections(new ReflectionsController(PreferencesStore::standard(), this)),
      m_importer(new ImportController(this)),
      m_attachments(new AttachmentsController({.store = [this] { return m_store; },
                                               .entry = [this](const QString& id) { return entry(id); },
                                               .selectedID = [this] { return selectedID(); },
                                               .mainWindow = [this] { return mainWindow(); },
                                               .isLocked = [this] { return m_appLock->isLocked(); },
                                               .changed =
                                                   [this] {
                                                       // The list is read again first, so it already shows
                                                       // the change when a sync is asked for.
                                                       reloadEntries();
                                                       // A self-test run with photos reloads the list but
                                                       // starts no sync on account of them.
                                                       if (!m_launchOptions.selfTestPhotos) {
                                                           requestSync(true);
                                                       }
                                                   }},
                                              m_clock, this)),
      m_journalThis(new JournalThisController(PreferencesStore::standard(), this)),
      m_tagManager(new TagManagerController(this)), m_findReplace(new FindReplaceController(this)),
      m_entryFeedback(new EntryFeedback(this)), m_account(makeAccount()),
      m_permissions(new PermissionsController(this)), m_diagnostics(makeDiagnostics(this)),
      m_updates(new UpdatesController(this)), m_cloud(makeCloudController()),
      m_advancedSettings(new AdvancedSettingsState(this)),
      m_composer(new ComposerState(
          m_clock, [this] { return m_showingComposer; }, this)),
      m_hotkeys(new GlobalHotkeyService(services.hotkeyBackend, this)),
      m_sidebar(new SidebarState(
          m_clock, m_launchOptions.logSearchTiming,
          [this] {
              // Gathered anew at each call, so the entries, their generation and the loaded flag
              // describe the same moment.
              return SidebarState::Listing{entries(), m_entryList->generation(), isLoaded()};
          },
          this)),
      m_launchedAt(m_clock->now()),
      m_speechEndpoint(services.speechEndpoint.value_or(ElevenLabsTranscriber::defaultEndpoint())),
      m_chatEndpoint(services.chatEndpoint.value_or(DeepSeekRefiner::defaultEndpoint()))
{
    // Runs spend most of their time waiting on the services: more of them
    // may wait at once than there are cores.
    m_pipelineJobs.setMaxThreadCount(16);
    // These connections stand before openLibrary() below, so whatever it announces is already
    // passed on through the model, and from there to the attachments.
    connect(m_entryList, &EntryList::entriesChanged, this, &AppModel::entriesChanged);
    connect(m_entryList, &EntryList::isLoadedChanged, this, &AppModel::isLoadedChanged);
    connect(m_entryList, &EntryList::selectedIDChanged, this, &AppModel::selectedIDChanged);
    relayRecordingSignals();
    relaySidebarSignals();
    relayComposerSignals();
    relayEntryFeedbackSignals();
    // The attachments fetch the store through the callback given to them above; this signal tells
    // them that it has been replaced.
    connect(this, &AppModel::storeChanged, m_attachments, &AttachmentsController::libraryChanged);
    // The date may have moved on while the application was in the background.
    connect(this, &AppModel::didBecomeActive, m_dayClock, &DayClock::check);
    connect(this, &AppModel::entriesChanged, m_attachments, &AttachmentsController::entriesChanged);
    // Phase 2: the initialiser's body, in order.
    m_showingCalendar = m_launchOptions.openCalendar;
    applyLaunchOverrides();
    // The recorder has already been moved out of `services` by the initialiser list. Further down
    // drafts, network, startDetached and openURL are moved out as well, so each of them may be
    // read only before its own move.
    buildSecrets(services);
    m_exportRunner = services.exportRunner ? services.exportRunner : JournalExportRunner::standard();
    buildSync(services);
    // The maker takes the library's root as an argument instead of capturing one, so it serves
    // whichever library is open. It is in place before openLibrary() runs.
    m_makeDrafts = services.drafts ? std::move(services.drafts) : [](const QString& libraryRoot) {
        return std::shared_ptr<ComposerDrafts>(std::make_shared<ComposerDraftStore>(libraryRoot));
    };
    openLibrary(services.firstLoadHold);
    // buildSecrets() sets this flag when the first layer is the real keyring, which can wait on a
    // prompt. The other stores are read right here, so the presence of the keys is known when the
    // constructor returns.
    if (m_secretsReadInBackground) {
        refreshKeyPresence();
    } else {
        readKeyPresenceNow();
    }
    applyRecordingLimits();
    // The recorder keeps the callback below, so it holds a guarded pointer and not `this`.
    const QPointer<AppModel> self(this);
    recorder().setOnLimitReached([self] {
        if (!self) {
            return;
        }
        // Queued, so that the recording is not stopped from within the recorder's own call. The
        // pointer is checked again on arrival, as the model may be destroyed between the posting
        // and the delivery.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) {
                    self->stopRecording(StopReason::lengthLimit);
                }
            },
            Qt::QueuedConnection);
    });
    trackRecorderState();
    trackLaunchSnapshots();
    m_network = std::move(services.network);
    // Injected functions replace the real process start and the browser, so that a run can go
    // through these paths without starting anything on the desktop.
    m_startDetached = services.startDetached ? std::move(services.startDetached)
                                             : [](const QString& program, const QStringList& arguments) {
                                                   return QProcess::startDetached(program, arguments);
                                               };
    // The returned bool matters: openWebPage() takes false to mean that no browser opened the
    // page, and tells the user.
    m_openURL = services.openURL ? std::move(services.openURL) : [](const QUrl& page) {
        return QDesktopServices::openUrl(page);
    };

    watchOnboardingCover();
    // Recorded before the connection is made, as the value that later changes are compared with.
    m_announcedColorScheme = preferredColorScheme();
    connect(&m_settings, &AppSettings::appearanceChanged, this, [this] {
        const std::optional<ColorScheme> scheme = preferredColorScheme();
        // Only a different outcome is announced. With an appearance given at launch,
        // preferredColorScheme() returns the same value whatever the setting says, so changing the
        // setting emits nothing.
        if (scheme != m_announcedColorScheme) {
            m_announcedColorScheme = scheme;
            emit preferredColorSchemeChanged();
        }
    });
}

// Runs still in flight are cancelled and waited for, so none outlives the
// model's library.
AppModel::~AppModel()
{
    // The request goes out before the wait; the other way round, each run would be waited for to
    // its full end.
    m_pipelineStop.request_stop();
    m_pipelineJobs.waitForDone();
}

// MARK: - Construction

void AppModel::applyLaunchOverrides()
{
    // The three options are handed over as they are, also when they were not given at launch.
    m_settings.setCompanionOverride(m_launchOptions.companion);
    m_settings.setStyleOverride(m_launchOptions.style);
    m_settings.setDecorationOverride(m_launchOptions.decoration);
    // The launch option can only hide the companion. Without it no override is set, and the stored
    // setting decides.
    if (m_launchOptions.noCompanion) {
        m_settings.setCompanionHiddenOverride(true);
    }
    // The picker opens at every launch until a style was chosen, but not in
    // a run on another library or with a forced style, unless asked for.
    m_showingStylePicker =
        m_launchOptions.showStylePicker ||
        (!m_settings.styleChosen() && !m_launchOptions.libraryOverride && !m_launchOptions.style);
}

// Stacks the secret stores in a fixed order: the keychain, the values kept for this run, then the
// environment. With noKeychain only the environment layer is left; with noEnv that layer is still
// added, but with no variables and no file. Both options together therefore give a working store
// with one layer that was handed nothing.
void AppModel::buildSecrets(const Services& services)
{
    QHash<QString, QString> environment;
    std::optional<QString> dotEnv;
    if (!m_launchOptions.noEnv) {
        // An injected environment takes the place of the process's own; the two are not merged.
        environment = services.environment.value_or(EnvironmentSecretStore::processEnvironment());
        dotEnv = services.executableFolder
                     ? EnvironmentSecretStore::developmentDotEnvURL(*services.executableFolder)
                     : developmentDotEnvURL();
    }
    QList<std::shared_ptr<SecretStore>> layers;
    if (!m_launchOptions.noKeychain) {
        layers.append(services.keychain
                          ? services.keychain
                          : std::make_shared<KeychainSecretStore>(QStringLiteral("JournalGlimm")));
        // The keyring may sit behind a prompt for as long as nobody answers
        // it: the GUI thread is given what is known and never asks it.
        if (const auto keychain = std::dynamic_pointer_cast<KeychainSecretStore>(layers.constLast())) {
            // Must come before the publishing store is made below: that one reads the slots on
            // this thread, and would otherwise wait on the keyring. The cast looks at the layer
            // just appended, so it also has to stay ahead of the next append. An injected store of
            // another type fails the cast and is read directly.
            keychain->answerFromMemoryOn(thread());
            m_secretsReadInBackground = true;
            probeKeyring(keychain);
        }
        // Made together with the keychain layer only. With noKeychain neither this store nor the
        // device ID's keychain is set here. The member shares the store with the layer, so a value
        // put in through it is seen by the layered store at once.
        m_keptForThisRun = std::make_shared<InMemorySecretStore>();
        layers.append(m_keptForThisRun);
        m_deviceIDKeychain = services.deviceIDKeychain
                                 ? services.deviceIDKeychain
                                 : std::make_shared<KeychainDeviceIDStore>(QStringLiteral("JournalGlimm"));
    }
    layers.append(std::make_shared<EnvironmentSecretStore>(environment, dotEnv));
    // Reading every slot here publishes the values to the log's redaction
    // before any later line could carry one; the keyring's values follow
    // from the first reading in the background.
    m_secrets = std::make_shared<PublishingSecretStore>(std::make_shared<LayeredSecretStore>(layers),
                                                        QStringLiteral("secrets"));
}

// The cast is unchecked and relies on buildSecrets(), which wraps a LayeredSecretStore in the
// publishing store. Call it only after that has run, and change both together: with another inner
// type the cast would be undefined behaviour.
const LayeredSecretStore& AppModel::secretLayers() const
{
    return static_cast<const LayeredSecretStore&>(*m_secrets->inner());
}

void AppModel::applyRecordingLimits()
{
    // Without limits given at launch the recorder keeps its own. The warning and the maximum are
    // replaced as a pair.
    if (const auto limits = m_launchOptions.recordingLimits) {
        recorder().setLongRecordingWarning(limits->warn);
        recorder().setMaxDuration(limits->max);
    }
}

// Every change of the recorder's state reaches the session, and so the
// floating panel, in a later pass of the event loop.
void AppModel::trackRecorderState()
{
    m_recording->trackRecorderState();
    // The panels are looked up when the recording ends, not when the connection is made, so panels
    // set later are the ones that get hidden.
    connect(m_recording, &RecordingSession::recordingEnded, this,
            [this] { floatingPanels().hideRecordingPanel(); });
    connect(m_recording, &RecordingSession::recordingBegan, this, &AppModel::refreshRecordingHUD);
}

// Each signal is connected to a signal of the model, which re-emits it without a slot in between.
// A new property of the session needs its own line here, or pages that listen to the model will
// not hear of it.
void AppModel::relayRecordingSignals()
{
    connect(m_recording, &RecordingSession::hudConfirmingDiscardChanged, this,
            &AppModel::hudConfirmingDiscardChanged);
    connect(m_recording, &RecordingSession::micDeniedChanged, this, &AppModel::micDeniedChanged);
    connect(m_recording, &RecordingSession::recordingErrorChanged, this, &AppModel::recordingErrorChanged);
    connect(m_recording, &RecordingSession::recordingNoticeChanged, this, &AppModel::recordingNoticeChanged);
    connect(m_recording, &RecordingSession::transientHintChanged, this, &AppModel::transientHintChanged);
}

// The sidebar's properties are the model's too: each change of the state is
// told as the model's, in the same pass.
void AppModel::relaySidebarSignals()
{
    connect(m_sidebar, &SidebarState::searchTextChanged, this, &AppModel::searchTextChanged);
    connect(m_sidebar, &SidebarState::activeFilterChanged, this, &AppModel::activeFilterChanged);
    connect(m_sidebar, &SidebarState::remoteFirstIDsChanged, this, &AppModel::remoteFirstIDsChanged);
    connect(m_sidebar, &SidebarState::monthExpandedChanged, this, &AppModel::monthExpandedChanged);
    connect(m_sidebar, &SidebarState::sidebarSectionsChanged, this, &AppModel::sidebarSectionsChanged);
    connect(m_sidebar, &SidebarState::sidebarResultCountChanged, this, &AppModel::sidebarResultCountChanged);
    connect(m_sidebar, &SidebarState::sidebarIsFilteredChanged, this, &AppModel::sidebarIsFilteredChanged);
    connect(m_sidebar, &SidebarState::sidebarRevealRequestChanged, this,
            &AppModel::sidebarRevealRequestChanged);
    connect(m_sidebar, &SidebarState::sidebarPublished, this, &AppModel::sidebarPublished);
}

// The composer's state lives in its own object, while listeners may connect to the model. The
// relays carry the changes over; the values themselves stay in ComposerState.
void AppModel::relayComposerSignals()
{
    connect(m_composer, &ComposerState::composerTextChanged, this, &AppModel::composerTextChanged);
    connect(m_composer, &ComposerState::composerDateChanged, this, &AppModel::composerDateChanged);
    connect(m_composer, &ComposerState::composerConfirmingDiscardChanged, this,
            &AppModel::composerConfirmingDiscardChanged);
    connect(m_composer, &ComposerState::composerErrorChanged, this, &AppModel::composerErrorChanged);
    connect(m_composer, &ComposerState::leftoverDraftSavedAtChanged, this,
            &AppModel::leftoverDraftSavedAtChanged);
}

// Covers the short-lived signs around an entry, such as notices and flashes, and the undo of a
// rerun. The relays are made in the constructor before the library opens, so a notice raised
// during the opening is passed on too.
void AppModel::relayEntryFeedbackSignals()
{
    connect(m_entryFeedback, &EntryFeedback::actionNoticeChanged, this, &AppModel::actionNoticeChanged);
    connect(m_entryFeedback, &EntryFeedback::savedFlashIDChanged, this, &AppModel::savedFlashIDChanged);
    connect(m_entryFeedback, &EntryFeedback::copiedFlashIDChanged, this, &AppModel::copiedFlashIDChanged);
    connect(m_entryFeedback, &EntryFeedback::rerunUndoChanged, this, &AppModel::rerunUndoChanged);
    connect(m_entryFeedback, &EntryFeedback::entryFindRequestChanged, this,
            &AppModel::entryFindRequestChanged);
    connect(m_entryFeedback, &EntryFeedback::processingStartedAtChanged, this,
            &AppModel::processingStartedAtChanged);
}

// MARK: - Appearance

std::optional<ColorScheme> AppModel::preferredColorScheme() const
{
    // An appearance given at launch wins over the stored setting for the whole run.
    if (m_launchOptions.appearance) {
        return m_launchOptions.appearance;
    }
    // Has no default case, so a compiler that checks enum switches can point here when a
    // preference is added.
    switch (m_settings.appearance()) {
    case AppearancePreference::light:
        return ColorScheme::light;
    case AppearancePreference::dark:
        return ColorScheme::dark;
    case AppearancePreference::system:
        break;
    }
    // Reached when the setting is to follow the system: an empty result means that the model asks
    // for no scheme of its own.
    return std::nullopt;
}

// MARK: - Sync, kept by the coordinator

bool AppModel::isSyncing() const
{
    // This and the following sync methods use m_sync without a check, so the coordinator must
    // exist before any of them is called. The model keeps no copy of the sync state: each answer
    // is the coordinator's at the time of the call.
    return m_sync->isSyncing();
}

bool AppModel::syncJustSucceeded() const
{
    return m_sync->syncJustSucceeded();
}

const SyncState& AppModel::syncState() const
{
    return m_sync->syncState();
}

qint64 AppModel::syncRequestCount() const
{
    return m_sync->syncRequestCount();
}

void AppModel::setIsSyncing(bool value)
{
    m_sync->setIsSyncing(value);
}

void AppModel::setSyncJustSucceeded(bool value)
{
    m_sync->setSyncJustSucceeded(value);
}

void AppModel::setSyncState(const SyncState& value)
{
    m_sync->setSyncState(value);
}

std::optional<QString> AppModel::originTargetID() const
{
    return m_sync->originTargetID();
}

const SyncTriggerState& AppModel::syncTriggers() const
{
    return m_sync->triggers();
}

void AppModel::requestSync(bool automatic)
{
    // `automatic` tells a sync that follows from a change, such as the one after a change of
    // attachments, from one that somebody asked for.
    m_sync->requestSync(automatic);
}

void AppModel::chooseSyncFolder(const QString& folder)
{
    m_sync->chooseSyncFolder(folder);
}

QString AppModel::syncTooltip() const
{
    return m_sync->syncTooltip();
}

void AppModel::loadSyncState()
{
    m_sync->loadSyncState();
}

void AppModel::restartSyncTimer()
{
    m_sync->restartSyncTimer();
}

void AppModel::refreshOriginInfo()
{
    m_sync->refreshOriginInfo();
}

std::optional<QString> AppModel::cloudAccountID() const
{
    return m_sync->cloudAccountID();
}

std::optional<QString> AppModel::cloudTargetID() const
{
    return m_sync->cloudTargetID();
}

std::optional<QString> AppModel::cloudReadyTargetID() const
{
    return m_sync->cloudReadyTargetID();
}

QUrl AppModel::cloudServerURL() const
{
    return m_sync->cloudServerURL();
}

std::optional<SyncTarget> AppModel::makeCloudProvider()
{
    // The result can be empty, so callers have to check it before use.
    return m_sync->makeCloudProvider();
}

// MARK: - Small operations

QString AppModel::wordsText(qint64 count)
{
    return WordCountText::words(count);
}

void AppModel::adjustBodyFontSize(double step)
{
    // The size is stored first, so a listener that calls bodyFontSize() on the signal reads the
    // new value. The signal follows each call, even one that leaves the stored size as it was.
    BodyFontSize::adjust(step);
    emit bodyFontSizeChanged();
}

double AppModel::bodyFontSize()
{
    return BodyFontSize::stored();
}

bool AppModel::microphoneAccess()
{
    return MicrophoneAccess::granted();
}

void AppModel::setMicrophoneRefusedForTesting(bool refused)
{
    MicrophoneAccess::setRefusedForTesting(refused);
}

void AppModel::setDialogs(std::shared_ptr<Dialogs> dialogs)
{
    // Null is allowed: the methods below then write their failure to the log and show nothing.
    m_dialogs = std::move(dialogs);
    // The handler is kept outside the model and may be called after it is gone, hence the guarded
    // pointer. It reads m_dialogs at the time of the call, so dialogs set later are used without
    // registering again.
    FileManager::setUnansweredHandler([self = QPointer<AppModel>(this)](const QString& folder) {
        if (self && self->m_dialogs) {
            self->m_dialogs->showNoFileManager(folder);
        }
    });
}

void AppModel::openMicrophoneSettings()
{
    // Takes the injected start function, so the search for a settings app can be tried without
    // opening one. The log line and the dialog follow only when it reports failure.
    if (MicrophoneAccess::openSoundSettings(m_startDetached)) {
        return;
    }
    log(QStringLiteral("microphone: no sound settings app was found"));
    if (m_dialogs) {
        m_dialogs->showNoSoundSettings();
    }
}

bool AppModel::canOpenMicrophoneSettings()
{
    return MicrophoneAccess::canOpenSoundSettings();
}

void AppModel::openWebPage(const QUrl& page, QWidget* window)
{
    if (m_openURL(page)) {
        return;
    }
    // Only the host is logged, which keeps the page's path and query out of the log. An address
    // without a host, such as a mailto one, leaves the end of the line empty.
    log(QStringLiteral("links: no web browser opened a page on ") + page.host());
    if (m_dialogs) {
        m_dialogs->showNoWebBrowser(page, window);
    }
}

void AppModel::sendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* window,
                       bool queued)
{
    KeySender::send(key, text, modifiers, window, queued);
}

QAction* AppModel::menuItem(const QWidget* menu, const QKeySequence& shortcut)
{
    return MenuSearch::itemWithShortcut(menu, shortcut);
}

bool AppModel::selectSettingsTab(const QString& label)
{
    // The name of the General tab is translated at each call, while `label` is passed on as given;
    // the caller has to supply it in the form the tab shows.
    return SettingsTabs::select(label, L10n::string(QStringLiteral("General")));
}

QWidget* AppModel::settingsWindowForTest()
{
    return SettingsTabs::window(L10n::string(QStringLiteral("General")));
}

QStringList AppModel::settingsTabLabels(const QWidget& window)
{
    return SettingsTabs::labels(window, L10n::string(QStringLiteral("General")));
}

// MARK: - Floating panels

FloatingPanels& AppModel::floatingPanels() const
{
    // Callers get a reference in either case, so trackRecorderState() can hide the recording panel
    // without asking whether panels were ever set.
    return m_floatingPanels ? *m_floatingPanels : FloatingPanels::none();
}

// MARK: - Timed actions

void AppModel::runAfter(ModelTask AppModel::*task, double seconds, std::function<void()> action)
{
    // `task` names one of the model's own ModelTask members, and this->*task picks it out, so each
    // kind of delayed action has its own slot. The delay is counted on the model's clock, so with
    // an injected clock that one decides when the action is due.
    TimedAction::runAfter(this, this->*task, m_clock, seconds, std::move(action));
}

} // namespace jg

// Built here, where the property types are complete.
#include "moc_AppModel.cpp"
