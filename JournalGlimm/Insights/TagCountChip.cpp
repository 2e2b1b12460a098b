/*
 * Measures and paints a tag with its count as one clickable capsule. The static layout() is the
 * single source of geometry: sizeHint() takes the capsule's size from it and paintEvent() draws
 * into its rectangles, so both must pass the same texts, tagText() and digits(). Hovering changes
 * only the fill's opacity, so it needs a repaint but no new layout.
 */
#include "JournalGlimm/Insights/TagCountChip.h"

#include "JournalGlimm/L10n/EntryCountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

TagCountChip::Layout TagCountChip::layout(const QString& tagText, const QString& countText)
{
    // Whole pixels, so the chip's ideal width is exactly what it paints.
    const QFontMetricsF metrics(Typography::chip());
    const double tagWidth = std::ceil(metrics.horizontalAdvance(tagText));
    const double countWidth = std::ceil(metrics.horizontalAdvance(countText));
    Layout layout;
    // The parts run left to right, each from the end of the one before. Texts 40.3 and 7.2 px wide
    // round up to 41 and 8: the tag spans 10 to 51, the count 57 to 65, and the capsule is 75
    // wide. Here height is the class's constant, which hides QWidget::height().
    layout.tag = QRectF(sidePadding, 0, tagWidth, height);
    layout.count = QRectF(layout.tag.right() + spacing, 0, countWidth, height);
    layout.capsule = QRectF(0, 0, layout.count.right() + sidePadding, height);
    return layout;
}

QString TagCountChip::countText(qint64 count)
{
    return EntryCountText::entries(count);
}

QString TagCountChip::spokenLabel(const QString& tag, qint64 count)
{
    // The count is spoken with its noun, while the painted chip shows the digits alone.
    return QStringLiteral("#") + tag + QStringLiteral(", ") + countText(count);
}

TagCountChip::TagCountChip(QString tag, qint64 count, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_tag(std::move(tag)), m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setText(tagText());
    // The format string carries its own #, so it is given the bare tag. m_tag stands in for the
    // parameter, which has been moved from.
    setToolTip(L10n::format(QStringLiteral("Show entries tagged #%@"), m_tag));
    setAccessibleName(spokenLabel(m_tag, m_count));
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize TagCountChip::sizeHint() const
{
    const QRectF capsule = layout(tagText(), digits()).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

void TagCountChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(tagText(), digits());

    painter.fillPath(ContinuousCorners::capsule(parts.capsule),
                     Palette::withOpacity(Palette::accent().resolve(dark), fillOpacity()));
    const int line = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Must be the font layout() measures with, or the texts would not fit their rectangles.
    painter.setFont(Typography::chip());
    painter.setPen(Palette::accentText().resolve(dark));
    painter.drawText(parts.tag, line, tagText());
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.drawText(parts.count, line, digits());
}

void TagCountChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void TagCountChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

QString TagCountChip::tagText() const
{
    return QStringLiteral("#") + m_tag;
}

QString TagCountChip::digits() const
{
    // The chip font's digits all have one width, so counts line up.
    return L10n::locale().toString(m_count);
}

void TagCountChip::setHovering(bool hovering)
{
    // Repaints only on a real change, so a repeated enter or leave costs nothing.
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
