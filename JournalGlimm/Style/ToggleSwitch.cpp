/*
 * Paints a checkable button as a label followed by a capsule track at the right edge. The size
 * hint reserves room for label, gap and track, and painting lays the label out from trackRect, so
 * both rest on the same constants. Checked, enabled and focus states are held by the base class
 * and read afresh at each paint.
 */
#include "JournalGlimm/Style/ToggleSwitch.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QPainter>

namespace jg {

namespace {

constexpr double disabledOpacity = 0.5;
constexpr double offTrackOpacity = 0.22;
constexpr double knobShadowOpacity = 0.18;

} // namespace

ToggleSwitch::ToggleSwitch(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    // Focus comes by the Tab key; a click flips the switch without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Without a label the gap goes too, so the width is just the track's 26. Sums are rounded up
    // below so that a fractional text width is not cut short.
    const double labelWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + labelGap;
    const double height = std::max(trackSize.height(), metrics.height());
    return {int(std::ceil(labelWidth + trackSize.width())), int(std::ceil(height))};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

QRectF ToggleSwitch::trackRect() const
{
    // In a widget 100 wide and 20 high the track starts at x = 74, y = 2.5.
    return {width() - trackSize.width(), (height() - trackSize.height()) / 2, trackSize.width(),
            trackSize.height()};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF track = trackRect();

    if (!text().isEmpty()) {
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(QRectF(0, 0, track.left() - labelGap, height()), Qt::AlignLeading | Qt::AlignVCenter,
                         text());
    }

    // The saved state keeps the disabled opacity to track and knob: the label above has its own
    // disabled colour, and the focus ring below is drawn after the restore.
    painter.save();
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QColor fill = isChecked() ? Palette::controlTint().resolve(dark)
                                    : Palette::withOpacity(Palette::ink().resolve(dark), offTrackOpacity);
    painter.fillPath(ContinuousCorners::capsule(track), fill);
    // The knob is 15 - 2 × 1.5 = 12 across. Its left edge lies 1.5 from the track's left when off
    // and 26 - 1.5 - 12 = 12.5 when on.
    const double knob = track.height() - 2 * knobInset;
    const double knobLeft = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(knobLeft, track.top() + knobInset, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * knobShadowOpacity)));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    painter.restore();

    if (hasFocus()) {
        QPen ring(Palette::withOpacity(Palette::controlTint().resolve(dark), 0.5), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousCorners::capsule(track.adjusted(-1.5, -1.5, 1.5, 1.5)));
    }
}

} // namespace jg
