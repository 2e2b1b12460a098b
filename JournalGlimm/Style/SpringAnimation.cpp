/*
 * Animates a number along a spring's path or an easing curve. springTo() and easeTo() choose the
 * path and hand over to moveTo(), which starts from the value shown; interpolated() then maps each
 * step to a value. m_spring tells the two apart: when set it supplies the path, when empty the
 * easing curve does.
 */
#include "JournalGlimm/Style/SpringAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jg {

namespace {

// Within 0.1 % of the target the spring counts as at rest.
constexpr double restingShare = 0.001;

double angularFrequency(const SpringCurve& spring)
{
    return 2 * std::numbers::pi / std::max(spring.response, 1e-3);
}

// The floor keeps the decay above zero; without it an undamped spring would never settle and
// settleSeconds() would divide by zero.
double damping(const SpringCurve& spring)
{
    return std::max(spring.dampingFraction, 0.01);
}

} // namespace

double SpringCurve::progress(double seconds) const
{
    if (seconds <= 0) {
        return 0;
    }
    const double omega = angularFrequency(*this);
    const double zeta = damping(*this);
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * seconds) *
                       (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    // Critical damping needs its own formula, as the other two would divide by zero here.
    if (zeta == 1) {
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - root);
    const double fast = -omega * (zeta + root);
    return 1 + (fast * std::exp(slow * seconds) - slow * std::exp(fast * seconds)) / (slow - fast);
}

double SpringCurve::settleSeconds() const
{
    const double omega = angularFrequency(*this);
    const double zeta = damping(*this);
    // How far from the target the spring can still be at `seconds`: the
    // envelope of the swing below critical damping, else the distance itself,
    // which only shrinks.
    const auto reach = [&](double seconds) {
        if (zeta < 1) {
            return std::exp(-zeta * omega * seconds) / std::sqrt(1 - zeta * zeta);
        }
        return 1 - progress(seconds);
    };
    // From where the slowest decay alone would be at rest, on in small steps.
    const double decay = zeta < 1 ? zeta * omega : omega * (zeta - std::sqrt(zeta * zeta - 1));
    // For the default spring the first guess is 0.53 s; its envelope starts at 1.44 rather than 1,
    // so six steps of 1 % carry it to about 0.57 s.
    double seconds = std::log(1 / restingShare) / decay;
    while (reach(seconds) > restingShare) {
        seconds *= 1.01;
    }
    return seconds;
}

SpringAnimation::SpringAnimation(QObject* parent) : QVariantAnimation(parent)
{
    setStartValue(0.0);
    setEndValue(0.0);
}

void SpringAnimation::springTo(double target, const SpringCurve& spring)
{
    m_spring = spring;
    // Linear, so interpolated() receives plain time; another curve would bend the spring's path.
    setEasingCurve(QEasingCurve::Linear);
    moveTo(target, int(std::ceil(spring.settleSeconds() * 1000)));
}

void SpringAnimation::easeTo(double target, double seconds, const QEasingCurve& curve)
{
    m_spring.reset();
    setEasingCurve(curve);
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
    // Read before the new start value is set, which can change the current value. Only the
    // position carries over, not the speed.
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
    if (progress >= 1) {
        // Lands exactly on the target, where the spring may still be a thousandth of the way off.
        return end;
    }
    const double moved = m_spring ? m_spring->progress(progress * duration() / 1000.0) : progress;
    return start + (end - start) * moved;
}

} // namespace jg
