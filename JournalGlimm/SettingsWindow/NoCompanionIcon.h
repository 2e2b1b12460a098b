#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace jg {

// The picture of the "None" companion card: three gold four-point stars
// about the middle of the picture's frame. Decoration only: screen readers
// skip it and read the card's caption.
class NoCompanionIcon final : public QWidget {
    Q_OBJECT

public:
    struct Star {
        QRectF frame; // in a widget of the given size
        double opacity;
        bool outlined; // a thin line in the happy mood's ring colour
    };
    // The large star left of and below the middle, a medium one up right, a
    // small one down right.
    static QList<Star> stars(const QSizeF& size);

    explicit NoCompanionIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
