#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Foundation/SearchFieldMark.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Model/EntryStats.h"
#include "JournalGlimm/Model/JournalExportRunner.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Model/ModelRecords.h"
#include "JournalGlimm/Model/ObservedProperty.h"
#include "JournalGlimm/Model/SecretSource.h"
#include "JournalGlimm/Model/SharedSnapshot.h"
#include "JournalGlimm/Recording/VoiceRecorderOptions.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <stop_token>

class QAction;
class QKeySequence;

namespace jg {

class AIMode;
class AIRoutingObserver;
class AccountController;
struct AppFacts;
class AppLock;
class AppSettings;
class AskController;
class AttachmentsController;
class AudioPlayerBackend;
class AudioPlayerController;
class CloudController;
class AdvancedSettingsState;
struct ComposerActions;
class ComposerDrafts;
class ComposerState;
class DeviceIDStore;
class DiagnosticsController;
class Dialogs;
struct EntryFindActions;
struct EntryPageSources;
class EntryStore;
class FindReplaceController;
class FloatingPanels;
class GlobalHotkeyService;
struct HomeContext;
class HotkeyBackend;
class ImportController;
class JournalAssistant;
class JournalThisController;
class InMemorySecretStore;
class KeychainSecretStore;
class LayeredSecretStore;
class NetworkReachability;
class PermissionsController;
class PipelineEventStream;
class PipelineRunner;
struct PipelineEvent;
class ProviderAuth;
class PublishingSecretStore;
struct RecordingActions;
struct RecordingPanelInputs;
class RecorderStatus;
class RecordingSession;
class ReflectionsController;
class DayClock;
class SecretStore;
struct SidebarInputs;
class SidebarEntryInfos;
struct SidebarSection;
class SidebarState;
class SyncCoordinator;
class SyncEngineFactory;
struct SyncState;
struct SyncTarget;
class SyncTargetFactory;
struct SyncTriggerState;
class TagManagerController;
class TextRefiner;
class Transcriber;
class UpdatesController;
class VoiceRecorder;
class WindowVisibilityProbe;

namespace RecordingSafety {
struct Host;
}

// The one central object of the application: every piece of application
// state, the open library and every feature controller. The application
// makes one at start from the settings and the launch options and keeps it
// for the life of the process; controllers and views reach state and
// actions through it. GUI thread only: work done elsewhere hands its result
// back to a task on the GUI thread, which drops it when a generation counter
// shows it has gone stale.
//
// Observed properties (Q_PROPERTY) change only through one assignment rule:
// a whole new value equal to the current one is stored and tells no one; a
// different one tells every observer; a change in place (a request counter
// raised, one key of a map set) always tells. The change handlers of
// searchText, composerText, composerDate, activeFilter and remoteFirstIDs
// run after the new value is stored and act only when it differs.
class AppModel final : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("JournalCore/Sync/SyncState.h")
    Q_PROPERTY(std::shared_ptr<EntryStore> store READ store NOTIFY storeChanged)
    Q_PROPERTY(std::optional<QString> libraryURL READ libraryURL NOTIFY libraryURLChanged)
    Q_PROPERTY(std::optional<QString> libraryError READ libraryError NOTIFY libraryErrorChanged)
    Q_PROPERTY(QList<Entry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(std::optional<QString> selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(
        bool showingCalendar READ showingCalendar WRITE setShowingCalendar NOTIFY showingCalendarChanged)
    Q_PROPERTY(bool hudConfirmingDiscard READ hudConfirmingDiscard WRITE setHudConfirmingDiscard NOTIFY
                   hudConfirmingDiscardChanged)
    Q_PROPERTY(bool micDenied READ micDenied WRITE setMicDenied NOTIFY micDeniedChanged)
    Q_PROPERTY(std::optional<QString> recordingError READ recordingError WRITE setRecordingError NOTIFY
                   recordingErrorChanged)
    Q_PROPERTY(std::optional<QString> recordingNotice READ recordingNotice WRITE setRecordingNotice NOTIFY
                   recordingNoticeChanged)
    Q_PROPERTY(std::optional<QString> transientHint READ transientHint WRITE setTransientHint NOTIFY
                   transientHintChanged)
    Q_PROPERTY(bool hasElevenLabsKey READ hasElevenLabsKey NOTIFY hasElevenLabsKeyChanged)
    Q_PROPERTY(bool hasDeepSeekKey READ hasDeepSeekKey NOTIFY hasDeepSeekKeyChanged)
    Q_PROPERTY(bool hotkeyRegistered READ hotkeyRegistered NOTIFY hotkeyRegisteredChanged)
    Q_PROPERTY(
        bool showingComposer READ showingComposer WRITE setShowingComposer NOTIFY showingComposerChanged)
    Q_PROPERTY(bool showingCommandPalette READ showingCommandPalette WRITE setShowingCommandPalette NOTIFY
                   showingCommandPaletteChanged)
    Q_PROPERTY(bool showingOnboarding READ showingOnboarding WRITE setShowingOnboarding NOTIFY
                   showingOnboardingChanged)
    Q_PROPERTY(std::optional<QDateTime> calendarMonth READ calendarMonth WRITE setCalendarMonth NOTIFY
                   calendarMonthChanged)
    Q_PROPERTY(qint64 calendarTrendsRequest READ calendarTrendsRequest NOTIFY calendarTrendsRequestChanged)
    Q_PROPERTY(std::optional<EntryFindRequest> entryFindRequest READ entryFindRequest WRITE
                   setEntryFindRequest NOTIFY entryFindRequestChanged)
    Q_PROPERTY(QSet<QString> remoteFirstIDs READ remoteFirstIDs NOTIFY remoteFirstIDsChanged)
    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY composerTextChanged)
    Q_PROPERTY(QDateTime composerDate READ composerDate WRITE setComposerDate NOTIFY composerDateChanged)
    Q_PROPERTY(bool composerConfirmingDiscard READ composerConfirmingDiscard WRITE
                   setComposerConfirmingDiscard NOTIFY composerConfirmingDiscardChanged)
    Q_PROPERTY(std::optional<QString> composerError READ composerError WRITE setComposerError NOTIFY
                   composerErrorChanged)
    Q_PROPERTY(std::optional<QDateTime> leftoverDraftSavedAt READ leftoverDraftSavedAt WRITE
                   setLeftoverDraftSavedAt NOTIFY leftoverDraftSavedAtChanged)
    Q_PROPERTY(std::optional<PendingRerun> pendingRerun READ pendingRerun WRITE setPendingRerun NOTIFY
                   pendingRerunChanged)
    Q_PROPERTY(std::optional<RerunUndo> rerunUndo READ rerunUndo WRITE setRerunUndo NOTIFY rerunUndoChanged)
    Q_PROPERTY(QHash<QString, QDateTime> processingStartedAt READ processingStartedAt NOTIFY
                   processingStartedAtChanged)
    Q_PROPERTY(QMap<QDateTime, bool> monthExpanded READ monthExpanded NOTIFY monthExpandedChanged)
    Q_PROPERTY(std::optional<EntryFilter> activeFilter READ activeFilter WRITE setActiveFilter NOTIFY
                   activeFilterChanged)
    Q_PROPERTY(QList<SidebarSection> sidebarSections READ sidebarSections NOTIFY sidebarSectionsChanged)
    Q_PROPERTY(qint64 sidebarResultCount READ sidebarResultCount NOTIFY sidebarResultCountChanged)
    Q_PROPERTY(bool sidebarIsFiltered READ sidebarIsFiltered NOTIFY sidebarIsFilteredChanged)
    Q_PROPERTY(qint64 sidebarRevealRequest READ sidebarRevealRequest NOTIFY sidebarRevealRequestChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool syncJustSucceeded READ syncJustSucceeded NOTIFY syncJustSucceededChanged)
    Q_PROPERTY(SyncState syncState READ syncState NOTIFY syncStateChanged)
    Q_PROPERTY(std::optional<QString> pendingDeleteID READ pendingDeleteID WRITE setPendingDeleteID NOTIFY
                   pendingDeleteIDChanged)
    Q_PROPERTY(
        std::optional<DeleteUndo> deleteUndo READ deleteUndo WRITE setDeleteUndo NOTIFY deleteUndoChanged)
    Q_PROPERTY(std::optional<ActionNotice> actionNotice READ actionNotice WRITE setActionNotice NOTIFY
                   actionNoticeChanged)
    Q_PROPERTY(std::optional<JournalExportState> journalExportState READ journalExportState WRITE
                   setJournalExportState NOTIFY journalExportStateChanged)
    Q_PROPERTY(qint64 settingsOpenRequest READ settingsOpenRequest NOTIFY settingsOpenRequestChanged)
    Q_PROPERTY(std::optional<QString> savedFlashID READ savedFlashID WRITE setSavedFlashID NOTIFY
                   savedFlashIDChanged)
    Q_PROPERTY(std::optional<QString> copiedFlashID READ copiedFlashID WRITE setCopiedFlashID NOTIFY
                   copiedFlashIDChanged)
    Q_PROPERTY(bool showingStylePicker READ showingStylePicker WRITE setShowingStylePicker NOTIFY
                   showingStylePickerChanged)
    Q_PROPERTY(bool styleNoteShown READ styleNoteShown WRITE setStyleNoteShown NOTIFY styleNoteShownChanged)
    Q_PROPERTY(std::optional<ColorScheme> preferredColorScheme READ preferredColorScheme NOTIFY
                   preferredColorSchemeChanged)

public:
    using ProcessingTimes = EntryFeedback::ProcessingTimes;
    using MonthExpansion = QMap<QDateTime, bool>;

    // Why a recording is stopped.
    enum class StopReason { user, lengthLimit, quitting };

    // What the model is made of besides its settings and options. Empty
    // members mean the real thing; tests replace single parts.
    struct Services {
        // The clocks and sleeps of the model and its tasks.
        std::shared_ptr<ModelClock> clock;
        // The process environment, which the environment secrets read.
        std::optional<QHash<QString, QString>> environment;
        // Where the development ".env" is looked for; the executable's folder.
        std::optional<QString> executableFolder;
        // The keychain layer of the secrets (not made under "--no-keychain").
        std::shared_ptr<SecretStore> keychain;
        // The keychain place of the device id (not made under "--no-keychain").
        std::shared_ptr<DeviceIDStore> deviceIDKeychain;
        // Starts a program of the desktop on its own (QProcess::startDetached);
        // true when it started.
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // Opens a web address in the desktop's browser (QDesktopServices);
        // true when one took it.
        std::function<bool(const QUrl& page)> openURL;
        // How the recorder records; the system's audio input and clock by default.
        VoiceRecorderOptions recorder;
        // Where the AI services are reached; the vendors' own by default.
        std::optional<QUrl> speechEndpoint;
        std::optional<QUrl> chatEndpoint;
        // Makes the composer's draft store of a library folder when it opens;
        // the library's own ComposerDraftStore by default.
        std::function<std::shared_ptr<ComposerDrafts>(const QString& libraryRoot)> drafts;
        // Runs whole-journal exports; the journal exporter by default.
        std::shared_ptr<JournalExportRunner> exportRunner;
        // Where the global hot key is grabbed; the desktop's own by default.
        std::shared_ptr<HotkeyBackend> hotkeyBackend;
        // Whether the network can be used; the system's by default.
        std::shared_ptr<NetworkReachability> network;
        // Builds the engine of each sync run and state load; the SyncEngine by default.
        std::shared_ptr<SyncEngineFactory> syncEngines;
        // Builds the sync target of each run; real folders and buckets by default.
        std::shared_ptr<SyncTargetFactory> syncTargets;
        // Makes the entry page's playback engine, and reads a file's length
        // in seconds; Qt Multimedia and libavformat by default.
        std::function<std::unique_ptr<AudioPlayerBackend>()> playerBackend;
        std::function<std::optional<double>(const QString& path)> playerProbe;
        // How long the first listing of the library may wait for
        // releaseFirstLoad(); it starts at once when not set.
        std::optional<std::chrono::milliseconds> firstLoadHold;
    };

    // Builds the model; cannot fail. Opens the library (its listing runs in
    // the background), looks up which keys are present, and applies the
    // recording limits. Nothing is started: start() does that.
    AppModel(AppSettings& settings, LaunchOptions launchOptions, Services services = {},
             QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // MARK: Places on disk

    // "<generic data folder>/JournalGlimm/Journal".
    static QString defaultLibraryURL();
    // The library a run without "--library" opens: the folder the user chose
    // (by its bookmark, else by its stored path), else the default. Fresh
    // bytes for a stale bookmark go to `refreshed` when given.
    static QString chosenLibraryURL(const std::optional<QByteArray>& bookmark,
                                    const std::optional<QString>& path,
                                    std::optional<QByteArray>* refreshed = nullptr);
    // The development ".env" beside the source tree the running executable
    // was built from, if any.
    static std::optional<QString> developmentDotEnvURL();

    // MARK: Services and controllers

    AppSettings& settings() const { return m_settings; }
    // Reads take the keychain first, then the environment and ".env"; writes
    // go to the first layer.
    PublishingSecretStore& secrets() const { return *m_secrets; }
    const LayeredSecretStore& secretLayers() const;
    // The same store, for what must keep it beyond one call (clients, the
    // account's token store).
    const std::shared_ptr<PublishingSecretStore>& sharedSecrets() const { return m_secrets; }
    // Where the device id is kept first; none under "--no-keychain".
    const std::shared_ptr<DeviceIDStore>& deviceIDKeychain() const { return m_deviceIDKeychain; }
    // The recorder and what the record area shows of it.
    RecordingSession& recording() const { return *m_recording; }
    VoiceRecorder& recorder() const;
    // The recorder's state as views and menus show it.
    RecorderStatus& recorderStatus() const;
    AudioPlayerController& player() const { return *m_player; }
    const LaunchOptions& launchOptions() const { return m_launchOptions; }
    ModelClock& clock() const { return *m_clock; }
    AppLock& appLock() const { return *m_appLock; }
    AskController& ask() const { return *m_ask; }
    ReflectionsController& reflections() const { return *m_reflections; }
    // The local day on the model's clock; tells when it changes.
    DayClock& dayClock() const { return *m_dayClock; }
    ImportController& importer() const { return *m_importer; }
    AttachmentsController& attachments() const { return *m_attachments; }
    JournalThisController& journalThis() const { return *m_journalThis; }
    TagManagerController& tagManager() const { return *m_tagManager; }
    FindReplaceController& findReplace() const { return *m_findReplace; }
    AccountController& account() const { return *m_account; }
    PermissionsController& permissions() const { return *m_permissions; }
    DiagnosticsController& diagnostics() const { return *m_diagnostics; }
    // A diagnostics controller reading this model, wired as the model's own
    // (AppModelDiagnostics.cpp).
    DiagnosticsController* makeDiagnostics(QObject* parent);
    // What the diagnostics summary reports of the model now.
    AppFacts diagnosticsFacts() const;
    UpdatesController& updates() const { return *m_updates; }
    CloudController& cloud() const { return *m_cloud; }
    // The Advanced section's open state and its scroll requests, for the
    // settings window and whoever wants the section shown.
    AdvancedSettingsState& advancedSettings() const { return *m_advancedSettings; }
    SyncCoordinator& syncCoordinator() const { return *m_sync; }
    GlobalHotkeyService& hotkeys() const { return *m_hotkeys; }
    const QDateTime& launchedAt() const { return m_launchedAt; }
    // What the home page and its parts read and call (AppModelHome.cpp).
    HomeContext homeContext();

    // MARK: Observed: library

    const std::shared_ptr<EntryStore>& store() const { return m_store; }
    const std::optional<QString>& libraryURL() const { return m_libraryURL; }
    const std::optional<QString>& libraryError() const { return m_libraryError; }
    // The published list, its load flag and the selection.
    EntryList& entryList() const { return *m_entryList; }
    const QList<Entry>& entries() const { return m_entryList->entries(); }
    bool isLoaded() const { return m_entryList->isLoaded(); }
    // Starts the first listing that Services::firstLoadHold held back;
    // nothing when none waits.
    void releaseFirstLoad();

    // MARK: Observed: selection, pages and requests to views

    const std::optional<QString>& selectedID() const { return m_entryList->selectedID(); }
    void setSelectedID(const std::optional<QString>& value) { m_entryList->setSelectedID(value); }
    bool showingCalendar() const { return m_showingCalendar; }
    void setShowingCalendar(bool value)
    {
        assign(m_showingCalendar, value, &AppModel::showingCalendarChanged);
    }
    const std::optional<QDateTime>& calendarMonth() const { return m_calendarMonth; }
    void setCalendarMonth(const std::optional<QDateTime>& value)
    {
        assign(m_calendarMonth, value, &AppModel::calendarMonthChanged);
    }
    qint64 calendarTrendsRequest() const { return m_calendarTrendsRequest; }
    void raiseCalendarTrendsRequest()
    {
        raiseCounter(m_calendarTrendsRequest, &AppModel::calendarTrendsRequestChanged);
    }
    qint64 settingsOpenRequest() const { return m_settingsOpenRequest; }
    void raiseSettingsOpenRequest()
    {
        raiseCounter(m_settingsOpenRequest, &AppModel::settingsOpenRequestChanged);
    }
    qint64 sidebarRevealRequest() const;
    void raiseSidebarRevealRequest();
    std::optional<EntryFindRequest> entryFindRequest() const { return m_entryFeedback->entryFindRequest(); }
    void setEntryFindRequest(const std::optional<EntryFindRequest>& value)
    {
        m_entryFeedback->setEntryFindRequest(value);
    }
    bool showingCommandPalette() const { return m_showingCommandPalette; }
    void setShowingCommandPalette(bool value)
    {
        assign(m_showingCommandPalette, value, &AppModel::showingCommandPaletteChanged);
    }
    bool showingOnboarding() const { return m_showingOnboarding; }
    void setShowingOnboarding(bool value)
    {
        assign(m_showingOnboarding, value, &AppModel::showingOnboardingChanged);
    }
    bool showingStylePicker() const { return m_showingStylePicker; }
    void setShowingStylePicker(bool value)
    {
        assign(m_showingStylePicker, value, &AppModel::showingStylePickerChanged);
    }
    bool styleNoteShown() const { return m_styleNoteShown; }
    void setStyleNoteShown(bool value) { assign(m_styleNoteShown, value, &AppModel::styleNoteShownChanged); }

    // MARK: Observed: sidebar (held by SidebarState)

    SidebarState& sidebar() const { return *m_sidebar; }
    // What the sidebar's views show and the model operations they call.
    SidebarInputs sidebarInputs();
    const QString& searchText() const;
    void setSearchText(const QString& value);
    const std::optional<EntryFilter>& activeFilter() const;
    void setActiveFilter(const std::optional<EntryFilter>& value);
    const QSet<QString>& remoteFirstIDs() const;
    const MonthExpansion& monthExpanded() const;
    // Records whether the user opened or closed one month; always tells.
    void setMonthExpanded(const QDateTime& month, bool expanded);
    const QList<SidebarSection>& sidebarSections() const;
    qint64 sidebarResultCount() const;
    bool sidebarIsFiltered() const;

    // MARK: Observed: recording

    // Held by RecordingSession.
    bool hudConfirmingDiscard() const;
    void setHudConfirmingDiscard(bool value);
    bool micDenied() const;
    void setMicDenied(bool value);
    const std::optional<QString>& recordingError() const;
    void setRecordingError(const std::optional<QString>& value);
    const std::optional<QString>& recordingNotice() const;
    void setRecordingNotice(const std::optional<QString>& value);
    const std::optional<QString>& transientHint() const;
    void setTransientHint(const std::optional<QString>& value);

    // MARK: Observed: keys and hot key

    bool hasElevenLabsKey() const { return m_hasElevenLabsKey; }
    bool hasDeepSeekKey() const { return m_hasDeepSeekKey; }
    bool hotkeyRegistered() const { return m_hotkeyRegistered; }

    // MARK: Observed: composer

    bool showingComposer() const { return m_showingComposer; }
    void setShowingComposer(bool value)
    {
        assign(m_showingComposer, value, &AppModel::showingComposerChanged);
    }
    // The text, date, question, error and draft notice are held by ComposerState.
    ComposerState& composer() const { return *m_composer; }
    // The operations and reads the composer sheet takes from the model.
    ComposerActions composerActions();
    const QString& composerText() const;
    void setComposerText(const QString& value);
    const QDateTime& composerDate() const;
    void setComposerDate(const QDateTime& value);
    bool composerConfirmingDiscard() const;
    void setComposerConfirmingDiscard(bool value);
    const std::optional<QString>& composerError() const;
    void setComposerError(const std::optional<QString>& value);
    const std::optional<QDateTime>& leftoverDraftSavedAt() const;
    void setLeftoverDraftSavedAt(const std::optional<QDateTime>& value);
    // Offers a saved draft on Home when the composer is closed and the draft
    // holds text; the launch runs it once, the write self-test again.
    void checkLeftoverDraft();

    // MARK: Observed: pipeline and undo

    // The processing starts and the re-run undo are held by EntryFeedback.
    const ProcessingTimes& processingStartedAt() const { return m_entryFeedback->processingStartedAt(); }
    // Sets or (with nothing) removes one entry's processing start; always tells.
    void setProcessingStartedAt(const QString& id, const std::optional<QDateTime>& startedAt)
    {
        m_entryFeedback->setProcessingStartedAt(id, startedAt);
    }
    const std::optional<PendingRerun>& pendingRerun() const { return m_pendingRerun; }
    void setPendingRerun(const std::optional<PendingRerun>& value)
    {
        assign(m_pendingRerun, value, &AppModel::pendingRerunChanged);
    }
    const std::optional<RerunUndo>& rerunUndo() const { return m_entryFeedback->rerunUndo(); }
    void setRerunUndo(const std::optional<RerunUndo>& value) { m_entryFeedback->setRerunUndo(value); }
    const std::optional<QString>& pendingDeleteID() const { return m_pendingDeleteID; }
    void setPendingDeleteID(const std::optional<QString>& value)
    {
        assign(m_pendingDeleteID, value, &AppModel::pendingDeleteIDChanged);
    }
    const std::optional<DeleteUndo>& deleteUndo() const { return m_deleteUndo; }
    void setDeleteUndo(const std::optional<DeleteUndo>& value)
    {
        assign(m_deleteUndo, value, &AppModel::deleteUndoChanged);
    }

    // MARK: Observed: notices, marks and export

    // The notice and the marks are held by EntryFeedback.
    EntryFeedback& entryFeedback() const { return *m_entryFeedback; }
    // What an entry page reads and asks of the model (AppModelEntryPage.cpp).
    EntryPageSources entryPageSources();
    const std::optional<ActionNotice>& actionNotice() const { return m_entryFeedback->actionNotice(); }
    void setActionNotice(const std::optional<ActionNotice>& value)
    {
        m_entryFeedback->setActionNotice(value);
    }
    const std::optional<JournalExportState>& journalExportState() const { return m_journalExportState; }
    void setJournalExportState(const std::optional<JournalExportState>& value)
    {
        assign(m_journalExportState, value, &AppModel::journalExportStateChanged);
    }
    const std::optional<QString>& savedFlashID() const { return m_entryFeedback->savedFlashID(); }
    void setSavedFlashID(const std::optional<QString>& value) { m_entryFeedback->setSavedFlashID(value); }
    const std::optional<QString>& copiedFlashID() const { return m_entryFeedback->copiedFlashID(); }
    void setCopiedFlashID(const std::optional<QString>& value) { m_entryFeedback->setCopiedFlashID(value); }

    // MARK: Observed: sync

    // Kept by the sync coordinator; its changes are this model's signals too.
    bool isSyncing() const;
    bool syncJustSucceeded() const;
    const SyncState& syncState() const;
    qint64 syncRequestCount() const;
    void setIsSyncing(bool value);
    void setSyncJustSucceeded(bool value);
    void setSyncState(const SyncState& value);

    // MARK: Sync triggers and origin information (SyncCoordinator)

    // The id of the target whose remote-first ids are published: the one
    // the chosen target's runs stamp into the state file; none with sync off
    // or a target not set up yet.
    std::optional<QString> originTargetID() const;
    // What the triggers and the origin refresh keep between calls.
    const SyncTriggerState& syncTriggers() const;

    // MARK: Appearance

    // The colour scheme forced on the main window: "--appearance" when
    // given, else the appearance setting; none for the system appearance.
    std::optional<ColorScheme> preferredColorScheme() const;

    // MARK: Windows

    QWidget* mainWindow() const { return m_mainWindow; }
    // Keeps the main window, and reads how it stands through a probe of it.
    void setMainWindow(QWidget* window);
    // How the main window stands for the user: the one that setMainWindow
    // made, or a stand-in a test gives after it. Each change of it runs the
    // floating panel's rule again. None until a main window is set.
    WindowVisibilityProbe* mainWindowProbe() const { return m_mainWindowProbe.get(); }
    void setMainWindowProbe(std::shared_ptr<WindowVisibilityProbe> probe);
    const std::function<void()>& openMainWindowAction() const { return m_openMainWindowAction; }
    void setOpenMainWindowAction(std::function<void()> action) { m_openMainWindowAction = std::move(action); }
    // Where the model's choosers and confirmations are shown: the main
    // window's dialogs once it installed them. Without any, the operations
    // that would ask do nothing.
    Dialogs* dialogs() const { return m_dialogs.get(); }
    // Also where a folder that no file manager opened is named to the user.
    void setDialogs(std::shared_ptr<Dialogs> dialogs);
    // The recording panel and the "Entry ready" toast beside the main
    // window: the ones the application installed, else none that show
    // anything.
    FloatingPanels& floatingPanels() const;
    void setFloatingPanels(std::shared_ptr<FloatingPanels> panels) { m_floatingPanels = std::move(panels); }
    // The draft store of the open library; none while no library is open.
    const std::shared_ptr<ComposerDrafts>& drafts() const;

    // MARK: Operations

    // Each time the main window appears: the default client of new entries
    // becomes "mac" and the feature controllers start, in a fixed order. The
    // first time also configures the hot key, installs the system observers,
    // starts the sync timer and the launch work (AppModelStart.cpp).
    void start();
    // Finishes the deletes a run left half done: every tombstone that still
    // lists audio or photos loses them for good, except the one whose id
    // `keeping` gives at the moment it is reached (the delete that can still
    // be undone). Failures are logged and the walk goes on; never throws.
    // For worker threads.
    static void finishLeftoverTombstones(EntryStore& store,
                                         const std::function<std::optional<QString>()>& keeping);
    // Imports the audio file as a new entry (copied, dated now), selects it
    // and hands it to the pipeline ("--import"); failures are logged. The
    // copy and its checksum run on a worker, so the window keeps drawing.
    QCoro::Task<> importForDebug(QString file);
    // Tells the user that an entry is ready: the ready toast while the main
    // window is out of sight, else a desktop notification when one can be
    // shown (AppModelPipeline.cpp).
    void announceDone(const QString& id);

    // MARK: System observers and keys (AppModelObservers.cpp, AppModelKeys.cpp)

    // The property that marks a line edit as a search field for focusSearch().
    static constexpr const char* searchFieldProperty = SearchFieldMark::property;

    // Configures the global hot key from the settings: a press toggles the
    // recording.
    void applyHotkey();
    // A plain key (Qt::Key_Space, Qt::Key_Escape) pressed in `window`; true
    // when the model took it.
    bool handleKey(int key, QWidget* window);
    // A Ctrl key given by its text ("=", "z") pressed in `window`; true when
    // the model took it.
    bool handleCommandKey(const QString& key, QWidget* window);
    // Shows the main window and puts the focus in its first visible search
    // field (a QLineEdit whose "searchField" property is true); true when
    // the field took it.
    bool focusSearch();
    // Whether the focus is in a text field of `window`, or `window` shows a
    // sheet: keys then belong to the field or the sheet.
    static bool focusIsInText(QWidget* window);
    static bool showsSheet(QWidget* window);

    // Lets the user pick the library folder (a window-modal folder chooser
    // of dialogs()) and opens it.
    void chooseLibraryFolder();
    // Makes `folder` the library: stores it (bookmark and path) and opens it,
    // unless a recording runs, when it takes effect at the next opening.
    void useLibraryFolder(const QString& folder);
    // Forgets the chosen folder and opens the default library.
    void useDefaultLibraryFolder();
    // Shows the library folder in the file manager.
    void revealLibrary();
    // Reads again, on a worker thread, which service keys are present.
    void refreshKeyPresence();
    // Where `key` comes from: the keyring when its own store holds any value
    // (never under "--no-keychain"), else the environment when the layers as
    // a whole give one, else none. Read on a worker: the keyring answers
    // over D-Bus (AppModelSecrets.cpp).
    QCoro::Task<SecretSource> secretSource(SecretKey key);
    // The one way the settings window writes or (with none) removes a
    // secret, through the publishing store so a new value is masked in the
    // log at once. Answers the sentence to show when the write failed, none
    // when it worked; the key flags are read again either way.
    QCoro::Task<std::optional<QString>> saveSecret(std::optional<QString> value, SecretKey key);
    // A key the keyring would not take (none is running, or it refused) is
    // kept in memory so the work goes on, and is gone when the process
    // ends: true once that happened in this run, or once the keyring was
    // found missing at the start, before any key was entered.
    bool keysKeptForThisRun() const { return m_keysKeptForThisRun; }
    // The sentence of a key row that says so and what to do instead.
    static QString keysKeptForThisRunText();
    // What the settings say of every key from then on.
    static QString keysNotKeptText();

    // MARK: Sync (SyncCoordinator)

    // Asks for a sync of the library and returns at once. Nothing happens
    // while sync is off, without a library or while a delete can be undone;
    // an automatic request is dropped while the first sync after launch is
    // pending; requests during a run fold into one follow-up run.
    void requestSync(bool automatic);
    // Remembers `folder` as the folder target, reloads the sync state and
    // restarts the periodic sync. The target kind is left as it is.
    void chooseSyncFolder(const QString& folder);
    // The status text of the sync button: "Not synced yet", or "Last sync:
    // <short date and time>" and on a second line the last outcome.
    QString syncTooltip() const;
    // Builds a fresh engine for the current target and loads the library's
    // sync state from it (in the background); an empty state without one.
    void loadSyncState();
    // Cancels the periodic sync and, while sync is configured, starts it again.
    void restartSyncTimer();

    // MARK: Managed cloud (SyncCoordinator)

    // The signed-in account's id; none in every other account state.
    std::optional<QString> cloudAccountID() const;
    // "cloud:" and the signed-in account's id; none while signed out.
    std::optional<QString> cloudTargetID() const;
    // cloudTargetID() once the journal key record of that account is on this
    // computer; none otherwise.
    std::optional<QString> cloudReadyTargetID() const;
    // The base of the managed cloud's API: the cloud controller's override,
    // else a usable "--cloud-server" (https, or http to this machine only; a
    // bare address gains "api/v1/cloud"), else the service's own.
    QUrl cloudServerURL() const;
    // The managed cloud's provider chain for the signed-in account: the
    // write gate (open once the key is confirmed), the error monitor, the
    // encryption and the client, with target id "cloud:<account>". None while
    // signed out, without the account's key record, or while the sync state
    // must first be reset for a new key. Sends nothing over the network.
    std::optional<SyncTarget> makeCloudProvider();

    // MARK: AI routing (AppModelRouting.cpp)

    // Which way AI work goes now: the user's own keys, the product's proxy,
    // or waiting for the account.
    AIMode aiMode() const;
    // The clients for the current mode. Making a transcriber also tells the
    // routing observer (made with the first one) which mode was built.
    std::shared_ptr<Transcriber> makeTranscriber();
    std::shared_ptr<TextRefiner> makeRefiner();
    // Nothing while no assistant client serves the mode.
    std::shared_ptr<JournalAssistant> makeAssistant();
    // Sends the user where an entry waiting for the account can go on.
    void openPlanFix(PlanBlock block);
    // The loaded entries held by a sign-in block, in list order; with
    // `includeMissingKeys` also the failed ones whose error names a missing key.
    QStringList entriesWaitingForAccount(bool includeMissingKeys) const;
    // Watches the routing's inputs once the first transcriber was made.
    AIRoutingObserver* routingObserver() const { return m_routingObserver; }

    // MARK: Recording (AppModelRecording.cpp)

    // What every record control calls: starts a recording when the recorder
    // is idle, stops and saves it when recording or paused, and ignores the
    // press while a save is under way.
    QCoro::Task<> toggleRecording();
    // Starts a recording into the open library, refusing (with
    // recordingError or micDenied) without a library or a microphone. Call
    // it only while the recorder is idle.
    QCoro::Task<> startRecording();
    // Stops the running recording for `reason`, saves it as a new voice
    // entry and hands that to the pipeline. A recording under 1.5 s is
    // discarded unless the application is quitting; a failed save is
    // reported in recordingError and left in the recovery folder.
    QCoro::Task<> stopRecording(StopReason reason);
    // Pauses a recording, or resumes a paused one.
    void togglePause();
    // Throws the running recording away at once.
    void discardRecording();
    // Throws it away after asking, when more than 10 s were recorded: in the
    // floating panel when it is open, else in an alert.
    void requestDiscardRecording();
    // Shows or hides the floating recording panel: hidden without a running
    // or paused recording and while the user works in the main window; shown
    // when the main window is out of sight; else left as it is.
    void refreshRecordingHUD();
    // The panel's button: the main window with the home page.
    void openHomeFromHUD();
    // The operations above as the record controls and the floating panel
    // take them; each does nothing once the model is gone, as the panel may
    // outlive it.
    RecordingActions recordingActions();
    // What the floating panel shows and does, for showing it now.
    RecordingPanelInputs recordingPanelInputs();
    // What the power, wake and termination handlers and the recording test
    // switches use of the model; they do nothing once it is gone.
    RecordingSafety::Host recordingSafetyHost();
    // Shows the home page.
    void goHome();

    // MARK: Pipeline (AppModelPipeline.cpp)

    // The shared runner; none while no library is open.
    const std::shared_ptr<PipelineRunner>& runner() const { return m_runner; }
    // Replaces the shared runner with one made from the services chosen now
    // and the language setting. Runs in flight keep their runner, whose
    // events are still handled.
    void rebuildRunner();
    // Hands the entry to the shared runner on a worker, transcribing in
    // `languageHint` (none: the language setting's) when this starts its run,
    // and reads it back when the run ends, however it ended. Every run of a
    // library goes through the one runner, so an entry never runs twice at
    // once and a wake's cancel reaches every run.
    void process(const QString& id, const std::optional<QString>& languageHint = std::nullopt);
    // The main window exists, is shown, not minimised, on the current
    // desktop and exposed on screen.
    bool isMainWindowVisible() const;
    // Every stage reported per entry, in order; kept only under "--self-test-write".
    const QHash<QString, QList<PipelineStage>>& selfTestStages() const { return m_selfTestStages; }
    // Where the AI services are reached with the user's own keys.
    const QUrl& speechEndpoint() const { return m_speechEndpoint; }
    const QUrl& chatEndpoint() const { return m_chatEndpoint; }

    // Re-reads, off the GUI thread, which entries first arrived from the sync
    // target, and publishes them in remoteFirstIDs; overlapping calls are
    // coalesced. Never fails for the caller.
    void refreshOriginInfo();

    // MARK: Entry list, navigation, statistics and small operations
    // (AppModelEntries, AppModelNavigation, AppModelStats; the small
    // operations forward to their owners)

    // The loaded entry with this id; none when the index is stale.
    std::optional<Entry> entry(const QString& id) const { return m_entryList->entry(id); }
    // Lists the open library again, at once, and publishes what changed;
    // during the load only notes that the load must list again.
    void reloadEntries();
    // Puts one saved entry into the published list in its place, or takes a
    // deleted one out; every change to a single entry comes through here.
    void replace(const Entry& entry);
    // Every tag of the loaded entries exactly as stored, most used first,
    // equal counts in ascending order.
    QStringList allTags() const { return m_entryList->allTags(); }

    // Set the sidebar filter (never clear it) and ask the sidebar to reveal
    // the selection, even when the filter was already set.
    void filterByTag(const QString& tag);
    // A blank mood does nothing; a known word of either language becomes its
    // canonical mood, any other the trimmed word in lower case.
    void filterByMood(const QString& mood);
    void filterBySource(EntrySource source);
    void filterByOrigin(EntryOrigin origin);
    // The loaded entries after the search text and the filter, in the
    // search's order; computed on every call.
    QList<Entry> filteredEntries() const;
    // Selects the row `offset` rows away in the sidebar's order, clamped;
    // without a shown selection, the last row for offsets below 1, else the
    // first.
    void selectAdjacent(int offset);
    // Brings the main window forward, un-minimised and active, reopening it
    // through openMainWindowAction() when it was closed.
    void showMainWindow();
    // The first action of a menu bar or menu, depth first through submenus,
    // whose shortcut is exactly `shortcut`; none when no action has it.
    static QAction* menuItem(const QWidget* menu, const QKeySequence& shortcut);
    // Selects a tab of the open settings window by its label, compared
    // whole: the settings window is the visible window whose toolbar carries
    // an action labelled "General" in the interface language, one checkable
    // action per tab. True when that tab's action is already checked (it is
    // left alone) or, enabled, was triggered; false without such a window or
    // tab, or for a disabled one.
    static bool selectSettingsTab(const QString& label);
    // The settings window while it shows, told apart the same way; null
    // while it is hidden or was never made.
    static QWidget* settingsWindowForTest();
    // The labels of its tabs, in order.
    static QStringList settingsTabLabels(const QWidget& window);

    // Entries created at or after `since`, and of those the voice entries
    // and their talk time.
    EntryStats stats(const QDateTime& since) const;
    // Since the start of this week (the locale's first day) or this month.
    EntryStats weekStats() const;
    EntryStats monthStats() const;
    // "3 entries this week · 2 min"; none without an entry this week.
    std::optional<QString> homeStatsText() const;
    // The style the style picker opens on.
    AppStyle stylePickerInitialStyle() const;
    // Whether onboarding is on screen or still due at this launch, so the
    // style chooser must wait: computed on every call from showingOnboarding,
    // onboarding finished at this launch, the open store, "--show-onboarding",
    // "--library" and the onboarding-done setting; onboardingCoversStylePickerChanged
    // tells when the answer changes (AppModelOnboarding.cpp).
    bool onboardingCoversStylePicker() const;
    // The light paper colour of the style in force as "#RRGGBB".
    static QString resolvedPaperHex();

    // "1 word" or "%d words".
    static QString wordsText(qint64 count);
    // Moves the entry text size by `step`, kept within 13 to 22.
    void adjustBodyFontSize(double step);
    // The stored entry text size ("bodyFontSize", 16 when unset), as stored.
    static double bodyFontSize();
    // Whether the microphone may be used: there is an input device.
    static bool microphoneAccess();
    // Makes microphoneAccess() refuse, for tests and self-tests.
    static void setMicrophoneRefusedForTesting(bool refused);
    // Opens the desktop's sound settings, where the input device is chosen.
    void openMicrophoneSettings();
    // Whether a program that opens them is installed.
    static bool canOpenMicrophoneSettings();
    // Opens `page` in the web browser; where none takes it, says so over
    // `window` (the main window when null) with the address to copy.
    void openWebPage(const QUrl& page, QWidget* window = nullptr);
    // Delivers a key press and its release to the window's focus widget;
    // `queued` posts them instead, so they pass the application's event
    // filters once the caller returns to the event loop.
    static void sendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* window,
                        bool queued = false);

    // MARK: Composer (AppModelComposer.cpp)

    // Fills the composer and shows it, with the main window: `prefill`
    // replaces any text; without one an unsaved text stays, else the saved
    // draft comes back (with its date unless that lies in the future). A
    // composer not yet showing takes that date, or now. Nothing without a
    // library.
    void openComposer(const std::optional<QString>& prefill = std::nullopt);
    // Writes a pending draft now and waits until the draft store has written
    // everything queued: before the process ends and before the lock covers
    // the windows. Blocks only for the draft store's own queue.
    void flushDraft();
    // Writes every text typed and not saved yet, now: what the entry page's
    // editors hold (through editsDue for every entry) and the composer's
    // draft. Before the process ends, however it ends.
    void savePendingText();
    // Stores the composer's text as a written entry dated composerDate,
    // tidied when `tidy` says so (none: composerTidies()), closes the sheet,
    // selects the entry and sends it through the pipeline or asks for a
    // sync. None, changing nothing, without a library or for blank text; a
    // failed creation keeps the sheet, the text and the draft and shows
    // composerError.
    std::optional<Entry> saveComposer(std::optional<bool> tidy = std::nullopt);
    // Cancel: a blank composer closes at once; one with text saves its draft
    // now and asks before discarding (composerConfirmingDiscard).
    void requestCancelComposer();
    // Closes the composer and throws its text and draft away.
    void discardComposer();
    // Empties the composer's text and deletes its saved draft now.
    void clearComposerText();
    // Whether a save with no tidy choice is tidied: the setting is on and a
    // language-model key is present.
    bool composerTidies() const;

    // MARK: Journal export (AppModelExport.cpp)

    // Asks for a folder (with the layout and audio choices of the last
    // export, in `startIn` when given) and exports the whole journal there
    // in the background. With `alert` the outcome is shown in an alert;
    // otherwise only journalExportState tells. Nothing without a library or
    // while an export runs. Ends when the folder panel has closed, however
    // it was answered; the export itself goes on in the background.
    QCoro::Task<> chooseAndExportJournal(bool alert, const std::optional<QString>& startIn = std::nullopt);
    // Exports the whole journal into `folder` on a worker, publishing its
    // progress and outcome in journalExportState; throws what failed. Does
    // not wait for an export already running.
    QCoro::Task<JournalExportRunner::Outcome> exportAll(QString folder, ExportLayout layout,
                                                        bool includeAudio);
    // Asks where to save the entry (none: the selected one) as Markdown, in a
    // window-modal save panel, and writes it there.
    void exportEntry(const std::optional<QString>& id = std::nullopt);
    // Writes the entry's Markdown, as copyMarkdown gives it, to `path`
    // durably. A failure becomes the entry's notice and is logged; a success
    // clears that entry's notice.
    bool performExport(const Entry& entry, const QString& path);

    // MARK: Entry editing (AppModelEditing.cpp)
    // Each operation acts on a loaded entry and does nothing for an id that
    // is not loaded. A change that writes shows the saved mark for 2 s; a
    // failed write changes nothing shown but the entry's notice.

    // A title blank once trimmed of white space and line breaks is refused;
    // another is stored trimmed when it differs.
    void updateTitle(const QString& id, const QString& title);
    // Stores the text unchanged as the tidied text, unless it is the stored
    // tidied text or the text shown for the entry.
    void updateBody(const QString& id, const QString& text);
    // The same, but only over the stored texts `loaded` (raw and tidied)
    // that the editor started from, compared under the store's lock: a
    // version that sync or another writer put in place since then is never
    // written over. The stored entry is published when it had moved on, so
    // the page shows it at once.
    BodySave updateBody(const QString& id, const QString& text, const Transcript& loaded);
    // Appends the tag trimmed, without "#" at its ends and in lower case,
    // unless that leaves nothing or the entry has it already.
    void addTag(const QString& id, const QString& tag);
    // Removes every copy of exactly this tag (case counts).
    void removeTag(const QString& id, const QString& tag);
    void removeLastTag(const QString& id);
    // Sets or (with none) clears the language. On a finished entry not
    // edited since its processing, the processing time moves along, so the
    // change does not count as an edit by hand.
    void setLanguage(const QString& id, const std::optional<QString>& code);
    // The entry (none: the selected one) as Markdown on the clipboard, as
    // plain text, with the copied mark for 2 s.
    void copyMarkdown(const std::optional<QString>& id = std::nullopt);
    // Shows the entry's folder (none: the selected entry's) in the file manager.
    void showInFinder(const std::optional<QString>& id = std::nullopt);
    // The entry's audio file, only while it exists on disk.
    std::optional<QString> audioURL(const Entry& entry) const;
    // Whether sync is on and has recorded the entry's current revision.
    bool isSynced(const Entry& entry) const;
    // A finished entry changed more than 2 s after its processing finished.
    static bool isEditedAfterProcessing(const Entry& entry);

private:
    // Writes `mutate` through the store and puts the saved entry in the list;
    // false when nothing was written.
    bool edit(const QString& id, bool flash, const std::function<void(Entry&)>& mutate);
    void flashSaved(const QString& id);
    // Logs `logPrefix` with the error's description and sets the entry's
    // notice to `sentence`, a space and the error's sentence for the user.
    void reportEntryFailure(const QString& id, const QString& logPrefix, const QString& sentence,
                            const std::exception_ptr& failure);

public:
    // MARK: Delete with timed undo (AppModelDelete.cpp)

    // Asks for the confirmation of deleting the entry (none: the selected one).
    void requestDelete(const std::optional<QString>& id = std::nullopt);
    // Deletes the entry awaiting confirmation: it leaves the list at once,
    // its files stay, and the delete can be undone for 10 s, after which it
    // is made final. An earlier delete still undoable is made final first.
    void confirmDelete();
    // Brings the entry of the undoable delete back, selected.
    void undoDelete();
    // Makes the undoable delete final now: the entry's audio and photos are
    // removed and the deletion may sync. Before the library changes and
    // before the process ends.
    void finalizePendingDelete();

    // MARK: In-entry find (AppModelFind.cpp)

    // A find can start in the selected entry: the journal is unlocked, no
    // calendar, composer or journal-wide replace covers it, and the entry is
    // loaded and not being processed.
    bool canFindInEntry() const;
    // Brings the main window forward and asks the selected entry's editor to
    // open its find bar (with `replace`, the replace row too). Each press is
    // a new request; one no editor answers within 2 s is dropped.
    void findInEntry(bool replace);
    // The two above for the window's find commands, with what `canFindInEntry` follows.
    EntryFindActions entryFindActions();

    // MARK: Onboarding (AppModelOnboarding.cpp)
    //
    // The operations behind the onboarding sheet; they read and change the
    // shared OnboardingFlow, the settings, the account and a few flags here.

    // Prepares the flow when a sheet comes on screen; a flow already begun
    // is left as it is, so a rebuilt sheet keeps the user's step.
    void beginOnboarding();
    // The primary button of the current step (and Return): stores the look,
    // asks for a code or verifies it, moves on, asks for the microphone or
    // finishes.
    void onboardingPrimary();
    // Verifies the typed code; after a good one the account step shows the
    // signed-in state for the flow's pause and then moves on by itself.
    QCoro::Task<> onboardingVerify();
    void onboardingSkipSignIn();
    void onboardingBack();
    void onboardingGoToMicrophone();
    // Asks for the microphone once; a second call while asking does nothing.
    QCoro::Task<> onboardingAllowMicrophone();
    // Ends onboarding: the look is stored when none was, onboarding is
    // marked done and the sheet closes on the home page.
    void finishOnboarding();
    void refreshMicrophone();
    // The main window's sheets on screen now (test support).
    int visibleSheetCount() const;

    // MARK: Re-runs with undo (AppModelReruns.cpp)

    // A re-run the user asked for: refused for an entry being processed and,
    // to transcribe, for a typed one; a finished entry edited by hand waits
    // in pendingRerun for a confirmation, any other starts at once.
    void requestRerun(const QString& id, RerunMode mode,
                      const std::optional<QString>& languageHint = std::nullopt);
    // Snapshots what the re-run overwrites, resets the entry's processing and
    // hands it to the pipeline; the snapshot is offered as an undo for 30 s
    // once the re-run has finished.
    void rerun(const QString& id, RerunMode mode, const std::optional<QString>& languageHint = std::nullopt);
    // Puts the offered snapshot back, unless its entry is being processed again.
    void undoRerun();
    // Asks to transcribe the entry again in the language it has.
    void retranscribeInEntryLanguage(const QString& id);
    // Being processed: recorded, transcribing or refining, and not held for the account.
    static bool isBusy(const Entry& entry);

signals:
    void storeChanged();
    void libraryURLChanged();
    void libraryErrorChanged();
    void entriesChanged();
    void isLoadedChanged();
    void selectedIDChanged();
    void searchTextChanged();
    void showingCalendarChanged();
    void hudConfirmingDiscardChanged();
    void micDeniedChanged();
    void recordingErrorChanged();
    void recordingNoticeChanged();
    void transientHintChanged();
    void hasElevenLabsKeyChanged();
    void hasDeepSeekKeyChanged();
    void keysKeptForThisRunChanged();
    void hotkeyRegisteredChanged();
    void showingComposerChanged();
    void showingCommandPaletteChanged();
    void showingOnboardingChanged();
    void calendarMonthChanged();
    void calendarTrendsRequestChanged();
    void entryFindRequestChanged();
    void remoteFirstIDsChanged();
    void composerTextChanged();
    void composerDateChanged();
    void composerConfirmingDiscardChanged();
    void composerErrorChanged();
    void leftoverDraftSavedAtChanged();
    void pendingRerunChanged();
    void rerunUndoChanged();
    void processingStartedAtChanged();
    void monthExpandedChanged();
    void activeFilterChanged();
    void sidebarSectionsChanged();
    void sidebarResultCountChanged();
    void sidebarIsFilteredChanged();
    void sidebarRevealRequestChanged();
    void isSyncingChanged();
    void syncJustSucceededChanged();
    void syncStateChanged();
    void pendingDeleteIDChanged();
    void deleteUndoChanged();
    void actionNoticeChanged();
    void journalExportStateChanged();
    void settingsOpenRequestChanged();
    void savedFlashIDChanged();
    void copiedFlashIDChanged();
    void showingStylePickerChanged();
    void styleNoteShownChanged();
    void preferredColorSchemeChanged();
    void onboardingCoversStylePickerChanged();
    // The application came to the front, after the lock and the sync have
    // had their turn.
    void didBecomeActive();
    // After a publication changed what the sidebar shows: whether views
    // should animate into it.
    void sidebarPublished(bool animated);
    // The entry text size was changed by adjustBodyFontSize.
    void bodyFontSizeChanged();
    // Sent before the model decides on something that reads the entry's
    // stored text (a re-run request): views holding unsaved edits of it
    // write them now, before this signal returns. An empty id asks it of
    // every entry.
    void editsDue(const QString& id);

private:
    friend struct AppModelProbe;

    // The one assignment rule of observed properties: the value is stored
    // either way; observers hear of it only when it differs.
    template <class T> bool assign(T& field, const T& value, void (AppModel::*changed)())
    {
        return ObservedProperty::assign(*this, field, value, changed);
    }
    // A change in place: always tells.
    void raiseCounter(qint64& counter, void (AppModel::*changed)())
    {
        ObservedProperty::raise(*this, counter, changed);
    }

    // The account controller, reading the model through its host
    // (AppModelAccount.cpp).
    AccountController* makeAccount();

    // Construction, in order.
    void applyLaunchOverrides();
    void buildSecrets(const Services& services);
    // The sync's two owners with what they share with the model and the
    // model's reads and operations they are given (AppModelSync.cpp).
    CloudController* makeCloudController();
    void buildSync(Services& services);
    void applyRecordingLimits();
    void trackRecorderState();
    void relayRecordingSignals();
    void relaySidebarSignals();
    void relayComposerSignals();
    void relayEntryFeedbackSignals();

    // Runs `action` after `seconds` on the continuous clock, unless the
    // task is started again or cancelled first, or the model is gone:
    // timed hints and undos clear themselves this way.
    void runAfter(ModelTask AppModel::*task, double seconds, std::function<void()> action);

    // AI routing (AppModelRouting.cpp): makes the routing observer with the
    // first transcriber, else tells it which mode was just built.
    void attachRoutingObserver(const AIMode& builtMode);

    // Journal export (AppModelExport.cpp): runs the export and, with
    // `alert`, shows how it ended.
    QCoro::Task<> exportAndReport(QString destination, ExportLayout layout, bool includeAudio, bool alert);
    // At the first start: finishes, on a worker, what an export killed during
    // its swap left in the folder last exported to, so the folder holds the
    // previous export or the new one, whole.
    void recoverInterruptedExport();

    // Recording (AppModelRecording.cpp).
    void reportStopFailure(const std::exception_ptr& failure);
    void showTransientHint(const QString& text);
    void warmNetwork();

    // Pipeline (AppModelPipeline.cpp).
    std::shared_ptr<PipelineRunner> makeRunner(const std::optional<QString>& languageHint);
    void readEvents(const std::shared_ptr<PipelineEventStream>& events);
    void drainEvents(const std::shared_ptr<PipelineEventStream>& events);
    void handle(const PipelineEvent& event);
    void refresh(const QString& id);
    void offerUndoIfPending(const QString& id);

    // Library opening (AppModelLibrary.cpp).
    QString resolveLibraryURL();
    // A listing held for `hold` waits for releaseFirstLoad() that long at most.
    void openLibrary(std::optional<std::chrono::milliseconds> hold = std::nullopt);
    void reopenLibrary();
    void clearEntries();
    QCoro::Task<> loadLibrary(std::shared_ptr<EntryStore> store, qint64 generation, std::stop_token stop);
    QCoro::Task<> packListedTexts(std::shared_ptr<EntryStore> store, qint64 generation, QList<Entry> shown,
                                  std::stop_token stop);
    void readKeyPresenceNow();
    QCoro::Task<> readKeyPresenceInBackground(quint64 request);
    QCoro::Task<> probeKeyring(std::shared_ptr<KeychainSecretStore> keychain);
    void setStore(std::shared_ptr<EntryStore> store);
    void setLibraryURL(const std::optional<QString>& value)
    {
        assign(m_libraryURL, value, &AppModel::libraryURLChanged);
    }
    void setLibraryError(const std::optional<QString>& value)
    {
        assign(m_libraryError, value, &AppModel::libraryErrorChanged);
    }
    void setKeyPresence(bool elevenLabs, bool deepSeek);
    void setRemoteFirstIDs(const QSet<QString>& value);

    // Operations of other parts of the model that the opening calls.
    QCoro::Task<> launchWork();

    // Onboarding (AppModelOnboarding.cpp): the cover's inputs are watched,
    // and the launch presents the sheet only while the journal is open.
    void watchOnboardingCover();
    void recheckOnboardingCover();
    QCoro::Task<> presentOnboardingWhenUnlocked(double delay);
    void scheduleOnboardingAdvance();

    // Start and launch work (AppModelStart.cpp).
    QCoro::Task<> reloadEntriesInBackground();
    void trackLaunchSnapshots();
    void publishLiveRecordings();
    void applyFirstOptions();
    void failWithoutEntries();
    void applySecondOptions();
    // Runs `action` `seconds` later on the model's clock in a task of its
    // own that nothing cancels; never before the caller returns.
    void afterLaunch(double seconds, std::function<void()> action);
    void resumeInBackground();

    // System observers (AppModelObservers.cpp).
    void installActivationObserver();
    void installWindowObservers();
    void installNetworkMonitor();
    void installWakeObserver();
    void appDidBecomeActive();
    void systemDidWake();
    void networkChanged(bool up);
    void resumePendingWork(const QString& reason);
    bool hasPendingEntries() const;

    // AI routing (AppModelRouting.cpp).
    ProviderAuth proxyAuth() const;
    std::function<std::optional<double>(const QString& audioURL)> audioDurationLookup() const;
    // Entry list and sidebar publishing (AppModelEntries.cpp).
    struct RowChanges {
        // New, changed and removed rows together.
        qsizetype count = 0;
        bool samePositions = true;
        // New entries found in the loaded list.
        qsizetype matched = 0;
        // Per position of the new list: found and equal in every field.
        QList<bool> unchanged;
    };
    RowChanges changedRowCount(const QList<Entry>& list) const;
    // `reusing`: rows built beforehand, taken for equal entries.
    void applyEntries(const QList<Entry>& list, const SidebarEntryInfos& reusing);
    void publishEntries(const QList<Entry>& list, const QHash<QString, qsizetype>& index,
                        SidebarEntryInfos infos, bool animated, const QStringList& changedInPlace);
    void dropMissingSelection();

    // Members in declaration order; the comments name what each holds.
    AppSettings& m_settings;
    std::shared_ptr<ModelClock> m_clock;
    std::shared_ptr<PublishingSecretStore> m_secrets;
    // The layer after the keyring that holds what it would not take.
    std::shared_ptr<InMemorySecretStore> m_keptForThisRun;
    bool m_keysKeptForThisRun = false;
    RecordingSession* m_recording;
    AudioPlayerController* m_player;
    const LaunchOptions m_launchOptions;
    std::shared_ptr<EntryStore> m_store;
    std::optional<QString> m_libraryURL;
    std::optional<QString> m_libraryError;
    EntryList* m_entryList;
    bool m_showingCalendar = false;
    // True until the first look-up, so nothing warns of a missing key before
    // the answer is known.
    bool m_hasElevenLabsKey = true;
    bool m_hasDeepSeekKey = true;
    bool m_hotkeyRegistered = false;
    bool m_showingComposer = false;
    bool m_showingCommandPalette = false;
    bool m_showingOnboarding = false;
    std::optional<QDateTime> m_calendarMonth;
    qint64 m_calendarTrendsRequest = 0;
    AppLock* m_appLock;
    AskController* m_ask;
    DayClock* m_dayClock;
    ReflectionsController* m_reflections;
    ImportController* m_importer;
    AttachmentsController* m_attachments;
    JournalThisController* m_journalThis;
    TagManagerController* m_tagManager;
    FindReplaceController* m_findReplace;
    EntryFeedback* m_entryFeedback;
    int m_entryFindSerial = 0;
    ModelTask m_entryFindTask;
    AccountController* m_account;
    PermissionsController* m_permissions;
    DiagnosticsController* m_diagnostics;
    UpdatesController* m_updates;
    CloudController* m_cloud;
    AdvancedSettingsState* m_advancedSettings;
    ComposerState* m_composer;
    std::optional<PendingRerun> m_pendingRerun;
    std::optional<QString> m_pendingDeleteID;
    std::optional<DeleteUndo> m_deleteUndo;
    std::optional<JournalExportState> m_journalExportState;
    qint64 m_settingsOpenRequest = 0;
    QPointer<QWidget> m_mainWindow;
    std::shared_ptr<Dialogs> m_dialogs;
    std::shared_ptr<FloatingPanels> m_floatingPanels;
    std::shared_ptr<WindowVisibilityProbe> m_mainWindowProbe;
    std::function<void()> m_openMainWindowAction;
    QList<QMetaObject::Connection> m_windowObservers;
    std::shared_ptr<PipelineRunner> m_runner;
    std::optional<QString> m_scopedLibraryURL;
    bool m_started = false;
    ModelTask m_transientHintTask;
    ModelTask m_copiedFlashTask;
    ModelTask m_rerunUndoTask;
    ModelTask m_deleteUndoTask;
    QHash<QString, RerunUndo> m_pendingUndos;
    QMetaObject::Connection m_activationObserver;
    ModelTask m_savedFlashTask;
    GlobalHotkeyService* m_hotkeys;
    QHash<QString, QList<PipelineStage>> m_selfTestStages;
    qint64 m_localChanges = 0;
    qint64 m_libraryGeneration = 0;
    ModelTask m_loadTask;
    ModelTask m_packTask;
    // The first listing while it waits for releaseFirstLoad().
    std::function<void()> m_heldLoad;
    bool m_reloadAfterLoad = false;
    // The sidebar's state and the rows of the listed entries.
    SidebarState* m_sidebar;
    QDateTime m_launchedAt;
    // Sync runs, triggers and targets; made in the body, before the library opens.
    SyncCoordinator* m_sync = nullptr;
    // The network reachability watcher once installed.
    std::shared_ptr<NetworkReachability> m_pathMonitor;
    bool m_networkUp = true;
    bool m_resumeWhenOnline = false;
    QMetaObject::Connection m_wakeObserver;
    bool m_showingStylePicker = false;
    bool m_styleNoteShown = false;

    // Beside the table: which key look-up may still publish (a newer one
    // supersedes an older one still running), the colour scheme and the
    // onboarding cover last announced, and how desktop programs are started.
    quint64 m_keyPresenceRequest = 0;
    // The keychain answers the GUI thread from memory: the secrets are read
    // on a worker, which also publishes them to the log's redaction.
    bool m_secretsReadInBackground = false;
    std::optional<ColorScheme> m_announcedColorScheme;
    bool m_announcedOnboardingCover = false;

    // AI routing and the account's device id.
    AIRoutingObserver* m_routingObserver = nullptr;
    std::shared_ptr<DeviceIDStore> m_deviceIDKeychain;
    std::function<bool(const QString&, const QStringList&)> m_startDetached;
    std::function<bool(const QUrl&)> m_openURL;
    std::function<std::shared_ptr<ComposerDrafts>(const QString&)> m_makeDrafts;
    std::shared_ptr<JournalExportRunner> m_exportRunner;

    // The pipeline's workers: where runs wait on the services, and the stop
    // that cancels them when the model goes. The event streams of the
    // runners whose events are still to be handled.
    QUrl m_speechEndpoint;
    QUrl m_chatEndpoint;
    std::stop_source m_pipelineStop;
    QThreadPool m_pipelineJobs;
    QList<std::shared_ptr<PipelineEventStream>> m_eventStreams;

    // What the launch work's worker reads while the window goes on: the ids
    // of the recordings the recorder holds or the model is still saving, and
    // the id of the delete that can still be undone. Published on every
    // change. The injected hot-key backend and network reachability.
    std::shared_ptr<SharedSnapshot<QSet<QString>>> m_liveRecordings =
        std::make_shared<SharedSnapshot<QSet<QString>>>();
    std::shared_ptr<SharedSnapshot<std::optional<QString>>> m_undoableDelete =
        std::make_shared<SharedSnapshot<std::optional<QString>>>();
    std::shared_ptr<NetworkReachability> m_network;
};

} // namespace jg
