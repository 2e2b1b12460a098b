/*
 * Draws a clickable capsule by hand and repaints it when the pointer comes or goes. Enter and
 * leave events end in setHovering(), whose update() leads to paintEvent(), and there look() turns
 * the flag into an opacity and two colours. The colours are kept as pointers to palette entries
 * and resolved for light or dark at paint time.
 */
#include "JournalGlimm/Ask/AskSuggestionButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

const QString symbolName = QStringLiteral("text.bubble");

} // namespace

AskSuggestionButton::Look AskSuggestionButton::look(bool hovering)
{
    // The symbol keeps the accent text colour; only the question changes.
    return {hovering ? hoverOpacity : restingOpacity, hovering ? &Palette::accentText() : &Palette::ink(),
            &Palette::accentText()};
}

AskSuggestionButton::AskSuggestionButton(const QString& text, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_painted(look(false))
{
    setText(text);
    setAccessibleName(text);
    setFont(Typography::systemFont(textSize, QFont::Normal, Typography::Design::serif));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // An empty action gets no connection, since calling an empty std::function would throw.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize AskSuggestionButton::sizeHint() const
{
    const double textWidth = std::ceil(QFontMetricsF(font()).horizontalAdvance(text()));
    // The parts that paintEvent() lays out side by side: 12 + 12 + 8 + text + 12, so a text 100
    // wide asks for 144.
    return {int(std::ceil(2 * sidePadding + symbolSide + spacing + textWidth)), int(height)};
}

void AskSuggestionButton::paintEvent(QPaintEvent*)
{
    const bool dark = StyleEnvironment::isDark(this);
    // Stored before drawing, so paintedLook() tells what this paint used even if the pointer moves
    // afterwards.
    m_painted = look(m_hovering);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(0, 0, width(), height);
    painter.fillPath(ContinuousCorners::capsule(capsule),
                     Palette::withOpacity(Palette::accent().resolve(dark), m_painted.fillOpacity));
    const QRectF symbol(sidePadding, (height - symbolSide) / 2, symbolSide, symbolSide);
    Symbols::paint(painter, symbol, symbolName, m_painted.symbol->resolve(dark));
    // Starts at 32 and is width() - 44 wide, which at the hinted width is the room sizeHint()
    // added for the text.
    const QRectF label(symbol.right() + spacing, 0, width() - symbol.right() - spacing - sidePadding, height);
    painter.setFont(font());
    painter.setPen(m_painted.text->resolve(dark));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void AskSuggestionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void AskSuggestionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void AskSuggestionButton::setHovering(bool hovering)
{
    // An unchanged state costs no repaint.
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
