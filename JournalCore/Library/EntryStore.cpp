#include "JournalCore/Library/EntryStore.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/LibraryFiles.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <sys/stat.h>

namespace jg {

// MARK: - LibraryInfo

QJsonObject LibraryInfo::toJson() const
{
    JSONObjectWriter writer;
    writer.set(QStringLiteral("schemaVersion"), schemaVersion);
    // Upper case, as the identity has always been written.
    writer.set(QStringLiteral("libraryId"), libraryId.toString(QUuid::WithoutBraces).toUpper());
    writer.setDate(QStringLiteral("createdAt"), createdAt);
    return writer.object();
}

LibraryInfo LibraryInfo::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    LibraryInfo info;
    info.schemaVersion = reader.requiredInt(QStringLiteral("schemaVersion"));
    const QString id = reader.requiredString(QStringLiteral("libraryId"));
    info.libraryId = QUuid::fromString(id);
    if (info.libraryId.isNull() || id.size() != 36) {
        reader.throwCorrupted(QStringLiteral("libraryId"), QStringLiteral("Invalid UUID \"%1\"").arg(id));
    }
    info.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    return info;
}

// MARK: - Opening

namespace {

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

LibraryInfo readOrCreateLibraryInfo(const QString& libraryFile, const FileSystemCalls& calls)
{
    const JSONDecoder decoder = JSONCoding::decoder();
    const std::function<LibraryInfo(const QByteArray&)> decode = [&decoder](const QByteArray& bytes) {
        return LibraryInfo::fromJson(decoder.decodeObject(bytes));
    };
    if (auto info = DurableFile::readRecoveringBackup<LibraryInfo>(libraryFile, decode, {}, calls)) {
        return *info;
    }
    // Never deleted: an unreadable identity goes aside, and the library gets a new one.
    if (DurableFile::quarantine(libraryFile, calls)) {
        log(QStringLiteral("store: library.json was unreadable and was moved aside; writing a new identity"));
    }
    LibraryInfo info;
    info.schemaVersion = 1;
    info.libraryId = QUuid::createUuid();
    info.createdAt = QDateTime::currentDateTimeUtc();
    DurableFile::write(JSONCoding::encoder().encode(info.toJson()), libraryFile, true, calls);
    return info;
}

} // namespace

EntryStore::EntryStore(const QString& rootURL, EntryStoreOptions options)
    : m_fileSystem(options.fileSystem ? options.fileSystem : &FileSystemCalls::posix()),
      m_processorCount(options.processorCount), m_makeEntryID(std::move(options.makeEntryID))
{
    const QString given = absoluteClean(rootURL);
    PrivateFolder::create(given);
    m_rootURL = QFileInfo(given).canonicalFilePath();
    if (m_rootURL.isEmpty()) {
        throw JournalError::storage(QStringLiteral("Could not open the library folder ") + given);
    }
    // Taken before anything of the library is read or written, so a second
    // process never sees a half-made library.json.
    m_libraryLock = LibraryLock::acquire(m_rootURL);

    m_entriesURL = m_rootURL + u'/' + entriesFolderName;
    m_recoveryFolderURL = m_rootURL + u'/' + recoveryFolderName;
    m_libraryFileURL = m_rootURL + u'/' + libraryFileName;
    PrivateFolder::create(m_entriesURL);
    PrivateFolder::create(m_recoveryFolderURL);

    m_libraryInfo = readOrCreateLibraryInfo(m_libraryFileURL, fileSystem());
}

EntryStore::~EntryStore() = default;

// MARK: - Client label

namespace {

std::mutex launchClientMutex;

std::optional<QString>& launchClient()
{
    static std::optional<QString> client;
    return client;
}

thread_local std::optional<QString> boundClientOverride;

} // namespace

std::optional<QString> EntryStore::defaultClient()
{
    if (boundClientOverride) {
        return boundClientOverride;
    }
    const std::lock_guard guard(launchClientMutex);
    return launchClient();
}

void EntryStore::setDefaultClient(const std::optional<QString>& client)
{
    const std::lock_guard guard(launchClientMutex);
    launchClient() = client;
}

std::optional<QString> EntryStore::clientOverride()
{
    return boundClientOverride;
}

EntryStore::ClientOverrideBinding::ClientOverrideBinding(std::optional<QString> client)
    : m_previous(std::exchange(boundClientOverride, std::move(client)))
{
}

EntryStore::ClientOverrideBinding::~ClientOverrideBinding()
{
    boundClientOverride = std::move(m_previous);
}

// MARK: - Path builders

namespace {

// Names the entry folder keeps for itself. An audio file of one of these names
// would overwrite the record or its rendering, or be deleted along with the
// attachments; compared without regard to case because a library may live on
// a file system that ignores it.
constexpr const char* reservedEntryFolderNames[] = {
    "entry.json", "entry.json.bak", "entry.md", "entry.md.bak", "attachments", ".corrupt",
};

bool isReservedEntryFolderName(const QString& name)
{
    for (const char* reserved : reservedEntryFolderNames) {
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return name.startsWith(QLatin1String("conflict-"), Qt::CaseInsensitive) &&
           name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

} // namespace

QString EntryStore::entryFolderURL(const QString& entryID) const
{
    if (!EntryID::isValid(entryID)) {
        throw JournalError::invalidEntryID(entryID);
    }
    const QString yearFolder = m_entriesURL + u'/' + EntryID::yearFolder(entryID);
    return StoragePath::containedURL(yearFolder, entryID);
}

QString EntryStore::entryFileURL(const QString& entryID) const
{
    return entryFolderURL(entryID) + u'/' + entryFileName;
}

QString EntryStore::markdownURL(const QString& entryID) const
{
    return entryFolderURL(entryID) + u'/' + markdownFileName;
}

QString EntryStore::audioURL(const Entry& entry) const
{
    return audioURL(entry.id, entry.audio ? entry.audio->fileName : QString(defaultAudioFileName));
}

QString EntryStore::audioURL(const QString& entryID, const QString& fileName) const
{
    const QString folder = entryFolderURL(entryID);
    if (isReservedEntryFolderName(fileName)) {
        throw JournalError::storage(QStringLiteral("Invalid file name: ") + fileName);
    }
    return StoragePath::containedURL(folder, fileName);
}

QString EntryStore::attachmentsFolderURL(const QString& entryID) const
{
    return entryFolderURL(entryID) + u'/' + attachmentsFolderName;
}

QString EntryStore::attachmentURL(const QString& entryID, const QString& fileName) const
{
    if (!AttachmentName::isValid(fileName)) {
        throw JournalError::storage(QStringLiteral("Invalid attachment name: ") + fileName);
    }
    return StoragePath::containedURL(attachmentsFolderURL(entryID), fileName);
}

// MARK: - Load and save

std::optional<Entry> EntryStore::readEntryFile(const QString& path, const QString& entryID,
                                               const FileSystemCalls& calls)
{
    static const std::function<Entry(const QByteArray&)> decode = [](const QByteArray& bytes) {
        return JSONCoding::decode<Entry>(bytes);
    };
    const std::function<bool(const Entry&)> hasRequestedID = [&entryID](const Entry& entry) {
        return entry.id == entryID;
    };
    return DurableFile::readRecoveringBackup<Entry>(path, decode, hasRequestedID, calls);
}

Entry EntryStore::loadLocked(const QString& entryID)
{
    if (const auto cached = m_cache.constFind(entryID); cached != m_cache.constEnd()) {
        return *cached;
    }
    std::optional<Entry> entry = readEntryFile(entryFileURL(entryID), entryID, fileSystem());
    if (!entry) {
        throw JournalError::entryNotFound(entryID);
    }
    m_cache.insert(entryID, *entry);
    forgetSortedLocked();
    return *entry;
}

Entry EntryStore::saveLocked(const Entry& entry)
{
    const QString folder = entryFolderURL(entry.id);
    PrivateFolder::create(folder);
    // What is cached and returned is what a later read of the file gives
    // (times cut to milliseconds and the like), never the caller's copy.
    const QByteArray bytes = JSONCoding::encode(entry);
    const Entry stored = JSONCoding::decode<Entry>(bytes);
    DurableFile::write(bytes, folder + u'/' + entryFileName, true, fileSystem());
    const QString markdown = MarkdownRenderer::render(stored, QString(attachmentsFolderName));
    DurableFile::write(markdown.toUtf8(), folder + u'/' + markdownFileName, false, fileSystem());
    m_cache.insert(stored.id, stored);
    forgetSortedLocked();
    return stored;
}

Entry EntryStore::load(const QString& entryID)
{
    const std::lock_guard guard(m_lock);
    return loadLocked(entryID);
}

Entry EntryStore::save(const Entry& entry)
{
    const std::lock_guard guard(m_lock);
    return saveLocked(entry);
}

bool EntryStore::exists(const QString& entryID) const
{
    if (!EntryID::isValid(entryID)) {
        return false;
    }
    QString file;
    try {
        file = entryFileURL(entryID);
    } catch (const JournalError&) {
        return false;
    }
    return QFileInfo::exists(file) || QFileInfo::exists(DurableFile::backupURL(file));
}

Entry EntryStore::create(const Entry& entry)
{
    const std::lock_guard guard(m_lock);
    if (!EntryID::isValid(entry.id)) {
        throw JournalError::invalidEntryID(entry.id);
    }
    if (m_cache.contains(entry.id) || exists(entry.id)) {
        throw JournalError::storage(QStringLiteral("Entry already exists: ") + entry.id);
    }
    return saveLocked(entry);
}

Entry EntryStore::update(const QString& entryID, const QDateTime& now,
                         const std::function<void(Entry&)>& mutate)
{
    const std::lock_guard guard(m_lock);
    Entry entry = loadLocked(entryID);
    const std::optional<QString> client = entry.client;
    mutate(entry);
    // The change function edits content; which entry it is and which client
    // made it are not its to change.
    entry.id = entryID;
    entry.client = client;
    entry.touch(now);
    return saveLocked(entry);
}

std::optional<Entry> EntryStore::change(const QString& entryID, const std::function<bool(Entry&)>& mutate)
{
    const std::lock_guard guard(m_lock);
    Entry entry = loadLocked(entryID);
    const Entry before = entry;
    if (!mutate(entry)) {
        return std::nullopt;
    }
    entry.id = entryID;
    entry.client = before.client;
    entry.revision = before.revision;
    entry.updatedAt = before.updatedAt;
    return saveLocked(entry);
}

// MARK: - Deleting

void EntryStore::removeAudioLocked(const Entry& entry)
{
    LibraryFiles::removeFileIfPresent(audioURL(entry));
}

void EntryStore::removeAttachmentFilesLocked(const QString& entryID)
{
    LibraryFiles::removeFolderIfPresent(attachmentsFolderURL(entryID));
}

Entry EntryStore::markDeleted(const QString& entryID, const QDateTime& now)
{
    const std::lock_guard guard(m_lock);
    const Entry entry = loadLocked(entryID);
    // A recorded audio name that no path may be built from (only a damaged or
    // hostile record has one) names no file of ours: there is nothing to remove.
    std::optional<QString> audioFile;
    try {
        audioFile = audioURL(entry);
    } catch (const JournalError& error) {
        log(QStringLiteral("store: not removing the audio of a deleted entry: ") + error.errorDescription());
    }

    Entry tombstone = entry;
    tombstone.audio.reset();
    tombstone.attachments.clear();
    tombstone.deleted = true;
    tombstone.touch(now);
    // The record goes first: if it cannot be saved, the entry keeps every file
    // it names. Files left behind by a failed removal are named by nothing.
    const Entry stored = saveLocked(tombstone);
    if (audioFile) {
        LibraryFiles::removeFileIfPresent(*audioFile);
    }
    removeAttachmentFilesLocked(entryID);
    return stored;
}

void EntryStore::purge(const QString& entryID)
{
    const std::lock_guard guard(m_lock);
    LibraryFiles::removeFolderIfPresent(entryFolderURL(entryID));
    m_cache.remove(entryID);
    forgetSortedLocked();
}

// MARK: - Listing

int EntryStore::processorCount() const
{
    return m_processorCount > 0 ? m_processorCount : std::max(1, QThread::idealThreadCount());
}

EntryStore::ScanPlan EntryStore::scanPlan(qsizetype itemCount, int processorCount)
{
    constexpr qsizetype parallelThreshold = 64;
    constexpr int maximumWorkers = 8;
    if (itemCount < parallelThreshold || processorCount < 2) {
        return ScanPlan{1, itemCount, itemCount > 0 ? 1 : 0};
    }
    const int workers = std::min(processorCount, maximumWorkers);
    // Two chunks per worker even out folders that read slower than others.
    const qsizetype chunkSize = (itemCount + 2 * workers - 1) / (2 * workers);
    return ScanPlan{workers, chunkSize, (itemCount + chunkSize - 1) / chunkSize};
}

namespace {

// The names in a folder, in no particular order, leaving out "." and ".." and
// the hidden names that no year or entry folder has; nothing for a folder that
// cannot be read. Read with readdir because QDir builds a file-info record
// per name, which in a library of thousands of entries costs more than the
// rest of the listing.
QStringList folderNames(const QString& folder)
{
    QStringList names;
    DIR* const directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* item = ::readdir(directory)) {
        if (item->d_name[0] != '.') {
            names.append(QFile::decodeName(item->d_name));
        }
    }
    ::closedir(directory);
    return names;
}

// The scan's own threads: a scan waits for them while holding the store's
// lock, so they must not queue behind unrelated work in the global pool.
QThreadPool& scanPool()
{
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(8);
        return created;
    }();
    return *pool;
}

// One parallel scan: chunks are claimed from a counter by the pool's workers
// and by the scanning thread itself, so the scan finishes even when no pool
// thread ever starts. Workers that start late find no chunk left and leave;
// they share ownership so that they never outlive what they touch.
struct ParallelScan {
    std::function<void(qsizetype chunk, QList<Entry>& into)> readChunk;
    qsizetype chunkCount = 0;
    std::atomic<qsizetype> nextChunk{0};
    // One list per chunk, made before any worker starts. A worker fills a
    // list of its own and moves it into the slot of the chunk it claimed, so
    // the slots need no lock and their headers are written once.
    QList<QList<Entry>> chunks;
    QList<Entry>* chunkSlots = nullptr;

    // Guards chunksDone: taken after the store's lock, never the other way.
    std::mutex doneLock;
    qsizetype chunksDone = 0;
    std::condition_variable allDone;

    void work()
    {
        for (qsizetype chunk = nextChunk++; chunk < chunkCount; chunk = nextChunk++) {
            QList<Entry> entries;
            readChunk(chunk, entries);
            chunkSlots[chunk] = std::move(entries);
            const std::lock_guard guard(doneLock);
            if (++chunksDone == chunkCount) {
                allDone.notify_all();
            }
        }
    }
};

} // namespace

QList<QList<Entry>> EntryStore::readEntries(const QList<ScanItem>& items, const QHash<QString, Entry>& cached,
                                            int processorCount, const FileSystemCalls& calls)
{
    const auto readItem = [&items, &cached, &calls](qsizetype index, QList<Entry>& into) {
        const ScanItem& item = items.at(index);
        // Stray files (a file browser's .DS_Store) and folders filed under the
        // wrong year are not entries of this library.
        if (!EntryID::isValid(item.name) || QStringView(item.name).left(4) != item.year) {
            return;
        }
        if (const auto hit = cached.constFind(item.name); hit != cached.constEnd()) {
            into.append(*hit);
            return;
        }
        const QString path = item.yearPath + u'/' + item.name + u'/' + entryFileName;
        try {
            if (std::optional<Entry> entry = readEntryFile(path, item.name, calls)) {
                into.append(std::move(*entry));
            }
        } catch (const std::exception&) {
            // Unreadable right now is unreadable for this scan; load() reports it.
        }
    };

    const ScanPlan plan = scanPlan(items.size(), processorCount);
    if (plan.workerCount < 2) {
        QList<Entry> entries;
        entries.reserve(items.size());
        for (qsizetype index = 0; index < items.size(); ++index) {
            readItem(index, entries);
        }
        return {std::move(entries)};
    }

    auto scan = std::make_shared<ParallelScan>();
    scan->chunkCount = plan.chunkCount;
    scan->chunks.resize(plan.chunkCount);
    scan->chunkSlots = scan->chunks.data();
    scan->readChunk = [&readItem, &items, chunkSize = plan.chunkSize](qsizetype chunk, QList<Entry>& into) {
        const qsizetype end = std::min(items.size(), (chunk + 1) * chunkSize);
        into.reserve(end - chunk * chunkSize);
        for (qsizetype index = chunk * chunkSize; index < end; ++index) {
            readItem(index, into);
        }
    };
    for (int worker = 1; worker < plan.workerCount; ++worker) {
        scanPool().start([scan] { scan->work(); });
    }
    scan->work();
    std::unique_lock guard(scan->doneLock);
    scan->allDone.wait(guard, [&scan] { return scan->chunksDone == scan->chunkCount; });
    return std::move(scan->chunks);
}

void EntryStore::scanLocked()
{
    QList<ScanItem> items;
    // A year name that is not a folder lists as empty.
    for (const QString& year : folderNames(m_entriesURL)) {
        const bool isYear =
            year.size() == 4 && std::all_of(year.begin(), year.end(), [](QChar c) { return c.isDigit(); });
        if (!isYear) {
            continue;
        }
        const QString yearPath = m_entriesURL + u'/' + year;
        for (const QString& name : folderNames(yearPath)) {
            items.append(ScanItem{year, yearPath, name});
        }
    }
    // Taken from the chunks as they were read: gathering them into one list
    // first would move every entry once more through fresh memory.
    QList<QList<Entry>> chunks = readEntries(items, m_cache, processorCount(), fileSystem());
    qsizetype entryCount = 0;
    for (const QList<Entry>& chunk : chunks) {
        entryCount += chunk.size();
    }
    QHash<QString, Entry> scanned;
    scanned.reserve(entryCount);
    for (QList<Entry>& chunk : chunks) {
        for (Entry& entry : chunk) {
            // emplace moves the entry in; insert would copy it.
            QString id = entry.id;
            scanned.emplace(std::move(id), std::move(entry));
        }
    }
    m_cache = std::move(scanned);
    forgetSortedLocked();
    m_cacheComplete = true;
}

QList<Entry> EntryStore::listAll(bool includeDeleted)
{
    const std::lock_guard guard(m_lock);
    if (!m_cacheComplete) {
        scanLocked();
    }
    if (!m_sortedCache) {
        // Sort small keys and indexes, not whole entries.
        struct Key {
            qint64 createdAt;
            const QString* id;
            const Entry* entry;
        };
        QList<Key> keys;
        keys.reserve(m_cache.size());
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
            keys.append(Key{it->createdAt.toMSecsSinceEpoch(), &it->id, &it.value()});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.createdAt != b.createdAt) {
                return a.createdAt > b.createdAt;
            }
            return *a.id > *b.id;
        });
        QList<Entry> sorted;
        sorted.reserve(keys.size());
        for (const Key& key : keys) {
            sorted.append(*key.entry);
        }
        m_sortedCache = std::move(sorted);
    }
    const auto isDeleted = [](const Entry& entry) {
        return entry.deleted;
    };
    // Returning the cached list itself shares it; a filtered copy would take
    // a reference to every text of every entry.
    if (includeDeleted || std::none_of(m_sortedCache->cbegin(), m_sortedCache->cend(), isDeleted)) {
        return *m_sortedCache;
    }
    QList<Entry> live;
    live.reserve(m_sortedCache->size());
    std::copy_if(m_sortedCache->cbegin(), m_sortedCache->cend(), std::back_inserter(live),
                 [](const Entry& entry) { return !entry.deleted; });
    return live;
}

void EntryStore::reload()
{
    const std::lock_guard guard(m_lock);
    m_cache.clear();
    forgetSortedLocked();
    m_cacheComplete = false;
    scanLocked();
}

} // namespace jg
