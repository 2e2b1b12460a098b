#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Photos/PhotoRecords.h"
#include "JournalGlimm/Photos/ThumbnailCache.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QCoroTask>
#include <QFileDialog>
#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

class QMimeData;
class QWidget;

namespace jg {

class EntryStore;
class ModelClock;

// Everything the application does with an entry's photos apart from drawing
// them: adding by the open dialog, drag and drop and Ctrl+V, removing after
// a question, and the state the photo strip, the drop target and the preview
// sheet draw. One per process, made with the model; GUI thread only.
//
// Every stored change goes through the open library's store on a worker
// thread; afterwards the model lists its entries again and a sync is asked
// for. The only files written here are scratch copies of dropped and pasted
// image data, in the private scratch folder, removed again at once.
class AttachmentsController final : public QObject {
    Q_OBJECT

public:
    // The open dialog's file patterns: JPEG, PNG, HEIC, GIF and WebP.
    static const QStringList panelPatterns;
    // Image data looked for on the clipboard, in this order.
    static const QStringList pastedImageTypes;
    // Scratch folders of pasted and dropped data: the prefix and a UUID
    // (LockedScratchFolder); ScratchSweep removes those a killed run left.
    static constexpr QLatin1String pasteFolderPrefix{"JournalGlimmPaste-"};
    static constexpr QLatin1String dropFolderPrefix{"JournalGlimmDrop-"};

    // What the controller reads of the application that owns it, and what
    // it asks of it.
    struct Host {
        // The open library's store; none while no library is open.
        std::function<std::shared_ptr<EntryStore>()> store;
        // The loaded entry with this id.
        std::function<std::optional<Entry>(const QString& id)> entry;
        std::function<std::optional<QString>()> selectedID;
        std::function<QWidget*()> mainWindow;
        std::function<bool()> isLocked;
        // After a stored change: the entries listed again and, unless the
        // run says otherwise, a sync asked for.
        std::function<void()> changed;
    };

    AttachmentsController(Host host, std::shared_ptr<ModelClock> clock, QObject* parent = nullptr);
    ~AttachmentsController() override;

    // Each time the main window appears: installs the paste monitor; the
    // first time also starts acting on the library and following its
    // changes. Until then nothing is added, removed or pasted.
    void start();
    void installPasteMonitor();
    // The owner calls this when another library opens: once started, its
    // thumbnails go.
    void libraryChanged();

    // The loaded entry with this id, for the views of its photos.
    std::optional<Entry> entry(const QString& id) const;
    ModelClock& clock() const { return *m_clock; }

    ThumbnailCache& thumbnails() { return *m_thumbnails; }
    // Where copies and removals run; renders hold it to show an add in
    // progress.
    QThreadPool& jobs() { return m_jobs; }

    // MARK: Observed

    const std::optional<QString>& dropTargetID() const { return m_dropTargetID; }
    void setDropTargetID(const std::optional<QString>& id);
    // Per entry, how many files are being added; only counts above 0.
    const QHash<QString, int>& adding() const { return m_adding; }
    bool isAdding(const QString& entryID) const { return m_adding.value(entryID) > 0; }
    const std::optional<AttachmentNotice>& notice() const { return m_notice; }
    void setNotice(const std::optional<AttachmentNotice>& notice);
    const std::optional<PendingPhotoRemoval>& pendingRemoval() const { return m_pendingRemoval; }
    const std::optional<PhotoPreviewItem>& preview() const { return m_preview; }
    void setPreview(const std::optional<PhotoPreviewItem>& preview);
    const QHash<QString, QSet<QString>>& shownTiles() const { return m_shownTiles; }

    // MARK: Queries

    // Photos, a hovering drag, an add running or a notice for the entry.
    bool showsStrip(const Entry& entry) const;
    // The file of a photo, only when it is on disk.
    std::optional<QString> url(const QString& entryID, const QString& fileName) const;
    void tileAppeared(const QString& entryID, const QString& fileName);
    void tileDisappeared(const QString& entryID, const QString& fileName);
    qsizetype thumbnailCount(const QString& entryID) const;

    // MARK: Adding

    // The open dialog for the selected entry, window-modal on a visible main
    // window; a beep when no live entry is selected.
    void requestAdd();
    QFileDialog* openDialog() const { return m_openDialog; }
    // Adds the files in order; returns how many were added. The one place
    // photos enter the library.
    QCoro::Task<int> add(QStringList paths, QString entryID);
    // Writes the data as "pasted.<extension of mimeType>" in a fresh scratch
    // folder, adds it and removes the folder.
    QCoro::Task<int> add(QByteArray imageData, QString mimeType, QString entryID);
    // What a drop brings: dragged photo files are used in place; when none
    // of its files is a photo, dragged image data is copied to a scratch
    // file first; anything else is skipped and reported. Reads the data at once and returns; the work goes on
    // in a task of its own, which the result lets a caller await.
    QCoro::Task<int> handleDrop(const QMimeData& data, QString entryID);
    // Whether a drag carries files or image data.
    static bool acceptsDrag(const QMimeData& data);

    // Ctrl+V in the main window, outside text fields, with a live entry
    // selected and the journal unlocked: adds the copied photo files or
    // image data. True when it took the paste.
    bool pasteIfPossible(QWidget* window, const QMimeData* clipboard);
    // The checks of pasteIfPossible that do not read the clipboard.
    bool mayPasteInto(QWidget* window) const;

    // MARK: Removing

    // Asks "Remove this photo?" unless a question is open already.
    void requestRemove(const QString& fileName, const QString& entryID);
    QMessageBox* removalAlert() const { return m_removalAlert; }
    // Removes the photo the question asks about, without the question.
    void confirmRemoval();
    // Answers a question that stands as a sheet on the main window.
    void answerRemovalAlert(bool remove);
    QCoro::Task<bool> remove(QString fileName, QString entryID);

    // MARK: Opening

    // Hands the photo to the desktop's image viewer, only when its content
    // is an image: a synced entry may name any file. True when handed over.
    bool openInViewer(const QString& entryID, const QString& fileName);
    void showInFileManager(const QString& entryID, const QString& fileName);
    // How a file is handed to the desktop (QDesktopServices::openUrl).
    void setURLOpener(std::function<bool(const QUrl&)> opener) { m_openURL = std::move(opener); }

signals:
    void dropTargetIDChanged();
    void addingChanged();
    void noticeChanged();
    void pendingRemovalChanged();
    void previewChanged();
    void shownTilesChanged();
    // Relayed from the owner: the loaded entries changed.
    void entriesChanged();

private:
    void setPendingRemoval(const std::optional<PendingPhotoRemoval>& removal);
    void changeAdding(const QString& entryID, int delta);
    void removalAlertFinished(bool remove);
    void startRemoval(const PendingPhotoRemoval& removal);
    void afterChange();

    Host m_host;
    std::shared_ptr<ModelClock> m_clock;
    bool m_started = false;
    QPointer<QObject> m_keyMonitor;
    ThumbnailCache* m_thumbnails;
    QPointer<QMessageBox> m_removalAlert;
    QPointer<QFileDialog> m_openDialog;
    std::optional<QString> m_dropTargetID;
    QHash<QString, int> m_adding;
    std::optional<AttachmentNotice> m_notice;
    std::optional<PendingPhotoRemoval> m_pendingRemoval;
    std::optional<PhotoPreviewItem> m_preview;
    QHash<QString, QSet<QString>> m_shownTiles;
    std::function<bool(const QUrl&)> m_openURL;
    // Copies and removals of photos.
    QThreadPool m_jobs;
};

} // namespace jg
