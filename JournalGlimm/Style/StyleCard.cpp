/*
 * Draws a selectable card that previews one app style with a swatch, its name and a short
 * description, and runs a callback when clicked. layout() works out the rectangles and fonts from
 * width, card size and selection, and paintEvent() draws them from the background up. The card
 * does not select itself: a click only calls m_choose, and the flag inherited from
 * SelectableButton changes through setSelected(). Hover is kept in m_hovering and affects the
 * border alone. idealHeight() feeds both the size hints and the card's rectangle, so the two
 * agree.
 */
#include "JournalGlimm/Style/StyleCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StyleSwatch.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

struct StyleText {
    AppStyle style;
    const char* name;
    const char* description;
};

// Plain English here; name() and description() pass the words through L10n::string at each call.
constexpr StyleText styleTexts[] = {
    {AppStyle::paper, "Paper", "Warm and playful"},
    {AppStyle::ink, "Ink", "Clean and focused"},
    {AppStyle::midnight, "Midnight", "Deep and quiet"},
};

const StyleText& textsOf(AppStyle style)
{
    for (const StyleText& texts : styleTexts) {
        if (texts.style == style) {
            return texts;
        }
    }
    // A style without a row gets Paper's words.
    return styleTexts[0];
}

// The measures that differ between the small and the large card.
struct Measures {
    double radius, padding, stackSpacing, nameSize, descriptionSize, badge, badgeSymbol, badgeInset;
};
// Filled in by position, so the order follows the fields of Measures: radius 10, padding 7, stack
// spacing 8 and so on.
constexpr Measures smallMeasures{10, 7, 8, 13, 11, 17, 8.5, 4};
constexpr Measures largeMeasures{12, 10, 10, 15, 12, 20, 10, 6};
constexpr double extraBottom = 2;
constexpr double textSpacing = 2;
constexpr double textInset = 3;

const Measures& measures(bool large)
{
    return large ? largeMeasures : smallMeasures;
}

QFont descriptionFont(bool large)
{
    return large ? Typography::systemFont(largeMeasures.descriptionSize) : Typography::small();
}

QPainterPath circle(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

} // namespace

QString StyleCard::name(AppStyle style)
{
    return L10n::string(QString::fromUtf8(textsOf(style).name));
}

QString StyleCard::description(AppStyle style)
{
    return L10n::string(QString::fromUtf8(textsOf(style).description));
}

StyleCard::Border StyleCard::border(bool selected, bool hovering)
{
    // Selection is tested first, so a selected card keeps its 2 px border under the pointer.
    if (selected) {
        return {Border::Color::accent, 1, 2};
    }
    if (hovering) {
        return {Border::Color::accent, hoverBorderOpacity, 1};
    }
    return {Border::Color::rule, 1, 1};
}

StyleCard::Layout StyleCard::layout(double width, bool large, bool selected)
{
    const Measures& m = measures(large);
    Layout layout;
    layout.radius = m.radius;
    layout.card = QRectF(0, 0, width, idealHeight(large));
    // A small card 140 wide leaves 126 for the swatch and 120 for the text, which starts at 10; on
    // a very narrow card the widths stop at 0 instead of going negative.
    const double inner = std::max(0.0, width - 2 * m.padding);
    layout.swatch = QRectF(m.padding, m.padding, inner, StyleSwatch::designHeight(large));
    layout.nameFont = Typography::systemFont(m.nameSize, QFont::DemiBold, Typography::Design::serif);
    layout.descriptionFont = descriptionFont(large);
    const double textWidth = std::max(0.0, inner - 2 * textInset);
    layout.name = QRectF(m.padding + textInset, layout.swatch.bottom() + m.stackSpacing, textWidth,
                         std::ceil(QFontMetricsF(layout.nameFont).height()));
    layout.description = QRectF(layout.name.left(), layout.name.bottom() + textSpacing, textWidth,
                                std::ceil(QFontMetricsF(layout.descriptionFont).height()));
    // Otherwise the badge keeps its default value; paintEvent() reads it only when selected.
    if (selected) {
        layout.badge = QRectF(width - m.badgeInset - m.badge, m.badgeInset, m.badge, m.badge);
        layout.badgeSymbolSize = m.badgeSymbol;
    }
    return layout;
}

double StyleCard::idealHeight(bool large)
{
    const Measures& m = measures(large);
    const QFont nameFont = Typography::systemFont(m.nameSize, QFont::DemiBold, Typography::Design::serif);
    // Adds up the same stack that layout() places from top to bottom. A change to one has to be
    // made in the other, or the text no longer sits within the card's padding.
    return m.padding + StyleSwatch::designHeight(large) + m.stackSpacing +
           std::ceil(QFontMetricsF(nameFont).height()) + textSpacing +
           std::ceil(QFontMetricsF(descriptionFont(large)).height()) + m.padding + extraBottom;
}

StyleCard::FittedText StyleCard::fitted(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    const double natural = metrics.horizontalAdvance(text);
    // Empty text also returns here, before the division by its width.
    if (natural <= width || natural <= 0) {
        return {text, 1};
    }
    // Unless shrinkLimit is higher, a text 110 wide in a room of 100 gets a scale of about 0.91,
    // and so a room of 110 in the font's own size. Where shrinkLimit holds the scale up, the room
    // is less than the text and its end is elided.
    const double scale = std::max(shrinkLimit, width / natural);
    // At the smallest size the room is `width / scale` of the font's own.
    return {metrics.elidedText(text, Qt::ElideRight, width / scale), scale};
}

StyleCard::StyleCard(AppStyle style, bool selected, bool large, std::function<void()> choose, QWidget* parent)
    : SelectableButton(selected, parent), m_style(style), m_large(large), m_choose(std::move(choose))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty; the click then does nothing here.
        if (m_choose) {
            m_choose();
        }
    });
    refresh();
}

void StyleCard::refresh()
{
    const QString shownName = name(m_style);
    const QString shownDescription = description(m_style);
    // The text set here is also what paintEvent() draws as the name; the words are looked up
    // afresh on each call.
    setText(shownName);
    setToolTip(shownName + QStringLiteral(" \u00B7 ") + shownDescription);
    setAccessibleName(shownName + QStringLiteral(", ") + shownDescription);
    updateGeometry();
    update();
}

QSize StyleCard::sizeHint() const
{
    const double k = StyleSwatch::scale(m_large);
    return {int(std::ceil(140 * k)), int(std::ceil(idealHeight(m_large)))};
}

QSize StyleCard::minimumSizeHint() const
{
    const double k = StyleSwatch::scale(m_large);
    // Between this and the preferred width the texts give way, the name by eliding and the
    // description by shrinking first; the height stays the same.
    return {int(std::ceil(96 * k)), int(std::ceil(idealHeight(m_large)))};
}

void StyleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(width(), m_large, isSelected());
    const QPainterPath shape = ContinuousCorners::roundedRect(parts.card, parts.radius);

    painter.fillPath(shape, Palette::paper().resolve(dark));
    if (isSelected()) {
        QColor tint = Palette::accent().resolve(dark);
        // Replaces the colour's own alpha, so selectedTint alone sets how strongly the paper is
        // tinted.
        tint.setAlphaF(float(selectedTint));
        painter.fillPath(shape, tint);
    }
    StyleSwatch::paint(painter, parts.swatch, m_style, m_large, dark);

    const auto line = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(parts.nameFont);
    painter.setPen((isSelected() ? Palette::accentText() : Palette::ink()).resolve(dark));
    painter.drawText(parts.name, line,
                     QFontMetricsF(parts.nameFont).elidedText(text(), Qt::ElideRight, parts.name.width()));

    const FittedText fit = fitted(description(m_style), parts.descriptionFont, parts.description.width());
    // Saved because the shift and scale below must not reach the border and badge drawn later.
    painter.save();
    painter.setFont(parts.descriptionFont);
    painter.setPen(Palette::inkSoft().resolve(dark));
    // Shrunk about the line's leading edge and middle, so it stays on the line.
    painter.translate(parts.description.left(), parts.description.center().y());
    painter.scale(fit.scale, fit.scale);
    const double height = parts.description.height();
    // The width is divided by the scale to cancel it: 120 at scale 0.8 is 150 here and 120 on the
    // card.
    painter.drawText(QRectF(0, -height / 2, parts.description.width() / fit.scale, height), line, fit.text);
    painter.restore();

    const Border edge = border(isSelected(), m_hovering);
    QColor edgeColor =
        (edge.color == Border::Color::accent ? Palette::accent() : Palette::rule()).resolve(dark);
    edgeColor.setAlphaF(float(edge.opacity));
    // Drawn after the tint and the swatch, so neither can cover the edge.
    painter.fillPath(ContinuousCorners::border(parts.card, parts.radius, edge.width), edgeColor);

    if (isSelected()) {
        painter.fillPath(circle(parts.badge), Palette::accentFill().resolve(dark));
        const double side = parts.badgeSymbolSize;
        Symbols::paint(painter,
                       QRectF(parts.badge.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       QStringLiteral("checkmark"), Palette::onAccentFill().resolve(dark));
    }

    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // Keyboard focus: a ring inside the border, clear of the selection's.
        QColor ring = Palette::accent().resolve(dark);
        ring.setAlphaF(0.6f);
        const QRectF inset = parts.card.adjusted(3, 3, -3, -3);
        // The radius shrinks with the 3 px inset, so the ring's corners follow the card's: 10
        // becomes 7 on the small card.
        painter.fillPath(ContinuousCorners::border(inset, std::max(0.0, parts.radius - 3), 1.5), ring);
    }
}

void StyleCard::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own; Return and Enter choose too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Takes the same path as a mouse click, through clicked to m_choose.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StyleCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void StyleCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void StyleCard::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // Ends the hover as well, so a card hidden under the pointer is not shown again with the hover
    // border left over.
    setHovering(false);
}

void StyleCard::setHovering(bool hovering)
{
    if (hovering != m_hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
