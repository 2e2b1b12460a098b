/*
 * Measures and paints a capsule push button that can hold a spinner before its title. The static
 * layout function turns a title and a busy flag into a size and part rectangles; the size hint and
 * the painting both read it, so the room asked for matches what is drawn. The busy and disabled
 * setters store their flag and hand over to follow(), which derives the enabled state and the
 * spinner timer from both flags and asks for a repaint. Show and hide events keep the timer from
 * running on a hidden capsule.
 */
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"

#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

QFont titleFont()
{
    return Typography::systemFont(PrimaryCapsule::textSize, QFont::DemiBold);
}

} // namespace

// Widths add up from the left. A title 60 wide gives 22 + 60 + 22 = 104 when idle, and 22 + 12 + 6
// + 60 + 22 = 122 when busy, with the title then starting at x = 40. The advance is rounded up so
// the title's rectangle is not narrower than its text.
PrimaryCapsule::Layout PrimaryCapsule::layout(const QString& title, bool busy)
{
    const double textWidth = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title));
    const double lead = busy ? spinnerSide + spinnerGap : 0;
    Layout parts;
    parts.size = QSizeF(sidePadding + lead + textWidth + sidePadding, capsuleHeight);
    if (busy) {
        parts.spinner = QRectF(sidePadding, (capsuleHeight - spinnerSide) / 2, spinnerSide, spinnerSide);
    }
    parts.title = QRectF(sidePadding + lead, 0, textWidth, capsuleHeight);
    return parts;
}

PrimaryCapsule::PrimaryCapsule(const QString& title, QWidget* parent) : QPushButton(title, parent)
{
    // The default of its dialog, never an automatic one: a rebuilt step's
    // new capsule takes Return over from the one that left.
    setAutoDefault(false);
    setDefault(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void PrimaryCapsule::setBusy(bool busy)
{
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    follow();
}

// Stored apart from busy, so work that ends on a disabled capsule does not enable it.
void PrimaryCapsule::setDisabledState(bool disabled)
{
    if (disabled == m_disabled) {
        return;
    }
    m_disabled = disabled;
    follow();
}

void PrimaryCapsule::setTitle(const QString& title)
{
    if (title == text()) {
        return;
    }
    setText(title);
    updateGeometry();
}

// Inert while busy as while disabled: a disabled push button takes neither
// clicks nor its dialog's Return.
void PrimaryCapsule::follow()
{
    setEnabled(!m_busy && !m_disabled);
    const bool turning = m_busy && isVisible() && !StyleEnvironment::reducesMotion();
    // A running timer is left alone: start() would begin its interval again and delay the next
    // turn of the spinner.
    if (turning && !m_turn.isActive()) {
        m_turn.start();
    } else if (!turning) {
        m_turn.stop();
    }
    updateGeometry();
    update();
}

QSize PrimaryCapsule::sizeHint() const
{
    const QSizeF size = layout().size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void PrimaryCapsule::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    // A capsule made busy before it was shown has no timer yet, because follow() starts one only
    // when visible.
    follow();
}

void PrimaryCapsule::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    m_turn.stop();
}

void PrimaryCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout();
    // Centred in what the layout gave, should that be more than asked.
    const QPointF origin((width() - parts.size.width()) / 2, (height() - parts.size.height()) / 2);
    painter.translate(origin);
    painter.setOpacity(drawnOpacity() * (isDown() ? 0.85 : 1.0));
    painter.fillPath(ContinuousCorners::capsule(QRectF(QPointF(0, 0), parts.size)),
                     Palette::accentFill().resolve(dark));
    const QColor onFill = Palette::onAccentFill().resolve(dark);
    if (m_busy) {
        ActivitySpinner::paint(painter, parts.spinner, onFill,
                               StyleEnvironment::reducesMotion() ? 0 : ActivitySpinner::leadingSpokeNow());
    }
    painter.setFont(titleFont());
    painter.setPen(onFill);
    painter.drawText(parts.title, Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // The focus ring stays at full strength on a dimmed capsule. Its path is inset by 1, half
        // the pen's width, so the stroke stays inside the edge.
        painter.setOpacity(1);
        painter.setPen(QPen(Palette::controlTint().resolve(dark), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousCorners::capsule(QRectF(QPointF(1, 1), parts.size - QSizeF(2, 2))));
    }
}

} // namespace jg
