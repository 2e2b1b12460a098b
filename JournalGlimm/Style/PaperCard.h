#pragma once

#include "JournalGlimm/Style/PaperElevation.h"

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace jg {

// The paper card on which almost every panel and row sits: two paper layers
// with continuous corners, a faint contact shadow under the first and the
// elevation shadow under the second, and a 1 px border in `rule` inside the
// edge. Rows, chips and panels that paint themselves call the static
// painters; the widget is a container that paints the card behind its
// children.
class PaperCard : public QWidget {
    Q_OBJECT

public:
    // Black, offset straight down.
    struct Shadow {
        double opacity = 0;
        double blur = 0;
        double offsetY = 0;

        bool operator==(const Shadow&) const = default;
    };

    struct Look {
        double radius = 14;
        bool shadow = true;
        PaperElevation elevation = PaperElevation::page;

        bool operator==(const Look&) const = default;
    };

    // The shadow under the first layer: 0.04, blur 1, 1 down, only when the
    // shadow is on in a light appearance (opacity 0 otherwise).
    static Shadow contactShadow(bool shadow, bool dark);
    // The shadow under the second layer, by elevation and appearance; with
    // the shadow off its opacity is 0 while blur and offset stay.
    static Shadow elevationShadow(PaperElevation elevation, bool shadow, bool dark);
    // The room around the card that its shadows reach into in either
    // appearance; none with the shadow off.
    static QMarginsF shadowMargins(const Look& look);

    // Paints the shadows and both paper layers of a card filling `card`.
    static void paintBackground(QPainter& painter, const QRectF& card, const Look& look, bool dark);
    // Paints the border, after the content so it lies over it.
    static void paintBorder(QPainter& painter, const QRectF& card, const Look& look, bool dark);

    // The widget keeps the shadow room as its contents margins, so a layout
    // set on it places children on the card; the layout's own margins are
    // the card's padding. The room also parts neighbouring card widgets;
    // lists whose rows sit closer paint their rows with the static painters.
    explicit PaperCard(const Look& look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);
    // Where the card lies inside the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace jg
