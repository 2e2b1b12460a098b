/*
 * Takes photo attachments through their whole life in the opened library, then through a sync
 * folder into a second library and back. run() picks the first entry that is not deleted and
 * passes it through adding, display, zoom, removal and the round trip; each step leaves in the
 * members what the next one reads, so their order cannot change. A failed check is recorded and
 * the run goes on, unless there is no entry, no new photo or no second library to work with. The
 * round trip ends by deleting the chosen entry, so the opened library does not come out as it went
 * in.
 */
#include "JournalGlimm/SelfTest/PhotosSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncReport.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Photos/AttachmentsController.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QUuid>
#include <stop_token>

namespace jg {

namespace {

// The waits give their limits as multiples of these: 20 * 0.25 makes 5 for the thumbnail strip, 40
// * 0.25 makes 10 for loading the library, and 20 * 0.2 makes 4 for a removal.
constexpr double photosPollInterval = 0.25;
constexpr double removalPollInterval = 0.2;

QColor colourOf(PhotosSelfTest::Colour colour, double alpha = 1)
{
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue), float(alpha));
}

QStringList fileNames(const QList<AttachmentInfo>& attachments)
{
    QStringList names;
    for (const AttachmentInfo& attachment : attachments) {
        names << attachment.fileName;
    }
    return names;
}

bool lists(const QList<AttachmentInfo>& attachments, const QString& fileName)
{
    return fileNames(attachments).contains(fileName);
}

// The names of a folder that do not begin with "."; none when it cannot be
// listed.
QStringList visibleNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return name.startsWith(QLatin1Char('.')); }),
                names.end());
    // Plain QString order, the same std::sort that roundTrip() applies to the expected names, so
    // that the two lists can be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// An exception from the store becomes nullopt here and in the two helpers below, so that a check
// fails and the scenario goes on. A path returned says nothing about the file: callers look for it
// themselves.
std::optional<QString> attachmentPath(EntryStore& store, const QString& entryID, const QString& fileName)
{
    try {
        return store.attachmentURL(entryID, fileName);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> attachmentsFolder(EntryStore& store, const QString& entryID)
{
    try {
        return store.attachmentsFolderURL(entryID);
    } catch (...) {
        return std::nullopt;
    }
}

// Asks the store and not the model, so that checks can compare what is stored with what the model
// publishes.
std::optional<Entry> loadEntry(EntryStore& store, const QString& entryID)
{
    try {
        return store.load(entryID);
    } catch (...) {
        return std::nullopt;
    }
}

// nullopt for a missing path or a file that cannot be opened; an empty file gives empty bytes
// instead, so the two stay apart.
std::optional<QByteArray> contents(const std::optional<QString>& path)
{
    if (!path) {
        return std::nullopt;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The scenario and the state its steps hand on. The model is held by reference and must outlive
// the run.
class PhotosRun {
public:
    PhotosRun(AppModel& model, PhotosSelfTest::Options options)
        : m_model(model), m_run({QStringLiteral("self-test-photos: "), model.clock().shared_from_this(),
                                 std::move(options.quit), "GL_PHOTOS_SHOT_PAUSE"}),
          m_stop(std::make_shared<std::stop_source>())
    {
        // A sync under way when the application ends is told to stop.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            // The connection belongs to the application and can outlast this object, so the
            // handler captures its own share of the stop source and not `this`.
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                             [stop = m_stop] { stop->request_stop(); });
        }
    }

    // Covers a run that is dropped halfway: a sync still on its worker is told to stop. Asking a
    // second time does no harm.
    ~PhotosRun() { m_stop->request_stop(); }

    QCoro::Task<> run();

private:
    AttachmentsController& attachments() const { return m_model.attachments(); }
    // value() gives an empty collection for an entry without tiles, so the count is then 0.
    qsizetype shownTiles() const { return attachments().shownTiles().value(m_entryID).size(); }
    // True for whatever sheet is attached to the main window. It cannot tell the zoom from the
    // removal question, so one must be closed before the other is checked.
    bool sheetShown() const
    {
        QWidget* window = m_model.mainWindow();
        return window && AttachedSheet::of(window) != nullptr;
    }

    // Part one: the photos in the opened library.
    QCoro::Task<bool> addPhotos();
    void checkStored();
    QCoro::Task<> stripAndDrop();
    QCoro::Task<> zoomAndRemove();
    // Part two: the round trip through a sync folder; false when library B
    // could not be opened and the run ends at once.
    QCoro::Task<bool> roundTrip();
    // One run of an engine on a worker; the report, or the error's text.
    struct SyncOutcome {
        // Present when the sync ran to its end, though it may still list errors of its own. When
        // it is absent, `error` holds the text of the exception.
        std::optional<SyncReport> report;
        QString error;
    };
    QCoro::Task<SyncOutcome> sync(std::shared_ptr<SyncEngine> engine);

    AppModel& m_model;
    SelfTestRun m_run;
    std::shared_ptr<std::stop_source> m_stop;
    std::shared_ptr<EntryStore> m_store;
    QString m_entryID;
    // How many photos the entry had before the run; those listed beyond this count are the new
    // ones.
    qsizetype m_startCount = 0;
    QString m_work;
    // The entry as loaded after the add, its new photos, and after removal.
    Entry m_loaded;
    QList<AttachmentInfo> m_newPhotos;
    // Set by zoomAndRemove() and read again in roundTrip(), to choose a photo other than this one.
    QString m_removed;
    Entry m_afterRemoval;
};

QCoro::Task<PhotosRun::SyncOutcome> PhotosRun::sync(std::shared_ptr<SyncEngine> engine)
{
    SyncOutcome outcome;
    try {
        // The lambda holds the engine and a stop token itself, so the worker needs nothing from
        // this object while it runs. The task is named before it is awaited, as throughout the
        // scenario; the reason stands in run(AppModel&) below.
        auto running =
            WorkerCall::run([engine, stop = m_stop->get_token()] { return engine->sync({}, stop); });
        // An exception thrown on the worker comes out at this co_await and is turned into text, so
        // a failed sync does not end the scenario.
        outcome.report = co_await running;
    } catch (...) {
        outcome.error = JournalError::userText(std::current_exception());
    }
    co_return outcome;
}

QCoro::Task<bool> PhotosRun::addPhotos()
{
    // A folder beside the library, with six characters of a new UUID in its name. It holds the
    // pictures, the sync folder, both sync states and library B, and is left in place; the run's
    // last line tells where it is.
    m_work = QDir(QFileInfo(m_store->rootURL()).dir().path())
                 .filePath(QStringLiteral("self-test-photos-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper());
    QDir().mkpath(m_work);
    const QString sunrise = QDir(m_work).filePath(QStringLiteral("sunrise.png"));
    const QString harbour = QDir(m_work).filePath(QStringLiteral("harbour.png"));
    const bool wroteSunrise =
        PhotosSelfTest::writeTestPNG(sunrise, 640, 420, {0.98, 0.72, 0.42}, {0.55, 0.36, 0.72});
    const bool wroteHarbour =
        PhotosSelfTest::writeTestPNG(harbour, 420, 560, {0.42, 0.68, 0.86}, {0.20, 0.36, 0.52});
    m_run.check(wroteSunrise && wroteHarbour, QStringLiteral("generated two PNGs in ") + m_work);

    // The entry must be selected and the window shown before the photos arrive: the strip is
    // checked there, and the sheets later attach to that window.
    m_model.setSelectedID(m_entryID);
    m_model.showMainWindow();
    co_await m_run.pause(0.8);

    auto adding = attachments().add(QStringList{sunrise, harbour}, m_entryID);
    const int added = co_await adding;
    co_await m_run.pause(0.6);

    // When loading fails, m_loaded stays the entry taken in run(). It has no photos beyond the
    // starting count, so the check below fails by itself.
    if (std::optional<Entry> loaded = loadEntry(*m_store, m_entryID)) {
        m_loaded = *loaded;
    }
    // Relies on new photos being appended: with 3 before and 5 after, mid(3) yields the two new
    // ones. The minimum keeps the position inside a list that came out shorter.
    m_newPhotos = m_loaded.attachments.mid(std::min(m_startCount, m_loaded.attachments.size()));
    m_run.check(added == 2 && m_newPhotos.size() == 2,
                QStringLiteral("controller added 2 photos (entry.json lists %1)")
                    .arg(SelfTestRun::list(fileNames(m_loaded.attachments))));
    // The store and the model are compared on the full attachment records, not only on their
    // names.
    const std::optional<Entry> published = m_model.entry(m_entryID);
    m_run.check(published && published->attachments == m_loaded.attachments,
                QStringLiteral("model publishes the updated entry"));
    co_return true;
}

void PhotosRun::checkStored()
{
    for (const AttachmentInfo& photo : std::as_const(m_newPhotos)) {
        const std::optional<QString> path = attachmentPath(*m_store, m_entryID, photo.fileName);
        // 64 is the length of a SHA-256 digest written in hexadecimal.
        const bool sound = path && QFileInfo::exists(*path) &&
                           photo.contentType == QStringLiteral("image/png") && photo.sha256 &&
                           photo.sha256->size() == 64 && photo.byteSize > 0;
        m_run.check(sound, QStringLiteral("%1 on disk, %2 bytes, %3x%4, sha %5")
                               .arg(photo.fileName)
                               .arg(photo.byteSize)
                               .arg(photo.width.value_or(0))
                               .arg(photo.height.value_or(0))
                               .arg(photo.sha256 ? photo.sha256->left(8) : QStringLiteral("nil")));
    }
    // Depends on the photos being listed in the order they were added: sunrise at 640x420 first,
    // harbour at 420x560 last. With a single photo both ends are the same one and the sizes cannot
    // match.
    m_run.check(!m_newPhotos.isEmpty() && m_newPhotos.first().width == 640 &&
                    m_newPhotos.first().height == 420 && m_newPhotos.last().width == 420 &&
                    m_newPhotos.last().height == 560,
                QStringLiteral("pixel sizes recorded"));

    // Stays empty when the file cannot be found or opened, and the check then fails on the missing
    // "attachments:" line.
    QString markdown;
    try {
        QFile file(m_store->markdownURL(m_entryID));
        if (file.open(QIODevice::ReadOnly)) {
            markdown = QString::fromUtf8(file.readAll());
        }
    } catch (...) {
    }
    bool shown = markdown.contains(QStringLiteral("attachments:\n"));
    for (const AttachmentInfo& photo : std::as_const(m_newPhotos)) {
        shown = shown && markdown.contains(QStringLiteral("![](attachments/%1)").arg(photo.fileName));
    }
    m_run.check(shown, QStringLiteral("entry.md lists and shows the photos"));
}

QCoro::Task<> PhotosRun::stripAndDrop()
{
    // Counts the photos the entry already had as well as the new ones, since the strip shows them
    // together.
    const qsizetype photos = m_loaded.attachments.size();
    auto strip = m_run.waitUntil([this, photos] { return shownTiles() >= photos; }, photosPollInterval,
                                 20 * photosPollInterval);
    co_await strip;
    co_await m_run.pause(0.5);
    // Read again after the wait, whose own result is not used: a strip that never filled up shows
    // as a failed check here.
    const qsizetype tiles = shownTiles();
    const qsizetype decoded = attachments().thumbnails().count(m_entryID);
    m_run.check(tiles == photos && decoded > 1,
                QStringLiteral("strip shows %1 thumbnails (%2 decoded)").arg(tiles).arg(decoded));
    co_await m_run.shot(QStringLiteral("strip"));

    // Sets the highlight directly, without a drag. It is cleared after the picture is taken, so
    // that it does not show in the later ones.
    attachments().setDropTargetID(m_entryID);
    co_await m_run.pause(0.5);
    m_run.check(attachments().dropTargetID() == m_entryID, QStringLiteral("drop highlight on"));
    co_await m_run.shot(QStringLiteral("drop"));
    attachments().setDropTargetID(std::nullopt);
}

QCoro::Task<> PhotosRun::zoomAndRemove()
{
    // Needs at least one new photo; run() ends the scenario before this step when there is none.
    attachments().setPreview(PhotoPreviewItem{m_entryID, m_newPhotos.first().fileName});
    co_await m_run.pause(1.0);
    m_run.check(sheetShown(), QStringLiteral("zoom sheet open"));
    co_await m_run.shot(QStringLiteral("zoom"));
    // The zoom has to be gone before the removal is asked for, or its sheet would pass for the
    // question's.
    attachments().setPreview(std::nullopt);
    co_await m_run.pause(0.6);
    m_run.check(!sheetShown(), QStringLiteral("zoom sheet closed"));

    m_removed = m_newPhotos.first().fileName;
    attachments().requestRemove(m_removed, m_entryID);
    co_await m_run.pause(0.6);
    const std::optional<PendingPhotoRemoval>& pending = attachments().pendingRemoval();
    m_run.check(pending && pending->entryID == m_entryID && pending->fileName == m_removed &&
                    attachments().removalAlert() != nullptr && sheetShown(),
                QStringLiteral("asks 'Remove this photo?' (sheet on the window)"));
    co_await m_run.shot(QStringLiteral("remove-ask"));
    // The sheet is answered as its "Remove" button would; never a nested
    // event loop of its own.
    if (sheetShown()) {
        attachments().answerRemovalAlert(true);
    } else {
        // Without a sheet to answer, the removal is confirmed directly. The check above has
        // already failed, but the steps that follow still need the photo gone.
        attachments().confirmRemoval();
    }
    // Waits for the model to publish the entry without the photo. An entry that vanished ends the
    // wait too, and the checks below then deal with what the store holds.
    auto removal = m_run.waitUntil(
        [this] {
            const std::optional<Entry> entry = m_model.entry(m_entryID);
            return !entry || !lists(entry->attachments, m_removed);
        },
        removalPollInterval, 20 * removalPollInterval);
    co_await removal;

    // A failed load falls back on the list from before the removal, which still names the photo,
    // so the check below fails.
    m_afterRemoval = loadEntry(*m_store, m_entryID).value_or(m_loaded);
    // Exactly one photo fewer: the removal must not take any of the others along, those from
    // before the run included.
    m_run.check(
        !lists(m_afterRemoval.attachments, m_removed) &&
            m_loaded.attachments.size() == m_afterRemoval.attachments.size() + 1,
        QStringLiteral("record updated (%1)").arg(SelfTestRun::list(fileNames(m_afterRemoval.attachments))));
    const std::optional<QString> removedPath = attachmentPath(*m_store, m_entryID, m_removed);
    m_run.check(removedPath && !QFileInfo::exists(*removedPath),
                m_removed + QStringLiteral(" deleted from disk"));

    // The thumbnails follow the record with a delay, so the strip gets time to come down to the
    // new count.
    const qsizetype left = m_afterRemoval.attachments.size();
    auto strip = m_run.waitUntil([this, left] { return shownTiles() == left; }, photosPollInterval,
                                 20 * photosPollInterval);
    co_await strip;
    const qsizetype count = attachments().thumbnailCount(m_entryID);
    m_run.check(count == left, QStringLiteral("strip shows %1 thumbnail(s)").arg(count));
    co_await m_run.shot(QStringLiteral("after-remove"));
}

QCoro::Task<bool> PhotosRun::roundTrip()
{
    const QString remote = QDir::cleanPath(QDir(m_work).absoluteFilePath(QStringLiteral("remote")));
    QDir().mkpath(remote);
    // Both engines share this provider and target id but keep separate state files, so they act
    // like two devices on one sync folder.
    const auto provider = std::make_shared<FolderSyncProvider>(remote);
    const QString targetID = QStringLiteral("folder:") + remote;
    const auto engineA = std::make_shared<SyncEngine>(
        m_store, provider, QDir(m_work).filePath(QStringLiteral("state-A.json")), targetID);

    // The first sync only goes up from library A; library B does not exist yet.
    auto syncingUp = sync(engineA);
    const SyncOutcome up = co_await syncingUp;
    if (up.report) {
        m_run.check(up.report->errors.isEmpty(), QStringLiteral("sync A up: %1 uploaded, errors %2")
                                                     .arg(up.report->uploaded)
                                                     .arg(SelfTestRun::list(up.report->errors.mid(0, 3))));
    } else {
        m_run.check(false, QStringLiteral("sync A up: ") + up.error);
    }

    // The last photo that was not removed, normally the harbour. Skipping the removed name matters
    // only when its removal failed.
    std::optional<AttachmentInfo> kept;
    for (const AttachmentInfo& photo : std::as_const(m_afterRemoval.attachments)) {
        if (photo.fileName != m_removed) {
            kept = photo;
        }
    }

    // The sync folder's layout: entries, then the year folder of the id, the id itself and its
    // attachments. The removed photo must be absent here, as the names have to match exactly.
    const QString remoteAttachments = QDir(remote).filePath(
        QStringLiteral("entries/%1/%2/attachments").arg(EntryID::yearFolder(m_entryID), m_entryID));
    QStringList expected = fileNames(m_afterRemoval.attachments);
    std::sort(expected.begin(), expected.end());
    const QStringList remoteNames = visibleNames(remoteAttachments);
    m_run.check(remoteNames == expected,
                QStringLiteral("remote attachments ") + SelfTestRun::list(remoteNames));

    std::shared_ptr<EntryStore> storeB;
    try {
        storeB = std::make_shared<EntryStore>(QDir(m_work).filePath(QStringLiteral("library-B")));
    } catch (...) {
        m_run.check(false, QStringLiteral("second library"));
        // The rest compares the two libraries, so without the second there is nothing left to do.
        co_return false;
    }
    const auto engineB = std::make_shared<SyncEngine>(
        storeB, provider, QDir(m_work).filePath(QStringLiteral("state-B.json")), targetID);
    auto syncingDown = sync(engineB);
    const SyncOutcome down = co_await syncingDown;
    if (down.report) {
        m_run.check(down.report->errors.isEmpty(),
                    QStringLiteral("sync B down: %1 downloaded").arg(down.report->downloaded));
    } else {
        m_run.check(false, QStringLiteral("sync B down: ") + down.error);
    }

    const std::optional<Entry> entryB = loadEntry(*storeB, m_entryID);
    // Without a kept photo both paths are empty and the first branch reports it. That is why
    // `kept` can be used freely in the other branch.
    const std::optional<QString> keptA =
        kept ? attachmentPath(*m_store, m_entryID, kept->fileName) : std::nullopt;
    const std::optional<QString> keptB =
        kept ? attachmentPath(*storeB, m_entryID, kept->fileName) : std::nullopt;
    if (!keptA || !keptB) {
        m_run.check(false, QStringLiteral("kept photo present on both sides"));
    } else {
        const std::optional<QByteArray> bytesA = contents(keptA);
        const std::optional<QByteArray> bytesB = contents(keptB);
        // Equal bytes show that the file travelled; equal lists show that the whole record did,
        // not just the picture.
        m_run.check(bytesA && bytesB && *bytesA == *bytesB && entryB &&
                        entryB->attachments == m_afterRemoval.attachments,
                    kept->fileName + QStringLiteral(" travelled to library B (same bytes, same list)"));
    }

    const QString garden = QDir(m_work).filePath(QStringLiteral("garden.png"));
    PhotosSelfTest::writeTestPNG(garden, 300, 300, {0.55, 0.78, 0.45}, {0.25, 0.45, 0.25});
    // Remains "?" when the photo cannot be added, and the check below reports under that name.
    QString gardenName = QStringLiteral("?");
    try {
        const Entry withGarden = storeB->addAttachment(garden, m_entryID, std::nullopt,
                                                       QStringLiteral("image"), m_model.clock().now());
        if (!withGarden.attachments.isEmpty()) {
            gardenName = withGarden.attachments.last().fileName;
        }
    } catch (...) {
    }
    // B goes first to put the garden photo into the sync folder, then A fetches it; the other way
    // round A would find nothing new. The outcomes are not read, as the check below looks at the
    // result in A.
    auto syncingB = sync(engineB);
    co_await syncingB;
    auto syncingA = sync(engineA);
    co_await syncingA;
    m_store->reload();
    m_model.reloadEntries();

    const std::optional<QString> gardenA = attachmentPath(*m_store, m_entryID, gardenName);
    const std::optional<Entry> backInA = loadEntry(*m_store, m_entryID);
    // One more than after the removal, so the photo removed earlier must not have come back with
    // the sync.
    m_run.check(gardenA && QFileInfo::exists(*gardenA) && backInA &&
                    backInA->attachments.size() == m_afterRemoval.attachments.size() + 1,
                gardenName + QStringLiteral(" added in library B came back to A"));

    // Looked up before the deletion, to see afterwards whether the folder is gone.
    const std::optional<QString> folderA = attachmentsFolder(*m_store, m_entryID);
    if (m_model.settings().isSyncConfigured()) {
        // The user's own target must not learn of this deletion: the
        // tombstone goes to the store alone, and no sync is asked for.
        m_run.say(
            QStringLiteral("a sync target is set up: tombstoning through the store only (no sync request)"));
        try {
            // A failure here is not reported on its own; the tombstone check below finds the entry
            // undeleted.
            m_store->markDeleted(m_entryID, m_model.clock().now());
        } catch (...) {
        }
        m_model.reloadEntries();
    } else {
        // The way a user deletes, asked and confirmed; the last call settles the pending deletion
        // now, so that the checks below find it done.
        m_model.requestDelete(m_entryID);
        m_model.confirmDelete();
        m_model.finalizePendingDelete();
    }
    co_await m_run.pause(0.5);

    const std::optional<Entry> tombstone = loadEntry(*m_store, m_entryID);
    m_run.check(tombstone && tombstone->deleted && tombstone->attachments.isEmpty(),
                QStringLiteral("tombstone has no attachments"));
    m_run.check(folderA && !QFileInfo::exists(*folderA), QStringLiteral("attachments folder removed on A"));

    auto deletingA = sync(engineA);
    co_await deletingA;
    // A folder that can no longer be listed counts as 0, so the attachments folder may be empty or
    // gone altogether.
    const qsizetype left = visibleNames(remoteAttachments).size();
    m_run.check(left == 0, QStringLiteral("remote attachments deleted (%1 left)").arg(left));

    // B can learn of the deletion only after A has carried it to the sync folder in the step
    // above.
    auto deletingB = sync(engineB);
    co_await deletingB;
    const std::optional<QString> folderB = attachmentsFolder(*storeB, m_entryID);
    const std::optional<Entry> tombstoneB = loadEntry(*storeB, m_entryID);
    m_run.check(tombstoneB && tombstoneB->deleted && folderB && !QFileInfo::exists(*folderB),
                QStringLiteral("library B tombstoned, photos gone"));
    co_return true;
}

QCoro::Task<> PhotosRun::run()
{
    // The outcome of the wait is not read: a library that never loaded shows below as a missing
    // store or entry.
    auto loading =
        m_run.waitUntil([this] { return m_model.isLoaded(); }, photosPollInterval, 40 * photosPollInterval);
    co_await loading;
    co_await m_run.pause(1.5);

    m_store = m_model.store();
    if (m_store) {
        // The first entry that is not deleted serves the whole run. Its current state also goes
        // into m_loaded, as the fallback should a later load fail.
        for (const Entry& entry : m_model.entries()) {
            if (!entry.deleted) {
                m_entryID = entry.id;
                m_startCount = entry.attachments.size();
                m_loaded = entry;
                break;
            }
        }
    }
    if (!m_store || m_entryID.isEmpty()) {
        m_run.check(false, QStringLiteral("library open with an entry"));
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("start library=%1 entry=%2 photos=%3 syncConfigured=%4")
                  .arg(m_store->rootURL(), m_entryID)
                  .arg(m_startCount)
                  .arg(SelfTestRun::boolean(m_model.settings().isSyncConfigured())));

    auto adding = addPhotos();
    co_await adding;
    checkStored();
    auto strip = stripAndDrop();
    co_await strip;
    // The following steps take the first new photo, so the run ends here without one.
    if (m_newPhotos.isEmpty()) {
        m_run.finish();
        co_return;
    }
    auto removing = zoomAndRemove();
    co_await removing;
    auto trip = roundTrip();
    // False only when library B could not be opened, which has already been recorded as a failed
    // check.
    if (!co_await trip) {
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("ok photos self-test work folder ") + m_work);
    m_run.finish();
}

} // namespace

// Paints a gradient with a sun and a darker band at the foot, and returns false for a size of zero
// or less, an image that cannot be allocated or a file that cannot be written.
bool PhotosSelfTest::writeTestPNG(const QString& path, int width, int height, Colour top, Colour bottom)
{
    try {
        if (width <= 0 || height <= 0) {
            return false;
        }
        QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.setColorSpace(QColorSpace::SRgb);
        // A new QImage starts with undefined pixels, so it is cleared before anything is painted.
        image.fill(Qt::transparent);
        {
            // The painter must be gone before the image is written, hence the block around it.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(QPointF(0, 0), QPointF(0, height));
            gradient.setColorAt(0, colourOf(top));
            gradient.setColorAt(1, colourOf(bottom));
            painter.fillRect(QRectF(0, 0, width, height), gradient);

            // Drawn measures run from the bottom edge upwards: the sun's
            // lower edge sits at 58 % of the height.
            const double diameter = 0.32 * std::min(width, height);
            // For 640x420 the diameter is 134.4, the left edge 396.8 and the top 420 - 243.6 -
            // 134.4 = 42.
            const QRectF sun(0.62 * width, height - 0.58 * height - diameter, diameter, diameter);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colourOf({1.0, 0.93, 0.70}, 0.9));
            painter.drawEllipse(sun);

            // Whole-number division: a height of 420 gives a band of 84 starting at y = 336, in
            // the bottom colour at 60 % of its strength.
            const int band = height / 5;
            painter.fillRect(QRect(0, height - band, width, band),
                             colourOf({bottom.red * 0.6, bottom.green * 0.6, bottom.blue * 0.6}));
        }
        QImageWriter writer(path, "png");
        return writer.write(image);
    } catch (...) {
        return false;
    }
}

QCoro::Task<> PhotosSelfTest::run(AppModel& model)
{
    // Named first: g++ 12 destroys a temporary inside a co_await twice.
    QCoro::Task<> running = run(model, Options{});
    co_await running;
}

QCoro::Task<> PhotosSelfTest::run(AppModel& model, Options options)
{
    // The run's state lives on the heap: the scenario may outlive a caller
    // that dropped its task.
    const auto scenario = std::make_shared<PhotosRun>(model, std::move(options));
    co_await scenario->run();
}

} // namespace jg
