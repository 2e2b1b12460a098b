#include "JournalGlimm/Lock/LockPillButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QPainter>

namespace jg {

QFont LockPillButton::font(bool emphasized)
{
    return Typography::systemFont(textSize, emphasized ? QFont::DemiBold : QFont::Medium);
}

LockPillButton::Layout LockPillButton::layout(const QString& title, bool emphasized)
{
    return SymbolCapsule::layout(title, font(emphasized), {height, padding, spacing, symbolSide});
}

LockPillButton::LockPillButton(QString title, QString systemImage, bool emphasized, QWidget* parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_emphasized(emphasized)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setText(m_title);
}

void LockPillButton::setContent(const QString& title, const QString& systemImage)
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

QSize LockPillButton::sizeHint() const
{
    const QRectF capsule = layout(m_title, m_emphasized).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

bool LockPillButton::hitButton(const QPoint& position) const
{
    return ContinuousCorners::capsule(layout(m_title, m_emphasized).capsule).contains(QPointF(position));
}

void LockPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_title, m_emphasized);
    painter.fillPath(ContinuousCorners::capsule(parts.capsule),
                     (m_emphasized ? Palette::recordBar() : Palette::paper()).resolve(dark));
    if (!m_emphasized) {
        painter.fillPath(ContinuousCorners::capsuleBorder(parts.capsule, borderWidth),
                         Palette::rule().resolve(dark));
    }
    const QColor ink = m_emphasized ? QColor(Qt::white) : Palette::ink().resolve(dark);
    Symbols::paint(painter, parts.symbol, m_systemImage, ink);
    painter.setFont(font(m_emphasized));
    painter.setPen(ink);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

} // namespace jg
