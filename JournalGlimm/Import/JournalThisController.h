#pragma once

#include "JournalCore/Import/VoiceMemosFolder.h"
#include "JournalCore/Import/VoiceMemosIndex.h"

#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>

class QFileSystemWatcher;

namespace jg {

class AppModel;
class EntryStore;
class JournalThisBridge;
class PreferencesStore;

// Inbound capture: "journalglimm:" links, text and audio files handed over
// by the desktop, each turned into an entry, a draft, a recording or a shown
// entry. One for the process, made with the model over the standard
// preferences; AppModel::start() hands it the model. Requests that arrive
// before the first start wait for it; after it they run one at a time in
// arrival order. GUI thread only.
//
// Its watch side (JournalThisWatch.cpp) turns recordings that appear in a
// watched folder into voice entries: those already there at the first look
// are left alone, a new one is imported once it has kept its size and date
// for `stableSeconds`. What was dealt with is kept per library in
// VoiceMemosIndex.
class JournalThisController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool voiceMemosEnabled READ voiceMemosEnabled WRITE setVoiceMemosEnabled NOTIFY
                   voiceMemosEnabledChanged)
    Q_PROPERTY(bool watchProblemIsPermission READ watchProblemIsPermission NOTIFY watchProblemChanged)
    Q_PROPERTY(int importedThisSession READ importedThisSession NOTIFY importedThisSessionChanged)

public:
    static constexpr QLatin1StringView enabledKey{"journalThis.voiceMemosEnabled"};
    static constexpr QLatin1StringView folderPathKey{"journalThis.voiceMemosFolderPath"};
    static constexpr QLatin1StringView folderBookmarkKey{"journalThis.voiceMemosFolderBookmark"};

    explicit JournalThisController(std::shared_ptr<PreferencesStore> defaults, QObject* parent = nullptr);
    ~JournalThisController() override;

    // Called by every AppModel::start(); only the first replays what waited.
    void start(AppModel* model);

    JournalThisBridge& bridge() const { return *m_bridge; }

    // Whether record and import links ask first. Only the self-test clears it.
    bool confirmsExternalActions() const { return m_confirmsExternalActions; }
    void setConfirmsExternalActions(bool value) { m_confirmsExternalActions = value; }

    // A link arrived: handled in turn once started, else kept until then.
    void receive(const QString& link);
    // Shared text and audio files from the desktop, in turn like links.
    void receiveText(const QString& text);
    void receiveRecordings(const QStringList& files);

    // Parses one link and acts on it; the id of the entry written, imported
    // or shown, else none.
    QCoro::Task<std::optional<QString>> handle(QString link);
    // Asks the user whether a link may go ahead (window-modal, "Continue"
    // the default, Escape cancels); yes without asking when confirmations
    // are off.
    QCoro::Task<bool> confirmExternalAction(QString message, QString informativeText);
    // Opens the composer with the text added to what it holds.
    void openDraft(const QString& text);
    // Writes a typed entry; its id, or none when none was written. A text
    // that could not be written is never dropped silently: the user is told,
    // and with a library open it waits in the composer.
    std::optional<QString> saveText(const QString& text);
    // Copies an audio file into the library as a new voice entry (the file
    // stays where it is) and starts its processing. Dated `createdAt`, else
    // recordingDate(); with `select` the entry is selected and shown.
    QCoro::Task<std::optional<QString>> importAudio(QString path, std::optional<QDateTime> createdAt,
                                                    bool select);

    // The date a recording was made: its voice-memo name's, else the file's
    // birth time, else its modification time, else now.
    static QDateTime recordingDate(const QString& path);
    // The local time a voice-memo name ("20240501 101530 Walk.m4a") carries;
    // none for another name or a time more than a minute after `now`.
    static std::optional<QDateTime> voiceMemoNameDate(const QString& name,
                                                      const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Whether the file is audio, by its content, else by its name.
    static bool isAudio(const QString& path);
    // Whether the path names a regular file (links followed) that opens for
    // reading. Never blocks on a FIFO or a device; call it off the GUI thread.
    static bool isReadableFile(const QString& path);
    // Why the file cannot become a voice entry, as the user reads it; none
    // when it is a readable file whose audio decodes. Blocks while it reads
    // the file: off the GUI thread.
    static std::optional<QString> importRefusal(const QString& path);
    // Text from outside as it may be stored: without NUL and the other
    // control characters, tabs and line breaks kept.
    static QString inboundText(const QString& text);

    // Nothing waits and nothing runs.
    bool isIdle() const { return m_pending.isEmpty() && !m_draining; }

    // The watch of a Voice Memos folder; everything runs on the GUI thread.
    bool voiceMemosEnabled() const { return m_voiceMemosEnabled; }
    // Stores a changed value and sets the watch up again.
    void setVoiceMemosEnabled(bool enabled);
    // The folder the user chose; none means the default one.
    std::optional<QString> customFolder() const { return m_customFolder; }
    // The chosen folder, else the default one, else none.
    std::optional<QString> voiceMemosFolder() const;
    // There is no Voice Memos app here, so no folder to fall back on.
    static std::optional<QString> defaultVoiceMemosFolder() { return std::nullopt; }
    // The folder chosen earlier, by its bookmark (refreshed in `defaults`
    // when stale), else by its stored path.
    static std::optional<QString> storedFolder(PreferencesStore& defaults);
    // Why the watch cannot work, one sentence; none while all is well.
    std::optional<QString> watchProblem() const { return m_watchProblem; }
    bool watchProblemIsPermission() const { return m_watchProblemIsPermission; }
    int importedThisSession() const { return m_importedThisSession; }
    // What the settings say under the watch's switch.
    QString caption() const;

    // How long a new recording must stay unchanged, and how often the folder
    // is looked at without an event; read at each use.
    double stableSeconds() const { return m_stableSeconds; }
    void setStableSeconds(double seconds) { m_stableSeconds = seconds; }
    double rescanSeconds() const { return m_rescanSeconds; }
    void setRescanSeconds(double seconds) { m_rescanSeconds = seconds; }

    // A window-modal folder panel; a chosen folder goes to setFolder.
    void chooseFolder();
    // Stores the folder (none forgets the choice) and sets the watch up again.
    void setFolder(const std::optional<QString>& folder);
    // Ends any watch and, once started with the watch on, sets up a new one.
    void applyWatch();
    // Asks for a look at the watched folder; one runs at a time, and asks
    // made during it make one more.
    void scan(const QString& reason);
    // Shows the folder in the file manager, where its permissions are.
    void openPrivacySettings();

    // How the folder is listed; the real listing unless a test says else.
    void setFolderLister(VoiceMemosFolder::Lister lister) { m_lister = std::move(lister); }
    // The file calls the index is read and written with; the real ones
    // unless a test says else (a full disk, say).
    void setIndexFileCalls(std::shared_ptr<const FileSystemCalls> calls) { m_indexCalls = std::move(calls); }
    bool isScanning() const { return m_scanning; }
    // Passes over the folder made since the start, each ended (also the
    // ones that found nothing to do).
    qint64 finishedScans() const { return m_finishedScans; }
    // Recordings whose import is running.
    qsizetype runningImports() const { return m_importing.size(); }

signals:
    // A queued request finished (tests and the self-test wait on it).
    void requestFinished();
    // The last queued request finished and nothing waits.
    void becameIdle();
    void voiceMemosEnabledChanged();
    void customFolderChanged();
    void watchProblemChanged();
    void importedThisSessionChanged();
    void scanFinished();

private:
    struct Request {
        enum class Kind { link, text, recordings };
        Kind kind;
        QString text;
        QStringList files;
    };

    void installLinkHook();
    void enqueue(Request request);
    QCoro::Task<> drain();
    QCoro::Task<> run(Request request);
    QCoro::Task<> waitForLibrary();
    QCoro::Task<> recordFromLink();
    QCoro::Task<> startRecording();
    QCoro::Task<std::optional<QString>> importLinkedFile(QString path);
    std::optional<QString> showEntry(const QString& id);
    void selectAndShow(const QString& id);
    void reportUnsavedText(const QString& text, const QString& reason);
    void tellRefusal(const QString& sentence);

    // A new recording waiting to stay unchanged.
    struct Candidate {
        qint64 size = 0;
        std::optional<QDateTime> modified;
        double since = 0;
    };
    // What a scan's worker found: the listing and the index of the library.
    struct ScanFindings;
    // A recording found ready, as the scan saw it.
    struct ReadyMemo {
        QString path;
        QString name;
    };

    QCoro::Task<std::optional<QString>> importAudioInto(std::shared_ptr<EntryStore> store, QString path,
                                                        std::optional<QDateTime> createdAt, bool select);
    void stopWatch();
    void setWatchProblem(const std::optional<QString>& problem, bool isPermission);
    QCoro::Task<> runScans(QString reason);
    QCoro::Task<> scanOnce();
    void decide(const ScanFindings& findings, const QString& libraryRoot);
    void firstLook(VoiceMemosIndex index, const QList<VoiceMemosFolder::Entry>& recordings,
                   const QString& libraryRoot);
    void reportListingFailure(const VoiceMemosFolder::Listing& listing);
    bool isKnown(const VoiceMemosIndex& index, const QString& libraryRoot, const QString& key) const;
    void remember(const QString& libraryRoot, const QString& key, const VoiceMemosIndex::Item& item);
    void saveWithSessionItems(VoiceMemosIndex index, const QString& libraryRoot);
    QCoro::Task<> rescanLoop(quint64 generation, std::stop_token stop);
    QCoro::Task<> followUp(quint64 generation, quint64 id, std::stop_token stop);
    void importMemo(const ReadyMemo& memo);
    QCoro::Task<> runImport(ReadyMemo memo, std::shared_ptr<EntryStore> store);
    double continuousSeconds() const;
    const FileSystemCalls& indexCalls() const;
    QDateTime wholeSecondsNow() const;

    bool m_voiceMemosEnabled = false;
    std::optional<QString> m_customFolder;
    std::optional<QString> m_watchProblem;
    bool m_watchProblemIsPermission = false;
    int m_importedThisSession = 0;
    double m_stableSeconds = 3.0;
    double m_rescanSeconds = 60.0;
    VoiceMemosFolder::Lister m_lister = VoiceMemosFolder::list;
    std::shared_ptr<const FileSystemCalls> m_indexCalls;
    QFileSystemWatcher* m_source = nullptr;
    std::optional<QString> m_watchedFolder;
    std::stop_source m_watchStop;
    // The pending follow-up scan's id; 0 when none waits.
    quint64 m_followUp = 0;
    quint64 m_lastFollowUp = 0;
    QHash<QString, Candidate> m_candidates;
    QSet<QString> m_importing;
    quint64 m_watchGeneration = 0;
    bool m_scanning = false;
    bool m_scanAgain = false;
    qint64 m_finishedScans = 0;
    // Per library root, every key this watch imported or left alone this
    // session. An index write can fail (a full disk); without these a
    // recording whose record was lost would be imported again at every scan.
    // The next write that succeeds carries them.
    QHash<QString, QMap<QString, VoiceMemosIndex::Item>> m_sessionItems;

    bool m_confirmsExternalActions = true;
    QPointer<AppModel> m_model;
    std::shared_ptr<PreferencesStore> m_defaults;
    JournalThisBridge* m_bridge;
    bool m_started = false;
    bool m_draining = false;
    QList<Request> m_pending;
};

} // namespace jg
