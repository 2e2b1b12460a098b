#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Sync/SyncProgress.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalCore/Sync/SyncReport.h"
#include "JournalCore/Sync/SyncState.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

class EntryStore;
class SyncRunScratch;

// Keeps one open library and one sync target in step, both ways. One call of
// sync() is one run: it lists the target and the library, visits every entry
// id once from the oldest to the newest, lets the per-entry work settle each,
// keeps "sync-state.json" up to date along the way and returns a report. An
// engine serves one store and one target for its life and runs one sync at a
// time; the application builds a new engine for every run.
class SyncEngine final {
public:
    using Clock = std::function<QDateTime()>;
    // Called on the run's thread between entries.
    using ProgressCallback = std::function<void(const SyncProgress&)>;
    // The listed objects of one entry by their name inside the entry's remote
    // folder: "entry.json", "entry.md", "audio.m4a", "attachments/<name>".
    using RemoteFiles = QHash<QString, RemoteObject>;
    // The target's objects per entry id.
    using RemoteGrouping = QHash<QString, RemoteFiles>;

    static constexpr QLatin1String stateFileName{"sync-state.json"};
    // The only prefix a run lists on the target.
    static constexpr QLatin1String remotePrefix{"entries/"};
    // Entries visited between two saves of the state in the middle of a run.
    static constexpr int stateBatchSize = 50;
    // Seconds since the last sync before coming to the front starts one.
    static constexpr double activationMinimumInterval = 60;

    // An entry's comparable version.
    struct Version {
        qint64 revision = 0;
        QDateTime updatedAt;
        bool deleted = false;

        bool operator==(const Version&) const = default;

        static Version of(const Entry& entry);
        // Nothing when the record does not say whether it is a tombstone: such
        // a record never stands in for a version.
        static std::optional<Version> of(const SyncedRecord& record);
    };

    // The comparison terms of the per-entry decision. Instants within the same
    // millisecond are equal in all three (SyncTime::same).
    //
    // A side changed since the last agreement when there is no record (null),
    // or its revision or change time differs from the record's.
    static bool changed(const Version& side, const SyncedRecord* record);
    // The local version wins by the later change time, or with equal times by
    // the revision, a tie going to the local side.
    static bool wins(const Version& local, const Version& remote);
    // Equal revisions and change times.
    static bool identical(const Version& first, const Version& second);

    // `stateURL` defaults to "sync-state.json" in the store's root folder;
    // `clock` to the current UTC time; `fileSystem` (the calls the state file
    // is read and written with) to the real ones. Reads and tests nothing.
    SyncEngine(std::shared_ptr<EntryStore> store, std::shared_ptr<SyncProvider> provider,
               std::optional<QString> stateURL = std::nullopt, std::optional<QString> targetID = std::nullopt,
               Clock clock = {}, const FileSystemCalls* fileSystem = nullptr);
    ~SyncEngine();

    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    const QString& stateURL() const { return m_stateURL; }
    const std::optional<QString>& targetID() const { return m_targetID; }

    // One run; blocks, so call it on a worker thread. Throws JournalError::sync
    // "A sync is already running" while another run of this engine is under
    // way, the listing's error when the target cannot be listed, and
    // JournalError::cancelled() once `stop` is requested (checked between
    // entries and passed to every call to the target; unsaved records are
    // saved first). Every other failure becomes a line of the report.
    SyncReport sync(const ProgressCallback& progress = {}, std::stop_token stop = {});

    // The state file as the engine uses it: read with recovery from its
    // backup, and fresh (no records) when neither copy reads or the file
    // describes another target. A state without a target takes the engine's.
    // Never fails.
    SyncState loadState() const;

    // The listing grouped per entry id. Keys that are not
    // "entries/<year>/<id>/<name>" or "entries/<year>/<id>/attachments/<photo>"
    // with a valid id in its own year folder, a plain name and a valid photo
    // name are left out silently.
    static RemoteGrouping groupRemoteObjects(const QList<RemoteObject>& listing);

    // Whether the application coming to the front should start a run: when
    // enabled, configured and not already syncing, and the last sync is
    // unknown, in the future, or more than `minimumInterval` seconds ago.
    static bool shouldSyncOnActivation(const QDateTime& now, const std::optional<QDateTime>& lastSyncAt,
                                       bool isSyncing, bool configured, bool enabled, double minimumInterval);

    // "entries/<year>/<id>/<name>": where an entry's file lives on every target.
    static QString remoteKey(const QString& entryID, const QString& name);

private:
    friend struct SyncEngineProbe;

    // The per-entry work of one run for one id: what the target listed for
    // it, its scratch folder, and what the work found out on the way.
    class EntryPass {
    public:
        EntryPass(QString id, SyncRunScratch& runScratch, RemoteFiles remoteFiles, bool localExisted,
                  std::stop_token stop);

        QString id;
        RemoteFiles remoteFiles;
        // The library listed the entry when the run began.
        bool localExisted = false;
        // The remote entry.json: as listed, then as an upload reported it.
        std::optional<RemoteObject> remoteJSON;
        std::optional<Version> remoteVersion;
        // The decoded remote entry.json, fetched at most once per pass.
        std::optional<Entry> remoteEntry;
        // The photo names known to be on the target after this pass.
        std::optional<QStringList> attachmentsPresent;
        // A write to the target was skipped because writes were refused.
        bool skippedWrites = false;
        // The run's stop request, for every call to the target.
        std::stop_token stop;

        // The entry's scratch folder, created on first use. Throws
        // JournalError::storage.
        QString scratch();
        bool scratchCreated() const { return m_scratchCreated; }
        // Removes the scratch folder; failures are ignored.
        void cleanUp();

        // The listed photos by name ("attachments/" taken off), computed once.
        const RemoteFiles& remoteAttachments() const;
        // The target holds the audio, always looked for as "audio.m4a".
        bool remoteHasAudio() const;

    private:
        SyncRunScratch* m_runScratch;
        bool m_scratchCreated = false;
        mutable std::optional<RemoteFiles> m_remoteAttachments;
    };

    // Thrown by the per-entry work when it must write to the target while the
    // target refuses writes; the run counts the entry as pending.
    struct WritesPaused : std::exception {
        const char* what() const noexcept override { return "writes to the target are paused"; }
    };

    using EntryWork = std::function<void(const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                                         SyncReport& report)>;

    // The per-entry decision. It may replace the id's record (only through
    // setRecord) and raise the report's four counters, never its errors or
    // pending count; it throws WritesPaused, the cancellation, or any error
    // of the target, the store or decoding unchanged.
    void syncEntry(const std::optional<Entry>& local, EntryPass& pass, SyncState& state, SyncReport& report);

    // The remote entry.json of the pass, fetched into its scratch folder and
    // decoded once per pass; it must carry the pass's id.
    Entry remoteEntry(EntryPass& pass);
    // Turns the local entry into a tombstone of the remote version, keeping
    // its texts, and deletes its photos. Returns the stored entry.
    Entry adoptRemoteVersion(const Entry& local, const Version& remote);
    // The only writer of records: the new record of the pass's id after a
    // transfer or settlement succeeded. Never fails.
    static void setRecord(const Version& version, bool audioUploaded, const EntryPass& pass,
                          SyncState& state);

    // Writes the state file; a failure becomes a "sync-state: " line of the
    // report. Returns whether the write succeeded.
    bool saveState(const SyncState& state, SyncReport& report) const;

    // Takes the running flag for one run and gives it back at every end.
    class RunningFlag;

    std::shared_ptr<EntryStore> m_store;
    std::shared_ptr<SyncProvider> m_provider;
    QString m_stateURL;
    std::optional<QString> m_targetID;
    Clock m_clock;
    const FileSystemCalls* m_fileSystem;
    // The provider itself when it gates writes.
    SyncWriteGating* m_writeGating;
    EntryWork m_syncEntry;

    // Guards m_running only; never held while the run waits on the target.
    std::mutex m_lock;
    bool m_running = false;
};

} // namespace jg
