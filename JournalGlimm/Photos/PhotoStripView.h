#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace jg {

class AddPhotoTile;
class AttachmentsController;
class Fade;
class LeavingTile;
class PhotoPreviewSheet;
class PhotoTile;
class ProgressTile;

// The photos of one entry on its page: a row of thumbnail tiles with a
// progress tile while photos are being added and an add tile, and under it
// the notice of a failed add or removal. It draws nothing (and takes no room)
// unless the controller's showsStrip says so. It also opens the preview
// sheet while the controller's preview names its entry, and tells each tile
// whether it lies in the visible part of the row.
class PhotoStripView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 98;
    static constexpr int tileSpacing = 8;
    static constexpr int rowSpacing = 6;

    PhotoStripView(AttachmentsController& controller, QString entryID, QWidget* parent = nullptr);
    ~PhotoStripView() override;

    // Re-reads the entry and the controller; safe at any time.
    void refresh();

    const QString& entryID() const { return m_entryID; }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // What shows now, for tests and renders.
    QWidget* photoRow() const;
    QList<PhotoTile*> tiles() const;
    ProgressTile* progressTile() const { return m_progress; }
    AddPhotoTile* addTile() const { return m_add; }
    QWidget* noticeRow() const { return m_noticeRow; }
    QLabel* noticeLabel() const { return m_noticeText; }
    PhotoPreviewSheet* previewSheet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    // A tile is on screen while it is shown and some of it lies inside the
    // row's viewport; scrolled out of sight it is not.
    void reportTilesOnScreen();
    void refreshSheet();
    // Places the photo tiles in the order of the photos, each tile that
    // left standing in as a picture right after its former left neighbour.
    void arrangeTiles(const QList<PhotoTile*>& tiles, const QHash<QString, PhotoTile*>& gone, bool animated);
    void refreshAddTile(bool shown, bool compact, bool animated);

    AttachmentsController& m_controller;
    QString m_entryID;
    bool m_hovering = false;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QHash<QString, PhotoTile*> m_tiles;
    ProgressTile* m_progress;
    AddPhotoTile* m_add;
    Fade* m_addFade;
    QPointer<LeavingTile> m_addLeaving;
    QWidget* m_noticeRow;
    QLabel* m_noticeText;
    QPointer<PhotoPreviewSheet> m_sheet;
    QTimer m_refresh;
};

} // namespace jg
