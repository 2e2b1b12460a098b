/*
 * Draws one line of text as a chip that can shrink. The size hint, the elision and the painting
 * all start from the chip layout of the full text, and the widget's actual width then decides how
 * much of that text is drawn.
 */
#include "JournalGlimm/SettingsWindow/ExportResultCapsule.h"

#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

const DynamicColor& tone()
{
    return ChipView::color(ChipView::Tone::green);
}

ChipView::Layout chipLayout(const QString& text)
{
    return ChipView::layout(text, false, QString::fromLatin1(ExportResultCapsule::symbol));
}

QSize wholePixels(const QRectF& capsule)
{
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

} // namespace

ExportResultCapsule::ExportResultCapsule(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ExportResultCapsule::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the parent layout has to ask for it again; update()
    // alone would only repaint at the old width.
    updateGeometry();
    update();
}

QString ExportResultCapsule::shownText() const
{
    const ChipView::Layout parts = chipLayout(m_text);
    // For example, 100 wide with a full capsule of 150, text starting at 24 and a side padding of
    // 8 leaves 100 - 24 - 8 = 68. The result can fall below zero in a very narrow widget, hence
    // the clamp below.
    const double room =
        std::min(double(width()), parts.capsule.width()) - parts.text.left() - ChipView::sidePadding;
    return QFontMetricsF(Typography::chip()).elidedText(m_text, Qt::ElideMiddle, std::max(0.0, room));
}

QSize ExportResultCapsule::sizeHint() const
{
    return wholePixels(chipLayout(m_text).capsule);
}

QSize ExportResultCapsule::minimumSizeHint() const
{
    return wholePixels(chipLayout(QStringLiteral("…")).capsule);
}

void ExportResultCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = tone().resolve(StyleEnvironment::isDark(this));
    const ChipView::Layout parts = chipLayout(m_text);
    // Never wider than the whole text needs, whatever room the line leaves.
    const QRectF capsule(0, (height() - parts.capsule.height()) / 2,
                         std::min(double(width()), parts.capsule.width()), parts.capsule.height());
    QColor tint = color;
    tint.setAlphaF(float(ChipView::tintOpacity));
    painter.fillPath(ContinuousCorners::capsule(capsule), tint);
    if (parts.symbol) {
        // The layout's symbol position assumes a capsule at the top, so it moves down by the same
        // offset that centres the capsule.
        Symbols::paint(painter, parts.symbol->translated(0, capsule.top()), QString::fromLatin1(symbol),
                       color);
    }
    const QRectF text(parts.text.left(), capsule.top(),
                      capsule.right() - parts.text.left() - ChipView::sidePadding, capsule.height());
    painter.setFont(Typography::chip());
    painter.setPen(color);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace jg
