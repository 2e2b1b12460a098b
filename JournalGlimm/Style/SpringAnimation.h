#pragma once

#include <QVariantAnimation>

namespace jg {

// An animation of a number that moves like a damped spring released from
// rest: `response` is the period in seconds of the undamped swing, and
// `dampingFraction` how strongly it is held back (below 1 it overshoots a
// little and settles, 1 and above it creeps in without overshooting). The
// animation lasts until the spring has come within 0.1 % of the target.
// Starting it again from the value shown lets a spring change direction
// half-way.
class SpringAnimation final : public QVariantAnimation {
    Q_OBJECT

public:
    SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

    // Where a spring released from 0 toward 1 is `seconds` later.
    static double stepResponse(double response, double dampingFraction, double seconds);
    // How long it takes to stay within 0.1 % of the target.
    static double settlingSeconds(double response, double dampingFraction);

    // Moves from `from` to `to` (numbers), stopping any move under way.
    void animate(double from, double to);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    double m_response;
    double m_dampingFraction;
    double m_settlingSeconds;
};

} // namespace jg
