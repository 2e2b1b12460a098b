#pragma once

#include "JournalGlimm/Photos/TilePresence.h"

#include <QPixmap>
#include <QWidget>

namespace jg {

// A picture of a tile that has left the photo row, standing in its place
// while it goes, so the tile itself (its clicks, its place among the tiles,
// its report to the controller) is gone at once. It takes no clicks and
// deletes itself once gone.
class LeavingTile final : public QWidget {
    Q_OBJECT

public:
    // `picture` is the whole tile; it starts at `presence`.
    LeavingTile(const QPixmap& picture, double presence, TilePresence::Change change,
                QWidget* parent = nullptr);

    // Starts going; call once it stands in the row.
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void gone();

    QPixmap m_picture;
    TilePresence* m_presence;
};

} // namespace jg
