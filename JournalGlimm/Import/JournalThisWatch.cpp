// The watch side of JournalThisController: a watched Voice Memos folder whose
// new recordings become voice entries.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Settings/FolderBookmark.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "Platform/FileManager/FileManager.h"

#include <cerrno>
#include <chrono>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <sys/stat.h>

namespace jg {

namespace {

// The texts are kept untranslated here; each goes through L10n::string or L10n::format at the
// point of use, so m_watchProblem holds the translated text.
const QString notFoundText =
    QStringLiteral("Voice Memos' folder was not found. Choose a folder with Change…");
const QString goneText = QStringLiteral("This folder is gone. Choose another with Change…");
const QString permissionText = QStringLiteral(
    "macOS does not let Journal Glimm read this folder. Choose it again with Change…, or allow "
    "Full Disk Access for Journal Glimm in System Settings ▸ Privacy & Security.");
const QString captionText =
    QStringLiteral("New recordings become voice entries; memos already in the folder are left alone.");
const QString countText = QStringLiteral("%d imported since Journal Glimm opened.");

// While recordings wait to settle, the folder is looked at this often.
constexpr double followUpSeconds = 1.0;

// The result is the folder's identity: it is compared with the index's baselinedFolders and joined
// to names with "/". "/a/b//" becomes "/a/b", while "/" stays as it is.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

bool somethingAt(const QString& path)
{
    // lstat does not follow a final link, so a link whose target is gone still counts as
    // something. A failed lstat counts as nothing there.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// A refusal, or a failure while the folder is still there, is a permission
// problem the user can fix; a folder that is not there any more is gone.
bool isPermissionFailure(int error, const QString& folder)
{
    // Runs on the worker, inside scanOnce(), so the lstat in the default case never blocks the
    // controller's thread. An EIO, for example, is a permission problem if the folder can still be
    // found, and otherwise means it is gone.
    switch (error) {
    case EACCES:
    case EPERM:
        return true;
    case ENOENT:
    case ENOTDIR:
        return false;
    default:
        return somethingAt(folder);
    }
}

// Both keys go when there is no folder; without a bookmark the path alone
// remembers one.
void storeFolder(PreferencesStore& defaults, const std::optional<QString>& folder)
{
    const std::optional<QByteArray> bookmark = folder ? FolderBookmark::make(*folder) : std::nullopt;
    if (folder) {
        defaults.setString(JournalThisController::folderPathKey, *folder);
    } else {
        defaults.remove(JournalThisController::folderPathKey);
    }
    if (bookmark) {
        defaults.setData(JournalThisController::folderBookmarkKey, *bookmark);
    } else {
        // An old bookmark must not outlive a change of folder: storedFolder() tries the bookmark
        // first and would return the former folder instead of the new path.
        defaults.remove(JournalThisController::folderBookmarkKey);
    }
}

} // namespace

// Carries one scan's results by value from the worker to decide(), so the worker never touches the
// controller.
struct JournalThisController::ScanFindings {
    VoiceMemosFolder::Listing listing;
    bool permission = false;
    // Read only when the listing succeeded.
    VoiceMemosIndex index;
};

void JournalThisController::setVoiceMemosEnabled(bool enabled)
{
    if (enabled == m_voiceMemosEnabled) {
        return;
    }
    // The field and the stored value are set before the signal, so a listener that reads the
    // controller back sees the new state. The watch itself starts or stops only afterwards.
    m_voiceMemosEnabled = enabled;
    if (m_defaults) {
        m_defaults->setBool(enabledKey, enabled);
    }
    emit voiceMemosEnabledChanged();
    applyWatch();
}

std::optional<QString> JournalThisController::voiceMemosFolder() const
{
    // A folder the user chose wins; without one the default is looked up on each call, so the
    // result may be empty.
    return m_customFolder ? m_customFolder : defaultVoiceMemosFolder();
}

std::optional<QString> JournalThisController::storedFolder(PreferencesStore& defaults)
{
    // The bookmark is tried first and its path wins over the stored one. The plain path is used
    // only if there is no bookmark or it does not resolve.
    if (const std::optional<QByteArray> bookmark = defaults.data(folderBookmarkKey)) {
        if (const std::optional<FolderBookmark::Resolution> resolved = FolderBookmark::resolve(*bookmark)) {
            // Resolving can yield a renewed bookmark; it replaces the stored one so that the next
            // launch starts from it.
            if (resolved->refreshed) {
                defaults.setData(folderBookmarkKey, *resolved->refreshed);
            }
            return resolved->path;
        }
    }
    const std::optional<QString> path = defaults.string(folderPathKey);
    if (path && !path->isEmpty()) {
        return path;
    }
    return std::nullopt;
}

QString JournalThisController::caption() const
{
    QString text = L10n::string(captionText);
    // Switching the watch off hides the count but does not reset it: after three imports,
    // switching off and on again still shows 3.
    if (m_voiceMemosEnabled && m_importedThisSession > 0) {
        text += u' ' + L10n::format(countText, m_importedThisSession);
    }
    return text;
}

void JournalThisController::chooseFolder()
{
    QWidget* parent = QApplication::activeWindow();
    if (!parent && m_model) {
        parent = m_model->mainWindow();
    }
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent only that window is blocked; without one there is no window to attach to, so
    // the whole application is.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(
        L10n::string(QStringLiteral("Choose the folder Voice Memos saves recordings in.")));
    dialog->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Choose")));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Folders only, and no new folder made from the panel.
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    if (const std::optional<QString> folder = voiceMemosFolder()) {
        dialog->setDirectory(*folder);
    }
    // Having this as the context object ends the connection with the controller, so a dialog that
    // outlives it calls nothing.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (!folder.isEmpty()) {
            setFolder(folder);
        }
    });
    // open() returns at once; the choice arrives later through fileSelected, and the dialog
    // deletes itself on closing.
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

void JournalThisController::setFolder(const std::optional<QString>& folder)
{
    // No folder means going back to the default one, because voiceMemosFolder() falls through when
    // m_customFolder is empty.
    const std::optional<QString> chosen =
        folder ? std::optional(withoutTrailingSlash(*folder)) : std::nullopt;
    if (m_defaults) {
        storeFolder(*m_defaults, chosen);
    }
    if (chosen != m_customFolder) {
        m_customFolder = chosen;
        emit customFolderChanged();
    }
    // Runs even when the folder is unchanged: choosing the same folder again is how the user
    // answers a permission problem, and it must lead to a fresh bookmark and a new look.
    applyWatch();
}

void JournalThisController::applyWatch()
{
    // Every change of switch or folder comes through here and starts from a stopped watch, so two
    // watchers or two rescan loops never serve the controller together.
    stopWatch();
    if (!m_started || !m_model || !m_voiceMemosEnabled) {
        setWatchProblem(std::nullopt, false);
        return;
    }
    const std::optional<QString> folder = voiceMemosFolder();
    if (!folder) {
        // Nothing runs: only another applyWatch() looks again.
        setWatchProblem(L10n::string(notFoundText), false);
        return;
    }
    // Coroutines of an earlier watch compare their own number with this one after each wait and
    // give up when it has moved on. It must be raised before rescanLoop() takes its copy.
    const quint64 generation = ++m_watchGeneration;
    m_watchedFolder = withoutTrailingSlash(*folder);
    // A stop that was requested cannot be taken back, so each watch needs a new source; with the
    // old one the new sleeps would be cancelled from the start.
    m_watchStop = std::stop_source();
    // Entries added, removed or renamed; a recording that grows is caught by
    // the follow-up scans while it waits to settle.
    m_source = new QFileSystemWatcher(this);
    // Events only make the watch quicker. If the folder cannot be watched, the rescan loop started
    // below still finds new recordings.
    if (m_source->addPath(*m_watchedFolder)) {
        connect(m_source, &QFileSystemWatcher::directoryChanged, this,
                [this] { scan(QStringLiteral("event")); });
    } else {
        delete m_source;
        m_source = nullptr;
    }
    rescanLoop(generation, m_watchStop.get_token());
    log(QStringLiteral("journal-this: watching Voice Memos folder ") + *m_watchedFolder);
    scan(QStringLiteral("watch set up"));
}

void JournalThisController::stopWatch()
{
    if (m_source) {
        // Deletion is deferred, so the old watcher is disconnected first; a late event from it
        // must not start a scan.
        m_source->disconnect(this);
        m_source->deleteLater();
        m_source = nullptr;
    }
    // Ends the sleeps of the rescan loop and the follow-up. Imports already running do not take
    // this token and go on.
    m_watchStop.request_stop();
    // Lets the next watch arm its own follow-up without waiting for the old one to wake.
    m_followUp = 0;
    // Settling starts over with the next watch, since candidates are keyed by name alone and
    // another folder may hold the same names.
    m_candidates.clear();
    m_watchedFolder.reset();
}

void JournalThisController::setWatchProblem(const std::optional<QString>& problem, bool isPermission)
{
    // Both values are compared, and the signal is sent only on a real change, so the regular
    // rescans of a folder in trouble do not make listeners refresh each time.
    if (problem == m_watchProblem && isPermission == m_watchProblemIsPermission) {
        return;
    }
    m_watchProblem = problem;
    m_watchProblemIsPermission = isPermission;
    emit watchProblemChanged();
}

void JournalThisController::scan(const QString& reason)
{
    Q_UNUSED(reason)
    if (m_scanning) {
        // A burst of events while a scan runs makes one more, not one each.
        m_scanAgain = true;
        return;
    }
    runScans(reason);
}

// Only one of these loops runs at a time, guarded by m_scanning. A watch set up during a scan is
// served by the same loop: its request sets m_scanAgain, and the next pass reads the new folder.
QCoro::Task<> JournalThisController::runScans(QString reason)
{
    Q_UNUSED(reason)
    const QPointer<JournalThisController> self(this);
    m_scanning = true;
    do {
        // Cleared before the scan, not after it, so that a request arriving while the worker runs
        // is kept for another pass.
        m_scanAgain = false;
        auto scanning = scanOnce();
        co_await scanning;
        // The controller may be destroyed during the wait, so self is checked before any member is
        // touched.
        if (!self) {
            co_return;
        }
        ++m_finishedScans;
    } while (m_scanAgain);
    m_scanning = false;
    emit scanFinished();
}

// The listing and the index read run on a worker; what they found is decided
// on, and any index write made, on this thread in one go, so the decisions
// never interleave with a finishing import's record.
QCoro::Task<> JournalThisController::scanOnce()
{
    const QPointer<JournalThisController> self(this);
    if (!m_watchedFolder || !m_model || !m_model->store()) {
        co_return;
    }
    // The worker gets copies of all it needs, because m_watchedFolder and the open library may
    // change while it runs.
    const QString folder = *m_watchedFolder;
    const quint64 generation = m_watchGeneration;
    const QString libraryRoot = m_model->store()->rootURL();
    auto finding = WorkerCall::run([folder, libraryRoot, lister = m_lister, calls = m_indexCalls] {
        ScanFindings findings;
        findings.listing = lister(folder);
        if (findings.listing.error != 0) {
            findings.permission = isPermissionFailure(findings.listing.error, folder);
        } else {
            findings.index = VoiceMemosIndex::read(libraryRoot, calls ? *calls : FileSystemCalls::posix());
        }
        return findings;
    });
    const ScanFindings findings = co_await finding;
    // Findings of an outdated watch are dropped. The generation catches a restart, even on the
    // same folder; the folder comparison catches a watch that was stopped with no new one, since
    // stopWatch() leaves the generation alone.
    if (!self || generation != m_watchGeneration || m_watchedFolder != folder) {
        co_return;
    }
    if (!m_model || !m_model->store() || m_model->store()->rootURL() != libraryRoot) {
        // The library changed meanwhile: look again with the open one's index.
        m_scanAgain = m_model && m_model->store();
        co_return;
    }
    decide(findings, libraryRoot);
}

void JournalThisController::decide(const ScanFindings& findings, const QString& libraryRoot)
{
    if (findings.listing.error != 0) {
        const QString text = L10n::string(findings.permission ? permissionText : goneText);
        // Logs once per problem rather than on every rescan. This has to come before
        // setWatchProblem(), which overwrites the text compared here.
        if (m_watchProblem != text) {
            log(QStringLiteral("journal-this: cannot read ") + *m_watchedFolder + QStringLiteral(": ") +
                findings.listing.errorText);
        }
        setWatchProblem(text, findings.permission);
        return;
    }
    setWatchProblem(std::nullopt, false);

    QList<VoiceMemosFolder::Entry> recordings;
    for (const VoiceMemosFolder::Entry& entry : findings.listing.entries) {
        // The sizes of the entries kept here are dereferenced below without a check, so
        // isRecording() must accept only entries that have one.
        if (VoiceMemosFolder::isRecording(entry)) {
            recordings.append(entry);
        }
    }
    // A folder this library has never looked at gets its baseline first. The index belongs to the
    // library, so another library makes its own first look at the same folder.
    if (!findings.index.baselinedFolders.contains(*m_watchedFolder)) {
        firstLook(findings.index, recordings, libraryRoot);
        return;
    }

    const double now = continuousSeconds();
    QSet<QString> seen;
    QList<ReadyMemo> ready;
    for (const VoiceMemosFolder::Entry& recording : recordings) {
        seen.insert(recording.name);
        const QString key = VoiceMemosIndex::key(recording.name, *recording.size);
        // A memo being imported is not in the index yet; without the m_importing test, a scan
        // during a long import would start a second one.
        if (isKnown(findings.index, libraryRoot, key) || m_importing.contains(recording.name)) {
            m_candidates.remove(recording.name);
            continue;
        }
        const auto found = m_candidates.constFind(recording.name);
        // Any change of size or modification time restarts the wait, as the recording may still be
        // being written.
        if (found == m_candidates.cend() || found->size != *recording.size ||
            found->modified != recording.modified) {
            m_candidates.insert(recording.name, {*recording.size, recording.modified, now});
            continue;
        }
        // If m_stableSeconds were 2, a recording first seen at 10.0 and unchanged at 11.0 and 12.0
        // would be ready at 12.0; a change noticed at 11.0 would move that to 13.0.
        if (now - found->since >= m_stableSeconds) {
            ready.append({*m_watchedFolder + u'/' + recording.name, recording.name});
        }
    }
    // Recordings deleted or renamed while waiting are forgotten; otherwise they would keep the
    // follow-up scans going for ever.
    m_candidates.removeIf([&seen](const auto& candidate) { return !seen.contains(candidate.key()); });
    for (const ReadyMemo& memo : ready) {
        m_candidates.remove(memo.name);
        importMemo(memo);
    }
    // At most one follow-up is pending. It wakes into another scan, which comes back here and arms
    // the next for as long as something is still settling.
    if (!m_candidates.isEmpty() && m_followUp == 0) {
        m_followUp = ++m_lastFollowUp;
        followUp(m_watchGeneration, m_followUp, m_watchStop.get_token());
    }
}

// The recordings already there are left alone: they are recorded without an
// entry, and nothing is imported on this pass.
void JournalThisController::firstLook(VoiceMemosIndex index, const QList<VoiceMemosFolder::Entry>& recordings,
                                      const QString& libraryRoot)
{
    const VoiceMemosIndex::Item item{std::nullopt, wholeSecondsNow()};
    for (const VoiceMemosFolder::Entry& recording : recordings) {
        const QString key = VoiceMemosIndex::key(recording.name, *recording.size);
        // A key already in the index keeps its record, and with it the entry id an earlier import
        // wrote.
        if (!index.files.contains(key)) {
            index.files.insert(key, item);
            remember(libraryRoot, key, item);
        }
    }
    // Added even when the folder holds no recordings, so that the first one to appear later counts
    // as new.
    index.baselinedFolders.append(*m_watchedFolder);
    saveWithSessionItems(std::move(index), libraryRoot);
    log(QStringLiteral("journal-this: first look at ") + QFileInfo(*m_watchedFolder).fileName() +
        QStringLiteral(": %1 memo(s) already there are left alone").arg(recordings.size()));
}

bool JournalThisController::isKnown(const VoiceMemosIndex& index, const QString& libraryRoot,
                                    const QString& key) const
{
    if (index.files.contains(key)) {
        return true;
    }
    // The worker may have read the index just before an import saved its record. The session's own
    // items fill that gap, so the memo is not imported twice.
    const auto session = m_sessionItems.constFind(libraryRoot);
    return session != m_sessionItems.cend() && session->contains(key);
}

void JournalThisController::remember(const QString& libraryRoot, const QString& key,
                                     const VoiceMemosIndex::Item& item)
{
    // Kept per library root, so a memo recorded for one library stays unknown to another.
    m_sessionItems[libraryRoot].insert(key, item);
}

void JournalThisController::saveWithSessionItems(VoiceMemosIndex index, const QString& libraryRoot)
{
    const QMap<QString, VoiceMemosIndex::Item> session = m_sessionItems.value(libraryRoot);
    for (auto item = session.cbegin(); item != session.cend(); ++item) {
        // Adds only what the given index lacks, so records from an older reading of the index do
        // not drop those made since in this session.
        if (!index.files.contains(item.key())) {
            index.files.insert(item.key(), item.value());
        }
    }
    index.save(libraryRoot, indexCalls());
}

QCoro::Task<> JournalThisController::rescanLoop(quint64 generation, std::stop_token stop)
{
    const QPointer<JournalThisController> self(this);
    while (m_model) {
        // The sleep keeps the clock alive, not the model.
        const std::shared_ptr<ModelClock> clock = m_model->clock().shared_from_this();
        auto sleeping = clock->sleep(m_rescanSeconds, stop);
        const bool elapsed = co_await sleeping;
        if (!self || !elapsed || generation != m_watchGeneration) {
            co_return;
        }
        scan(QStringLiteral("rescan"));
    }
}

QCoro::Task<> JournalThisController::followUp(quint64 generation, quint64 id, std::stop_token stop)
{
    const QPointer<JournalThisController> self(this);
    if (!m_model) {
        co_return;
    }
    const std::shared_ptr<ModelClock> clock = m_model->clock().shared_from_this();
    auto sleeping = clock->sleep(followUpSeconds, stop);
    const bool elapsed = co_await sleeping;
    if (!self) {
        co_return;
    }
    // An older follow-up may wake after a new watch has armed its own; the id keeps it from
    // clearing that one. The field is cleared before the scan so that decide() can arm the next.
    if (m_followUp == id) {
        m_followUp = 0;
    }
    if (elapsed && generation == m_watchGeneration) {
        scan(QStringLiteral("follow-up"));
    }
}

void JournalThisController::importMemo(const ReadyMemo& memo)
{
    if (!m_model || !m_model->store()) {
        return;
    }
    // Marked before the import starts: decide() has just dropped the candidate, so this is all
    // that tells the next scan the memo is taken.
    m_importing.insert(memo.name);
    runImport(memo, m_model->store());
}

// Runs to its end once started, even when the watch stops or moves, or the
// library changes: the record goes to the library the import began in.
QCoro::Task<> JournalThisController::runImport(ReadyMemo memo, std::shared_ptr<EntryStore> store)
{
    // The memo and the store are parameters by value, so they live in the coroutine as long as it
    // runs, even after the library is closed in the model.
    const QPointer<JournalThisController> self(this);
    struct Probe {
        qint64 size = 0;
        bool readable = false;
        QDateTime date;
    };
    auto probing = WorkerCall::run([path = memo.path] {
        const QFileInfo info(path);
        return Probe{info.exists() ? info.size() : 0, AudioExport::isReadable(path), recordingDate(path)};
    });
    const Probe probe = co_await probing;
    if (!self) {
        co_return;
    }
    if (!probe.readable) {
        log(QStringLiteral("journal-this: voice memo ") + memo.name +
            QStringLiteral(" has no readable audio yet; will look again"));
        // Nothing is recorded, so a later scan meets the memo as a new candidate and the settling
        // time runs again.
        m_importing.remove(memo.name);
        co_return;
    }
    auto importing = importAudioInto(store, memo.path, probe.date, /*select=*/false);
    const std::optional<QString> id = co_await importing;
    if (!self) {
        co_return;
    }
    // A failed import leaves no record either, and a later scan may try the memo again.
    if (id) {
        const QString libraryRoot = store->rootURL();
        const QString key = VoiceMemosIndex::key(memo.name, probe.size);
        const VoiceMemosIndex::Item item{*id, wholeSecondsNow()};
        // Read afresh after the import, as other imports may have saved meanwhile. No wait stands
        // between this read and the save, so no other import on this thread can write in between.
        VoiceMemosIndex index = VoiceMemosIndex::read(libraryRoot, indexCalls());
        index.files.insert(key, item);
        remember(libraryRoot, key, item);
        saveWithSessionItems(std::move(index), libraryRoot);
        ++m_importedThisSession;
        emit importedThisSessionChanged();
        log(QStringLiteral("journal-this: voice memo ") + memo.name + QStringLiteral(" became ") + *id);
    }
    // Released only after remember(), so there is no moment when the memo is neither being
    // imported nor known.
    m_importing.remove(memo.name);
}

void JournalThisController::openPrivacySettings()
{
    // The watched folder comes first, being the one the problem text is about; with no watch
    // running it is the folder a watch would use.
    const std::optional<QString> folder = m_watchedFolder ? m_watchedFolder : voiceMemosFolder();
    if (!folder) {
        return;
    }
    // A folder that may not be read may not be opened either: without the
    // file manager's service, its parent opens instead.
    FileManager::showItems({*folder}, QFileInfo(*folder).absolutePath());
}

const FileSystemCalls& JournalThisController::indexCalls() const
{
    return m_indexCalls ? *m_indexCalls : FileSystemCalls::posix();
}

double JournalThisController::continuousSeconds() const
{
    // decide() uses only differences between two of these values, so the clock's starting point
    // does not matter.
    return m_model ? std::chrono::duration<double>(m_model->clock().continuousNow()).count() : 0;
}

QDateTime JournalThisController::wholeSecondsNow() const
{
    const QDateTime now = m_model ? m_model->clock().now() : QDateTime::currentDateTimeUtc();
    // Cuts the fraction off rather than rounding: 12:00:05.750 less 750 ms gives 12:00:05.000,
    // then in UTC.
    return now.addMSecs(-now.time().msec()).toUTC();
}

} // namespace jg
