#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace jg {

class AttachmentsController;
class Fade;
class TilePresence;

// One photo of the strip: its thumbnail filling a rounded tile whose width
// follows the photo's shape. Clicking opens the preview; while the pointer is
// over it a small button removes the photo (after the controller's
// question). A photo whose file is not on this computer yet shows a symbol
// and does not open, though it can still be removed.
class PhotoTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 96;
    static constexpr double radius = 10;
    static constexpr double minimumWidth = 64;
    static constexpr double maximumWidth = 192;
    static constexpr int minimumPixels = 400;
    static constexpr double removeSide = 20;
    static constexpr double removeInset = 5;

    PhotoTile(AttachmentsController& controller, QString entryID, AttachmentInfo info, int index, int total,
              QWidget* parent = nullptr);
    ~PhotoTile() override;

    // 96 × width ÷ height within 64…192; 96 without a usable size.
    static double tileWidth(const AttachmentInfo& info);
    // The longer side asked of the cache: max(400, ⌈max(width, 96) × scale⌉).
    static int maxPixels(double tileWidth, double scale);

    // Takes the photo's record and place again and looks whether its file is
    // there now.
    void setInfo(const AttachmentInfo& info, int index, int total);
    const AttachmentInfo& info() const { return m_info; }
    // The text the thumbnail was last asked for: the cache key, or
    // "missing:" and the key while the file is not there.
    const QString& loadKey() const { return m_loadKey; }
    const QPixmap& picture() const { return m_picture; }
    bool hovering() const { return m_hovering; }
    // Whether the photo's file is on this computer, so the tile opens it;
    // as last looked at.
    bool canOpen() const { return m_canOpen; }
    // Whether the tile lies in the visible part of its strip; the strip
    // says so, and the controller counts the tiles on screen from it.
    bool isOnScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    QAbstractButton* removeButton() const { return m_removeButton; }

    // Grows the tile in from nothing, for a photo added to a shown row.
    void growIn();
    // How far the tile has grown in, 0 to 1.
    double presence() const;
    // The whole tile as it paints when fully in, without the cross, for the
    // picture that stands in for it while it leaves.
    QPixmap wholePicture() const;

    void openPreview();
    void requestRemoval();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Texts, cursor and focus for whether the file is there.
    void refreshState();
    void loadIfNeeded(const std::optional<QString>& path);
    void paintTile(QPainter& painter, const QRectF& bounds, const std::optional<QString>& path) const;

    AttachmentsController& m_controller;
    QString m_entryID;
    AttachmentInfo m_info;
    int m_index;
    int m_total;
    QPixmap m_picture;
    QString m_loadKey;
    bool m_hovering = false;
    bool m_canOpen = false;
    bool m_onScreen = false;
    QAbstractButton* m_removeButton;
    Fade* m_removeFade;
    TilePresence* m_presence;
};

} // namespace jg
