#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <QFont>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace jg {

// The miniature journal page of a style card: a desk, a sheet with a margin
// line, a heading with a dot and a star, two lines of writing, a rule and a
// footer. It always paints in the colours of the style it shows, light or
// dark with the appearance, whatever style is in force. The large variant is
// 1.35 times the size in every length. Decoration only: screen readers skip
// it (the card names the style).
class StyleSwatch : public QWidget {
    Q_OBJECT

public:
    static double scale(bool large) { return large ? 1.35 : 1.0; }
    static double designHeight(bool large) { return large ? 96 : 66; }

    // Where everything goes in a swatch filling `rect`.
    struct Geometry {
        double scale = 1;
        QRectF desk;
        double deskRadius = 0;
        QRectF sheet; // its trailing and bottom edges run off the desk
        double sheetRadius = 0;
        QRectF margin;
        QFont headingFont;
        QRectF heading; // the "Aa" line
        double baseline = 0;
        QRectF headingDot;
        QRectF star;
        QRectF line;
        QRectF shortLine;
        QRectF rule;
        QRectF footerCapsule;
        QRectF footerDot;
        double lineWidth = 1;

        bool operator==(const Geometry&) const = default;
    };
    static Geometry geometry(const QRectF& rect, bool large);

    static void paint(QPainter& painter, const QRectF& rect, AppStyle style, bool large, bool dark);

    StyleSwatch(AppStyle style, bool large, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppStyle m_style;
    bool m_large;
};

} // namespace jg
