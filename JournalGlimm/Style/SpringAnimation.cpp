#include "JournalGlimm/Style/SpringAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jg {

namespace {

// Within 0.1 % of the target the spring counts as at rest.
constexpr double restingShare = 0.001;

double angularFrequency(double response)
{
    return 2 * std::numbers::pi / std::max(response, 1e-3);
}

} // namespace

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QVariantAnimation(parent), m_response(response), m_dampingFraction(std::max(dampingFraction, 0.01)),
      m_settlingSeconds(settlingSeconds(m_response, m_dampingFraction))
{
    setDuration(int(std::ceil(m_settlingSeconds * 1000)));
    setEasingCurve(QEasingCurve::Linear);
}

double SpringAnimation::stepResponse(double response, double dampingFraction, double seconds)
{
    if (seconds <= 0) {
        return 0;
    }
    const double omega = angularFrequency(response);
    const double zeta = dampingFraction;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * seconds) *
                       (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    if (zeta == 1) {
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - root);
    const double fast = -omega * (zeta + root);
    return 1 + (fast * std::exp(slow * seconds) - slow * std::exp(fast * seconds)) / (slow - fast);
}

double SpringAnimation::settlingSeconds(double response, double dampingFraction)
{
    const double omega = angularFrequency(response);
    const double zeta = std::max(dampingFraction, 0.01);
    // How far from the target the spring can still be at `seconds`: the
    // envelope of the swing below critical damping, else the distance itself,
    // which only shrinks.
    const auto reach = [&](double seconds) {
        if (zeta < 1) {
            return std::exp(-zeta * omega * seconds) / std::sqrt(1 - zeta * zeta);
        }
        return 1 - stepResponse(response, zeta, seconds);
    };
    // From where the slowest decay alone would be at rest, on in small steps.
    const double decay = zeta < 1 ? zeta * omega : omega * (zeta - std::sqrt(zeta * zeta - 1));
    double seconds = std::log(1 / restingShare) / decay;
    while (reach(seconds) > restingShare) {
        seconds *= 1.01;
    }
    return seconds;
}

void SpringAnimation::animate(double from, double to)
{
    stop();
    setStartValue(from);
    setEndValue(to);
    start();
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const double start = from.toDouble();
    const double end = to.toDouble();
    if (progress >= 1) {
        return end;
    }
    return start + (end - start) * stepResponse(m_response, m_dampingFraction, progress * m_settlingSeconds);
}

} // namespace jg
