#include "JournalCore/Sync/SyncEngine.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncRunScratch.h"
#include "JournalCore/Sync/WorkInRuns.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <optional>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <system_error>
#include <utility>

namespace jg {

namespace {

// Held uploads are rendered in runs of at least this many entries, at most
// this many runs at once: a batch of fifty takes four threads.
constexpr qsizetype entriesPerRenderRun = 8;
constexpr qsizetype maxRenderRuns = 4;

// When a run writes the state file before its end: once at least
// stateBatchSize entries were visited since the last attempt and a record
// changed meanwhile, so a crash re-decides at most one batch of entries.
// A save renders only the records that changed since the last one and
// copies the others' rendering.
// Unchanged entries count towards the batch, so the first change after a
// long quiet stretch is saved at once; a failed save keeps the changes
// unsaved for the next attempt a batch later.
class SaveCadence {
public:
    // After each entry; `save` writes the state and answers whether it
    // worked.
    void afterEntry(bool changed, const std::function<bool()>& save)
    {
        const qsizetype count = m_sinceSave + 1;
        if (!changed && !m_dirty) {
            m_sinceSave = count;
            return;
        }
        if (count >= SyncEngine::stateBatchSize) {
            m_dirty = !save();
            m_sinceSave = 0;
        } else {
            m_dirty = true;
            m_sinceSave = count;
        }
    }

    // A record changed since the last save that worked.
    bool dirty() const { return m_dirty; }

private:
    qsizetype m_sinceSave = 0;
    bool m_dirty = false;
};

std::optional<SyncedRecord> recordOf(const SyncState& state, const QString& id)
{
    const auto it = state.entries.constFind(id);
    return it == state.entries.cend() ? std::nullopt : std::optional(*it);
}

// Compared in place: a run in step asks this of every entry.
bool recordChanged(const SyncState& state, const QString& id, const std::optional<SyncedRecord>& before)
{
    const auto it = state.entries.constFind(id);
    return it == state.entries.cend() ? before.has_value() : !before || *it != *before;
}

// The library's entries in id order by their place in the listing, the
// first listed of an id alone kept: made beside the target's listing, so
// the run only merges two sorted sequences.
std::vector<qsizetype> entriesInIDOrder(const QList<Entry>& entries)
{
    std::vector<qsizetype> order(std::size_t(entries.size()));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        order[std::size_t(index)] = index;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&entries](qsizetype a, qsizetype b) { return entries.at(a).id < entries.at(b).id; });
    order.erase(
        std::unique(order.begin(), order.end(),
                    [&entries](qsizetype a, qsizetype b) { return entries.at(a).id == entries.at(b).id; }),
        order.end());
    return order;
}

// One id of a run with what each side listed for it.
struct Visit {
    QString id;
    const Entry* local = nullptr;
    const SyncEngine::RemoteFiles* remote = nullptr;
};

// Every id of either side once, oldest first: valid ids begin with their
// creation time, and plain code-unit order is byte order for their ASCII.
std::vector<Visit> visitsInOrder(const QList<Entry>& entries, const std::vector<qsizetype>& entryOrder,
                                 const SyncEngine::RemoteGrouping& remote)
{
    std::vector<SyncEngine::RemoteGrouping::const_iterator> targets;
    targets.reserve(std::size_t(remote.size()));
    for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
        targets.push_back(it);
    }
    std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    std::vector<Visit> visits;
    visits.reserve(entryOrder.size() + targets.size());
    auto local = entryOrder.cbegin();
    auto target = targets.cbegin();
    while (local != entryOrder.cend() || target != targets.cend()) {
        const Entry* entry = local != entryOrder.cend() ? &entries.at(*local) : nullptr;
        const int order = !entry ? 1 : target == targets.cend() ? -1 : entry->id.compare(target->key());
        if (order <= 0) {
            visits.push_back({entry->id, entry, order == 0 ? &target->value() : nullptr});
            ++local;
            if (order == 0) {
                ++target;
            }
        } else {
            visits.push_back({target->key(), nullptr, &target->value()});
            ++target;
        }
    }
    return visits;
}

} // namespace

class SyncEngine::RunningFlag {
public:
    explicit RunningFlag(SyncEngine& engine) : m_engine(engine)
    {
        const std::lock_guard guard(m_engine.m_lock);
        if (m_engine.m_running) {
            throw JournalError::sync(QStringLiteral("A sync is already running"));
        }
        m_engine.m_running = true;
    }

    ~RunningFlag()
    {
        const std::lock_guard guard(m_engine.m_lock);
        m_engine.m_running = false;
    }

    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    SyncEngine& m_engine;
};

namespace {

// The libraries of this process that a run holds, by root folder, and how
// many runs wait for each.
struct LibraryTurns {
    std::mutex lock;
    std::condition_variable_any released;
    QSet<QString> held;
    QHash<QString, int> waiting;
};

LibraryTurns& libraryTurns()
{
    static LibraryTurns turns;
    return turns;
}

} // namespace

class SyncEngine::LibraryTurn {
public:
    LibraryTurn(const QString& root, std::stop_token stop) : m_root(root)
    {
        LibraryTurns& turns = libraryTurns();
        std::unique_lock guard(turns.lock);
        ++turns.waiting[m_root];
        const bool free = turns.released.wait(guard, stop, [&] { return !turns.held.contains(m_root); });
        if (--turns.waiting[m_root] == 0) {
            turns.waiting.remove(m_root);
        }
        if (!free) {
            throw JournalError::cancelled();
        }
        turns.held.insert(m_root);
    }

    ~LibraryTurn()
    {
        LibraryTurns& turns = libraryTurns();
        {
            const std::lock_guard guard(turns.lock);
            turns.held.remove(m_root);
        }
        turns.released.notify_all();
    }

    LibraryTurn(const LibraryTurn&) = delete;
    LibraryTurn& operator=(const LibraryTurn&) = delete;

private:
    QString m_root;
};

int SyncEngine::runsWaitingFor(const QString& libraryRoot)
{
    LibraryTurns& turns = libraryTurns();
    const std::lock_guard guard(turns.lock);
    return turns.waiting.value(libraryRoot);
}

SyncEngine::SyncEngine(std::shared_ptr<EntryStore> store, std::shared_ptr<SyncProvider> provider,
                       std::optional<QString> stateURL, std::optional<QString> targetID, Clock clock,
                       const FileSystemCalls* fileSystem, LibraryWriteHook beforeLibraryWrite)
    : m_store(std::move(store)), m_provider(std::move(provider)), m_targetID(std::move(targetID)),
      m_clock(std::move(clock)), m_fileSystem(fileSystem ? fileSystem : &FileSystemCalls::posix()),
      m_writeGating(dynamic_cast<SyncWriteGating*>(m_provider.get())),
      m_beforeLibraryWrite(std::move(beforeLibraryWrite))
{
    m_stateURL = stateURL ? *stateURL : m_store->rootURL() + u'/' + stateFileName;
    m_libraryKey = m_store->libraryInfo().libraryId.toString(QUuid::WithoutBraces);
    if (!m_clock) {
        m_clock = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
    m_syncEntry = [this](const std::optional<Entry>& local, EntryPass& pass, SyncState& state,
                         SyncReport& report) {
        syncEntry(local, pass, state, report);
    };
}

SyncEngine::~SyncEngine() = default;

SyncReport SyncEngine::sync(const ProgressCallback& progress, std::stop_token stop)
{
    const RunningFlag running(*this);
    // Two runs on one library would each write from what it read before the
    // other wrote: an edit the other took in, or a deletion, undone.
    const LibraryTurn turn(m_store->rootURL(), stop);
    SyncRunScratch::sweepStale();
    m_holdUploads = m_provider->holdsWritesUntilFlushed();
    m_heldUploads.clear();
    m_placedUploads.clear();
    m_flushFailed = false;
    // Held passes point into this run's scratch, and looks at the media
    // age: neither outlives the run.
    const auto forgetRun = qScopeGuard([this] {
        m_heldUploads.clear();
        m_placedUploads.clear();
        m_mediaLooks = {};
        m_savedBytes = {};
    });

    // The library is read while the target lists: a remote listing is
    // mostly waiting. The store guards itself; the target is only ever
    // called from the run's own thread. A failed listing still waits for
    // the library's, which only reads.
    struct Library {
        QList<Entry> entries;
        std::vector<qsizetype> order;
        MediaLooks looks;
    };
    std::future<Library> library = std::async(std::launch::async, [this] {
        Library listed{m_store->listAll(true), {}, {}};
        listed.order = entriesInIDOrder(listed.entries);
        listed.looks = lookAtMedia(*m_store, listed.entries);
        return listed;
    });
    // The state too: a large library's records take a while to decode, and
    // as long again to render for the saves.
    std::future<SyncState> loaded = std::async(std::launch::async, [this] {
        SyncState state = loadState();
        // Only a first run renders: later ones kept the rendering of their
        // last save, which matches records by value. A speed-up only, so
        // its failure leaves the saves to render in full.
        if (m_renderedRecords.isEmpty()) {
            try {
                SyncStateFile::encode(state, m_renderedRecords);
            } catch (...) {
            }
        }
        return state;
    });
    RemoteGrouping remote = groupRemoteObjects(m_provider->listRemote(remotePrefix, stop));
    // The listing may share its entries with the store's own: each is
    // copied once, to its own pass, rather than all of them up front.
    Library listed = library.get();
    m_mediaLooks = std::move(listed.looks);
    const std::vector<Visit> visits = visitsInOrder(listed.entries, listed.order, remote);
    SyncState state = loaded.get();
    // Someone else may have written the file since this engine's last run.
    if (m_savedState && state != *m_savedState) {
        m_savedState.reset();
    }
    SyncReport report;
    // Declared after the running flag, so the folder is gone before the flag
    // is given back, whichever way the run ends.
    SyncRunScratch scratch;
    const qsizetype total = qsizetype(visits.size());
    if (progress) {
        progress(SyncProgress{0, total, std::nullopt});
    }

    SaveCadence cadence;
    const auto save = [&] {
        return saveState(state, report);
    };
    for (qsizetype index = 0; index < total; ++index) {
        const Visit& visit = visits[std::size_t(index)];
        const QString& id = visit.id;
        if (stop.stop_requested()) {
            // Held uploads are left unpublished: their media wait unnamed
            // for the next run, which sends them again.
            m_heldUploads.clear();
            if (cadence.dirty() || !m_placedUploads.empty()) {
                save();
            }
            throw JournalError::cancelled();
        }
        std::optional<Entry> localEntry;
        if (visit.local) {
            localEntry = *visit.local;
        }
        const bool localExisted = localEntry.has_value();
        EntryPass pass(id, scratch, visit.remote ? *visit.remote : RemoteFiles(), localExisted, stop);
        const std::optional<SyncedRecord> before = recordOf(state, id);
        const std::size_t heldBefore = m_heldUploads.size();
        try {
            m_syncEntry(localEntry, pass, state, report);
            if (pass.skippedWrites) {
                ++report.pending;
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (JournalError::isCancellation(error)) {
                pass.cleanUp();
                m_heldUploads.clear();
                if (cadence.dirty() || !m_placedUploads.empty() || recordChanged(state, id, before)) {
                    save();
                }
                throw JournalError::cancelled();
            }
            countFailure(id, error, report);
        }
        pass.cleanUp();
        const bool held = m_heldUploads.size() > heldBefore;
        cadence.afterEntry(held || recordChanged(state, id, before), save);
        if (progress) {
            progress(SyncProgress{index + 1, total, id});
        }
    }

    // Every pass is over: the listings are freed while the state is
    // written, tens of thousands of small maps and texts that take about
    // as long to free as the file takes to reach the disk. A pass held for
    // a flush keeps its own share of its entry's files.
    // Without a thread to do it they are freed here; the state is saved
    // either way.
    std::future<void> released;
    try {
        released = std::async(std::launch::async,
                              [grouping = std::move(remote), entries = std::move(listed)]() mutable {
                                  grouping = {};
                                  entries = {};
                              });
    } catch (const std::system_error&) {
    }
    state.lastSyncAt = m_clock();
    saveState(state, report, true);
    return report;
}

SyncState SyncEngine::loadState() const
{
    std::optional<SyncState> read;
    try {
        read =
            DurableFile::readRecoveringBackup<SyncState>(m_stateURL, &SyncState::decode, {}, *m_fileSystem);
    } catch (const JournalError& error) {
        // A file that exists but cannot be read now: the run goes on as if
        // it had no memory, which costs comparisons, never entries.
        log(QStringLiteral("sync: could not read the sync state: ") + error.errorDescription());
    }
    if (!read || (m_targetID && read->targetID && *read->targetID != *m_targetID)) {
        SyncState fresh;
        fresh.targetID = m_targetID;
        return fresh;
    }
    if (m_targetID) {
        read->targetID = m_targetID;
    }
    return *read;
}

void SyncEngine::countFailure(const QString& entryID, const std::exception_ptr& error,
                              SyncReport& report) const
{
    bool refused = false;
    try {
        std::rethrow_exception(error);
    } catch (const WritesPaused&) {
        refused = true;
    } catch (const EntryStore::EntryMovedOn&) {
        // Edited all through its turn: the next run takes it up, and an
        // edit asks for one.
        log(QStringLiteral("sync: ") + entryID + QStringLiteral(" kept changing; it is synced next time"));
        refused = true;
    } catch (const RemoteObjectChanged&) {
        // Written over on the target all through its turn: nothing of this
        // library's version replaced the other's, and the next run decides
        // between them.
        log(QStringLiteral("sync: ") + entryID +
            QStringLiteral(" kept changing on the target; it is synced next time"));
        refused = true;
    } catch (const MediaDoesNotMatch& mismatch) {
        // Nothing of the version was installed, and the library's own file
        // stays: the entry is taken up again once the target holds the
        // file its record names.
        log(QStringLiteral("sync: ") + entryID + QStringLiteral(": ") + mismatch.name +
            QStringLiteral(" on the target does not hold what its record names; it is synced later"));
        refused = true;
    } catch (...) {
        refused = m_writeGating && m_writeGating->isWriteRefusal(error);
    }
    if (refused) {
        ++report.pending;
    } else {
        report.errors.append(entryID + QStringLiteral(": ") + JournalError::userText(error));
    }
}

bool SyncEngine::flushTarget(SyncReport& report)
{
    if (m_flushFailed) {
        return false;
    }
    try {
        m_provider->flushWrites();
        return true;
    } catch (...) {
        const QString text = JournalError::userText(std::current_exception());
        log(QStringLiteral("sync: the target's writes could not be flushed: ") + text);
        report.errors.append(QStringLiteral("sync-state: ") + text);
        m_flushFailed = true;
        return false;
    }
}

bool SyncEngine::settleUploads(SyncState& state, SyncReport& report)
{
    std::vector<HeldUpload> held = std::move(m_heldUploads);
    m_heldUploads.clear();
    std::vector<HeldUpload> placed = std::move(m_placedUploads);
    m_placedUploads.clear();
    if (!flushTarget(report)) {
        // Nothing of them may be on the target's disk: they stay unrecorded,
        // and the media of the held ones unnamed.
        report.uploaded -= qsizetype(held.size() + placed.size());
        return false;
    }
    for (const HeldUpload& upload : placed) {
        setRecord({upload.local.revision, upload.local.updatedAt, false}, upload.audioUploaded, upload.pass,
                  state);
    }
    // Rendering the entries' files is the computation of placing them: a
    // batch's are rendered on a few threads, then placed in order. One that
    // cannot be rendered ahead, or all of them without threads, is rendered
    // in its turn, which reports what fails.
    std::vector<std::optional<EntryFiles>> renderedFiles(held.size());
    try {
        std::vector<std::vector<std::optional<EntryFiles>>> rendered =
            WorkInRuns::compute(qsizetype(held.size()), entriesPerRenderRun, maxRenderRuns,
                                [this, &held](qsizetype begin, qsizetype end) {
                                    std::vector<std::optional<EntryFiles>> files;
                                    files.reserve(std::size_t(end - begin));
                                    for (qsizetype index = begin; index < end; ++index) {
                                        const HeldUpload& upload = held[std::size_t(index)];
                                        try {
                                            files.push_back(renderEntryFiles(upload.local, upload.pass));
                                        } catch (...) {
                                            files.emplace_back();
                                        }
                                    }
                                    return files;
                                });
        auto place = renderedFiles.begin();
        for (auto& run : rendered) {
            place = std::move(run.begin(), run.end(), place);
        }
    } catch (const std::system_error&) {
    }
    std::vector<EntryPass> overtaken;
    for (std::size_t index = 0; index < held.size(); ++index) {
        HeldUpload& upload = held[index];
        try {
            placeEntryFiles(upload.local, upload.pass, std::move(renderedFiles[index]));
            if (upload.pass.skippedWrites) {
                ++report.pending;
            }
            upload.pass.cleanUp();
            m_placedUploads.push_back(std::move(upload));
        } catch (const RemoteObjectChanged&) {
            upload.pass.cleanUp();
            --report.uploaded;
            overtaken.push_back(upload.pass.continuation());
        } catch (...) {
            upload.pass.cleanUp();
            --report.uploaded;
            countFailure(upload.pass.id, std::current_exception(), report);
        }
    }
    if (overtaken.empty()) {
        return true;
    }
    // Another library wrote these entries since the listing: each is
    // decided again from both sides as they are now, as its own work does
    // when a write finds the target changed, and its upload, if any, is made
    // durable here before the save that records it.
    const bool holding = std::exchange(m_holdUploads, false);
    for (EntryPass& pass : overtaken) {
        try {
            startOverFromTarget(pass);
            std::optional<Entry> current;
            if (m_store->exists(pass.id)) {
                current = m_store->load(pass.id);
            }
            syncEntry(current, pass, state, report);
            if (pass.skippedWrites) {
                ++report.pending;
            }
        } catch (...) {
            countFailure(pass.id, std::current_exception(), report);
        }
        pass.cleanUp();
    }
    m_holdUploads = holding;
    return flushTarget(report);
}

bool SyncEngine::saveState(SyncState& state, SyncReport& report, bool last)
{
    // The records stand for writes to the target: those reach its disk
    // before any record of them does. The run's last save waits for the
    // entry files it places itself as well.
    if (!settleUploads(state, report) || (last && !settleUploads(state, report))) {
        return false;
    }
    // Writing the same state again would only turn the backup into a copy
    // of the file.
    if (m_savedState && state == *m_savedState) {
        return true;
    }
    m_savedState.reset();
    try {
        const QByteArray bytes = SyncStateFile::encode(state, m_renderedRecords);
        if (m_savedBytes.isNull() || bytes != m_savedBytes) {
            m_savedBytes = {};
            DurableFile::write(bytes, m_stateURL, true, *m_fileSystem);
            m_savedBytes = bytes;
        }
        // Only the last save keeps the state itself: a copy kept in the
        // middle of a run would share the run's records, and the next record
        // the run sets would copy all ten thousand of them.
        if (last) {
            m_savedState = state;
        }
        return true;
    } catch (...) {
        const QString text = JournalError::userText(std::current_exception());
        log(QStringLiteral("sync: could not save the sync state: ") + text);
        report.errors.append(QStringLiteral("sync-state: ") + text);
        return false;
    }
}

namespace {

// The parts of a listed key between its "/"s, empty ones kept (a doubled or
// trailing "/" shows), as views of the key: a large target lists tens of
// thousands of keys. At most `limit` parts; `count` is `limit` + 1 when the
// key has more.
struct KeyParts {
    static constexpr int limit = 5;
    QStringView parts[limit];
    int count = 0;

    explicit KeyParts(QStringView key)
    {
        qsizetype start = 0;
        for (;;) {
            if (count == limit) {
                ++count;
                return;
            }
            const qsizetype slash = key.indexOf(u'/', start);
            if (slash < 0) {
                parts[count++] = key.mid(start);
                return;
            }
            parts[count++] = key.mid(start, slash - start);
            start = slash + 1;
        }
    }
};

} // namespace

namespace {

// Groups the listed objects from `begin` to `end`, in their order.
SyncEngine::RemoteGrouping groupRun(const RemoteObject* begin, const RemoteObject* end)
{
    static const QString entriesFolder = QString(SyncEngine::remotePrefix).chopped(1);
    static const QString attachmentsFolder = EntryStore::attachmentsFolderName;
    SyncEngine::RemoteGrouping grouping;
    // The files of one entry are listed together: the id just checked and
    // its map serve the keys that follow it until another id comes.
    QString currentID;
    SyncEngine::RemoteFiles* currentFiles = nullptr;
    for (const RemoteObject* it = begin; it != end; ++it) {
        const RemoteObject& object = *it;
        const KeyParts key(object.key);
        if ((key.count != 4 && key.count != 5) || key.parts[0] != entriesFolder) {
            continue;
        }
        // Checked for every object: a later key may name the same id under
        // another year folder.
        const QStringView id = key.parts[2];
        if (key.parts[1] != id.left(4)) {
            continue;
        }
        QString name;
        if (key.count == 4) {
            const QStringView file = key.parts[3];
            if (file.isEmpty() || file == u"." || file == u"..") {
                continue;
            }
            name = file.toString();
        } else {
            const QString file = key.parts[4].toString();
            if ((key.parts[3] != attachmentsFolder && key.parts[3] != SyncEngine::damagedFolderName) ||
                !AttachmentName::isValid(file)) {
                continue;
            }
            name = key.parts[3].toString() + u'/' + file;
        }
        if (!currentFiles || id != currentID) {
            QString entryID = id.toString();
            if (!EntryID::isValid(entryID)) {
                continue;
            }
            // A new id may move the other ids' maps, so only the newest
            // one is held on to.
            currentFiles = &grouping[entryID];
            currentID = std::move(entryID);
        }
        currentFiles->insert(name, object);
    }
    return grouping;
}

} // namespace

SyncEngine::RemoteGrouping SyncEngine::groupRemoteObjects(const QList<RemoteObject>& listing)
{
    // A target of ten thousand entries lists some thirty thousand keys,
    // grouped while the run waits: in runs on several threads, joined in
    // listing order so that a later object still replaces an earlier one.
    std::vector<RemoteGrouping> runs =
        WorkInRuns::compute(listing.size(), 4096, 4, [&listing](qsizetype begin, qsizetype end) {
            return groupRun(listing.constData() + begin, listing.constData() + end);
        });
    RemoteGrouping grouping = std::move(runs.front());
    for (auto run = runs.begin() + 1; run != runs.end(); ++run) {
        for (auto it = run->begin(); it != run->end(); ++it) {
            RemoteFiles& files = grouping[it.key()];
            if (files.isEmpty()) {
                files = std::move(it.value());
                continue;
            }
            for (auto file = it->cbegin(); file != it->cend(); ++file) {
                files.insert(file.key(), file.value());
            }
        }
    }
    return grouping;
}

bool SyncEngine::shouldSyncOnActivation(const QDateTime& now, const std::optional<QDateTime>& lastSyncAt,
                                        bool isSyncing, bool configured, bool enabled, double minimumInterval)
{
    if (!enabled || !configured || isSyncing) {
        return false;
    }
    if (!lastSyncAt) {
        return true;
    }
    const double elapsed = static_cast<double>(lastSyncAt->msecsTo(now)) / 1000.0;
    // A last sync in the future means the clock was set back: sync now
    // rather than wait for the clock to catch up.
    return elapsed > minimumInterval || elapsed < 0;
}

QString SyncEngine::remoteKey(const QString& entryID, const QString& name)
{
    return remotePrefix + EntryID::yearFolder(entryID) + u'/' + entryID + u'/' + name;
}

} // namespace jg
