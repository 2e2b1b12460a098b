#include "JournalGlimm/Recording/RecoveryService.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/FilePath.h"
#include "JournalCore/Files/StoragePath.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Recording/RecorderError.h"
#include "JournalGlimm/Recording/RecordingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

// Audio written more recently than this may still be growing.
constexpr qint64 settleMilliseconds = 10'000;
// A marker without audio younger than this may be a recording whose first
// segment is about to be written.
constexpr qint64 firstSegmentGraceMilliseconds = 60'000;
// A temporary or export file younger than this may belong to a write in
// progress.
constexpr qint64 leftoverMilliseconds = 60'000;
// How much shorter than the segments beside it an exported file may play and
// still count as their export: frames are copied whole, so only rounding
// separates the two.
constexpr double exportShortfallSeconds = 0.1;

const QString noReadableFramesReason = QStringLiteral("no readable audio frames");
const QString noAudioFileReason = QStringLiteral("no audio file");

QString describe(const std::exception& error)
{
    if (const auto* journalError = dynamic_cast<const JournalError*>(&error)) {
        return journalError->errorDescription();
    }
    if (const auto* recorderError = dynamic_cast<const RecorderError*>(&error)) {
        return recorderError->errorDescription();
    }
    if (const auto* codingError = dynamic_cast<const JSONCodingError*>(&error)) {
        return codingError->description();
    }
    return QString::fromLocal8Bit(error.what());
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Milliseconds since the epoch of the file's last change, or nothing when its
// attributes cannot be read.
std::optional<qint64> modificationTime(const QString& path)
{
    struct stat info {};
    if (::stat(FilePath::nativePath(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1'000'000;
}

// A failed removal is left for a later pass (or for good, when the marker is
// already gone): it costs disk space, never audio.
void recoveryRemoveFile(const QString& path)
{
    ::unlink(FilePath::nativePath(path).constData());
}

// The folder a move into unrecoverable/ would land in must be a real folder
// inside the recovery folder: a link there would carry the user's audio out
// of the library.
void requireUnrecoverableFolder(const QString& recoveryFolder)
{
    const QString folder = RecordingFiles::unrecoverableFolderURL(recoveryFolder);
    struct stat info {};
    if (::lstat(FilePath::nativePath(folder).constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        throw JournalError::storage(RecordingFiles::unrecoverableFolderName +
                                    QStringLiteral(" is not a folder"));
    }
    RecordingFiles::createUnrecoverableFolder(recoveryFolder);
}

// One lock per library: the launch pass, the pass after a wake and any later
// caller may overlap in time, and two passes working on one recording could
// import it twice. Keyed by the recovery folder's canonical path, so two
// store objects of one library share it.
std::shared_ptr<std::mutex> passLock(const QString& recoveryFolder)
{
    static std::mutex registryLock;
    static std::map<QString, std::weak_ptr<std::mutex>> registry;

    const QFileInfo info(recoveryFolder);
    const QString canonical = info.canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;

    const std::lock_guard guard(registryLock);
    std::erase_if(registry, [](const auto& item) { return item.second.expired(); });
    std::weak_ptr<std::mutex>& slot = registry[key];
    std::shared_ptr<std::mutex> lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    return lock;
}

// What the recovery folder holds of one recording.
struct Recording {
    RecordingMarker marker;
    QString markerPath;
    QStringList audioFiles; // segments in playing order, or the one CAF file
    QString exportedPath;   // <id>.m4a, present or not

    const QString& id() const { return marker.id; }
};

class Pass {
public:
    Pass(EntryStore& store, const std::optional<QString>& skipping,
         const RecoveryService::Environment& environment)
        : m_store(store), m_folder(store.recoveryFolderURL()), m_skipping(skipping),
          m_environment(environment)
    {
    }

    RecoveryService::Report run();

private:
    void recoverMarker(const QString& markerName);
    void recoverSegments(const Recording& recording);
    void recoverWithoutSegments(const Recording& recording);
    void exportSegments(const Recording& recording, const QStringList& readable);
    void importExported(const Recording& recording);
    void markExported(const Recording& recording, const QString& digest);
    std::optional<Entry> findImported(const Recording& recording) const;
    void removeOrphanedLeftovers(const QStringList& names);
    void removeImportedLeftovers(const Recording& recording);
    void moveToUnrecoverable(const Recording& recording, const QStringList& files, const QString& reason);
    bool hasCompleteExport(const Recording& recording) const;
    void retryLater(const Recording& recording) { m_report.retryLater.append(recording.id()); }
    bool isLive(const QString& id) const;
    QDateTime now() const;
    qint64 millisecondsSince(std::optional<qint64> instant) const;
    void deliverNotices() const;

    EntryStore& m_store;
    const QString m_folder;
    const std::optional<QString> m_skipping;
    const RecoveryService::Environment& m_environment;
    RecoveryService::Report m_report;
};

RecoveryService::Report Pass::run()
{
    QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // Recording ids begin with their creation time: older recordings first.
    std::sort(names.begin(), names.end());
    removeOrphanedLeftovers(names);
    for (const QString& name : names) {
        if (!name.endsWith(RecordingFiles::markerSuffix)) {
            continue;
        }
        try {
            recoverMarker(name);
        } catch (const std::exception& error) {
            // Every expected failure is handled where it happens; this keeps
            // an unforeseen one with its recording instead of ending the pass.
            log(QStringLiteral("recovery: could not look at ") + name + QStringLiteral(": ") +
                describe(error));
        }
    }
    deliverNotices();
    return m_report;
}

void Pass::recoverMarker(const QString& markerName)
{
    Recording recording;
    try {
        recording.markerPath = StoragePath::containedURL(m_folder, markerName);
        // Refuses an id that is not an entry id or differs from the file
        // name, so no name taken from the marker can point outside the folder.
        recording.marker = RecordingMarker::read(recording.markerPath);
    } catch (const std::exception&) {
        log(QStringLiteral("recovery: unreadable marker ") + markerName);
        return;
    }
    if (m_skipping == recording.id() || isLive(recording.id())) {
        return;
    }
    // What an export cut off by a crash left; any export of this recording
    // starts afresh.
    recoveryRemoveFile(StoragePath::containedURL(m_folder, RecordingFiles::joinedName(recording.id())));
    recoveryRemoveFile(AudioExport::partialPath(
        StoragePath::containedURL(m_folder, RecordingFiles::exportedName(recording.id()))));
    // Only bare segment names of this id survive the listing.
    recording.audioFiles = RecordingMarker::audioFiles(m_folder, recording.id(), recording.marker.segments);
    recording.exportedPath =
        StoragePath::containedURL(m_folder, RecordingFiles::exportedName(recording.id()));

    if (!recording.audioFiles.isEmpty()) {
        recoverSegments(recording);
    } else {
        recoverWithoutSegments(recording);
    }
}

void Pass::recoverSegments(const Recording& recording)
{
    std::optional<qint64> latest;
    for (const QString& file : recording.audioFiles) {
        if (const std::optional<qint64> modified = modificationTime(file)) {
            latest = std::max(latest.value_or(*modified), *modified);
        }
    }
    if (millisecondsSince(latest) < settleMilliseconds) {
        log(QStringLiteral("recovery: ") + recording.id() + QStringLiteral(" was written less than ") +
            QString::number(settleMilliseconds / 1000) + QStringLiteral(" s ago; leaving it for now"));
        retryLater(recording);
        return;
    }
    // A finished export beside segments that outlived it (a stop or a pass
    // cut short while deleting them) is the whole recording; exporting the
    // remaining segments over it would keep only part of what was said.
    if (hasCompleteExport(recording)) {
        importExported(recording);
        return;
    }
    // The export of a recording marked exported leaves only through its
    // import, so these segments may be what was left after a successful one;
    // they go only when the entry is found. Otherwise they are exported again.
    if (recording.marker.hasState(RecordingMarker::State::exported) &&
        !QFileInfo::exists(recording.exportedPath) && findImported(recording)) {
        removeImportedLeftovers(recording);
        return;
    }

    QStringList readable;
    for (const QString& file : recording.audioFiles) {
        if (AudioExport::isReadable(file)) {
            readable.append(file);
        }
    }
    if (!readable.isEmpty()) {
        exportSegments(recording, readable);
        return;
    }
    QStringList files = recording.audioFiles;
    if (QFileInfo::exists(recording.exportedPath)) {
        files.append(recording.exportedPath);
    }
    moveToUnrecoverable(recording, files, noReadableFramesReason);
}

void Pass::recoverWithoutSegments(const Recording& recording)
{
    if (QFileInfo::exists(recording.exportedPath)) {
        importExported(recording);
        return;
    }
    // An exported recording without its export was imported, unless its
    // entry cannot be found: then its audio is lost, and it is reported as
    // any recording without audio is.
    if (recording.marker.hasState(RecordingMarker::State::exported) && findImported(recording)) {
        removeImportedLeftovers(recording);
        return;
    }
    if (millisecondsSince(modificationTime(recording.markerPath)) > firstSegmentGraceMilliseconds) {
        moveToUnrecoverable(recording, {}, noAudioFileReason);
    }
}

void Pass::exportSegments(const Recording& recording, const QStringList& readable)
{
    if (isLive(recording.id())) {
        return;
    }
    const QString joinedPath =
        StoragePath::containedURL(m_folder, RecordingFiles::joinedName(recording.id()));
    try {
        // Joining even a single segment drops a frame cut off by the crash.
        AudioExport::exportRecording(readable, joinedPath, recording.exportedPath, true);
    } catch (const std::exception&) {
        log(QStringLiteral("recovery: could not export ") + recording.id() + QStringLiteral(" (") +
            QString::number(readable.size()) + QStringLiteral(" segment(s)); will retry"));
        retryLater(recording);
        return;
    }
    importExported(recording);
}

// From here the exported file holds the recording. The steps are ordered so
// that a pass cut off between any two of them leaves a folder the next pass
// turns into exactly one entry: the marker records the export and its
// checksum; the entry is made (the store consumes the export only once the
// entry is on disk), or found when an earlier import made it; the segments
// go, and the marker last. Nothing of the recording is deleted before its
// entry exists.
void Pass::importExported(const Recording& recording)
{
    if (isLive(recording.id())) {
        return;
    }
    if (!RecordingFiles::isRegularFile(recording.exportedPath) ||
        !AudioExport::isReadable(recording.exportedPath)) {
        log(QStringLiteral("recovery: ") + recording.id() +
            QStringLiteral(" has no readable .m4a; will retry"));
        retryLater(recording);
        return;
    }
    const double duration = AudioExport::duration(recording.exportedPath).value_or(0);
    std::optional<QString> digest;
    try {
        digest = FileDigest::sha256(recording.exportedPath);
    } catch (const std::exception& error) {
        log(QStringLiteral("recovery: could not read ") + recording.id() + QStringLiteral(".m4a: ") +
            describe(error) + QStringLiteral("; will retry"));
        retryLater(recording);
        return;
    }
    markExported(recording, *digest);
    Recording exported = recording;
    exported.marker.sha256 = digest;
    CrashPoint::reached("recovery.marked-exported");

    const LibraryImport::Environment importEnvironment{.now = [this] { return now(); }, .sha256 = {}};
    Entry entry;
    try {
        if (const std::optional<Entry> earlier = findImported(exported)) {
            // An import cut off after the entry appeared: the export is
            // already in the entry, and only its checksum may be missing.
            entry = LibraryImport::completeChecksum(m_store, *earlier, importEnvironment);
            recoveryRemoveFile(recording.exportedPath);
        } else {
            entry =
                LibraryImport::importAudio(m_store, recording.exportedPath, recording.marker.createdAt,
                                           duration, true, EntryStore::defaultClient(), importEnvironment);
        }
    } catch (const std::exception& error) {
        log(QStringLiteral("recovery: could not import ") + recording.id() + QStringLiteral(": ") +
            describe(error));
        retryLater(recording);
        return;
    }
    CrashPoint::reached("recovery.imported");
    for (const QString& file : recording.audioFiles) {
        recoveryRemoveFile(file);
    }
    CrashPoint::reached("recovery.segments-removed");
    recoveryRemoveFile(recording.markerPath);

    m_report.recovered.append(entry.id);
    log(QStringLiteral("recovery: restored ") + entry.id + QStringLiteral(" from ") +
        QString::number(recording.audioFiles.size()) + QStringLiteral(" segment(s), ") +
        QLocale::c().toString(duration, 'f', 1) + QStringLiteral(" s"));
}

void Pass::markExported(const Recording& recording, const QString& digest)
{
    RecordingMarker marker = recording.marker;
    marker.state = RecordingMarker::rawValue(RecordingMarker::State::exported);
    marker.sha256 = digest;
    if (marker == recording.marker) {
        return;
    }
    marker.updatedAt = now();
    try {
        marker.write(recording.markerPath);
    } catch (const std::exception& error) {
        // Still safe: the export beside the segments is imported first by the
        // next pass, and the entry is found by its time without a checksum.
        log(QStringLiteral("recovery: could not mark ") + recording.id() + QStringLiteral(" as exported: ") +
            describe(error));
    }
}

std::optional<Entry> Pass::findImported(const Recording& recording) const
{
    try {
        return LibraryImport::findImported(m_store, recording.marker.createdAt, recording.marker.sha256);
    } catch (const std::exception& error) {
        log(QStringLiteral("recovery: could not look for the entry of ") + recording.id() +
            QStringLiteral(": ") + describe(error));
        return std::nullopt;
    }
}

// Temporary marker files of writes a crash cut off, and the joined and
// partial export files of recordings whose marker is gone, once they are old
// enough not to belong to a write in progress. The files of a recording that
// still has a marker are cleaned when that marker is looked at.
void Pass::removeOrphanedLeftovers(const QStringList& names)
{
    QSet<QString> markedIDs;
    for (const QString& name : names) {
        if (const std::optional<QString> id = RecordingFiles::idFromMarkerName(name)) {
            markedIDs.insert(*id);
        }
    }
    for (const QString& name : names) {
        const std::optional<QString> id = RecordingFiles::idFromLeftoverName(name);
        const bool leftover = DurableFile::isTemporaryName(name) || (id && !markedIDs.contains(*id));
        if (!leftover || (id && (m_skipping == *id || isLive(*id)))) {
            continue;
        }
        const QString path = StoragePath::containedURL(m_folder, name);
        if (millisecondsSince(modificationTime(path)) > leftoverMilliseconds) {
            recoveryRemoveFile(path);
            log(QStringLiteral("recovery: removed the leftover ") + name);
        }
    }
}

void Pass::removeImportedLeftovers(const Recording& recording)
{
    if (isLive(recording.id())) {
        return;
    }
    for (const QString& file : recording.audioFiles) {
        recoveryRemoveFile(file);
    }
    recoveryRemoveFile(recording.markerPath);
    log(QStringLiteral("recovery: removed the marker of the already imported ") + recording.id());
}

void Pass::moveToUnrecoverable(const Recording& recording, const QStringList& files, const QString& reason)
{
    if (isLive(recording.id())) {
        return;
    }
    try {
        requireUnrecoverableFolder(m_folder);
    } catch (const std::exception& error) {
        log(QStringLiteral("recovery: could not create ") + RecordingFiles::unrecoverableFolderName +
            QStringLiteral("/: ") + describe(error));
        return;
    }
    QStringList moved;
    QStringList items = files;
    items.append(recording.markerPath);
    for (const QString& item : items) {
        try {
            moved.append(RecordingFiles::moveToUnrecoverable(m_folder, item));
        } catch (const std::exception& error) {
            log(QStringLiteral("recovery: could not move ") + fileNameOf(item) + QStringLiteral(": ") +
                describe(error));
        }
    }
    log(QStringLiteral("recovery: ") + recording.id() + QStringLiteral(" could not be recovered (") + reason +
        QStringLiteral("); kept in ") + RecordingFiles::unrecoverableFolderName + QStringLiteral("/: ") +
        moved.join(QStringLiteral(", ")));
    m_report.unrecoverable.append({recording.id(), recording.marker.createdAt, recording.marker.elapsed,
                                   RecordingFiles::unrecoverableFolderURL(m_folder), moved, reason});
}

bool Pass::hasCompleteExport(const Recording& recording) const
{
    if (!RecordingFiles::isRegularFile(recording.exportedPath) ||
        !AudioExport::isReadable(recording.exportedPath)) {
        return false;
    }
    double segmentsDuration = 0;
    for (const QString& file : recording.audioFiles) {
        segmentsDuration += AudioExport::duration(file).value_or(0);
    }
    return AudioExport::duration(recording.exportedPath).value_or(0) >=
           segmentsDuration - exportShortfallSeconds;
}

bool Pass::isLive(const QString& id) const
{
    return m_environment.isLive && m_environment.isLive(id);
}

QDateTime Pass::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

// Time passed since `instant`; a file without a date counts as written in the
// distant past.
qint64 Pass::millisecondsSince(std::optional<qint64> instant) const
{
    if (!instant) {
        return std::numeric_limits<qint64>::max();
    }
    return now().toMSecsSinceEpoch() - *instant;
}

void Pass::deliverNotices() const
{
    if (m_report.unrecoverable.isEmpty()) {
        return;
    }
    RecoveryNotices* notices = m_environment.notices ? m_environment.notices : &RecoveryNotices::shared();
    const QList<RecoveryService::Report::Unrecoverable> records = m_report.unrecoverable;
    if (QThread::currentThread() == notices->thread()) {
        notices->add(records);
    } else {
        QMetaObject::invokeMethod(
            notices, [notices, records] { notices->add(records); }, Qt::QueuedConnection);
    }
}

} // namespace

RecoveryService::Report RecoveryService::recoverWithReport(EntryStore& store,
                                                           const std::optional<QString>& skipping,
                                                           const Environment& environment)
{
    const std::shared_ptr<std::mutex> lock = passLock(store.recoveryFolderURL());
    const std::lock_guard guard(*lock);
    return Pass(store, skipping, environment).run();
}

RecoveryNotices::RecoveryNotices(QObject* parent) : QObject(parent) {}

RecoveryNotices& RecoveryNotices::shared()
{
    static RecoveryNotices* const instance = [] {
        auto* notices = new RecoveryNotices();
        if (QCoreApplication* application = QCoreApplication::instance()) {
            notices->moveToThread(application->thread());
        }
        return notices;
    }();
    return *instance;
}

void RecoveryNotices::add(const QList<RecoveryService::Report::Unrecoverable>& records)
{
    bool changed = false;
    for (const RecoveryService::Report::Unrecoverable& record : records) {
        const bool listed = std::any_of(m_items.cbegin(), m_items.cend(),
                                        [&record](const auto& item) { return item.id == record.id; });
        if (!listed) {
            m_items.append(record);
            changed = true;
        }
    }
    if (changed) {
        emit itemsChanged();
    }
}

void RecoveryNotices::clear()
{
    if (m_items.isEmpty()) {
        return;
    }
    m_items.clear();
    emit itemsChanged();
}

} // namespace jg
