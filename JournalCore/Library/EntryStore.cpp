#include "JournalCore/Library/EntryStore.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/EntryJSONReader.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileDescriptor.h"
#include "JournalCore/Files/LibraryFiles.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>
#include <vector>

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

QString parentPath(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

QString folderName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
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
      m_processorCount(options.processorCount), m_makeEntryID(std::move(options.makeEntryID)),
      m_now(std::move(options.now))
{
    const QString given = absoluteClean(rootURL);
    PrivateFolder::create(given, fileSystem());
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
    m_intents.emplace(m_rootURL + u'/' + MediaIntents::folderName, fileSystem());
    PrivateFolder::create(m_entriesURL, fileSystem());
    PrivateFolder::create(m_recoveryFolderURL, fileSystem());

    m_libraryInfo = readOrCreateLibraryInfo(m_libraryFileURL, fileSystem());
}

// The id table of a scan's listing, made once by whoever comes first: a
// helper of the scan pool, or the store's next use of the table (so a busy
// pool never holds it up, and a store kept to one processor makes it when
// first needed). A scan that listed the tombstones with the rest leaves the
// parting of the two lists to it as well.
struct EntryStore::PendingTable {
    // From a scan that parted the live entries from the tombstones itself.
    explicit PendingTable(Listing parted) : listing(std::move(parted)) {}
    // From a scan that listed everything together.
    explicit PendingTable(QList<Entry> everything) : all(std::move(everything)), parting(true) {}

    void make()
    {
        if (claimed.exchange(true)) {
            return;
        }
        Listing made = std::move(listing);
        if (parting) {
            part(all, made);
            all = {};
        }
        made.table.reserve(made.live.size() + made.tombstones.size());
        for (const QList<Entry>* part : {&made.live, &made.tombstones}) {
            for (const Entry& entry : *part) {
                made.table.emplace(entry.id, ListedAt{entry.createdAt.toMSecsSinceEpoch(), entry.deleted});
            }
        }
        const std::lock_guard guard(lock);
        result = std::move(made);
        done = true;
        finished.notify_all();
    }

    // For a store that closes: a table not begun is never made, one being
    // made is waited for, so that no work of the store outlives it.
    void settle()
    {
        if (!claimed.exchange(true)) {
            listing = {};
            all = {};
            return;
        }
        std::unique_lock guard(lock);
        finished.wait(guard, [this] { return done; });
    }

    Listing take()
    {
        make();
        std::unique_lock guard(lock);
        finished.wait(guard, [this] { return done; });
        return std::move(result);
    }

    // A library without tombstones has one list for both listings.
    static void part(const QList<Entry>& everything, Listing& into)
    {
        const auto isDeleted = [](const Entry& entry) {
            return entry.deleted;
        };
        const auto tombstones = std::count_if(everything.cbegin(), everything.cend(), isDeleted);
        if (tombstones == 0) {
            into.live = everything;
            return;
        }
        into.live.reserve(everything.size() - tombstones);
        into.tombstones.reserve(tombstones);
        for (const Entry& entry : everything) {
            (entry.deleted ? into.tombstones : into.live).append(entry);
        }
    }

    Listing listing;
    QList<Entry> all;
    const bool parting = false;
    std::atomic<bool> claimed{false};
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    Listing result;
};

EntryStore::~EntryStore()
{
    // A store opened for one read must not clean the whole library on its
    // way out: the clean-up stops after the folder or file it is at.
    m_stopTidying.store(true, std::memory_order_relaxed);
    CrashPoint::reached("store.tidying-stopped");
    if (m_tidyThread.joinable()) {
        m_tidyThread.join();
    }
    if (m_pendingTable) {
        m_pendingTable->settle();
    }
}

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
    // Conflict copies and the folders of their media.
    return name.startsWith(QLatin1String("conflict-"), Qt::CaseInsensitive) &&
           (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".media"), Qt::CaseInsensitive));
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

namespace {

// Opens an entry's record in its year folder, tried again for as long as a
// signal interrupts it. Entry ids are ASCII (see EntryID::isValid), so the
// name is written out without a conversion or an allocation.
int openRecordIn(int yearFolder, const QString& entryID, const FileSystemCalls& calls)
{
    constexpr QLatin1StringView suffix("/entry.json");
    char name[64];
    if (entryID.size() + suffix.size() >= qsizetype(sizeof name)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    qsizetype length = 0;
    for (const QChar c : entryID) {
        name[length++] = char(c.unicode());
    }
    std::memcpy(name + length, suffix.data(), size_t(suffix.size()));
    length += suffix.size();
    name[length] = 0;
    const QByteArray relative = QByteArray::fromRawData(name, length);
    int fd = -1;
    do {
        fd = calls.openAt(yearFolder, relative, O_RDONLY | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads the whole record open as `fd` into `buffer`, reusing its memory, and
// closes it; the bytes read, or nothing when the file cannot be read.
std::optional<QByteArrayView> readWhole(int fd, QByteArray& buffer, const FileSystemCalls& calls)
{
    if (fd < 0) {
        return std::nullopt;
    }
    constexpr qsizetype firstSize = 64 * 1024;
    if (buffer.size() < firstSize) {
        buffer.resize(firstSize);
    }
    qsizetype size = 0;
    for (;;) {
        if (size == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t count = calls.read(fd, buffer.data() + size, size_t(buffer.size() - size));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            calls.close(fd);
            return std::nullopt;
        }
        size += count;
        // A read that gives less than asked for stopped at the end of the
        // file: a record is replaced whole by a rename, never written in
        // place, and one cut short by anything else fails to decode and is
        // read again the careful way. So most records take a single read.
        if (size < buffer.size()) {
            break;
        }
    }
    calls.close(fd);
    return QByteArrayView(buffer.constData(), size);
}

} // namespace

bool EntryStore::readEntryForScan(const ScanItem& item, QByteArray& buffer, const FileSystemCalls& calls,
                                  Entry& entry)
{
    const QString& entryID = item.name;
    const auto path = [&item] {
        return item.yearPath + u'/' + item.name + u'/' + entryFileName;
    };
    const int fd = item.yearFolder >= 0
                       ? openRecordIn(item.yearFolder, entryID, calls)
                       : calls.openRetrying(QFile::encodeName(path()), O_RDONLY | O_CLOEXEC, 0);
    bool read = false;
    if (const std::optional<QByteArrayView> bytes = readWhole(fd, buffer, calls)) {
        try {
            // Packing the long texts waits until the listing is out (see
            // packTexts): it would take a third of the scan.
            EntryJSONReader::read(*bytes, entry, EntryText::Packing::later);
            read = true;
        } catch (const JSONCodingError&) {
        }
    }
    // A huge record is not a reason to keep its memory for the rest of the scan.
    constexpr qsizetype keptSize = 1024 * 1024;
    if (buffer.size() > keptSize) {
        buffer = QByteArray();
    }
    if (read && entry.id == entryID) {
        return true;
    }
    std::optional<Entry> recovered = readEntryFile(path(), entryID, calls);
    if (!recovered) {
        return false;
    }
    entry = std::move(*recovered);
    return true;
}

Entry EntryStore::loadLocked(const QString& entryID)
{
    if (const Entry* listed = listedLocked(entryID)) {
        return *listed;
    }
    std::optional<Entry> entry = readEntryFile(entryFileURL(entryID), entryID, fileSystem());
    if (!entry) {
        throw JournalError::entryNotFound(entryID);
    }
    listLocked(*entry);
    return *entry;
}

Entry EntryStore::saveLocked(const Entry& entry)
{
    const QString folder = entryFolderURL(entry.id);
    Entry stored;
    if (LibraryFiles::pathExists(folder)) {
        stored = writeRecordLocked(folder, entry);
    } else {
        createEntryFolderLocked(folder,
                                [&](const QString& scratch) { stored = writeRecordLocked(scratch, entry); });
    }
    listLocked(stored);
    return stored;
}

Entry EntryStore::writeRecordLocked(const QString& folder, const Entry& entry)
{
    // What is cached and returned is what a later read of the file gives
    // (times cut to milliseconds and the like), never the caller's copy.
    const QByteArray bytes = JSONCoding::encode(entry);
    const Entry stored = JSONCoding::decode<Entry>(bytes);
    CrashPoint::reached("store.before-entry-json");
    DurableFile::write(bytes, folder + u'/' + entryFileName, true, fileSystem());
    CrashPoint::reached("store.after-entry-json");
    // The record is stored: from here the save has succeeded whatever happens
    // to the rendering, which the next save or opening writes again. Reporting
    // a failure now would leave callers holding an older revision than the
    // one on disk, and a retried creation would make a second entry.
    try {
        writeRenderingLocked(folder, stored);
    } catch (const JournalError& error) {
        log(QStringLiteral("store: entry.md of ") + stored.id +
            QStringLiteral(" was not written; it is written again later: ") + error.errorDescription());
    }
    return stored;
}

void EntryStore::writeRenderingLocked(const QString& folder, const Entry& stored)
{
    const QString markdown = MarkdownRenderer::render(stored, QString(attachmentsFolderName));
    DurableFile::write(markdown.toUtf8(), folder + u'/' + markdownFileName, false, fileSystem());
}

void EntryStore::createEntryFolderLocked(const QString& folder,
                                         const std::function<void(const QString& scratch)>& fill)
{
    const QString yearFolder = parentPath(folder);
    PrivateFolder::create(yearFolder, fileSystem());
    // A hidden temporary name in the year folder: never listed, removed by
    // the next opening when a crash leaves it, and on the same file system as
    // the folder it becomes.
    const QString scratch = DurableFile::temporaryURL(folder);
    PrivateFolder::create(scratch, fileSystem());
    try {
        fill(scratch);
        CrashPoint::reached("store.new-folder-filled");
        if (fileSystem().renameNoReplace(QFile::encodeName(scratch), QFile::encodeName(folder)) != 0) {
            const int error = errno;
            if (error == EEXIST || error == ENOTEMPTY) {
                throw JournalError::storage(QStringLiteral("Entry already exists: ") + folderName(folder));
            }
            throw JournalError::storage(QStringLiteral("Could not move ") + folderName(scratch) +
                                        QStringLiteral(" to ") + folderName(folder) +
                                        QStringLiteral(" (errno ") + QString::number(error) + u')');
        }
    } catch (...) {
        try {
            LibraryFiles::removeFolderIfPresent(scratch);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: a new entry folder that failed was not removed: ") +
                error.errorDescription());
        }
        throw;
    }
    DurableFile::flushFolder(yearFolder, fileSystem());
    CrashPoint::reached("store.new-folder-committed");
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
    if (listedLocked(entry.id) || exists(entry.id)) {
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

QStringList EntryStore::namedMediaOf(const Entry& entry) const
{
    QStringList named;
    // A live voice entry without an audio record has its recording under the
    // default name; a written entry and a tombstone name none.
    if (entry.audio || (entry.source == EntrySource::voice && !entry.deleted)) {
        const QString audio = entry.audio ? entry.audio->fileName : QString(defaultAudioFileName);
        try {
            audioURL(entry.id, audio);
            named.append(audio);
        } catch (const JournalError& error) {
            // Only a damaged or hostile record has such a name: no file of ours.
            log(QStringLiteral("store: an audio name of ") + entry.id + QStringLiteral(" names no file: ") +
                error.errorDescription());
        }
    }
    for (const AttachmentInfo& attachment : entry.attachments) {
        if (AttachmentName::isValid(attachment.fileName)) {
            named.append(QString(attachmentsFolderName) + u'/' + attachment.fileName);
        }
    }
    return named;
}

QString EntryStore::mediaPath(const QString& entryID, const QString& file) const
{
    const QString photoPrefix = QString(attachmentsFolderName) + u'/';
    if (file.startsWith(photoPrefix)) {
        return attachmentURL(entryID, file.mid(photoPrefix.size()));
    }
    return audioURL(entryID, file);
}

bool EntryStore::removeMediaLocked(const QString& entryID, const QStringList& files)
{
    bool allRemoved = true;
    for (const QString& file : files) {
        try {
            LibraryFiles::removeFileIfPresent(mediaPath(entryID, file));
        } catch (const JournalError& error) {
            allRemoved = false;
            log(QStringLiteral("store: ") + file + QStringLiteral(" of ") + entryID +
                QStringLiteral(" is removed at a later opening: ") + error.errorDescription());
        }
    }
    return allRemoved;
}

void EntryStore::removeEmptyAttachmentsFolderLocked(const QString& entryID)
{
    // Only once empty: a person's own files keep it.
    ::rmdir(QFile::encodeName(attachmentsFolderURL(entryID)).constData());
}

MediaIntents::Note EntryStore::noteIntent(const QString& entryID, const QString& operation,
                                          const QStringList& files) const
{
    if (files.isEmpty()) {
        return {};
    }
    return m_intents->note(MediaIntent{entryID, operation, files});
}

Entry EntryStore::markDeleted(const QString& entryID, const QDateTime& now)
{
    const std::lock_guard guard(m_lock);
    const Entry entry = loadLocked(entryID);
    Entry tombstone = entry;
    tombstone.audio.reset();
    tombstone.attachments.clear();
    tombstone.deleted = true;
    tombstone.touch(now);
    return saveTombstoneLocked(tombstone, namedMediaOf(entry));
}

Entry EntryStore::saveTombstoneLocked(const Entry& tombstone, const QStringList& named)
{
    // The record goes first, under a note of the files it stops naming: if
    // it cannot be saved, the entry keeps every file it names; what a kill or
    // a failed removal leaves behind is noted, and the clean-up at a later
    // opening removes it. The delete itself has happened then, so it is not
    // reported as failed. Only what the record named goes: anything else in
    // the folder was put there by someone else.
    MediaIntents::Note note = noteIntent(tombstone.id, QStringLiteral("delete"), named);
    Entry stored;
    try {
        stored = saveLocked(tombstone);
    } catch (...) {
        note.clear();
        throw;
    }
    CrashPoint::reached("store.tombstone-saved");
    if (removeMediaLocked(tombstone.id, named)) {
        note.clear();
    }
    removeEmptyAttachmentsFolderLocked(tombstone.id);
    return stored;
}

void EntryStore::purge(const QString& entryID)
{
    const std::lock_guard guard(m_lock);
    const QString folder = entryFolderURL(entryID);
    if (LibraryFiles::pathExists(folder)) {
        // Removing the files one by one could be cut off after entry.json and
        // before its backup, and the next read would restore the backup: an
        // older revision of an entry that was meant to be gone. Renamed aside
        // in one step, the entry is gone at once; what a crash leaves of the
        // removal is a temporary folder that the next opening deletes.
        const QString aside = DurableFile::temporaryURL(folder);
        if (fileSystem().rename(QFile::encodeName(folder), QFile::encodeName(aside)) != 0) {
            throw JournalError::storage(QStringLiteral("Could not remove ") + entryID +
                                        QStringLiteral(" (errno ") + QString::number(errno) + u')');
        }
        DurableFile::flushFolder(parentPath(folder), fileSystem());
        CrashPoint::reached("store.purge-set-aside");
        try {
            LibraryFiles::removeFolderIfPresent(aside);
        } catch (const JournalError& error) {
            log(QStringLiteral("store: a purged entry's folder is removed at the next opening: ") +
                error.errorDescription());
        }
    }
    unlistLocked(entryID);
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

// The names in a folder, in no particular order, leaving out "." and ".." and,
// unless asked for, the hidden names that no year or entry folder has;
// nothing for a folder that cannot be read. Read with readdir because QDir
// builds a file-info record per name, which in a library of thousands of
// entries costs more than the rest of the listing.
QStringList folderNames(const QString& folder, bool includeHidden = false)
{
    QStringList names;
    DIR* const directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* item = ::readdir(directory)) {
        const char* name = item->d_name;
        const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
        if (!dots && (includeHidden || name[0] != '.')) {
            names.append(QFile::decodeName(name));
        }
    }
    ::closedir(directory);
    return names;
}

// The year folders' names in the entries folder: four digits each. A year
// name that is not a folder lists as empty later.
QStringList yearNames(const QString& entries)
{
    QStringList years = folderNames(entries);
    years.removeIf([](const QString& year) {
        return year.size() != 4 ||
               !std::all_of(year.begin(), year.end(), [](QChar c) { return c.isDigit(); });
    });
    return years;
}

// The last change of what is at `path` (not followed when it is a link), or
// nothing when it cannot be read.
std::optional<timespec> modificationTime(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_mtim;
}

bool isEarlier(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

qint64 milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + qint64(time.tv_nsec) / 1'000'000;
}

// What a writer cut off by a crash leaves: hidden temporary files or folders.
// A temporary this young may still be another store's write in progress.
constexpr qint64 leftoverAgeMilliseconds = 60'000;

// How long before its start a complete clean-up counts as having looked: a
// folder changed in the moments before may carry a slightly earlier time (a
// coarse file-system clock, a file server's own clock).
constexpr qint64 tidiedMarginSeconds = 120;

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

// The scan's helpers run a little behind the GUI thread: a library is
// listed while the window first draws itself, and the window should appear
// as soon as it would without a library to read. The scanning thread
// itself keeps its priority, so a scan always moves on. Set once per helper
// thread, which only ever scans.
void giveWayToTheWindow()
{
    thread_local bool given = false;
    if (!given) {
        given = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
    }
}

// One parallel scan: chunks are claimed from a counter by the pool's workers
// and by the scanning thread itself, so the scan finishes even when no pool
// thread ever starts. Workers that start late find no chunk left and leave;
// they share ownership so that they never outlive what they touch.
template <typename Chunk> struct ParallelScan {
    std::function<void(qsizetype chunk, Chunk& into)> readChunk;
    qsizetype chunkCount = 0;
    std::atomic<qsizetype> nextChunk{0};
    // One result per chunk, made before any worker starts. A worker fills a
    // result of its own and moves it into the slot of the chunk it claimed,
    // so the slots need no lock and their headers are written once.
    QList<Chunk> chunks;
    Chunk* chunkSlots = nullptr;

    // Guards chunksDone: taken after the store's lock, never the other way.
    std::mutex doneLock;
    qsizetype chunksDone = 0;
    std::condition_variable allDone;

    void work()
    {
        for (qsizetype chunk = nextChunk++; chunk < chunkCount; chunk = nextChunk++) {
            Chunk result;
            readChunk(chunk, result);
            chunkSlots[chunk] = std::move(result);
            const std::lock_guard guard(doneLock);
            if (++chunksDone == chunkCount) {
                allDone.notify_all();
            }
        }
    }
};

// Reads `chunkCount` chunks with `workerCount` workers, the calling thread
// being one of them, and returns the results in chunk order.
template <typename Chunk>
QList<Chunk> inParallel(qsizetype chunkCount, int workerCount,
                        std::function<void(qsizetype chunk, Chunk& into)> readChunk)
{
    auto scan = std::make_shared<ParallelScan<Chunk>>();
    scan->chunkCount = chunkCount;
    scan->chunks.resize(chunkCount);
    scan->chunkSlots = scan->chunks.data();
    scan->readChunk = std::move(readChunk);
    for (int worker = 1; worker < workerCount; ++worker) {
        scanPool().start([scan] {
            giveWayToTheWindow();
            scan->work();
        });
    }
    scan->work();
    std::unique_lock guard(scan->doneLock);
    scan->allDone.wait(guard, [&scan] { return scan->chunksDone == scan->chunkCount; });
    return std::move(scan->chunks);
}

// What one look through a folder found besides its temporary names: for an
// entry folder, when its record and its rendering last changed.
struct FolderLook {
    std::optional<timespec> record;
    std::optional<timespec> rendering;
    bool hasAttachments = false;
};

std::optional<timespec> modificationTimeAt(int folder, const char* name)
{
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return info.st_mtim;
}

// Notes the temporary names in `folder` with their age. Works on the raw
// names and relative to the open folder: the first scan looks through every
// entry folder, and a text and a path per name would cost more than the look.
FolderLook lookThrough(const QString& folder, QList<QPair<QString, qint64>>& temporaries)
{
    FolderLook look;
    DIR* const directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        return look;
    }
    const int descriptor = ::dirfd(directory);
    while (const dirent* item = ::readdir(directory)) {
        const char* name = item->d_name;
        if (name[0] == '.') {
            const QString decoded = QFile::decodeName(name);
            if (DurableFile::isTemporaryName(decoded)) {
                temporaries.append({folder + u'/' + decoded,
                                    milliseconds(modificationTimeAt(descriptor, name).value_or(timespec{}))});
            }
        } else if (std::strcmp(name, EntryStore::entryFileName.data()) == 0) {
            look.record = modificationTimeAt(descriptor, name);
        } else if (std::strcmp(name, EntryStore::markdownFileName.data()) == 0) {
            look.rendering = modificationTimeAt(descriptor, name);
        } else if (std::strcmp(name, EntryStore::attachmentsFolderName.data()) == 0) {
            look.hasAttachments = true;
        }
    }
    ::closedir(directory);
    return look;
}

// The listing's order: newest first, the greater id first at equal times.
bool isListedBefore(qint64 aCreatedAt, const QString& aID, qint64 bCreatedAt, const QString& bID)
{
    if (aCreatedAt != bCreatedAt) {
        return aCreatedAt > bCreatedAt;
    }
    return aID > bID;
}

} // namespace

// Puts a chunk's entries in the listing's order, on the worker that read
// them, so that the scanning thread only merges. The entries stay where
// they are: the merge takes each from its place once.
void EntryStore::sortNewestFirst(ScanChunk& chunk)
{
    const qsizetype count = chunk.entries.size();
    QList<qint64> createdAt(count);
    chunk.order.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        createdAt[i] = chunk.entries[i].createdAt.toMSecsSinceEpoch();
        chunk.order[i] = i;
    }
    std::sort(chunk.order.begin(), chunk.order.end(), [&](qsizetype a, qsizetype b) {
        return isListedBefore(createdAt[a], chunk.entries[a].id, createdAt[b], chunk.entries[b].id);
    });
    chunk.createdAt.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        chunk.createdAt[i] = createdAt[chunk.order[i]];
    }
}

// Looks through one entry folder after the scan read its record (a read may
// have restored the record from its backup).
void EntryStore::inspectEntryFolder(const QString& folder, const QString& entryID, CrashFindings& findings)
{
    const FolderLook look = lookThrough(folder, findings.temporaries);
    if (look.hasAttachments) {
        lookThrough(folder + u'/' + attachmentsFolderName, findings.temporaries);
    }
    if (look.record && (!look.rendering || isEarlier(*look.rendering, *look.record))) {
        findings.staleRenderings.append(entryID);
    }
}

QList<EntryStore::ScanChunk> EntryStore::readEntries(const QList<ScanItem>& items, const Listing& cached,
                                                     int processorCount, const FileSystemCalls& calls)
{
    const auto readItem = [&items, &cached, &calls](qsizetype index, ScanChunk& into) {
        const ScanItem& item = items.at(index);
        // Stray files (a file browser's .DS_Store) and folders filed under the
        // wrong year are not entries of this library.
        if (!EntryID::isValid(item.name) || QStringView(item.name).left(4) != item.year) {
            return;
        }
        if (const Entry* hit = cached.find(item.name)) {
            into.entries.append(*hit);
        } else {
            // One buffer per reading thread, kept from scan to scan.
            thread_local QByteArray buffer;
            bool listed = false;
            try {
                listed = readEntryForScan(item, buffer, calls, into.entries.emplace_back());
            } catch (const std::exception&) {
                // Unreadable right now is unreadable for this scan; load() reports it.
            }
            if (!listed) {
                into.entries.removeLast();
                into.leftOut.append(item.name);
            }
        }
    };

    const ScanPlan plan = scanPlan(items.size(), processorCount);
    if (plan.workerCount < 2) {
        ScanChunk chunk;
        chunk.entries.reserve(items.size());
        for (qsizetype index = 0; index < items.size(); ++index) {
            readItem(index, chunk);
        }
        sortNewestFirst(chunk);
        return {std::move(chunk)};
    }

    return inParallel<ScanChunk>(
        plan.chunkCount, plan.workerCount,
        [&readItem, &items, chunkSize = plan.chunkSize](qsizetype chunk, ScanChunk& into) {
            const qsizetype end = std::min(items.size(), (chunk + 1) * chunkSize);
            into.entries.reserve(end - chunk * chunkSize);
            for (qsizetype index = chunk * chunkSize; index < end; ++index) {
                readItem(index, into);
            }
            sortNewestFirst(into);
        });
}

EntryStore::Listing& EntryStore::listingLocked()
{
    if (m_pendingTable) {
        m_listing = m_pendingTable->take();
        m_pendingTable.reset();
    }
    return m_listing;
}

const EntryStore::Listing& EntryStore::listsLocked()
{
    // After a scan that parted the lists itself, they are ready before the
    // table is.
    return m_pendingTable && m_pendingTable->parting ? listingLocked() : m_listing;
}

void EntryStore::listLocked(const Entry& stored)
{
    listingLocked().put(stored);
    m_listingWithTombstones.reset();
}

void EntryStore::unlistLocked(const QString& entryID)
{
    listingLocked().remove(entryID);
    m_listingWithTombstones.reset();
}

namespace {

// Where the entry with this key stands in a list newest first, or would.
qsizetype placeOf(const QList<Entry>& list, qint64 createdAt, const QString& entryID)
{
    const auto place = std::partition_point(list.cbegin(), list.cend(), [&](const Entry& entry) {
        return isListedBefore(entry.createdAt.toMSecsSinceEpoch(), entry.id, createdAt, entryID);
    });
    return place - list.cbegin();
}

// Where the entry with this key is listed, if it is.
std::optional<qsizetype> positionOf(const QList<Entry>& list, qint64 createdAt, const QString& entryID)
{
    const qsizetype position = placeOf(list, createdAt, entryID);
    if (position < list.size() && list.at(position).id == entryID) {
        return position;
    }
    return std::nullopt;
}

} // namespace

const Entry* EntryStore::Listing::find(const QString& entryID) const
{
    const auto listed = table.constFind(entryID);
    if (listed == table.cend()) {
        return nullptr;
    }
    const QList<Entry>& list = listed->deleted ? tombstones : live;
    const std::optional<qsizetype> position = positionOf(list, listed->createdAt, entryID);
    return position ? &list.at(*position) : nullptr;
}

Entry* EntryStore::Listing::findToChange(const QString& entryID)
{
    const auto listed = table.constFind(entryID);
    if (listed == table.cend()) {
        return nullptr;
    }
    QList<Entry>& list = listed->deleted ? tombstones : live;
    const std::optional<qsizetype> position = positionOf(list, listed->createdAt, entryID);
    return position ? &list[*position] : nullptr;
}

void EntryStore::Listing::put(const Entry& entry)
{
    const ListedAt place{entry.createdAt.toMSecsSinceEpoch(), entry.deleted};
    QList<Entry>& into = entry.deleted ? tombstones : live;
    if (const auto listed = table.constFind(entry.id); listed != table.cend()) {
        // Most changes keep the entry where it stands.
        if (listed->createdAt == place.createdAt && listed->deleted == place.deleted) {
            if (const std::optional<qsizetype> position = positionOf(into, place.createdAt, entry.id)) {
                into[*position] = entry;
                return;
            }
        }
        remove(entry.id);
    }
    into.insert(placeOf(into, place.createdAt, entry.id), entry);
    table.insert(entry.id, place);
}

void EntryStore::Listing::remove(const QString& entryID)
{
    const auto listed = table.constFind(entryID);
    if (listed == table.cend()) {
        return;
    }
    QList<Entry>& from = listed->deleted ? tombstones : live;
    if (const std::optional<qsizetype> position = positionOf(from, listed->createdAt, entryID)) {
        from.removeAt(*position);
    }
    table.remove(entryID);
}

void EntryStore::scanLocked(bool includeDeleted)
{
    // The year folders are listed side by side: the listing of a large
    // library is a good part of what the scanning thread does alone.
    const QStringList years = yearNames(m_entriesURL);
    const QList<QStringList> namesByYear =
        inParallel<QStringList>(years.size(), int(std::min<qsizetype>({years.size(), processorCount(), 8})),
                                [this, &years](qsizetype year, QStringList& names) {
                                    names = folderNames(m_entriesURL + u'/' + years[year]);
                                });
    QList<ScanItem> items;
    std::vector<FileDescriptor> yearFolders;
    for (qsizetype year = 0; year < years.size(); ++year) {
        const QString yearPath = m_entriesURL + u'/' + years[year];
        const FileDescriptor& folder = yearFolders.emplace_back(
            fileSystem().openRetrying(QFile::encodeName(yearPath), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        for (const QString& name : namesByYear[year]) {
            items.append(ScanItem{years[year], yearPath, name, folder.get()});
        }
    }
    // Taken from the chunks as they were read: gathering them into one list
    // first would move every entry once more through fresh memory.
    QList<ScanChunk> chunks = readEntries(items, listingLocked(), processorCount(), fileSystem());
    qsizetype entryCount = 0;
    QStringList leftOut;
    for (ScanChunk& chunk : chunks) {
        entryCount += chunk.entries.size();
        leftOut.append(std::move(chunk.leftOut));
    }
    // The chunks come sorted: the listing is a merge of their heads. A
    // caller that wants no tombstones gets them parted by the merge itself;
    // one that wants them has them listed with the rest, and the lists are
    // parted off its way.
    Listing parted;
    QList<Entry> everything;
    (includeDeleted ? everything : parted.live).reserve(entryCount);
    QList<qsizetype> heads(chunks.size(), 0);
    const auto entryAt = [&chunks](qsizetype chunk, qsizetype head) -> Entry& {
        return chunks[chunk].entries[chunks[chunk].order[head]];
    };
    for (qsizetype taken = 0; taken < entryCount; ++taken) {
        qsizetype best = -1;
        for (qsizetype c = 0; c < chunks.size(); ++c) {
            const qsizetype head = heads[c];
            if (head == chunks[c].entries.size()) {
                continue;
            }
            if (best < 0 ||
                isListedBefore(chunks[c].createdAt[head], entryAt(c, head).id,
                               chunks[best].createdAt[heads[best]], entryAt(best, heads[best]).id)) {
                best = c;
            }
        }
        Entry& next = entryAt(best, heads[best]++);
        if (includeDeleted) {
            everything.append(std::move(next));
        } else {
            (next.deleted ? parted.tombstones : parted.live).append(std::move(next));
        }
    }
    chunks.clear();
    // A helper makes the id table while the caller goes on with the listing.
    m_listing = {};
    m_listingWithTombstones.reset();
    if (includeDeleted) {
        m_pendingTable = std::make_shared<PendingTable>(everything);
        m_listingWithTombstones = std::move(everything);
    } else {
        m_pendingTable = std::make_shared<PendingTable>(parted);
        m_listing = std::move(parted);
    }
    if (processorCount() > 1) {
        scanPool().start([pending = m_pendingTable] {
            giveWayToTheWindow();
            pending->make();
        });
    }
    m_cacheComplete = true;
    for (const QString& id : std::as_const(leftOut)) {
        log(QStringLiteral("store: left out ") + id + QStringLiteral(": its entry.json could not be read"));
    }
    // The first scan of a store lists from the records only; what a crash
    // left is looked for afterwards, off the caller's way.
    if (!m_tidyingStarted) {
        m_tidyingStarted = true;
        startTidyingLocked();
    }
}

// MARK: - Clean-up after a crash

void EntryStore::startTidyingLocked()
{
    {
        const std::lock_guard guard(m_tidyingLock);
        m_tidying = true;
    }
    try {
        m_tidyThread = std::thread([this] { tidyAfterCrash(); });
    } catch (const std::system_error& error) {
        // The library is listed; the clean-up waits for the next opening.
        log(QStringLiteral("store: the clean-up after a crash did not start: ") +
            QString::fromLocal8Bit(error.what()));
        const std::lock_guard guard(m_tidyingLock);
        m_tidying = false;
        m_tidyingChanged.notify_all();
    }
}

void EntryStore::waitUntilTidied()
{
    std::unique_lock guard(m_tidyingLock);
    m_tidyingChanged.wait(guard, [this] { return !m_tidying; });
}

void EntryStore::tidyAfterCrash()
{
    // The system clock, whatever clock the store was given: it is compared
    // with the times the file system gives folders.
    const QDateTime lookStart = QDateTime::currentDateTimeUtc();
    std::optional<qint64> changedSince;
    if (const std::optional<QDateTime>& tidiedBefore = m_libraryLock->tidiedBefore()) {
        changedSince = tidiedBefore->toMSecsSinceEpoch();
    }
    const CrashFindings findings = lookThroughLibrary(changedSince);
    CrashPoint::reached("store.tidying-looked");
    // Anything left (stopped, failed, too young) keeps the next opening's
    // look where this one began. The notes of unfinished media writes are
    // read whatever changed: there are few, and each is settled once.
    const bool acted = actOnCrashFindings(findings);
    const bool settled = settleUnfinishedMedia();
    if (acted && settled && findings.complete) {
        m_libraryLock->noteTidied(lookStart.addSecs(-tidiedMarginSeconds));
    }
    const std::lock_guard guard(m_tidyingLock);
    m_tidying = false;
    m_tidyingChanged.notify_all();
}

namespace {

// Whether the entry folder may hold something written since `since` (ms since
// the epoch): every write of the store creates, renames or removes a name in
// the entry folder or its attachments folder, which moves that folder's
// modification time, and what a crash cuts off is such a write.
bool entryFolderChangedSince(const QString& folder, qint64 since)
{
    const std::optional<timespec> folderTime = modificationTime(folder);
    if (!folderTime || milliseconds(*folderTime) >= since) {
        return true;
    }
    const std::optional<timespec> attachmentsTime =
        modificationTime(folder + u'/' + EntryStore::attachmentsFolderName);
    return attachmentsTime && milliseconds(*attachmentsTime) >= since;
}

} // namespace

EntryStore::CrashFindings EntryStore::lookThroughLibrary(std::optional<qint64> changedSince) const
{
    CrashFindings findings;
    for (const QString& year : yearNames(m_entriesURL)) {
        const QString yearPath = m_entriesURL + u'/' + year;
        for (const QString& name : folderNames(yearPath, true)) {
            if (!tidyingGoesOn()) {
                return findings;
            }
            const QString folder = yearPath + u'/' + name;
            if (DurableFile::isTemporaryName(name)) {
                findings.temporaries.append(
                    {folder, milliseconds(modificationTime(folder).value_or(timespec{}))});
            } else if (EntryID::isValid(name) && QStringView(name).left(4) == year &&
                       (!changedSince || entryFolderChangedSince(folder, *changedSince))) {
                inspectEntryFolder(folder, name, findings);
            }
        }
    }
    lookThrough(m_rootURL, findings.temporaries);
    // The import index is written durably like an entry's record, and a
    // crash leaves its temporaries the same way.
    lookThrough(m_rootURL + u'/' + importsFolderName, findings.temporaries);
    // So is a note of a media write, which a crash may cut off the same way.
    lookThrough(m_intents->folder(), findings.temporaries);
    findings.complete = true;
    return findings;
}

qint64 EntryStore::nowMilliseconds() const
{
    return (m_now ? m_now() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

namespace {

// Whether the entry folder's rendering is missing or older than its record.
bool hasStaleRendering(const QString& folder)
{
    const std::optional<timespec> record = modificationTime(folder + u'/' + EntryStore::entryFileName);
    const std::optional<timespec> rendering = modificationTime(folder + u'/' + EntryStore::markdownFileName);
    return record && (!rendering || isEarlier(*rendering, *record));
}

} // namespace

bool EntryStore::actOnCrashFindings(const CrashFindings& findings)
{
    bool allDone = true;
    int removed = 0;
    for (const auto& [path, modified] : findings.temporaries) {
        if (!tidyingGoesOn()) {
            allDone = false;
            break;
        }
        // Maybe a write in progress elsewhere; the next opening looks again.
        if (nowMilliseconds() - modified <= leftoverAgeMilliseconds) {
            allDone = false;
            continue;
        }
        const std::lock_guard guard(m_lock);
        // Looked at again under the lock: a write that was in progress has
        // renamed its temporary into place or removed it by now, and one
        // that touched it since is younger than it was.
        const std::optional<timespec> current = modificationTime(path);
        if (!current) {
            continue;
        }
        if (nowMilliseconds() - milliseconds(*current) <= leftoverAgeMilliseconds) {
            allDone = false;
            continue;
        }
        try {
            LibraryFiles::removeFolderIfPresent(path);
            ++removed;
        } catch (const JournalError& error) {
            allDone = false;
            log(QStringLiteral("store: could not remove a leftover temporary file: ") +
                error.errorDescription());
        }
    }
    if (removed > 0) {
        log(QStringLiteral("store: removed ") + QString::number(removed) +
            QStringLiteral(" temporary file(s) left by an interrupted write"));
    }
    for (const QString& id : findings.staleRenderings) {
        if (!tidyingGoesOn()) {
            allDone = false;
            break;
        }
        const std::lock_guard guard(m_lock);
        const Entry* entry = listedLocked(id);
        if (!entry) {
            continue;
        }
        try {
            const QString folder = entryFolderURL(id);
            // A save since the look wrote the rendering of what it stored.
            if (!hasStaleRendering(folder)) {
                continue;
            }
            writeRenderingLocked(folder, *entry);
            log(QStringLiteral("store: wrote the missing or outdated entry.md of ") + id);
        } catch (const JournalError& error) {
            allDone = false;
            log(QStringLiteral("store: entry.md of ") + id + QStringLiteral(" is still outdated: ") +
                error.errorDescription());
        }
    }
    return allDone;
}

bool EntryStore::settleUnfinishedMedia()
{
    bool allDone = true;
    for (const MediaIntents::Pending& pending : m_intents->pending()) {
        if (!tidyingGoesOn()) {
            return false;
        }
        // Maybe a write in progress elsewhere (a library that could not be
        // locked); the next opening looks again.
        if (nowMilliseconds() - pending.notedAt <= leftoverAgeMilliseconds) {
            allDone = false;
            continue;
        }
        const std::lock_guard guard(m_lock);
        allDone = settleUnfinishedMediaLocked(pending) && allDone;
    }
    return allDone;
}

namespace {

// Whether the record names the media file given relative to its folder.
// Compared without regard to case: the library may live on a file system
// that ignores it, where such a name is the named file.
bool namesMediaFile(const QStringList& named, const QString& file)
{
    return std::any_of(named.cbegin(), named.cend(),
                       [&file](const QString& name) { return name.compare(file, Qt::CaseInsensitive) == 0; });
}

} // namespace

bool EntryStore::settleUnfinishedMediaLocked(const MediaIntents::Pending& pending)
{
    const MediaIntent& intent = pending.intent;
    QString folder;
    try {
        folder = entryFolderURL(intent.entryID);
    } catch (const JournalError&) {
        // No entry's note: nothing of it can be a file of ours.
        MediaIntents::discard(pending.path);
        return true;
    }
    if (!LibraryFiles::pathExists(folder)) {
        MediaIntents::discard(pending.path);
        return true;
    }
    // The record on disk, not the listing: another store of this process
    // may have saved the entry since, naming one of these files.
    const std::optional<Entry> stored =
        readEntryFile(folder + u'/' + entryFileName, intent.entryID, fileSystem());
    if (!stored) {
        // Nothing to tell which files the entry keeps: asked again later.
        return false;
    }
    const QStringList named = namedMediaOf(*stored);
    bool allDone = true;
    for (const QString& file : intent.files) {
        if (namesMediaFile(named, file)) {
            continue;
        }
        QString path;
        try {
            path = mediaPath(intent.entryID, file);
        } catch (const JournalError&) {
            continue;
        }
        if (!LibraryFiles::pathExists(path)) {
            continue;
        }
        try {
            LibraryFiles::removeFileIfPresent(path);
            log(QStringLiteral("store: removed ") + file + QStringLiteral(" of ") + intent.entryID +
                QStringLiteral(", left by an unfinished ") + intent.operation);
        } catch (const JournalError& error) {
            allDone = false;
            log(QStringLiteral("store: could not remove ") + file + QStringLiteral(" of ") + intent.entryID +
                QStringLiteral(", left by an unfinished ") + intent.operation + QStringLiteral(": ") +
                error.errorDescription());
        }
    }
    if (stored->deleted) {
        removeEmptyAttachmentsFolderLocked(intent.entryID);
    }
    if (allDone) {
        MediaIntents::discard(pending.path);
    }
    return allDone;
}

QList<Entry> EntryStore::listAll(bool includeDeleted)
{
    const std::lock_guard guard(m_lock);
    if (!m_cacheComplete) {
        scanLocked(includeDeleted);
    }
    if (includeDeleted && m_listingWithTombstones) {
        return *m_listingWithTombstones;
    }
    const Listing& listing = listsLocked();
    if (!includeDeleted) {
        return listing.live;
    }
    // Made once for each state of the library: a merge of the two lists.
    QList<Entry> all;
    if (listing.tombstones.isEmpty()) {
        all = listing.live;
    } else {
        all.reserve(listing.live.size() + listing.tombstones.size());
        std::merge(listing.live.cbegin(), listing.live.cend(), listing.tombstones.cbegin(),
                   listing.tombstones.cend(), std::back_inserter(all), [](const Entry& a, const Entry& b) {
                       return isListedBefore(a.createdAt.toMSecsSinceEpoch(), a.id,
                                             b.createdAt.toMSecsSinceEpoch(), b.id);
                   });
    }
    m_listingWithTombstones = all;
    return all;
}

QList<Entry> EntryStore::listTombstones()
{
    const std::lock_guard guard(m_lock);
    if (!m_cacheComplete) {
        scanLocked(false);
    }
    return listsLocked().tombstones;
}

namespace {

// The texts of `listed` that are still those of `read` take their packed
// form from `packed` (made from `read`); a text changed since keeps its own.
void takePackedTexts(Entry& listed, const Entry& read, const Entry& packed)
{
    const auto take = [](EntryText& text, const EntryText& readText, const EntryText& packedText) {
        if (text.sharesBytesWith(readText)) {
            text = packedText;
        }
    };
    take(listed.transcript.raw, read.transcript.raw, packed.transcript.raw);
    if (listed.transcript.tidy && read.transcript.tidy && packed.transcript.tidy) {
        take(*listed.transcript.tidy, *read.transcript.tidy, *packed.transcript.tidy);
    }
    if (listed.summary && read.summary && packed.summary) {
        take(*listed.summary, *read.summary, *packed.summary);
    }
}

// For the duration of the packing, the calling thread gives way to every
// other: nothing waits for it.
class LowestPriority {
public:
    LowestPriority() : m_thread(static_cast<id_t>(::syscall(SYS_gettid)))
    {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, m_thread);
        if (errno == 0 && setpriority(PRIO_PROCESS, m_thread, lowest) == 0) {
            m_previous = current;
        }
    }
    ~LowestPriority()
    {
        if (m_previous) {
            // Raising it back may be refused to an unprivileged process; a
            // pool thread left low only ever runs slower.
            setpriority(PRIO_PROCESS, m_thread, *m_previous);
        }
    }
    LowestPriority(const LowestPriority&) = delete;
    LowestPriority& operator=(const LowestPriority&) = delete;

private:
    static constexpr int lowest = 19;
    id_t m_thread;
    std::optional<int> m_previous;
};

} // namespace

bool EntryStore::packTexts(std::stop_token stop)
{
    const LowestPriority lowestPriority;
    QList<Entry> lists[2];
    {
        const std::lock_guard guard(m_lock);
        if (!m_cacheComplete) {
            return true;
        }
        const Listing& listing = listingLocked();
        lists[0] = listing.live;
        lists[1] = listing.tombstones;
    }
    // A batch is packed without the lock and put in place under it, so
    // the store's other work waits for a moment at most.
    constexpr qsizetype batchSize = 256;
    QList<QPair<qsizetype, Entry>> batch;
    batch.reserve(batchSize);
    for (const QList<Entry>& list : lists) {
        for (qsizetype start = 0; start < list.size(); start += batchSize) {
            if (stop.stop_requested()) {
                return false;
            }
            batch.clear();
            const qsizetype end = std::min(list.size(), start + batchSize);
            for (qsizetype position = start; position < end; ++position) {
                Entry packed = list.at(position);
                if (packed.packTexts()) {
                    batch.append({position, std::move(packed)});
                }
            }
            if (batch.isEmpty()) {
                continue;
            }
            const std::lock_guard guard(m_lock);
            Listing& listing = listingLocked();
            for (const auto& [position, packed] : std::as_const(batch)) {
                if (Entry* listed = listing.findToChange(packed.id)) {
                    takePackedTexts(*listed, list.at(position), packed);
                }
            }
            // Made again from the lists when next asked for.
            m_listingWithTombstones.reset();
        }
    }
    return true;
}

void EntryStore::reload()
{
    const std::lock_guard guard(m_lock);
    m_pendingTable.reset();
    m_listing = {};
    m_listingWithTombstones.reset();
    m_cacheComplete = false;
    scanLocked();
}

} // namespace jg
