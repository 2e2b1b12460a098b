#pragma once

#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace jg {

// How far one tile of the photo row has come in: 0 takes no room and shows
// nothing, 1 is the whole tile. A photo added to a shown row grows in from 0
// and a removed one shrinks out to it in a short ease-out, so its neighbours
// slide over instead of jumping; the add tile leaving only fades. The tile's
// width follows the presence, and its row lays out again on every step, so a
// picture taken at any moment shows the neighbours where they are.
class TilePresence final : public QVariantAnimation {
    Q_OBJECT

public:
    enum class Change { shrinks, fades };

    // Parented to `tile`, whose whole width is `fullWidth`.
    TilePresence(QWidget& tile, double fullWidth, Change change = Change::shrinks);

    double presence() const { return currentValue().toDouble(); }
    void setFullWidth(double fullWidth);
    // The tile's width at the presence now.
    int width() const;
    // Moves to `target` in the ease-out; at once under reduced motion or
    // while the tile's window is not on screen.
    void moveTo(double target);
    void jumpTo(double target);
    // Sets `painter` up to draw the whole tile (full width × its height from
    // the origin) as it shows at the presence: shrunk about its centre and
    // faded, or only faded.
    void apply(QPainter& painter) const;

private:
    void follow();

    QWidget& m_tile;
    double m_fullWidth;
    Change m_change;
};

} // namespace jg
