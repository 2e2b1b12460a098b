#include "JournalGlimm/Style/PaperCard.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

struct ElevationRow {
    PaperElevation elevation;
    bool dark;
    PaperCard::Shadow shadow;
};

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
    const QSizeF around = (image.deviceIndependentSize() - card.size()) / 2;
    painter.drawImage(card.topLeft() - QPointF(around.width(), around.height()) + QPointF(0, shadow.offsetY),
                      image);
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
    for (const bool dark : {false, true}) {
        for (const Shadow& shadow :
             {contactShadow(true, dark), elevationShadow(look.elevation, true, dark)}) {
            const double spread = ShadowCache::spread(shadow.blur);
            margins.setLeft(std::max(margins.left(), spread));
            margins.setRight(std::max(margins.right(), spread));
            margins.setTop(std::max(margins.top(), spread - shadow.offsetY));
            margins.setBottom(std::max(margins.bottom(), spread + shadow.offsetY));
        }
    }
    return margins;
}

void PaperCard::paintBackground(QPainter& painter, const QRectF& card, const Look& look, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ContinuousCorners::roundedRect(card, look.radius);
    const QColor& paper = Palette::paper().resolve(dark);
    paintShadow(painter, card, look.radius, contactShadow(look.shadow, dark));
    painter.fillPath(shape, paper);
    paintShadow(painter, card, look.radius, elevationShadow(look.elevation, look.shadow, dark));
    painter.fillPath(shape, paper);
    painter.restore();
}

void PaperCard::paintBorder(QPainter& painter, const QRectF& card, const Look& look, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(ContinuousCorners::insetRoundedRect(card, look.radius, 0.5),
                       QPen(Palette::rule().resolve(dark), 1));
    painter.restore();
}

PaperCard::PaperCard(const Look& look, QWidget* parent) : QWidget(parent)
{
    setLook(look);
}

void PaperCard::setLook(const Look& look)
{
    m_look = look;
    const QMarginsF margins = shadowMargins(look);
    setContentsMargins(int(std::ceil(margins.left())), int(std::ceil(margins.top())),
                       int(std::ceil(margins.right())), int(std::ceil(margins.bottom())));
    update();
}

QRectF PaperCard::cardRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargins(m_look));
}

void PaperCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF card = cardRect();
    paintBackground(painter, card, m_look, dark);
    // Children paint after this; they sit inside the padding, clear of the border.
    paintBorder(painter, card, m_look, dark);
}

} // namespace jg
