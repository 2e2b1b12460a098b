/*
 * Moves a number along the closed-form curve of a damped spring, or along an ease-in-out. For a
 * spring, the duration is the time it needs to settle, and interpolated() turns the base class's
 * progress back into seconds for the curve. For an ease, no spring is stored and the easing curve
 * shapes the progress. Both start from the current value, so a motion can be redirected midway.
 */
#include "JournalGlimm/Home/SpringAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jg {

namespace {

constexpr double restWithin = 0.001;

double angularFrequency(const SpringCurve& spring)
{
    return 2 * std::numbers::pi / std::max(spring.response, 1e-3);
}

// Keeps the fraction strictly between 0 and 1, since the formulas divide by it and by sqrt(1 -
// zeta²).
double damping(const SpringCurve& spring)
{
    return std::clamp(spring.dampingFraction, 0.01, 0.999);
}

} // namespace

double SpringCurve::progress(double seconds) const
{
    const double omega = angularFrequency(*this);
    const double zeta = damping(*this);
    const double dampedOmega = omega * std::sqrt(1 - zeta * zeta);
    const double t = std::max(seconds, 0.0);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(dampedOmega * t) + zeta * omega / dampedOmega * std::sin(dampedOmega * t));
}

double SpringCurve::settleSeconds() const
{
    const double omega = angularFrequency(*this);
    const double zeta = damping(*this);
    // Bounds the oscillating factor in progress(), so the decay alone decides the time. The
    // default spring settles in about 0.59 s.
    const double envelope = 1 + zeta / std::sqrt(1 - zeta * zeta);
    return std::log(envelope / restWithin) / (zeta * omega);
}

SpringAnimation::SpringAnimation(QObject* parent) : QVariantAnimation(parent)
{
    setStartValue(0.0);
    setEndValue(0.0);
}

void SpringAnimation::springTo(double target, const SpringCurve& spring)
{
    m_spring = spring;
    // Progress must reach interpolated() unbent, or the spring would run on distorted time.
    setEasingCurve(QEasingCurve::Linear);
    moveTo(target, int(std::ceil(spring.settleSeconds() * 1000)));
}

void SpringAnimation::easeTo(double target, double seconds)
{
    m_spring.reset();
    setEasingCurve(QEasingCurve::InOutQuad);
    moveTo(target, int(std::ceil(seconds * 1000)));
}

void SpringAnimation::jumpTo(double target)
{
    stop();
    m_spring.reset();
    setStartValue(target);
    setEndValue(target);
    setDuration(1);
    setCurrentTime(1);
}

void SpringAnimation::moveTo(double target, int milliseconds)
{
    // Read before the end points change, because setting them recomputes the current value.
    const double from = value();
    stop();
    setStartValue(from);
    setEndValue(target);
    setDuration(std::max(1, milliseconds));
    start();
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const double start = from.toDouble();
    const double end = to.toDouble();
    // Lands exactly on the target; the spring curve itself would still be up to a thousandth away.
    if (progress >= 1) {
        return end;
    }
    const double moved = m_spring ? m_spring->progress(progress * duration() / 1000.0) : progress;
    return start + (end - start) * moved;
}

} // namespace jg
