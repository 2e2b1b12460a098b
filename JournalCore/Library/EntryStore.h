#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/FileSystemCalls.h"
#include "JournalCore/Library/MediaIntents.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <stop_token>
#include <thread>

namespace jg {

class LibraryLock;

// The identity of a library, stored as "library.json" in its root.
struct LibraryInfo {
    qint64 schemaVersion = 1;
    QUuid libraryId;
    QDateTime createdAt;

    bool operator==(const LibraryInfo&) const = default;
    QJsonObject toJson() const;
    // All three keys are required; any schemaVersion is accepted.
    static LibraryInfo fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// What a store is made of besides its folder. The defaults are the real thing;
// tests and benchmarks replace single parts.
struct EntryStoreOptions {
    // The calls every entry and library file is read and written with; null
    // means the real POSIX calls.
    const FileSystemCalls* fileSystem = nullptr;
    // Processors a full scan may use; 0 means the machine's active processors.
    int processorCount = 0;
    // Makes a candidate id for a new entry; empty means EntryID::make in the
    // time zone asked for (the system's for the store's own new entries) with
    // a random suffix.
    std::function<QString(const QDateTime& createdAt)> makeEntryID;
    // The current time (UTC), against which the age of what a crash left
    // behind is measured; empty means the system clock.
    std::function<QDateTime()> now;
};

// The one owner of an open library folder: its layout, its identity file and
// every entry in it. Shared by std::shared_ptr between the application, the
// pipeline and sync. One non-recursive lock is held for the whole of each
// public operation (file work included), so operations are atomic with respect
// to each other; only exists() and conflictCopies() read without it.
//
// While a store is open, the library folder carries an advisory lock, so a
// second Journal Glimm process cannot write the same library at the same time.
// Stores of one process share that lock and may be opened side by side.
//
// A kill at any moment leaves the library readable: entry.json is the record
// and is replaced atomically; entry.md is derived from it and rewritten when
// missing or older; a new entry folder is filled under a hidden temporary
// name and renamed into place whole; a purged folder is renamed aside before
// it is deleted. The first listing of each store starts a look through the
// library in the background that removes the temporary files and folders
// (our own names, older than a minute) a crash left, and rewrites stale
// renderings. It reads folders without the store's lock and takes the lock
// only for each removal or rewrite, after checking again that it is still
// due. A media file is written into, renamed in or removed from an entry
// folder that is in place only under a note of the intent (MediaIntents)
// written durably beforehand (a new entry's folder appears whole or not at
// all, and needs none), so the clean-up also settles, once a note is older
// than a minute, what a cut-off photo change, delete or download left: of
// the noted files it removes those that the entry's record does not name,
// in synced entries and others alike, and nothing else. A file no note
// speaks of is never removed, whatever its name.
// Closing the store stops the clean-up where it is; the next opening
// finishes it.
// After a clean close (see LibraryLock) it looks only into the entry folders
// changed since the last complete clean-up; after a crash, through them all.
class EntryStore final {
public:
    static constexpr QLatin1String entryFileName{"entry.json"};
    static constexpr QLatin1String markdownFileName{"entry.md"};
    static constexpr QLatin1String defaultAudioFileName{"audio.m4a"};
    static constexpr QLatin1String libraryFileName{"library.json"};
    static constexpr QLatin1String entriesFolderName{"entries"};
    static constexpr QLatin1String recoveryFolderName{"recovery"};
    static constexpr QLatin1String attachmentsFolderName{"attachments"};
    // The import index's folder; the clean-up after a crash looks through it.
    static constexpr QLatin1String importsFolderName{"imports"};

    // Opens the library in `rootURL`, creating the folder, "entries",
    // "recovery" and "library.json" as needed. An unreadable library.json (and
    // backup) is quarantined and replaced by a new identity. Throws
    // JournalError::storage when a folder cannot be created, the library is
    // open in another process, or a new library.json cannot be written.
    explicit EntryStore(const QString& rootURL, EntryStoreOptions options = {});
    ~EntryStore();

    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // MARK: Library folder

    // The folder with symbolic links resolved; every other path derives from it.
    const QString& rootURL() const { return m_rootURL; }
    const QString& entriesURL() const { return m_entriesURL; }
    const QString& recoveryFolderURL() const { return m_recoveryFolderURL; }
    const QString& libraryFileURL() const { return m_libraryFileURL; }
    const LibraryInfo& libraryInfo() const { return m_libraryInfo; }
    // The mark of this library that the photo names it makes up for an
    // existing entry carry ("image-3-5f0c1a2e.png"): the first eight
    // hexadecimal digits of its id, in lower case.
    QString photoNameSuffix() const;

    // The client label new entries carry: the override bound on this thread,
    // else the process-wide launch value (absent until the application sets it).
    static std::optional<QString> defaultClient();
    // Sets the process-wide launch value.
    static void setDefaultClient(const std::optional<QString>& client);
    // The override bound on the calling thread, if any.
    static std::optional<QString> clientOverride();

    // Binds a client override on the calling thread for its lifetime and
    // restores the previous binding afterwards. Bind it only around work that
    // stays on one thread (not across a coroutine suspension), since other
    // work on that thread would see it too.
    class ClientOverrideBinding {
    public:
        explicit ClientOverrideBinding(std::optional<QString> client);
        ~ClientOverrideBinding();
        ClientOverrideBinding(const ClientOverrideBinding&) = delete;
        ClientOverrideBinding& operator=(const ClientOverrideBinding&) = delete;

    private:
        std::optional<QString> m_previous;
    };

    // Path builders. None touches the file system or takes the lock. Each
    // throws JournalError::invalidEntryID for an id that is not valid and the
    // contained-path errors for names that would leave their folder.
    QString entryFolderURL(const QString& entryID) const;
    QString entryFileURL(const QString& entryID) const;
    QString markdownURL(const QString& entryID) const;
    // The entry's recorded audio name, or "audio.m4a" without an audio record.
    QString audioURL(const Entry& entry) const;
    // Also refuses ("Invalid file name: " + name) the names the entry folder
    // keeps for itself: the record, its rendering and their backups, the
    // attachments folder, the quarantine folder and conflict copies.
    QString audioURL(const QString& entryID, const QString& fileName) const;
    QString attachmentsFolderURL(const QString& entryID) const;
    // Refuses a name that AttachmentName::isValid rejects first, with
    // "Invalid attachment name: " + name.
    QString attachmentURL(const QString& entryID, const QString& fileName) const;

    // MARK: Entries

    // The entry, from the cache or its entry.json (recovering from the backup).
    // Throws invalidEntryID, entryNotFound, contained-path errors and
    // JournalError::storage when the file exists but cannot be read now.
    Entry load(const QString& entryID);
    // Every entry, newest first (creation time, then id, both descending).
    // Never fails: unreadable folders and entries are left out. The first
    // listing of a store reads only the records; the clean-up of what a crash
    // left runs after it in the background (see waitUntilTidied).
    QList<Entry> listAll(bool includeDeleted = false);
    // The tombstones alone, in the listing's order: for a caller that looks
    // only at them, without the listing with tombstones being made and kept.
    QList<Entry> listTombstones();
    // Packs the long texts of the entries listed as they were read (see
    // Entry::packTexts), in batches, at the calling thread's lowest
    // priority: a listing is read with its texts as they are in the
    // records, which holds them in memory at up to twice the size they are
    // held in once packed. Entries are values, so a text is swapped for its
    // packed form, equal to it, only in the store's own listing and only
    // while it is the text read; a list handed out earlier keeps its texts
    // (take the listing again to share the packed ones). False when `stop`
    // ended it early. A blocking call for a worker thread.
    bool packTexts(std::stop_token stop = {});
    // Returns once the clean-up after a crash that the first listing (or
    // reload) started has finished or was stopped; at once when none was
    // started. Safe from any thread but the clean-up's own.
    void waitUntilTidied();
    // Empties the cache and reads every entry again.
    void reload();
    // Whether the entry's entry.json or its backup is on disk. No lock, no cache.
    bool exists(const QString& entryID) const;
    // Saves a new entry; "Entry already exists: " + id when it is cached or on disk.
    Entry create(const Entry& entry);
    // Writes entry.json (with backup) and entry.md; returns the entry as stored.
    // Once entry.json is in place the save has succeeded: a failure to write
    // entry.md is logged, and the rendering is rewritten at the next save of
    // the entry or the next opening. An entry without a folder gets one that
    // appears whole, with entry.json in it, or not at all.
    Entry save(const Entry& entry);
    // Applies `mutate` to the stored entry, keeps its id and client, adds one
    // to the revision, sets updatedAt and saves. Nothing is written when
    // `mutate` throws.
    Entry update(const QString& entryID, const QDateTime& now, const std::function<void(Entry&)>& mutate);
    // A locked change that is bookkeeping rather than an edit (pipeline stages,
    // partial texts, failure notes): `revision` and `updatedAt` stay as they
    // are, since sync compares them. When `mutate` returns false nothing is
    // written and the result is empty. Fails as update does.
    std::optional<Entry> change(const QString& entryID, const std::function<bool(Entry&)>& mutate);
    // Turns the entry into a tombstone: saved first, then the files its record
    // named are removed (its audio, or "audio.m4a" of a voice entry without
    // an audio record, and its photos), and the attachments folder once it is
    // empty. Other files in the folder are a person's and stay. Once the
    // tombstone is saved the delete has happened: a named file that cannot be
    // removed then is logged and left to the clean-up at a later opening.
    Entry markDeleted(const QString& entryID, const QDateTime& now);
    // Removes the entry folder with everything in it; no tombstone remains.
    // The folder is first renamed aside in one step, so a crash during the
    // removal can never bring back an older revision from a leftover backup.
    void purge(const QString& entryID);

    // MARK: New entries

    // A new voice entry at stage recorded with the file stored as "audio.m4a".
    // With `move` the source is consumed, but only once the entry is on disk:
    // the audio is linked (or copied) into the new folder and the source
    // removed after the folder is in place, so a crash at any moment leaves
    // the audio at its source, in a complete entry, or in both. When anything
    // fails the source is where it was and no entry folder is left.
    Entry importAudio(const QString& sourcePath, const QDateTime& createdAt, double duration, bool move,
                      const std::optional<QString>& client);
    // A new written entry, at stage refining when `tidy`, else done with a
    // fallback title. "The entry is empty" for blank text.
    Entry createText(const QString& text, const QDateTime& createdAt, bool tidy,
                     const std::optional<QString>& client);
    // What a new entry brings besides its record (createWithFiles).
    struct NewEntryFiles {
        // Copied into the entry's folder as `audioFileName`; the record's
        // audio then names it, with its size.
        std::optional<QString> recordingPath;
        QString audioFileName = QString(defaultAudioFileName);
        // Completes the record from the copy of the recording in the new,
        // still hidden folder (its hash, its length); throwing fails the
        // entry. Runs under the store's lock.
        std::function<void(Entry& entry, const QString& recordingCopy)> describeRecording;
        // Added as images in this order, stamped with the entry's updatedAt.
        QStringList photoPaths;
    };
    struct NewEntryResult {
        Entry entry;
        // The photos left out, by their position in photoPaths, with why.
        QList<QPair<qsizetype, std::exception_ptr>> failedPhotos;
    };
    // Creates `entry` (new, without attachments) together with its recording
    // and photos: all of it is filled into a hidden folder and renamed into
    // place in one step, so a crash leaves the whole entry or none of it. A
    // photo that cannot be staged or copied is left out and named in the
    // result; the entry is made without it. Throws what create() throws, and
    // the errors of copying the recording and of describeRecording; nothing of
    // the entry is left then.
    NewEntryResult createWithFiles(Entry entry, const NewEntryFiles& files);
    // The size in bytes of the file, 0 when it cannot be read.
    static qint64 fileSize(const QString& path);
    // A fresh id for an entry created at `createdAt`, its time written in
    // `timeZone`: one that no entry of the store holds and no file or folder
    // of the library uses yet. Writers that fill an entry folder themselves
    // before create() take their id here. Throws invalidEntryID for a
    // malformed candidate and "Could not allocate an entry id" after 20 taken
    // ones in a row.
    QString allocateEntryID(const QDateTime& createdAt, const QTimeZone& timeZone);

    // MARK: Photos

    // Adds a photo: the file is placed under a noted intent, then the record
    // names it. A kill in between leaves a file the next opening removes.
    Entry addAttachment(const QString& sourcePath, const QString& entryID,
                        const std::optional<QString>& fileName, const QString& kind, const QDateTime& now);
    // Removes a photo: under a noted intent the record stops naming it, then
    // the file goes. A file that cannot be removed yet goes at a later opening.
    Entry removeAttachment(const QString& entryID, const QString& fileName, const QDateTime& now);

    // MARK: Sync

    // Put a downloaded file in place. The new file replaces the old one in a
    // single rename, so the old file stays until the new one is complete; a
    // download on another file system is copied and flushed beside the target
    // first. The source is consumed on success and kept on failure.
    void installAudio(const QString& sourcePath, const QString& entryID, const QString& fileName);
    void installAttachment(const QString& sourcePath, const QString& entryID, const QString& fileName);
    // Deletes every photo file of the entry not in `keeping` (hidden names
    // stay); returns the removed names in ascending order.
    QStringList pruneAttachmentFiles(const QString& entryID, const QSet<QString>& keeping);
    void removeAudio(const Entry& entry);
    void removeAttachmentFiles(const QString& entryID);
    // The files of the version a conflict copy keeps, each given as a file
    // that holds it now: the audio its record names, and its photos by name.
    struct ConflictCopyMedia {
        std::optional<QString> audioPath;
        QHash<QString, QString> attachmentPaths;
    };
    // Where the files `version` names would be in its entry folder: its
    // audio, and its photos whose names may be stored. Reads nothing; a
    // name no path may be built from is left out.
    ConflictCopyMedia mediaInFolder(const Entry& version) const;
    // Writes the entry as "conflict-<stamp>.json" (or "-2", "-3", … when
    // taken) in its folder and returns the path. Its media go first into the
    // folder of the same name ending in ".media" instead of ".json", laid out
    // as an entry folder (the audio, "attachments/<name>"): linked where the
    // file system allows, else copied; a given file that does not exist is
    // passed over, and the given files stay where they are. Nothing of the
    // library ever prunes these files. Throws invalidEntryID, and the path
    // errors of audioURL and attachmentURL for names that may not be stored.
    QString writeConflictCopy(const Entry& entry, const QDateTime& stamp,
                              const ConflictCopyMedia& media = {});
    // The media folder of a conflict copy (whether or not it exists).
    static QString conflictCopyMediaFolder(const QString& copyPath);
    // The entry's conflict copies in name order. No lock.
    QStringList conflictCopies(const QString& entryID) const;
    // "yyyyMMddTHHmmssSSSZ" in UTC.
    static QString compactStamp(const QDateTime& instant);

    // MARK: Sync writes checked against what sync read

    // Sync decides from an entry as it read it and writes to the library
    // later, while the user may go on editing. Each operation below compares,
    // under the lock, the entry stored now with the one the decision read
    // (`expected`; absent when the library had none, an unreadable entry
    // counting as none) and throws EntryMovedOn, with nothing written, when
    // they differ; a file it would replace is compared the same way with the
    // identity the decision saw. The entry is then decided again from what
    // the library holds now, so an edit made meanwhile is never overwritten.
    struct EntryMovedOn : std::exception {
        const char* what() const noexcept override { return "the entry changed since sync read it"; }
    };
    // Tells one file at a path from another without reading it.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNanoseconds = 0;

        bool operator==(const FileIdentity&) const = default;
    };
    // Absent when nothing (or something other than a file) is at the path.
    static std::optional<FileIdentity> fileIdentity(const QString& path);
    // A downloaded file and its place in the entry folder.
    struct IncomingFile {
        QString sourcePath;
        // The audio's file name, or a photo's name when `isAttachment`.
        QString fileName;
        bool isAttachment = false;
        // What the decision saw at the destination.
        std::optional<FileIdentity> replaces;
    };
    // Makes `version` the library's version of its entry: puts the files in
    // place (consuming them), saves the record, then deletes the photo files
    // that the previous record named and it does not list (all of them for a
    // tombstone). Files no record of the store named stay. A crash in between
    // leaves the previous record naming files that all exist, and the noted
    // files no record names are removed at the next opening.
    Entry installVersion(const std::optional<Entry>& expected, const Entry& version,
                         const QList<IncomingFile>& files);
    // Puts one downloaded file of the entry `expected` in place.
    void installFile(const Entry& expected, const IncomingFile& file);
    // Gives the photo `fileName` of `expected` the name `newName`, in its
    // attachments folder and in its record, keeping the version (revision
    // and change time) as it is. The file gets its new name before the
    // record names it and loses the old one after, so a crash leaves a
    // record whose photo is there. "An attachment named … already exists"
    // when the new name is taken. Returns the stored entry.
    Entry renameAttachment(const Entry& expected, const QString& fileName, const QString& newName);
    // Turns `expected` into a tombstone with the given revision and change
    // time, keeping its texts, and deletes the recording and photos it named,
    // and its attachments folder once empty.
    Entry adoptDeletion(const Entry& expected, qint64 revision, const QDateTime& updatedAt);
    // Deletes what is left of a deleted entry's media: the audio file of that
    // name when one is given, and the attachments folder once empty. Throws EntryMovedOn
    // when the entry is live; nothing happens when there is none.
    void removeDeletedMedia(const QString& entryID, const std::optional<QString>& audioFileName);
    // Keeps a version that lost a conflict beside its entry: the existing
    // conflict copy of exactly this version when there is one (its missing
    // media are added), else a new one as writeConflictCopy writes it, after
    // removing the media folders of copies a crash left unfinished. So a
    // decision taken again keeps each losing version once. With `whileStored`
    // the version is the library's own, whose files are `media`, and nothing
    // is written unless it is still the stored version (EntryMovedOn). Else
    // each given file is kept only when it holds what the version records of
    // it (size, and digest where recorded), since it was found elsewhere.
    QString keepConflictCopy(const Entry& version, const QDateTime& stamp, const ConflictCopyMedia& media,
                             bool whileStored);
    // Whether the file holds what a record says of it: its size when the
    // record has one (1 or more) and its SHA-256 when the record has one.
    static bool holdsRecordedFile(const QString& path, qint64 byteSize, const std::optional<QString>& sha256);

    // MARK: Scan planning

    // How a scan of `itemCount` items is split: one worker reads everything
    // below 64 items or with fewer than 2 processors; otherwise min(p, 8)
    // workers take chunks of ceil(n / (2 w)) consecutive items.
    struct ScanPlan {
        int workerCount = 1;
        qsizetype chunkSize = 0;
        qsizetype chunkCount = 0;

        bool operator==(const ScanPlan&) const = default;
    };
    static ScanPlan scanPlan(qsizetype itemCount, int processorCount);

private:
    struct ScanItem {
        QString year;
        QString yearPath;
        QString name;
        // The year folder, open for the scan (-1 when it could not be
        // opened): each record is opened relative to it, so the system
        // walks two names per entry rather than the whole path.
        int yearFolder = -1;
    };

    // These expect m_lock to be held.
    Entry loadLocked(const QString& entryID);
    Entry saveLocked(const Entry& entry);
    // Writes the record and its rendering into `folder` and returns the
    // entry as a later read of the record gives it.
    Entry writeRecordLocked(const QString& folder, const Entry& entry);
    void writeRenderingLocked(const QString& folder, const Entry& stored);
    // Makes the entry folder `folder` appear whole: `fill` writes into a
    // hidden scratch folder beside it, which is then renamed into place.
    // After a failure nothing of it is left.
    void createEntryFolderLocked(const QString& folder,
                                 const std::function<void(const QString& scratch)>& fill);
    // Reads every entry; the listing kept is the one asked for, with or
    // without tombstones.
    void scanLocked(bool includeDeleted = true);
    void removeAudioLocked(const Entry& entry);
    void removeAttachmentFilesLocked(const QString& entryID);
    // The media files `entry`'s record names, relative to its folder: its
    // audio (or "audio.m4a" of a voice entry without an audio record) and its
    // photos ("attachments/<name>"); names no path may be built from are left
    // out, since they name no file of ours.
    QStringList namedMediaOf(const Entry& entry) const;
    // The path of a media file given relative to the entry folder as above.
    // Throws the path errors of audioURL and attachmentURL.
    QString mediaPath(const QString& entryID, const QString& file) const;
    // Removes the given media files of the entry, logging each that cannot be
    // removed now; true when none is left.
    bool removeMediaLocked(const QString& entryID, const QStringList& files);
    // Saves `tombstone` and removes the media files the entry's record named
    // before (`named`, as namedMediaOf gives them), under a note of them;
    // returns the stored tombstone.
    Entry saveTombstoneLocked(const Entry& tombstone, const QStringList& named);
    // A tombstone keeps no attachments folder, unless something of a
    // person's is in it.
    void removeEmptyAttachmentsFolderLocked(const QString& entryID);
    MediaIntents::Note noteIntent(const QString& entryID, const QString& operation,
                                  const QStringList& files) const;
    QString allocateEntryIDLocked(const QDateTime& createdAt, const QTimeZone& timeZone);

    // The steps of sync's writes; these expect m_lock to be held too.
    // The entry stored now; absent when there is none or it cannot be read.
    std::optional<Entry> storedEntryLocked(const QString& entryID);
    // Throws EntryMovedOn unless the entry stored now is `expected`.
    void expectStoredLocked(const QString& entryID, const std::optional<Entry>& expected);
    // The destination of a downloaded file, checked against what it replaces.
    QString incomingDestinationLocked(const QString& entryID, const IncomingFile& file);
    void placeIncomingLocked(const QString& entryID, const IncomingFile& file, const QString& destination);
    QStringList pruneAttachmentFilesLocked(const QString& entryID, const QSet<QString>& keeping);
    QString writeConflictCopyLocked(const Entry& entry, const QDateTime& stamp,
                                    const ConflictCopyMedia& media);
    // The conflict copy holding exactly this version, if one was written.
    std::optional<QString> conflictCopyOfLocked(const Entry& version);
    void removeUnfinishedConflictCopiesLocked(const QString& entryID);

    // What the look through the library found that a crash may have left:
    // temporary files and folders with their age, and entries whose rendering
    // is missing or older than their record.
    struct CrashFindings {
        QList<QPair<QString, qint64>> temporaries; // path, modification time in ms since the epoch
        QStringList staleRenderings;               // entry ids
        bool complete = false;                     // false when the look was stopped
    };
    // The entries the store holds, each once: the live ones and the
    // tombstones, each list newest first, and an id table telling where each
    // entry is listed. The live list is what listAll(false) hands out, shared
    // rather than copied, so the window's list is the store's own.
    struct ListedAt {
        qint64 createdAt = 0; // ms since the epoch, the listing's key with the id
        bool deleted = false;
    };
    struct Listing {
        QList<Entry> live;
        QList<Entry> tombstones;
        QHash<QString, ListedAt> table;

        // The listed entry with this id, found by its place in its list.
        const Entry* find(const QString& entryID) const;
        // The same, to be changed where it is listed.
        Entry* findToChange(const QString& entryID);
        // Lists `entry`, in place of the one with its id if there is one.
        void put(const Entry& entry);
        void remove(const QString& entryID);
    };
    struct ScanChunk {
        QList<Entry> entries;    // as read
        QList<qsizetype> order;  // positions in `entries`, newest first
        QList<qint64> createdAt; // of each entry in that order, in ms since the epoch
        QStringList leftOut;     // entry folders whose record could not be read
    };

    // The entries the items hold, one chunk per chunk of the scan plan, each
    // sorted newest first by the worker that read it.
    static QList<ScanChunk> readEntries(const QList<ScanItem>& items, const Listing& cached,
                                        int processorCount, const FileSystemCalls& calls);
    static std::optional<Entry> readEntryFile(const QString& path, const QString& entryID,
                                              const FileSystemCalls& calls);
    // The record as the scan reads it: into `buffer`, which the reading
    // thread keeps from file to file, and decoded where it lies into
    // `entry`, the place it is listed in. A record that is missing, damaged
    // or names another entry is read again the careful way, which may
    // restore it from its backup. False when there is none to list.
    static bool readEntryForScan(const ScanItem& item, QByteArray& buffer, const FileSystemCalls& calls,
                                 Entry& entry);
    static void sortNewestFirst(ScanChunk& chunk);
    static void inspectEntryFolder(const QString& folder, const QString& entryID, CrashFindings& findings);

    // The clean-up after a crash, on its own thread: looks through the
    // library without the lock, then acts on what it found.
    void startTidyingLocked();
    void tidyAfterCrash();
    // False once the store is closing.
    bool tidyingGoesOn() const { return !m_stopTidying.load(std::memory_order_relaxed); }
    // Every year's temporary names and entry folders, and the temporary names
    // of the root and of the imports folder; stops early when the store is
    // closing. With `changedSince` (ms since the epoch) only the entry folders
    // changed since then are looked into.
    CrashFindings lookThroughLibrary(std::optional<qint64> changedSince) const;
    // Removes the temporary names older than a minute and rewrites missing or
    // stale renderings, each under the lock after checking it again. Returns
    // whether nothing it found is left: none failed, none was too young to
    // touch, and it was not stopped.
    bool actOnCrashFindings(const CrashFindings& findings);
    // Settles the unfinished media writes whose notes are older than a
    // minute: under the lock, each noted file that the record on disk does
    // not name is removed, then the note. False when anything is left to a
    // later opening.
    bool settleUnfinishedMedia();
    bool settleUnfinishedMediaLocked(const MediaIntents::Pending& pending);
    qint64 nowMilliseconds() const;

    const FileSystemCalls& fileSystem() const { return *m_fileSystem; }
    int processorCount() const;

    // Fixed when the store is opened.
    const FileSystemCalls* m_fileSystem;
    int m_processorCount;
    std::function<QString(const QDateTime&)> m_makeEntryID;
    std::function<QDateTime()> m_now;
    QString m_rootURL;
    QString m_entriesURL;
    QString m_recoveryFolderURL;
    QString m_libraryFileURL;
    LibraryInfo m_libraryInfo;
    std::shared_ptr<LibraryLock> m_libraryLock;
    std::optional<MediaIntents> m_intents;

    // The listing, whose id table is made on a helper thread after a scan,
    // beside the caller who wanted the listing; listingLocked() waits for it.
    // Every use but listAll's reading of a finished list goes through
    // listingLocked(), and every change through listLocked/unlistLocked.
    Listing& listingLocked();
    // The lists, without waiting for the id table unless it is making them.
    const Listing& listsLocked();
    const Entry* listedLocked(const QString& entryID) { return listingLocked().find(entryID); }
    void listLocked(const Entry& stored);
    void unlistLocked(const QString& entryID);
    struct PendingTable;

    // Guards the listing fields below and every write to the library.
    std::mutex m_lock;
    Listing m_listing;
    std::shared_ptr<PendingTable> m_pendingTable; // the table (and lists) being made, until taken
    bool m_cacheComplete = false;
    bool m_tidyingStarted = false; // the first scan started the clean-up after a crash
    // The listing with tombstones, made when first asked for and kept until
    // the library changes; the live list itself when there are none.
    std::optional<QList<Entry>> m_listingWithTombstones;

    // The clean-up's thread. m_tidyingLock (taken after m_lock, never the
    // other way) guards m_tidying and is what waitUntilTidied waits on.
    std::thread m_tidyThread;
    std::atomic<bool> m_stopTidying{false};
    std::mutex m_tidyingLock;
    std::condition_variable m_tidyingChanged;
    bool m_tidying = false;
};

} // namespace jg
