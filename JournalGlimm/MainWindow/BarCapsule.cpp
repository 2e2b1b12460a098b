#include "JournalGlimm/MainWindow/BarCapsule.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QPainter>

namespace jg {

QFont BarCapsule::font(bool emphasized)
{
    return Typography::systemFont(textSize, emphasized ? QFont::DemiBold : QFont::Medium);
}

BarCapsule::Layout BarCapsule::layout(const QString& title, bool emphasized)
{
    return SymbolCapsule::layout(title, font(emphasized), {height, padding, spacing, symbolSide});
}

BarCapsule::BarCapsule(QString title, QString systemImage, bool emphasized, QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_emphasized(emphasized)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setText(m_title);
}

void BarCapsule::setContent(const QString& title, const QString& systemImage)
{
    if (title == m_title && systemImage == m_systemImage) {
        return;
    }
    m_title = title;
    m_systemImage = systemImage;
    setText(m_title);
    updateGeometry();
    update();
}

QSize BarCapsule::sizeHint() const
{
    const QRectF capsule = layout(m_title, m_emphasized).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

bool BarCapsule::hitButton(const QPoint& position) const
{
    return ContinuousCorners::capsule(layout(m_title, m_emphasized).capsule).contains(QPointF(position));
}

void BarCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const Layout parts = layout(m_title, m_emphasized);
    painter.fillPath(ContinuousCorners::capsule(parts.capsule),
                     Palette::withOpacity(Qt::white, m_emphasized ? emphasizedFillOpacity : fillOpacity));
    Symbols::paint(painter, parts.symbol, m_systemImage, Qt::white);
    painter.setFont(font(m_emphasized));
    painter.setPen(Qt::white);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

} // namespace jg
