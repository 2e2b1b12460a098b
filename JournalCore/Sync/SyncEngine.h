#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncProgress.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalCore/Sync/SyncReport.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalCore/Sync/SyncStateFile.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <utility>
#include <vector>

namespace jg {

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
    // The largest remote entry.json a run takes in. Entries are far smaller:
    // a larger one is broken or hostile, and is refused without being read.
    static constexpr qint64 maxRemoteEntryBytes = 16 * 1024 * 1024;
    // The folder inside an entry's remote folder where a damaged entry.json
    // is kept before the library's version replaces it:
    // "entries/<year>/<id>/damaged/entry.<stamp>.<8 hex>.json". Every target
    // takes the key. A run never reads or moves such a copy; it deletes it
    // with the rest of the entry's files once the entry is deleted.
    static constexpr QLatin1String damagedFolderName{"damaged"};
    // Seconds a listed photo that no record names is taken for another
    // library's photo on its way, whose record follows: after that it is a
    // leftover of a run that never finished, which any upload of the entry
    // may remove.
    static constexpr qint64 unnamedPhotoLifetimeSeconds = 24 * 60 * 60;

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

    // The kinds of write a run makes to the library, each checked under the
    // store's lock against what the decision read (EntryStore::EntryMovedOn).
    enum class LibraryWrite {
        newVersion,     // a downloaded version with its files
        deletion,       // a remote deletion adopted
        conflictCopy,   // a losing version kept beside its entry
        mediaFile,      // a photo or recording the entry lacks
        tombstoneMedia, // what is left of a deleted entry's media removed
    };
    // Called on the run's thread with the entry id after the per-entry
    // decision and just before each of its writes to the library: where a
    // test lets an edit land between the two.
    using LibraryWriteHook = std::function<void(const QString& entryID, LibraryWrite write)>;

    // Which version of an entry a photo reconciliation serves.
    enum class AttachmentDirection {
        upload,   // the local version is being published
        download, // the target's version is being adopted
        settled,  // both sides hold the same version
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
    // and the run's scratch files are read and written with) to the real
    // ones; `beforeLibraryWrite` to nothing. Reads and tests nothing.
    SyncEngine(std::shared_ptr<EntryStore> store, std::shared_ptr<SyncProvider> provider,
               std::optional<QString> stateURL = std::nullopt, std::optional<QString> targetID = std::nullopt,
               Clock clock = {}, const FileSystemCalls* fileSystem = nullptr,
               LibraryWriteHook beforeLibraryWrite = {});
    ~SyncEngine();

    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    const QString& stateURL() const { return m_stateURL; }
    const std::optional<QString>& targetID() const { return m_targetID; }

    // One run; blocks, so call it on a worker thread. Throws JournalError::sync
    // "A sync is already running" while another run of this engine is under
    // way; waits while another engine runs on the same library (a library
    // is synced by one run at a time, or each would write from what it read
    // before the other wrote). Throws the listing's error when the target
    // cannot be listed, and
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
    // "entries/<year>/<id>/<name>", "entries/<year>/<id>/attachments/<photo>"
    // or "entries/<year>/<id>/damaged/<copy>" with a valid id in its own
    // year folder, a plain name and a valid photo or copy name are left out
    // silently.
    static RemoteGrouping groupRemoteObjects(const QList<RemoteObject>& listing);

    // Whether the application coming to the front should start a run: when
    // enabled, configured and not already syncing, and the last sync is
    // unknown, in the future, or more than `minimumInterval` seconds ago.
    static bool shouldSyncOnActivation(const QDateTime& now, const std::optional<QDateTime>& lastSyncAt,
                                       bool isSyncing, bool configured, bool enabled, double minimumInterval);

    // "entries/<year>/<id>/<name>": where an entry's file lives on every target.
    static QString remoteKey(const QString& entryID, const QString& name);

    // The entry as a tombstone is published: its id, times, revision, source,
    // client and duration, and nothing of its words, tags, mood or media.
    static Entry redactedTombstone(const Entry& entry);

    // The name an entry's audio has in its folder and on the target: its
    // record's, or "audio.m4a" without one.
    static QString audioFileName(const Entry& entry);
    // The recording the record names, if it names one.
    static std::optional<QString> namedAudioFileName(const Entry& entry);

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
        // The library's entry as the decision being carried out read it
        // (null when it had none): what every write to the library expects
        // to find there still.
        const Entry* local = nullptr;
        // The files a download brings for the version it installs, put in
        // place together with its record.
        QList<EntryStore::IncomingFile> incomingFiles;
        // The run's stop request, for every call to the target.
        std::stop_token stop;
        // The damaged remote entry.json was kept aside in this pass.
        bool damagedRecordKept = false;
        // The version the library last agreed with the target on, as its
        // record tells it (its deletion left unset); none without a record.
        std::optional<Version> agreed;
        // That version's vector (VersionVector); empty when it has none.
        VersionVector agreedVersionVector;
        // Listed photos that no record of this library says are on the
        // target whole: on a target that flushes in batches, what a run cut
        // off by a power failure left there before its flush. An upload
        // sends them again rather than naming them.
        QSet<QString> unconfirmedPhotos;
        // The photos the version this library last agreed on had on the
        // target, as its record tells them: names an upload of the entry
        // may remove once its version no longer lists them.
        QStringList agreedPhotos;
        // The photo objects this pass stored, by name, as the target
        // reported them: the only photos named by no record that the pass
        // knows to be its own.
        QHash<QString, RemoteObject> sentPhotos;

        // The entry's scratch folder, created on first use. Throws
        // JournalError::storage.
        QString scratch();
        bool scratchCreated() const { return m_scratchCreated; }
        // Removes the scratch folder; failures are ignored.
        void cleanUp();
        // Forgets what an abandoned decision found out about the library and
        // the target's entry.json, for the entry to be decided again; the
        // remote entry fetched stays.
        void startOver();
        // As startOver, with `listed` as the entry's remote files now: the
        // target changed under the decision, so nothing fetched stays.
        void startOver(RemoteFiles listed);
        // The listed object of one of the entry's remote files, if any: what a
        // write of that file expects to replace.
        std::optional<RemoteObject> listed(const QString& name) const;

        // A pass for the rest of this entry's work once the run has moved
        // on: the same listing and findings, without a scratch folder yet.
        EntryPass continuation() const;

        // The listed photos by name ("attachments/" taken off), computed once.
        const RemoteFiles& remoteAttachments() const;
        // The listed object of the photo `name`, looked up under its key in
        // the entry's listed files: a run in step asks about every photo.
        const RemoteObject* listedPhoto(const QString& name) const;
        // The names of the listed photos that `entry` does not list, in
        // order; none for an entry in step.
        QStringList unlistedPhotos(const Entry& entry) const;
        // The target holds an audio file of this name (audioFileName), the
        // name it is written and read under.
        bool remoteHasAudio(const QString& fileName) const;

    private:
        SyncRunScratch* m_runScratch;
        bool m_scratchCreated = false;
        mutable std::optional<RemoteFiles> m_remoteAttachments;
    };

    // An upload to a target that flushes in batches: its entry files wait
    // for the flush that makes its photos and audio durable, so no
    // entry.json ever names a file a power cut could still tear; its record
    // waits for the flush after that.
    struct HeldUpload {
        Entry local;
        EntryPass pass;
        bool audioUploaded = false;
    };

    // Thrown by the per-entry work when it must write to the target while the
    // target refuses writes; the run counts the entry as pending.
    struct WritesPaused : std::exception {
        const char* what() const noexcept override { return "writes to the target are paused"; }
    };

    // Thrown by the per-entry work when a photo or recording fetched from the
    // target does not hold what the version records of it (size, digest):
    // nothing of it is installed, and the run counts the entry as pending
    // until the target holds the right bytes.
    struct MediaDoesNotMatch : std::exception {
        explicit MediaDoesNotMatch(QString name) : name(std::move(name)) {}
        const char* what() const noexcept override { return "a fetched file does not match its record"; }
        QString name;
    };

    using EntryWork = std::function<void(const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                                         SyncReport& report)>;

    // The per-entry decision. It may replace the id's record (only through
    // setRecord) and raise the report's four counters, never its errors or
    // pending count; it throws WritesPaused, the cancellation, or any error
    // of the target, the store or decoding unchanged. When the library's
    // entry changes between a decision and its write, the entry is decided
    // again from what the library holds now; when a file of the entry on the
    // target changes between the listing and a write over it (another
    // library's run got there first), the entry's remote folder is listed
    // again and the entry decided anew. A few times at most: then
    // EntryMovedOn or RemoteObjectChanged is thrown and the next run takes
    // it up.
    void syncEntry(const std::optional<Entry>& local, EntryPass& pass, SyncState& state, SyncReport& report);
    // Lists the entry's remote folder again and starts the pass over from
    // what it holds now: a write found a file of it changed since the run's
    // listing.
    void startOverFromTarget(EntryPass& pass);
    // One decision and the transfer it chooses.
    void decideEntry(const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                     SyncReport& report);
    // Calls the hook before a write to the library.
    void announceLibraryWrite(const EntryPass& pass, LibraryWrite write) const;

    // Both sides live and neither a clear case for one transfer: a conflict,
    // or one changed side whose version loses on time.
    // `remoteDescends`: the remote version's ancestry names the agreed one.
    void settleLiveVersions(const Entry& local, const Version& remote, const SyncedRecord* agreed,
                            bool localChanged, bool remoteChanged, bool remoteDescends, EntryPass& pass,
                            SyncState& state, SyncReport& report);
    // The remote version was written over the agreed one by a library that
    // never saw it: the library's version stands and is published again,
    // the remote one kept as a conflict copy.
    void keepOverwrittenVersion(const Entry& local, EntryPass& pass, SyncState& state, SyncReport& report);
    // How the target's version stands to the version agreed here.
    enum class Lineage {
        unknown,  // nothing tells
        descends, // made after the agreed version
        forked,   // written over the agreed version without having seen it
        behind,   // a version the agreed one was made after, written again
    };
    // By the version vectors when both versions have one; else, for records
    // of versions that kept none, by the remote version's list of ancestors.
    static Lineage lineageOf(const Entry& remote, const SyncedRecord& agreed);
    // The ancestry a version published in this pass carries: its own, the
    // agreed version and the target's version the pass decided over. Still
    // written for the versions of the application that judge by it.
    static QStringList publishedAncestry(const Entry& entry, const EntryPass& pass);
    // The vector a version published in this pass carries: every count of
    // the entry's own vector, the agreed version's and the target's version
    // the pass decided over, with this library's raised by one.
    VersionVector publishedVersionVector(const Entry& entry, const EntryPass& pass) const;
    // The remote version as the library keeps it. The target's vector stays
    // in the record of the version, not in the library's copy, so a library
    // that publishes a version never writes its copy again for it. Only
    // counts the record cannot keep stay in the copy: a version without a
    // vector (its writer keeps none) takes those of the library's copy and
    // the agreed version, so that this library's next publication counts on
    // from them rather than from nothing again.
    static Entry keptVersion(const Entry& remote, const EntryPass& pass);
    // Gives the library's entry the ancestry its published version carries,
    // while the library still holds that version, so that its next edit
    // descends from what the target was told.
    void keepPublishedAncestry(const Entry& local, const EntryPass& pass);
    // Copies of the entry's record that an earlier pass kept aside as
    // damaged but that read now as a version of the entry (an object read
    // while it was still being written): each becomes a local conflict copy
    // and leaves the target. Returns how many. A copy of a version the
    // entry has passed by the vectors, its own or that of the version now
    // `agreed`, leaves the target without a copy.
    int recoverKeptAside(EntryPass& pass, const SyncedRecord* agreed);
    // The remote version is overwritten by the local one after it was kept
    // as a conflict copy with its media.
    void keepLocalOverConflict(const Entry& local, EntryPass& pass, SyncState& state);
    // The local version is kept as a conflict copy with its media, then the
    // remote one is downloaded over it.
    void keepRemoteOverConflict(const Entry& local, EntryPass& pass, SyncState& state);
    // Conflict copies that keep the losing version's audio and photos: of a
    // local version, its library files (the target's object of the same
    // name where a library file does not hold the recorded bytes); of a
    // remote version, what the library holds of the same files, else what
    // the target holds, fetched into the pass's scratch folder first.
    void writeLocalConflictCopy(const Entry& local, EntryPass& pass);
    void writeRemoteConflictCopy(const Entry& remote, const Entry& local, EntryPass& pass);

    // Download and upload of one whole entry. The file that makes a version
    // visible (entry.json) is written last on either side, files it no
    // longer lists are removed after it, and the record is written only when
    // everything succeeded.
    void download(const Entry& remote, EntryPass& pass, SyncState& state);
    void upload(const Entry& local, EntryPass& pass, SyncState& state);
    // The end of an upload once its media are durable: the entry files, and
    // the photos no longer listed removed. Its record follows once these
    // are durable as well.
    // An entry's two files as the target gets them, with the version they
    // publish; rendered ahead of their upload by a settle of held uploads.
    struct EntryFiles {
        Entry published;
        QByteArray markdown;
        QByteArray json;
    };
    EntryFiles renderEntryFiles(const Entry& entry, const EntryPass& pass) const;
    void placeEntryFiles(const Entry& local, EntryPass& pass, std::optional<EntryFiles> files = std::nullopt);
    // Before a save, one flush of the target stands for two steps: it makes
    // durable the media of the uploads held since the last save and the
    // entry files placed at the last save. The latter are recorded, the
    // former's entry files placed, to be recorded at the next save. Returns
    // whether everything written so far is durable; a failed flush becomes
    // a "sync-state: " line, and nothing later in the run is recorded as
    // saved.
    bool settleUploads(SyncState& state, SyncReport& report);
    bool flushTarget(SyncReport& report);
    // The library's photos and recordings as they were when the run listed
    // the library, looked at on several threads while the target lists: a
    // run in step asks about every one of them. Each look answers only the
    // first question about its file; a decision taken again looks afresh.
    struct EntryMediaLook {
        std::optional<bool> recordingExists;
        QHash<QString, std::optional<EntryStore::FileIdentity>> photos;
    };
    // By entry id: no path needs to be made for a file that is in step.
    using MediaLooks = QHash<QString, EntryMediaLook>;
    static MediaLooks lookAtMedia(const EntryStore& store, const QList<Entry>& entries);
    // A photo's identity (EntryStore::fileIdentity) and whether anything is
    // at the entry's recording's path, from the run's looks first.
    std::optional<EntryStore::FileIdentity> localPhoto(const QString& entryID, const QString& name);
    bool localRecordingExists(const Entry& entry);

    // Counts a failed entry as pending or as an error line of the report.
    void countFailure(const QString& entryID, const std::exception_ptr& error, SyncReport& report) const;
    // entry.md, then entry.json (the redacted form for a tombstone); keeps
    // what the target reports of the new entry.json as the pass's listing.
    // `files` are the entry's as rendered for this pass, when they were.
    void uploadEntryFiles(const Entry& entry, EntryPass& pass,
                          std::optional<EntryFiles> files = std::nullopt);
    // Every listed remote photo of the entry, then its local photo folder.
    void deleteAllAttachments(const QString& entryID, EntryPass& pass);
    // The listed remote photos the entry no longer lists that are known to
    // be no other library's work in progress: named by `namedBefore` (the
    // record the entry's upload replaced) or by the version last agreed on,
    // stored by this pass, or left over long ago.
    void deleteUnlistedAttachments(const Entry& entry, EntryPass& pass, const QStringList& namedBefore = {});
    // Every listed remote file of a deleted entry beside its entry.json,
    // entry.md and photos: its audio, whatever its name was, and the damaged
    // records kept aside.
    void deleteRemoteMedia(EntryPass& pass);
    // Uploads one file of the entry over the object the pass saw under its
    // name (nothing when it saw none); RemoteObjectChanged when the target
    // holds something else there now.
    std::optional<RemoteObject> uploadOver(EntryPass& pass, const QString& name, const QString& sourcePath,
                                           const QString& contentType);
    // The same for bytes in memory.
    std::optional<RemoteObject> uploadBytesOver(EntryPass& pass, const QString& name, const QByteArray& bytes,
                                                const QString& contentType);
    // Records what an upload over `name` stored, and returns it.
    static std::optional<RemoteObject> noteStored(EntryPass& pass, const QString& name,
                                                  std::optional<RemoteObject> stored);
    // Whether the fetched remote entry.json names the media file `name`
    // with another digest than `sha256`: the object of that name on the
    // target then holds other bytes than the local file.
    static bool remoteRecordsOtherBytes(const EntryPass& pass, const QString& name,
                                        const std::optional<QString>& sha256);
    // Removes a remote object, or, while the target refuses writes, leaves it
    // and marks the pass as having skipped a write.
    void deleteRemote(const QString& key, EntryPass& pass);
    bool writesAllowed() const;

    // At least one side is a tombstone: deletions win over live versions,
    // and a live version edited since the last sync survives as a conflict
    // copy.
    // `remoteDescends`: the remote version's ancestry names the agreed one,
    // so a live remote version over an agreed tombstone was made after it.
    void reconcileTombstone(const Entry& local, const Version& remote, bool localChanged, bool remoteChanged,
                            bool inSync, bool remoteDescends, EntryPass& pass, SyncState& state,
                            SyncReport& report);

    // Brings the photos the entry lists into line between the library and
    // the target; leaves the names on the target in pass.attachmentsPresent.
    void reconcileAttachments(const Entry& entry, AttachmentDirection direction, EntryPass& pass);
    // Brings the audio into line and writes the entry's record.
    void reconcileAudio(const Entry& local, EntryPass& pass, SyncState& state);
    // Fetches one remote file of the entry into the pass's scratch folder
    // ("" or a subfolder) and returns its path there.
    QString fetchToScratch(EntryPass& pass, const QString& remoteName, const QString& subfolder,
                           const QString& fileName);
    // As fetchToScratch, for a photo or recording a version records with
    // `byteSize` (checked from 1 byte) and `sha256` (when recorded):
    // MediaDoesNotMatch when the fetched bytes are other ones.
    QString fetchRecordedMedia(EntryPass& pass, const QString& remoteName, const QString& subfolder,
                               const QString& fileName, qint64 byteSize,
                               const std::optional<QString>& sha256);
    // Before the local version goes out: each of its photos whose name the
    // target's record gives to other bytes is renamed to a free name, in the
    // library and in the record, so the upload never replaces a photo that
    // the target's version still names. Returns the entry as stored now.
    Entry renamePhotosTakenOnTarget(const Entry& local, EntryPass& pass);
    // Whether the target holds, under `photo`'s name, an object that is
    // not known to hold the photo: one the target's record gives to other
    // bytes, or one no record names (another library's photo on its way,
    // or a copy cut short) whose bytes are not the photo's. The record is
    // fetched, and an unnamed object of the photo's size too, since neither
    // a name nor a size says whose photo an object is.
    bool photoNameTaken(EntryPass& pass, const AttachmentInfo& photo);
    // What the target's record names under a photo's name, nothing when the
    // target has no record or one that does not read.
    std::optional<AttachmentInfo> remoteRecordOfPhoto(EntryPass& pass, const QString& name);
    // Whether the listed object under `remoteName` holds the bytes of that
    // digest and size: fetched into the pass's scratch folder and hashed
    // when the size matches.
    bool remoteObjectHolds(EntryPass& pass, const QString& remoteName, qint64 byteSize,
                           const QString& sha256);
    // Where the bytes a version records of one photo can be found, for a
    // conflict copy of it: the library's file of that name, or another of
    // the entry's library files with the same digest, else the target's
    // object of that name or another of the photo's size, fetched into
    // `scratchFolder` and checked. Nothing when none holds them.
    std::optional<QString> findRecordedPhoto(EntryPass& pass, const AttachmentInfo& photo,
                                             const QList<AttachmentInfo>& libraryPhotos,
                                             const QString& scratchFolder);
    // Whether a listed photo that no record names is old enough to be a
    // leftover rather than another library's photo on its way.
    bool isLeftOver(const RemoteObject& object) const;
    // Whether the listed photo `name`, named by no record, holds the bytes
    // of a photo this library keeps of the entry (in `entry` or a conflict
    // copy): one that went out with a version that lost, which no other
    // library's record will name. Fetched and hashed only when a kept photo
    // has its size.
    bool holdsPhotoKeptHere(EntryPass& pass, const Entry& entry, const QString& name);

    // The remote entry.json of the pass, fetched and decoded once per pass;
    // it must carry the pass's id and name only media files the library may
    // store.
    Entry remoteEntry(EntryPass& pass);
    // The bytes of the remote entry.json, held in memory only; refused above
    // maxRemoteEntryBytes before anything is fetched when the listing tells
    // the size, and as soon as the limit is passed otherwise.
    QByteArray fetchRemoteEntryJSON(EntryPass& pass);
    // Whether an error of fetching the remote entry.json says that the
    // object itself cannot be opened or read as a record, rather than that
    // the fetch failed or the record is one this build must not overwrite:
    // bytes that are not JSON, a record without a field every version has,
    // an object over maxRemoteEntryBytes, or bytes the target reports as
    // damaged (SyncProviders::isDamagedContent). A field of another type or
    // an enumeration text this build does not know may come from a later
    // version, and an id or media name the library refuses is not damage.
    static bool isDamagedRecord(const std::exception_ptr& error) noexcept;
    // Whether the entry's entry.md, written with its entry.json, reads: the
    // proof that a record the target reports damaged is not merely read
    // with the wrong key. Rethrows only the run's cancellation.
    bool remoteMarkdownReads(EntryPass& pass);
    // Stores the remote entry.json as it is under damagedFolderName, once
    // per pass, before a version of the library replaces it. Throws
    // WritesPaused while the target refuses writes.
    void keepDamagedRecordAside(EntryPass& pass);
    // Turns the local entry into a tombstone of the remote version, keeping
    // its texts, and deletes its photos, while the library still holds that
    // local entry (EntryStore::EntryMovedOn otherwise). Returns the stored
    // entry.
    Entry adoptRemoteVersion(const Entry& local, const Version& remote);
    // Deletes the local audio file of that name, when given, and the
    // attachments folder of an entry that is a tombstone in the library,
    // once empty.
    void removeDeletedMedia(const EntryPass& pass, const std::optional<QString>& audioFileName);
    // The only writer of records: the new record of the pass's id after a
    // transfer or settlement succeeded. Never fails.
    static void setRecord(const Version& version, bool audioUploaded, const EntryPass& pass,
                          SyncState& state);

    // Writes the state file unless this engine's last write put the same
    // state there; a failure becomes a "sync-state: " line of the report.
    // The target's writes are flushed and held uploads settled first, so no
    // record outlives a write it stands for; the `last` save of a run
    // records every upload of the run. Returns whether the file now holds
    // the state.
    bool saveState(SyncState& state, SyncReport& report, bool last = false);

    // Takes the running flag for one run and gives it back at every end.
    class RunningFlag;
    // Holds the library for one run, waiting while a run of another engine
    // holds it.
    class LibraryTurn;
    // How many runs wait for their turn on the library with this root.
    static int runsWaitingFor(const QString& libraryRoot);

    std::shared_ptr<EntryStore> m_store;
    std::shared_ptr<SyncProvider> m_provider;
    QString m_stateURL;
    std::optional<QString> m_targetID;
    // This library's id as its counts in version vectors are kept under.
    QString m_libraryKey;
    Clock m_clock;
    const FileSystemCalls* m_fileSystem;
    // The provider itself when it gates writes.
    SyncWriteGating* m_writeGating;
    EntryWork m_syncEntry;
    LibraryWriteHook m_beforeLibraryWrite;

    // The state the last run of this engine wrote at its end, while the file
    // is known to hold it: cleared by any later save, so a failed one writes
    // again next time, and by a run that reads something else back. Touched
    // only by the running run.
    std::optional<SyncState> m_savedState;
    // The bytes the running run last wrote to the file, while it holds
    // them; no other writer touches the file while the run has the library.
    QByteArray m_savedBytes;
    // The records as the last encoding of the state laid them out: rendered
    // while a run lists both sides, so that its saves render only the
    // records it changed. Touched only by the running run.
    SyncStateFile::RenderedRecords m_renderedRecords;
    // The running run's looks at the library's media, used up as asked.
    MediaLooks m_mediaLooks;
    // The running run's uploads waiting for a flush of the target, in the
    // order they were visited; used only while the target holds its writes.
    bool m_holdUploads = false;
    std::vector<HeldUpload> m_heldUploads;
    // Uploads whose entry files were placed at the last save, waiting for
    // the next flush before they are recorded.
    std::vector<HeldUpload> m_placedUploads;
    // Set when the target failed to flush its writes during the running
    // run: its later flushes could succeed without those writes on disk, so
    // nothing more of the run is recorded.
    bool m_flushFailed = false;

    // Guards m_running only; never held while the run waits on the target.
    std::mutex m_lock;
    bool m_running = false;
};

} // namespace jg
