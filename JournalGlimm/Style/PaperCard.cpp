/*
 * Paints rounded paper cards with shadows and a border, either straight onto a painter or through
 * a cache of ready images. The widget and outside callers enter through the static painters, which
 * lead to one routine: it builds a key from the card's size, look, resolved colour and subpixel
 * position, then draws the cached image or has it composed first. Under a scale or rotation it
 * skips the cache and fills the curves itself. Background comes first and border second, as
 * separate layers, so content can be painted between them.
 */
#include "JournalGlimm/Style/PaperCard.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/ImageCache.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

// One case of the shadow table; elevation and appearance together select it.
struct ElevationRow {
    PaperElevation elevation;
    bool dark;
    PaperCard::Shadow shadow;
};

// Shadow values are opacity, blur and downward offset. A pair of elevation and appearance without
// a row gets the default shadow of opacity 0, so a new elevation paints none until both its rows
// exist.
constexpr ElevationRow elevationShadows[] = {
    {PaperElevation::page, false, {0.06, 18, 6}},
    {PaperElevation::page, true, {0.40, 24, 8}},
    {PaperElevation::row, false, {0.035, 6, 2}},
    {PaperElevation::row, true, {0.30, 6, 2}},
};

void paintShadow(QPainter& painter, const QRectF& card, double radius, const PaperCard::Shadow& shadow)
{
    if (shadow.opacity <= 0) {
        return;
    }
    const QImage image = ShadowCache::shadow(card.size(), radius, shadow.blur, shadow.opacity,
                                             painter.device()->devicePixelRatio());
    // The image is larger than the card by the blur's room on both sides, so half the difference
    // centres it: 136 wide around a card of 100 starts 18 to the left. The offset then shifts it
    // down.
    const QSizeF around = (image.deviceIndependentSize() - card.size()) / 2;
    painter.drawImage(card.topLeft() - QPointF(around.width(), around.height()) + QPointF(0, shadow.offsetY),
                      image);
}

void paintBackgroundDirectly(QPainter& painter, const QRectF& card, const PaperCard::Look& look, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ContinuousCorners::roundedRect(card, look.radius);
    const QColor& paper = Palette::paper().resolve(dark);
    paintShadow(painter, card, look.radius, PaperCard::contactShadow(look.shadow, dark));
    painter.fillPath(shape, paper);
    // Drawn after the first paper fill, so this shadow falls on top of the contact shadow; the
    // second fill then covers the part of it that lies under the card.
    paintShadow(painter, card, look.radius, PaperCard::elevationShadow(look.elevation, look.shadow, dark));
    painter.fillPath(shape, paper);
    painter.restore();
}

void paintBorderDirectly(QPainter& painter, const QRectF& card, const PaperCard::Look& look, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is a closed shape 1 wide that gets filled, not a pen stroke, which would straddle
    // the edge.
    painter.fillPath(ContinuousCorners::border(card, look.radius, 1), Palette::rule().resolve(dark));
    painter.restore();
}

// Whole cards are kept as images: a list repainting its rows then copies
// pixels instead of filling curves and stroking borders every time. A card is
// drawn at whole device pixels plus a phase in sixteenths of a pixel, so cards
// at fractional positions look as if painted there.
enum class CardLayer { background, border };

// Holds whatever changes the pixels of a layer; an input left out would let one card be served
// another's image. The colour stands in for the style: after a style change the resolved colour
// differs, and the lookup misses the old image.
struct CardKey {
    CardLayer layer;
    double width, height, radius;
    bool shadow;
    PaperElevation elevation;
    bool dark;
    QRgb color; // the paper, or the rule of a border, as resolved now
    double phaseX, phaseY, devicePixelRatio;

    bool operator==(const CardKey&) const = default;
};

// Covers the same fields as the equality above, so equal keys hash alike.
size_t qHash(const CardKey& key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.layer), key.width, key.height, key.radius, key.shadow, int(key.elevation),
                      key.dark, key.color, key.phaseX, key.phaseY, key.devicePixelRatio);
}

// A few hundred entry rows, or a few dozen panels.
constexpr qsizetype cardCacheBytes = 24 * 1024 * 1024;

ImageCache<CardKey>& cardImages()
{
    // Never destroyed: painting may still happen while statics are torn down.
    static ImageCache<CardKey>* const images = new ImageCache<CardKey>(cardCacheBytes);
    return *images;
}

// How far a layer reaches beyond the card's edge, in whole pixels.
int reachOf(const CardKey& key)
{
    double reach = 1; // antialiased edges
    if (key.layer == CardLayer::background) {
        for (const PaperCard::Shadow& shadow :
             {PaperCard::contactShadow(key.shadow, key.dark),
              PaperCard::elevationShadow(key.elevation, key.shadow, key.dark)}) {
            // A shadow of opacity 0 keeps its blur and offset, so without this test it would
            // enlarge the image for nothing.
            if (shadow.opacity > 0) {
                reach = std::max(reach, ShadowCache::spread(shadow.blur) + std::abs(shadow.offsetY) + 1);
            }
        }
    }
    return int(std::ceil(reach));
}

QImage composed(const CardKey& key, const PaperCard::Look& look)
{
    const int reach = reachOf(key);
    const double ratio = key.devicePixelRatio;
    // The extra 1 leaves room for the phase, which shifts the card right and down by up to 15/16.
    // A border layer of a card 100 wide has reach 1, so 100 + 2 + 1 is 103, and at ratio 1.5 that
    // rounds up to 155 pixels.
    QImage image(int(std::ceil((key.width + 2 * reach + 1) * ratio)),
                 int(std::ceil((key.height + 2 * reach + 1) * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF card(reach + key.phaseX, reach + key.phaseY, key.width, key.height);
    if (key.layer == CardLayer::background) {
        paintBackgroundDirectly(painter, card, look, key.dark);
    } else {
        paintBorderDirectly(painter, card, look, key.dark);
    }
    return image;
}

void paintLayer(QPainter& painter, const QRectF& card, const PaperCard::Look& look, bool dark,
                CardLayer layer)
{
    const QTransform& transform = painter.worldTransform();
    if (transform.type() > QTransform::TxTranslate) {
        // Scaled or turned: an image would blur, so paint the curves.
        layer == CardLayer::background ? paintBackgroundDirectly(painter, card, look, dark)
                                       : paintBorderDirectly(painter, card, look, dark);
        return;
    }
    const QPointF at = transform.map(card.topLeft());
    const auto split = [](double position, double& whole) {
        constexpr double steps = 16;
        whole = std::floor(position);
        // Position 10.3 gives whole 10 and phase 5/16, or 0.3125. Position 10.98 rounds up to
        // 16/16, which carries over to whole 11 and phase 0, so it shares an image with cards at
        // whole positions. Taking the floor keeps the phase from going negative for positions
        // below zero.
        const double phase = std::round((position - whole) * steps) / steps;
        if (phase >= 1) {
            whole += 1;
            return 0.0;
        }
        return phase;
    };
    double wholeX = 0;
    double wholeY = 0;
    const double phaseX = split(at.x(), wholeX);
    const double phaseY = split(at.y(), wholeY);
    const QColor& color = (layer == CardLayer::background ? Palette::paper() : Palette::rule()).resolve(dark);
    const CardKey key{layer,
                      card.width(),
                      card.height(),
                      look.radius,
                      look.shadow,
                      look.elevation,
                      dark,
                      color.rgba(),
                      phaseX,
                      phaseY,
                      painter.device()->devicePixelRatio()};
    const QImage image = cardImages().image(key, [&] { return composed(key, look); });
    const int reach = reachOf(key);
    // The painter still applies its translation, so the fraction is removed in local coordinates.
    // With x 4.3 and a translation of 6 the card maps to 10.3; drawing at 4 less the reach puts
    // the image at 10 less the reach, and the phase inside it brings the card to 10.3125. The
    // reach must be the one used in composing, or the card would shift.
    painter.drawImage(card.topLeft() - (at - QPointF(wholeX, wholeY)) - QPointF(reach, reach), image);
}

} // namespace

PaperCard::Shadow PaperCard::contactShadow(bool shadow, bool dark)
{
    return {shadow && !dark ? 0.04 : 0, 1, 1};
}

PaperCard::Shadow PaperCard::elevationShadow(PaperElevation elevation, bool shadow, bool dark)
{
    for (const ElevationRow& row : elevationShadows) {
        if (row.elevation == elevation && row.dark == dark) {
            Shadow result = row.shadow;
            // Only the opacity is cleared, which is what the painting code tests before it draws a
            // shadow.
            if (!shadow) {
                result.opacity = 0;
            }
            return result;
        }
    }
    return {};
}

QMarginsF PaperCard::shadowMargins(const Look& look)
{
    QMarginsF margins;
    if (!look.shadow) {
        return margins;
    }
    // Takes the larger room of both appearances, so switching between light and dark does not move
    // the layout.
    for (const bool dark : {false, true}) {
        for (const Shadow& shadow :
             {contactShadow(true, dark), elevationShadow(look.elevation, true, dark)}) {
            const double spread = ShadowCache::spread(shadow.blur);
            margins.setLeft(std::max(margins.left(), spread));
            margins.setRight(std::max(margins.right(), spread));
            // A shadow shifted down needs less room above and more below: the dark page shadow,
            // offset by 8, needs 8 less than its spread at the top and 8 more at the bottom.
            margins.setTop(std::max(margins.top(), spread - shadow.offsetY));
            margins.setBottom(std::max(margins.bottom(), spread + shadow.offsetY));
        }
    }
    return margins;
}

void PaperCard::paintBackground(QPainter& painter, const QRectF& card, const Look& look, bool dark)
{
    paintLayer(painter, card, look, dark, CardLayer::background);
}

void PaperCard::paintBorder(QPainter& painter, const QRectF& card, const Look& look, bool dark)
{
    paintLayer(painter, card, look, dark, CardLayer::border);
}

PaperCard::PaperCard(const Look& look, QWidget* parent) : QWidget(parent)
{
    setLook(look);
}

void PaperCard::setLook(const Look& look)
{
    m_look = look;
    const QMarginsF margins = shadowMargins(look);
    // Contents margins are integers, so they are rounded up: children then start on the card or
    // just inside its edge, not out in the shadow.
    setContentsMargins(int(std::ceil(margins.left())), int(std::ceil(margins.top())),
                       int(std::ceil(margins.right())), int(std::ceil(margins.bottom())));
    update();
}

QRectF PaperCard::cardRect() const
{
    // Uses the exact margins, not the rounded contents margins, so the card may lie at a
    // fractional position.
    return QRectF(rect()).marginsRemoved(shadowMargins(m_look));
}

void PaperCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Read at each paint, so a repaint is enough to follow a change of appearance.
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF card = cardRect();
    paintBackground(painter, card, m_look, dark);
    // Children paint after this; they sit inside the padding, clear of the border.
    paintBorder(painter, card, m_look, dark);
}

} // namespace jg
