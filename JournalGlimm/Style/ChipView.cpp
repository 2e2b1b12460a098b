/*
 * Draws a capsule label with an optional spinner or symbol before one line of text. layout() is
 * the single source of geometry: sizeHint() takes the capsule from it and paintEvent() the places
 * of the parts, so the two agree. The setters store a value and end in refresh(), which also
 * starts or stops the timer. The timer only asks for repaints; which spoke leads is read from
 * ActivitySpinner while painting.
 */
#include "JournalGlimm/Style/ChipView.h"

#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

const DynamicColor& ChipView::color(Tone tone)
{
    switch (tone) {
    case Tone::red:
        return Palette::recordText();
    case Tone::green:
        return Palette::sage();
    case Tone::gray:
        return Palette::inkSoft();
    case Tone::violet:
        // Violet shares the return after the switch, so every path yields a colour.
        break;
    }
    return Palette::accentText();
}

ChipView::Layout ChipView::layout(const QString& text, bool spinner,
                                  const std::optional<QString>& systemImage)
{
    // Whole pixels, so the chip's ideal width is exactly what it paints.
    const double textWidth = std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(text));
    Layout layout;
    double x = sidePadding;
    // Reserves a vertically centred square at x and moves x past it and the gap. A spinner takes x
    // 10 to 22 and y 5 to 17, and the text then starts at 26; with neither part, the text starts
    // at 10.
    const auto lead = [&](double side) {
        const QRectF room(x, (height - side) / 2, side, side);
        x += side + spacing;
        return room;
    };
    if (spinner) {
        layout.spinner = lead(spinnerSide);
    } else if (systemImage) {
        layout.symbol = lead(symbolSide);
    }
    layout.text = QRectF(x, 0, textWidth, height);
    layout.capsule = QRectF(0, 0, x + textWidth + sidePadding, height);
    return layout;
}

ChipView::ChipView(QString text, Tone tone, bool spinner, std::optional<QString> systemImage, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_tone(tone), m_spinner(spinner),
      m_systemImage(std::move(systemImage))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        // Without a look there is no signal, and a changed motion setting is taken up at the next
        // refresh, show or hide.
        connect(look, &SystemLook::reducesMotionChanged, this, &ChipView::updateTurning);
    }
    refresh();
}

void ChipView::setText(const QString& text)
{
    m_text = text;
    refresh();
}

void ChipView::setTone(Tone tone)
{
    m_tone = tone;
    refresh();
}

void ChipView::setSpinner(bool spinner)
{
    m_spinner = spinner;
    refresh();
}

void ChipView::setSystemImage(const std::optional<QString>& systemImage)
{
    m_systemImage = systemImage;
    refresh();
}

void ChipView::refresh()
{
    setAccessibleName(m_text);
    // The fixed size policy makes a layout use sizeHint(), which it must ask for again once the
    // content changes.
    updateGeometry();
    updateTurning();
    update();
}

QSize ChipView::sizeHint() const
{
    const QRectF capsule = layout(m_text, m_spinner, m_systemImage).capsule;
    return {int(std::ceil(capsule.width())), int(capsule.height())};
}

void ChipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& tone = color(m_tone).resolve(dark);
    const Layout parts = layout(m_text, m_spinner, m_systemImage);

    QColor tint = tone;
    tint.setAlphaF(float(tintOpacity));
    painter.fillPath(ContinuousCorners::capsule(parts.capsule), tint);
    if (parts.spinner) {
        const QRectF& room = *parts.spinner;
        const double side = room.width() * spinnerScale;
        // The drawn side is 12 × 0.8 = 9.6, centred, which leaves 1.2 free on each side of the
        // room.
        const QRectF drawn(room.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const bool turning = !StyleEnvironment::reducesMotion();
        ActivitySpinner::paint(painter, drawn, tone, turning ? ActivitySpinner::leadingSpokeNow() : 0);
    } else if (parts.symbol) {
        Symbols::paint(painter, *parts.symbol, *m_systemImage, tone);
    }
    painter.setFont(Typography::chip());
    painter.setPen(tone);
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void ChipView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The chip is not yet visible during construction, so refresh() there cannot start the timer;
    // showing it does.
    updateTurning();
}

void ChipView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTurning();
}

void ChipView::updateTurning()
{
    const bool turning = m_spinner && isVisible() && !StyleEnvironment::reducesMotion();
    // A running timer is left alone, because start() would begin its interval again and frequent
    // refreshes could hold back the repaint.
    if (turning && !m_turn.isActive()) {
        m_turn.start();
    } else if (!turning) {
        m_turn.stop();
    }
}

} // namespace jg
