/*
 * Works out where three stars sit around the middle of the widget and paints them in the gold of
 * the current appearance. The geometry comes from a static function that needs only a size, and
 * painting calls it afresh each time, so no stored frames have to be kept in step with a resize.
 */
#include "JournalGlimm/SettingsWindow/NoCompanionIcon.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QPainter>

namespace jg {

namespace {

constexpr double outlineWidth = 0.5;

// Side and offset of each star's frame from the picture's middle, y down.
struct StarPlace {
    double side;
    QPointF offset;
    double opacity;
    bool outlined;
};
constexpr StarPlace places[] = {
    {20, {-5, 5}, 1.0, true},
    {11, {12, -10}, 0.85, false},
    {7, {15, 13}, 0.70, false},
};

} // namespace

// The size moves the stars but never scales them. In a 60 x 60 widget the middle is (30, 30), so
// the large star is centred on (25, 35) and its frame runs from (15, 25) to (35, 45).
QList<NoCompanionIcon::Star> NoCompanionIcon::stars(const QSizeF& size)
{
    const QPointF middle(size.width() / 2, size.height() / 2);
    QList<Star> result;
    for (const StarPlace& place : places) {
        const QPointF centre = middle + place.offset;
        const QPointF half(place.side / 2, place.side / 2);
        result.append({QRectF(centre - half, centre + half), place.opacity, place.outlined});
    }
    return result;
}

NoCompanionIcon::NoCompanionIcon(QWidget* parent) : QWidget(parent)
{
    AccessibleDecoration::hide(this);
}

void NoCompanionIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor gold = Palette::gold().resolve(dark);
    for (const Star& star : stars(size())) {
        const QPainterPath path = FourPointStar::path(star.frame);
        painter.fillPath(path, Palette::withOpacity(gold, star.opacity));
        if (star.outlined) {
            // The ring colour is clear in a dark appearance, so the line goes too.
            painter.strokePath(
                path, QPen(Palette::moodColors(QStringLiteral("happy")).ring.resolve(dark), outlineWidth));
        }
    }
}

} // namespace jg
