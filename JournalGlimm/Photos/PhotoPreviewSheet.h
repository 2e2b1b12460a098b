#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

namespace jg {

class AttachmentsController;

// One photo of an entry shown large in a window-modal sheet, with previous
// and next, a caption (position, pixel size, file size), "Remove…", "Open in
// Preview" and "Done". The photo strip opens it while the controller's
// preview names its entry; closing it clears that preview. Pictures come from
// the thumbnail cache at up to 2400 pixels.
class PhotoPreviewSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int previewPixels = 2400;
    static constexpr int tilePixels = 400;
    static constexpr QSize minimumPictureSize{560, 380};
    static constexpr QSize idealPictureSize{860, 600};
    static constexpr int picturePadding = 12;
    static constexpr double removalDelaySeconds = 0.45;

    PhotoPreviewSheet(AttachmentsController& controller, QString entryID, QString startName,
                      QWidget* parent = nullptr);

    // "3 of 5 · 4032 × 3024 · 2.1 MB": the position, the pixel size when
    // both sides are recorded, and the file size.
    static QString caption(const AttachmentInfo& info, int index, int total);

    // The entry's photos, in its order.
    static QList<AttachmentInfo> photos(const Entry& entry);
    // The position of `current` among them; 0 when it is not there.
    int index() const;
    const QString& current() const { return m_current; }
    const QPixmap& picture() const { return m_picture; }
    // Moves by `offset` photos; nothing beyond either end.
    void step(int offset);
    QLabel* captionLabel() const { return m_caption; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void entryChanged();
    void refreshBar();
    void load();
    void requestRemoval();

    AttachmentsController& m_controller;
    QString m_entryID;
    QList<AttachmentInfo> m_photos;
    QString m_current;
    QPixmap m_picture;
    quint64 m_loads = 0;
    QWidget* m_pictureArea;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_caption;
    QPushButton* m_remove;
    QPushButton* m_open;
};

} // namespace jg
