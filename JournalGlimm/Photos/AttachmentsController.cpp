/*
 * Adds photos to journal entries from a dialog, a drop or a paste, removes them after a question,
 * and opens them. The sources meet in add() with file paths; raw pixels are first written to a
 * scratch file. Store work runs on the m_jobs pool through WorkerCall, and the coroutines then
 * update the observed state, tell the host and set a notice on failure. Since the controller may
 * go during a wait, a QPointer is checked before members are used again. start() must run first:
 * until then the store is left alone.
 */
#include "JournalGlimm/Photos/AttachmentsController.h"

#include "JournalCore/Files/LockedScratchFolder.h"
#include "JournalCore/Library/AttachmentImage.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/PhotoPasteMonitor.h"
#include "JournalGlimm/Settings/DialogFolders.h"
#include "Platform/FileManager/FileManager.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QUuid>

namespace jg {

namespace {

const QString imageKind = QStringLiteral("image");

// One file the store did not take, and why.
struct FailedAdd {
    // The file's name without its folder, as the notice shows it.
    QString name;
    std::exception_ptr error;
    // The file is no image the store can read: the user picked the wrong
    // kind of file, not a failure of the library.
    bool refused = false;
};

// What a worker hands back to add(). Each path ends up in exactly one of the two, so `added` plus
// the size of `failed` is the number of paths.
struct AddOutcome {
    int added = 0;
    QList<FailedAdd> failed;
};

// Runs on a worker thread. Each file has its own try, so one failure doesn't stop the rest: with
// three paths of which the second throws, `added` is 2 and `failed` holds one. All files of a
// batch share the same `now`.
AddOutcome addFiles(const std::shared_ptr<EntryStore>& store, const QStringList& paths,
                    const QString& entryID, const QDateTime& now)
{
    AddOutcome outcome;
    for (const QString& path : paths) {
        try {
            store->addAttachment(path, entryID, std::nullopt, imageKind, now);
            ++outcome.added;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            const QString name = QFileInfo(path).fileName();
            log(QStringLiteral("photos: could not add ") + name + QStringLiteral(": ") +
                JournalError::userText(error));
            // The stored exception is rethrown just to learn its type. Only a JournalError can be
            // a refusal; anything else stays false and counts as a failure of the library.
            bool refused = false;
            try {
                std::rethrow_exception(error);
            } catch (const JournalError& journalError) {
                refused = AttachmentImage::isRefusal(journalError);
            } catch (...) {
            }
            outcome.failed.append({name, error, refused});
        }
    }
    return outcome;
}

// The notice after an add in which some files failed.
QString failureNotice(const QList<FailedAdd>& failed)
{
    // One failure that is no refusal decides the wording for the whole batch. With a refused a.txt
    // and a b.jpg that hit a full disk, the notice counts 2 files and gives b.jpg's error. The
    // caller passes a non-empty list.
    const auto notRefused = std::find_if(failed.cbegin(), failed.cend(),
                                         [](const FailedAdd& failure) { return !failure.refused; });
    if (notRefused == failed.cend()) {
        return failed.size() == 1
                   ? L10n::format(QStringLiteral("Couldn't add %@. Only photos can be added."),
                                  failed.first().name)
                   : L10n::format(QStringLiteral("Couldn't add %d files. Only photos can be added."),
                                  qint64(failed.size()));
    }
    // The library failed (the entry went, the disk is full): say what
    // happened rather than blaming the file.
    const QString what = failed.size() == 1
                             ? L10n::format(QStringLiteral("Couldn't add %@."), failed.first().name)
                             : L10n::format(QStringLiteral("Couldn't add %d files."), qint64(failed.size()));
    return what + u' ' + HumanError::describe(notRefused->error);
}

// A fresh private folder in the scratch folder, locked while it is in use so
// that the launch's sweep of the scratch folder leaves it alone; one that
// cannot go when its photo is in the entry goes at the next launch. None when
// it cannot be made.
std::optional<LockedScratchFolder> makeScratchFolder(QLatin1String prefix)
{
    try {
        return LockedScratchFolder::create(prefix);
    } catch (const JournalError&) {
        return std::nullopt;
    }
}

// NewOnly makes an existing file an error instead of overwriting it, and only the owner may read
// the new one. A short write or a failed flush counts as failure; the partial file stays until the
// caller removes its folder.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return false;
    }
    return file.write(bytes) == bytes.size() && file.flush();
}

// Gives the scratch file a suffix that fits its bytes, such as "png" for image/png. A type the
// MIME database doesn't know has no suffix and gets the fallback.
QString extensionOf(const QString& mimeType, const QString& fallback)
{
    const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    return suffix.isEmpty() ? fallback : suffix;
}

bool namesImageType(const QMimeType& type)
{
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

// A dragged or copied file that is a photo: its name says so, or, failing
// that, its header gives a picture size.
bool isPhotoFile(const QString& path)
{
    // A folder called "holiday.jpg" stops here, as does a path that no longer exists.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    // MatchExtension goes by the name without opening the file, so a text file named a.jpg passes;
    // if the store then refuses it, addFiles() reports it.
    if (namesImageType(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension))) {
        return true;
    }
    return AttachmentImage::pixelSize(path).has_value();
}

// Raw image data of a drag or the clipboard: the first image type offered,
// else Qt's own image as PNG.
std::optional<std::pair<QByteArray, QString>> imageDataOf(const QMimeData& data, const QStringList& preferred)
{
    // The order of `preferred` decides, not that of the data. With pastedImageTypes, a clipboard
    // offering TIFF and PNG yields the PNG. The bytes are passed on as they came.
    for (const QString& type : preferred) {
        if (data.hasFormat(type)) {
            return std::pair{data.data(type), type};
        }
    }
    // Only this fallback encodes anew. An image that can't be saved falls through to none.
    if (data.hasImage()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG")) {
            return std::pair{bytes, QStringLiteral("image/png")};
        }
    }
    return std::nullopt;
}

// Keeps the order in which the source offers its formats, so a drop takes the source's first image
// type. Qt's internal image format is not named image/… and is left to the hasImage() branch of
// imageDataOf().
QStringList imageFormatsOf(const QMimeData& data)
{
    QStringList formats;
    const QMimeDatabase types;
    for (const QString& format : data.formats()) {
        if (namesImageType(types.mimeTypeForName(format))) {
            formats.append(format);
        }
    }
    return formats;
}

// Null, meaning that nothing has the focus, is no text input. Either sign is enough: the widget
// attribute or the widget's own answer to the input method query.
bool isTextInput(const QWidget* widget)
{
    return widget != nullptr && (widget->testAttribute(Qt::WA_InputMethodEnabled) ||
                                 widget->inputMethodQuery(Qt::ImEnabled).toBool());
}

// A sheet (a window-modal dialog) stands on the window.
bool hasSheet(const QWidget* window)
{
    // Searches all descendants of the window, so a dialog made without a parent isn't found.
    const auto dialogs = window->findChildren<QDialog*>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog* dialog) {
        return dialog->isVisible() && dialog->windowModality() != Qt::NonModal;
    });
}

} // namespace

// Used for the file dialog's filter only. Drops go by isPhotoFile(), which takes other image types
// too, such as TIFF.
const QStringList AttachmentsController::panelPatterns = {
    QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.heic"),
    QStringLiteral("*.heif"), QStringLiteral("*.gif"),  QStringLiteral("*.webp")};

// In order of preference, for imageDataOf() when pasting: the first type the clipboard has is
// used.
const QStringList AttachmentsController::pastedImageTypes = {
    QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/heic"),
    QStringLiteral("image/gif"), QStringLiteral("image/webp"), QStringLiteral("image/tiff")};

// Only stores its collaborators; the paste monitor waits for start(). Opening a file goes through
// m_openURL, which uses the desktop's handler by default.
AttachmentsController::AttachmentsController(Host host, std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_clock(std::move(clock)),
      m_thumbnails(new ThumbnailCache(this)),
      m_openURL([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
}

// Blocks until the pool is empty. Coroutines that continue after this find their QPointer null and
// keep away from the members.
AttachmentsController::~AttachmentsController()
{
    // Copies and removals in flight finish before the store may go.
    m_jobs.waitForDone();
}

// Opens the gate that the store-related methods check through m_started. Calling it again installs
// no second monitor.
void AttachmentsController::start()
{
    m_started = true;
    installPasteMonitor();
}

void AttachmentsController::libraryChanged()
{
    // Thumbnails are cached by entry and file name, so those of the previous library must not
    // answer for the new one.
    if (m_started) {
        m_thumbnails->clear();
    }
}

std::optional<Entry> AttachmentsController::entry(const QString& id) const
{
    return m_host.entry(id);
}

void AttachmentsController::installPasteMonitor()
{
    if (m_keyMonitor || QCoreApplication::instance() == nullptr) {
        return;
    }
    auto* monitor = new PhotoPasteMonitor(*this);
    // The filter sits on the application rather than on one widget, so it sees key events
    // whichever widget has the focus.
    QCoreApplication::instance()->installEventFilter(monitor);
    m_keyMonitor = monitor;
}

// MARK: - Observed

void AttachmentsController::setDropTargetID(const std::optional<QString>& id)
{
    // Like the three setters below, this emits only on a real change, and after the member is set,
    // so a slot that reads the property gets the new value.
    if (m_dropTargetID != id) {
        m_dropTargetID = id;
        emit dropTargetIDChanged();
    }
}

void AttachmentsController::setNotice(const std::optional<AttachmentNotice>& notice)
{
    if (m_notice != notice) {
        m_notice = notice;
        emit noticeChanged();
    }
}

void AttachmentsController::setPreview(const std::optional<PhotoPreviewItem>& preview)
{
    if (m_preview != preview) {
        m_preview = preview;
        emit previewChanged();
    }
}

void AttachmentsController::setPendingRemoval(const std::optional<PendingPhotoRemoval>& removal)
{
    if (m_pendingRemoval != removal) {
        m_pendingRemoval = removal;
        emit pendingRemovalChanged();
    }
}

// Counts the files being copied per entry, with overlapping batches summed: batches of 3 and 2
// give 3, then 5, then 2 when the first ends, and the entry is dropped at 0. The map thus holds
// positive counts only. Each add() must undo exactly the amount it put in.
void AttachmentsController::changeAdding(const QString& entryID, int delta)
{
    const int count = m_adding.value(entryID) + delta;
    if (count > 0) {
        m_adding.insert(entryID, count);
    } else {
        m_adding.remove(entryID);
    }
    emit addingChanged();
}

// MARK: - Queries

bool AttachmentsController::showsStrip(const Entry& entry) const
{
    // An entry without photos still gets the strip while a drag hovers over it, while files are
    // being copied into it, or while it has a notice to show.
    return !entry.attachments.isEmpty() || m_dropTargetID == entry.id || isAdding(entry.id) ||
           (m_notice && m_notice->entryID == entry.id);
}

// Returns a local path, and only if the file exists at this moment. A missing store, an exception
// from it and an absent file all come out as none, so callers have one case to handle.
std::optional<QString> AttachmentsController::url(const QString& entryID, const QString& fileName) const
{
    if (!m_started || !m_host.store()) {
        return std::nullopt;
    }
    try {
        const QString path = m_host.store()->attachmentURL(entryID, fileName);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void AttachmentsController::tileAppeared(const QString& entryID, const QString& fileName)
{
    // Names are kept as a set, so a tile reported twice counts once.
    m_shownTiles[entryID].insert(fileName);
    emit shownTilesChanged();
}

void AttachmentsController::tileDisappeared(const QString& entryID, const QString& fileName)
{
    const auto found = m_shownTiles.find(entryID);
    if (found == m_shownTiles.end()) {
        return;
    }
    found->remove(fileName);
    // An entry whose last tile went is removed, so the map holds no empty sets.
    if (found->isEmpty()) {
        m_shownTiles.erase(found);
    }
    emit shownTilesChanged();
}

// Counts the tiles now on screen, not the attachments of the entry; an unknown entry gives 0.
qsizetype AttachmentsController::thumbnailCount(const QString& entryID) const
{
    return m_shownTiles.value(entryID).size();
}

// MARK: - Adding

void AttachmentsController::requestAdd()
{
    // Before start() nothing counts as selected, so that case ends in the same beep as a missing
    // or deleted entry.
    const std::optional<QString> selected = m_started ? m_host.selectedID() : std::nullopt;
    const std::optional<Entry> entry = selected ? m_host.entry(*selected) : std::nullopt;
    if (!entry || entry->deleted) {
        QApplication::beep();
        return;
    }
    QWidget* window = m_host.mainWindow();
    // With the main window visible the dialog is tied to it; otherwise it has no parent and blocks
    // the whole application instead.
    const bool sheet = window != nullptr && window->isVisible();
    auto* dialog = new QFileDialog(sheet ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(L10n::string(QStringLiteral("Choose photos to add to this entry")));
    dialog->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Add")));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(L10n::string(QStringLiteral("Photos")) + QStringLiteral(" (") +
                          panelPatterns.join(u' ') + u')');
    DialogFolders::follow(*dialog, DialogFolders::Chooser::photos);
    // The entry is fixed when the dialog opens, so the photos go to it even if the selection
    // changes before the user accepts.
    const QString entryID = entry->id;
    connect(dialog, &QFileDialog::filesSelected, this,
            [this, entryID](const QStringList& files) { add(files, entryID); });
    m_openDialog = dialog;
    dialog->open();
}

// The path that dialog, drop and paste share: count the files as in progress, copy them on a
// worker, then undo the count and report. The result is the number of files the store took, which
// may be less than the number given. The parameters are values because they must survive the wait.
QCoro::Task<int> AttachmentsController::add(QStringList paths, QString entryID)
{
    if (!m_started || !m_host.store() || paths.isEmpty()) {
        co_return 0;
    }
    const QPointer<AttachmentsController> self(this);
    const int count = int(paths.size());
    changeAdding(entryID, count);
    // An old notice for this entry goes first. handleDrop() counts on this: a notice it finds
    // after the wait was set by this add.
    if (m_notice && m_notice->entryID == entryID) {
        setNotice(std::nullopt);
    }
    // The job gets copies and its own store pointer, so it uses no member of the controller from
    // the worker thread. The clock is read here, before the job starts.
    auto copying = WorkerCall::run([store = m_host.store(), paths, entryID,
                                    now = m_clock->now()] { return addFiles(store, paths, entryID, now); },
                                   &m_jobs);
    const AddOutcome outcome = co_await copying;
    // The controller is gone: hand back the count and touch no member.
    if (!self) {
        co_return outcome.added;
    }
    changeAdding(entryID, -count);
    // The host hears of a change only if a file was taken; a partly failed batch both reports the
    // change and sets a notice.
    if (outcome.added > 0) {
        afterChange();
    }
    if (!outcome.failed.isEmpty()) {
        setNotice(AttachmentNotice{entryID, failureNotice(outcome.failed)});
    }
    co_return outcome.added;
}

// Writes the bytes to a scratch file and sends it through the overload for paths, so pasted pixels
// get the same counting, checks and notices as files.
QCoro::Task<int> AttachmentsController::add(QByteArray imageData, QString mimeType, QString entryID)
{
    std::optional<LockedScratchFolder> folder = makeScratchFolder(pasteFolderPrefix);
    const QString file =
        folder ? QDir(folder->path())
                     .filePath(QStringLiteral("pasted.") + extensionOf(mimeType, QStringLiteral("png")))
               : QString();
    if (!folder || !writeNewFile(file, imageData)) {
        if (folder) {
            folder->remove();
        }
        setNotice(AttachmentNotice{entryID, L10n::string(QStringLiteral("Couldn't add the photo."))});
        co_return 0;
    }
    auto adding = add(QStringList{file}, entryID);
    const int added = co_await adding;
    // Only after the wait, because the worker reads the file from this folder.
    folder->remove();
    co_return added;
}

// Looser than handleDrop(): links of any kind are let in here, and the drop then sorts out what is
// a photo.
bool AttachmentsController::acceptsDrag(const QMimeData& data)
{
    return data.hasUrls() || data.hasImage() || !imageFormatsOf(data).isEmpty();
}

// Sorts the drag into photos and skipped items, adds the photos, then reports the rest. Dropping
// a.jpg, b.txt and c.pdf gives one accepted and two skipped, and the notice speaks of 2 files.
// `data` is a reference that is valid only until the first wait.
QCoro::Task<int> AttachmentsController::handleDrop(const QMimeData& data, QString entryID)
{
    // Everything is read from the drag before the first wait: the drag's
    // data goes when the drop event ends.
    QStringList accepted;
    int skipped = 0;
    std::optional<LockedScratchFolder> scratch;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        // Web links count as skipped, just like local files that are no photo.
        if (url.isLocalFile() && isPhotoFile(url.toLocalFile())) {
            accepted.append(url.toLocalFile());
        } else {
            ++skipped;
        }
    }
    // No dragged file is a photo: use the dragged pixels, if any. A browser
    // or an editor drags its picture as pixels beside a link to its page or
    // its own document; the pixels then stand for those links, which are not
    // reported as skipped.
    const auto image = accepted.isEmpty() ? imageDataOf(data, imageFormatsOf(data)) : std::nullopt;
    if (image) {
        // A picture dragged from a web page with its link enters with `skipped` at 1; it goes back
        // to 0 and the pixels become the one accepted file.
        skipped = 0;
        scratch = makeScratchFolder(dropFolderPrefix);
        const QString copy = scratch ? QDir(scratch->path())
                                           .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                     u'.' + extensionOf(image->second, QStringLiteral("img")))
                                     : QString();
        if (scratch && writeNewFile(copy, image->first)) {
            accepted.append(copy);
        } else {
            ++skipped;
        }
    } else if (urls.isEmpty()) {
        // Nothing usable at all, not even a link: count one, so that the drop still ends in a
        // notice.
        ++skipped;
    }

    const QPointer<AttachmentsController> self(this);
    int added = 0;
    if (!accepted.isEmpty()) {
        auto adding = add(accepted, entryID);
        added = co_await adding;
    }
    if (scratch) {
        scratch->remove();
    }
    // A notice already standing for the entry, such as a failure just set by add(), is kept rather
    // than replaced by this milder one.
    if (self && skipped > 0 && !(m_notice && m_notice->entryID == entryID)) {
        const QString message =
            accepted.isEmpty()
                ? L10n::string(QStringLiteral("Only photos can be added to an entry."))
                : L10n::format(QStringLiteral("%d files were not photos and were skipped."), qint64(skipped));
        setNotice(AttachmentNotice{entryID, message});
    }
    co_return added;
}

// True only in the main window, when it is active and has no sheet, with the focus outside text
// input and a selected entry that isn't deleted. pasteIfPossible() relies on the selection being
// there.
bool AttachmentsController::mayPasteInto(QWidget* window) const
{
    if (!m_started || m_host.isLocked()) {
        return false;
    }
    if (window == nullptr || window != m_host.mainWindow() || !window->isActiveWindow() || hasSheet(window)) {
        return false;
    }
    // Text fields keep Ctrl+V for text.
    if (isTextInput(QApplication::focusWidget())) {
        return false;
    }
    const std::optional<QString> selected = m_host.selectedID();
    const std::optional<Entry> entry = selected ? m_host.entry(*selected) : std::nullopt;
    return entry && !entry->deleted;
}

// True means that an add was started, not that it succeeded; false leaves the paste to others.
// Files go before pixels, so a copied photo file is added as it is.
bool AttachmentsController::pasteIfPossible(QWidget* window, const QMimeData* clipboard)
{
    if (clipboard == nullptr || !mayPasteInto(window)) {
        return false;
    }
    // mayPasteInto() has just found a selected entry, so there is a value to read.
    const QString entryID = *m_host.selectedID();
    QStringList files;
    const QMimeDatabase types;
    for (const QUrl& url : clipboard->urls()) {
        // Judged by content, unlike a drop: a text file named a.jpg isn't taken. Files that don't
        // qualify are passed over without a notice.
        if (url.isLocalFile() &&
            namesImageType(types.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchContent))) {
            files.append(url.toLocalFile());
        }
    }
    if (!files.isEmpty()) {
        // The task is dropped on purpose: a QCoro task starts at once and runs on without anyone
        // waiting for it.
        add(files, entryID);
        return true;
    }
    if (const auto image = imageDataOf(*clipboard, pastedImageTypes)) {
        add(image->first, image->second, entryID);
        return true;
    }
    return false;
}

// MARK: - Removing

void AttachmentsController::requestRemove(const QString& fileName, const QString& entryID)
{
    // One question at a time. A second request is ignored, so m_pendingRemoval can't change to
    // another photo under the open alert.
    if (m_removalAlert) {
        return;
    }
    setPendingRemoval(PendingPhotoRemoval{entryID, fileName});
    QWidget* window = m_started ? m_host.mainWindow() : nullptr;
    // If another sheet already stands on the window, the alert gets no parent and blocks the whole
    // application instead.
    const bool sheet = window != nullptr && window->isVisible() && !hasSheet(window);
    auto* alert = new QMessageBox(sheet ? window : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(L10n::string(QStringLiteral("Remove this photo?")));
    alert->setInformativeText(L10n::string(QStringLiteral(
        "It is deleted from this entry, here and on your other devices after the next sync.")));
    QPushButton* removeButton =
        alert->addButton(L10n::string(QStringLiteral("Remove")), QMessageBox::DestructiveRole);
    QPushButton* cancelButton =
        alert->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    // Enter removes and Escape cancels.
    alert->setDefaultButton(removeButton);
    alert->setEscapeButton(cancelButton);
    alert->setWindowModality(sheet ? Qt::WindowModal : Qt::ApplicationModal);
    m_removalAlert = alert;
    const QPointer<AttachmentsController> self(this);
    connect(alert, &QMessageBox::finished, this, [self, alert, removeButton] {
        if (self) {
            // Closing the alert in whatever other way is not a click on Remove and counts as no.
            self->removalAlertFinished(alert->clickedButton() == removeButton);
        }
    });
    alert->open();
}

void AttachmentsController::removalAlertFinished(bool remove)
{
    m_removalAlert = nullptr;
    // Copied before it is cleared. If confirmRemoval() has taken the photo already, this is empty
    // and the removal doesn't start twice.
    const std::optional<PendingPhotoRemoval> pending = m_pendingRemoval;
    setPendingRemoval(std::nullopt);
    if (remove && pending) {
        startRemoval(*pending);
    }
}

// Confirms without going through the alert. Clearing the pending photo first leaves nothing for an
// alert that is answered later.
void AttachmentsController::confirmRemoval()
{
    if (const std::optional<PendingPhotoRemoval> pending = m_pendingRemoval) {
        setPendingRemoval(std::nullopt);
        startRemoval(*pending);
    }
}

// Answers by clicking the real button, so the alert closes and removalAlertFinished() runs as for
// a user. Only an alert shown as a sheet is answered; the buttons are found by the roles
// requestRemove() gave them.
void AttachmentsController::answerRemovalAlert(bool remove)
{
    QMessageBox* alert = m_removalAlert;
    if (alert == nullptr || alert->parentWidget() == nullptr || alert->windowModality() != Qt::WindowModal) {
        return;
    }
    const auto buttons = alert->buttons();
    for (QAbstractButton* button : buttons) {
        const QMessageBox::ButtonRole role = alert->buttonRole(button);
        if ((remove && role == QMessageBox::DestructiveRole) ||
            (!remove && role == QMessageBox::RejectRole)) {
            button->click();
            return;
        }
    }
}

void AttachmentsController::startRemoval(const PendingPhotoRemoval& removal)
{
    remove(removal.fileName, removal.entryID);
}

QCoro::Task<bool> AttachmentsController::remove(QString fileName, QString entryID)
{
    if (!m_started || !m_host.store()) {
        co_return false;
    }
    // The preview closes before the file goes. It stays closed if the removal then fails.
    if (m_preview == PhotoPreviewItem{entryID, fileName}) {
        setPreview(std::nullopt);
    }
    const QPointer<AttachmentsController> self(this);
    // The worker catches the exception and returns it as a value; null means success.
    auto removing = WorkerCall::run(
        [store = m_host.store(), fileName, entryID, now = m_clock->now()]() -> std::exception_ptr {
            try {
                store->removeAttachment(entryID, fileName, now);
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        &m_jobs);
    const std::exception_ptr error = co_await removing;
    if (!self) {
        co_return !error;
    }
    if (error) {
        log(QStringLiteral("photos: could not remove ") + fileName + QStringLiteral(": ") +
            JournalError::userText(error));
        setNotice(AttachmentNotice{entryID, L10n::string(QStringLiteral("Couldn't remove the photo."))});
        co_return false;
    }
    // Forgotten before the host is told, so that views refreshing on the change don't get the old
    // thumbnail.
    m_thumbnails->forget(entryID, fileName);
    afterChange();
    co_return true;
}

void AttachmentsController::afterChange()
{
    if (m_started) {
        m_host.changed();
    }
}

// MARK: - Opening

bool AttachmentsController::openInViewer(const QString& entryID, const QString& fileName)
{
    // None when the file isn't there, which ends in false, as does content that is no image.
    const std::optional<QString> path = url(entryID, fileName);
    if (!path) {
        return false;
    }
    // Judged by the bytes, not the name: the desktop would launch a synced
    // "photo.desktop" or run a script named like a picture.
    if (!namesImageType(QMimeDatabase().mimeTypeForFile(*path, QMimeDatabase::MatchContent))) {
        log(QStringLiteral("photos: not opening ") + fileName + QStringLiteral(": its content is no image"));
        return false;
    }
    return m_openURL(QUrl::fromLocalFile(*path));
}

void AttachmentsController::showInFileManager(const QString& entryID, const QString& fileName)
{
    // Does nothing when url() finds no file.
    if (const std::optional<QString> path = url(entryID, fileName)) {
        FileManager::showItems({*path});
    }
}

} // namespace jg
