#include "JournalGlimm/CommandPalette/PaletteRow.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/ElidedLine.h"
#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

using Kind = CommandPaletteItem::Kind;

QFont titleFont(Kind kind)
{
    if (kind == Kind::entry) {
        return Typography::systemFont(14, QFont::DemiBold, Typography::Design::serif);
    }
    return Typography::systemFont(13);
}

// The trailing texts, in order.
QStringList trailingTexts(const CommandPaletteItem& item)
{
    QStringList texts;
    if (item.detail && !item.detail->isEmpty()) {
        texts << *item.detail;
    }
    if (item.shortcut && !item.shortcut->isEmpty()) {
        texts << *item.shortcut;
    }
    return texts;
}

constexpr double pencilSize = 9.5;

} // namespace

std::optional<QColor> PaletteRow::background() const
{
    if (isSelected) {
        return Palette::withOpacity(Palette::controlTint().resolve(dark), dark ? 0.28 : 0.15);
    }
    if (isHovered) {
        return Palette::withOpacity(Palette::ink().resolve(dark), dark ? 0.07 : 0.05);
    }
    return std::nullopt;
}

void PaletteRow::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> band = background()) {
        painter.fillPath(ContinuousCorners::roundedRect(rect, cornerRadius), *band);
    }
    const QColor ink = Palette::ink().resolve(dark);
    const QColor inkSoft = Palette::inkSoft().resolve(dark);

    // The leading mark.
    double x = rect.left() + horizontalPadding;
    const QRectF mark(x, rect.top(), markWidth, rect.height());
    const QRectF dot(mark.center() - QPointF(dotSize / 2, dotSize / 2), QSizeF(dotSize, dotSize));
    if (item.kind == Kind::mood || (item.kind == Kind::entry && item.mood)) {
        MoodDotShape::paint(painter, dot, item.mood, dark);
    } else if (item.kind == Kind::entry) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(inkSoft, 0.35));
        painter.drawEllipse(dot);
    } else {
        const QRectF symbol(mark.center() - QPointF(symbolSize / 2, symbolSize / 2),
                            QSizeF(symbolSize, symbolSize));
        const QColor tint = isSelected ? Palette::accentText().resolve(dark) : inkSoft;
        Symbols::paint(painter, symbol, item.systemImage.value_or(QStringLiteral("circle")), tint);
    }
    x += markWidth + spacing;

    // The trailing part keeps its size; the title takes what is left.
    const QFont& small = Typography::small();
    const QFontMetricsF smallMetrics(small);
    const QStringList texts = trailingTexts(item);
    double trailingWidth = 0;
    for (const QString& text : texts) {
        trailingWidth += smallMetrics.horizontalAdvance(text) + (trailingWidth > 0 ? trailingSpacing : 0);
    }
    if (item.isTyped) {
        trailingWidth += pencilSize + (texts.isEmpty() ? 0 : trailingSpacing);
    }
    const double right = rect.right() - horizontalPadding;
    double trailingX = right - trailingWidth;
    if (item.isTyped) {
        const QRectF pencil(trailingX, rect.center().y() - pencilSize / 2, pencilSize, pencilSize);
        Symbols::paint(painter, pencil, QStringLiteral("pencil"), inkSoft);
        trailingX += pencilSize + trailingSpacing;
    }
    painter.setFont(small);
    painter.setPen(inkSoft);
    for (const QString& text : texts) {
        const double width = smallMetrics.horizontalAdvance(text);
        painter.drawText(QRectF(trailingX, rect.top(), width + 1, rect.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        trailingX += width + trailingSpacing;
    }

    const QFont font = titleFont(item.kind);
    const double titleWidth = std::max(0.0, right - trailingWidth - spacing - x);
    const QString title = ElidedLine::rightElided(item.title, QFontMetricsF(font), titleWidth);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, rect.top(), titleWidth, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

} // namespace jg
