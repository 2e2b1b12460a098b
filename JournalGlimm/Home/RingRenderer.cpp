/*
 * Turns the inputs of one frame into lists of circles and stars, then strokes and fills those
 * lists. shapes() is a pure function of its inputs, so equal inputs give equal lists, and motion
 * comes only from the time values passed in. Coordinates are relative to the rings' centre until
 * paint() moves the origin to the middle of the canvas.
 */
#include "JournalGlimm/Home/RingRenderer.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QPainter>

namespace jg {

namespace {

using std::numbers::pi;

constexpr double breathingScale = 1.28;
constexpr double breathingSwell = 0.03;
constexpr double breathingPeriod = 3.2;
constexpr double stillRingScale = 1.12;
constexpr double rippleSeconds = 0.6;
constexpr double sparkleLife = 2.6;
constexpr int sparkleSlots = 7;
constexpr double calmSparkleStrength = 0.7;

// The radius swings between 1.25 and 1.31 units, 92.5 to 96.94 px, once every 3.2 s; when still it
// stays at 94.72 px.
RingRenderer::Ring breathingRing(const RingInputs& inputs)
{
    const double swell = inputs.still ? 0 : breathingSwell * std::sin(2 * pi * inputs.time / breathingPeriod);
    return {(breathingScale + swell) * RingRenderer::unit, 1, 0.22};
}

// Each sparkle lives 2.6 s, the seven staggered by a seventh of that, and
// drifts outward over the 240° arc that leaves the bottom of the button
// free; its slot is jittered anew in every cycle.
RingRenderer::Sparkle sparkle(const RingInputs& inputs, int index)
{
    // The whole part counts the cycles, the fraction is the age from 0 to 1. At time 1.3, index 0
    // has progress 0.5: halfway through its life, 116 px out.
    const double progress = inputs.time / sparkleLife + double(index) / sparkleSlots;
    const double cycle = std::floor(progress);
    const double age = progress - cycle;
    // Starts at 150°, lower left with y pointing down, and runs over the top to 30°. Slot 3 is
    // centred on 150 + 3.5 × 240 / 7 = 270°, straight up; the jitter moves it by at most 0.12 of a
    // slot.
    const double angle =
        5 * pi / 6 + (index + 0.5 + 0.12 * std::sin(1.7 * cycle + index)) * (4 * pi / 3) / sparkleSlots;
    const double distance = 88 + 56 * age;
    const double strength = inputs.decoration == DecorationLevel::calm ? calmSparkleStrength : 1.0;
    // The sine is zero at both ends of a life, so the jump back to the inner distance happens
    // while the sparkle is invisible.
    return {QPointF(distance * std::cos(angle), distance * std::sin(angle)), 4.2 - 1.8 * age,
            strength * inputs.sparkleAlpha * 0.95 * std::sin(pi * age)};
}

} // namespace

RingRenderer::Shapes RingRenderer::shapes(const RingInputs& inputs)
{
    Shapes shapes;
    const double level = std::clamp(inputs.level, 0.0, 1.0);
    const bool minimal = inputs.decoration == DecorationLevel::minimal;
    if (!minimal) {
        shapes.rings.append(breathingRing(inputs));
    }
    // Reduce motion shows the level by brightness, not by size.
    if (inputs.still) {
        shapes.rings.append({stillRingScale * unit, 3, 0.1 + 0.2 * level});
        return shapes;
    }
    // Full level gives 1.25 units, the smallest radius of the breathing ring, so the level ring
    // never grows past it.
    shapes.rings.append({(1.02 + 0.23 * level) * unit, 3, 0.3});
    if (minimal) {
        return shapes;
    }
    if (inputs.sinceStart >= 0 && inputs.sinceStart < rippleSeconds) {
        // k falls from 1 to 0, and its cube makes the ripple start fast and slow down. At 0.3 s k
        // is 0.5: radius 1.525 units, opacity 0.25.
        const double k = 1 - inputs.sinceStart / rippleSeconds;
        shapes.rings.append({(1 + 0.6 * (1 - k * k * k)) * unit, 2, 0.5 * k});
    }
    if (inputs.sparkleAlpha > 0.01) {
        const bool calm = inputs.decoration == DecorationLevel::calm;
        // Calm takes slots 1, 3 and 5, which keeps three sparkles evenly spread around the top.
        for (int index = calm ? 1 : 0; index < sparkleSlots; index += calm ? 2 : 1) {
            shapes.sparkles.append(sparkle(inputs, index));
        }
    }
    return shapes;
}

void RingRenderer::paint(QPainter& painter, const QSizeF& size, const Shapes& shapes, const Colors& colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2, size.height() / 2);
    painter.setBrush(Qt::NoBrush);
    for (const Ring& ring : shapes.rings) {
        QPen pen(Palette::withOpacity(colors.record, ring.opacity), ring.lineWidth);
        painter.setPen(pen);
        painter.drawEllipse(QPointF(0, 0), ring.radius, ring.radius);
    }
    painter.setPen(Qt::NoPen);
    const QPainterPath& star = SparkleShape::unit();
    for (const Sparkle& sparkle : shapes.sparkles) {
        if (sparkle.opacity <= 0) {
            continue;
        }
        QTransform place;
        // The scale applies to the star first and the translation second, so the offset itself is
        // not scaled.
        place.translate(sparkle.center.x(), sparkle.center.y());
        place.scale(sparkle.radius, sparkle.radius);
        painter.fillPath(place.map(star), Palette::withOpacity(colors.gold, sparkle.opacity));
    }
    painter.restore();
}

} // namespace jg
