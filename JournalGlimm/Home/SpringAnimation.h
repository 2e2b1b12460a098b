#pragma once

#include <optional>
#include <QVariantAnimation>

namespace jg {

// The motion of a damped spring that starts at rest and settles on its
// target: `response` is the period of the undamped spring in seconds,
// `dampingFraction` below 1 lets it overshoot a little.
struct SpringCurve {
    double response = 0.35;
    double dampingFraction = 0.72;

    // How far from the start toward the target after `seconds`: 0 at the
    // start, then around 1 (above it while it overshoots).
    double progress(double seconds) const;
    // When it has come to rest within a thousandth of the distance.
    double settleSeconds() const;
};

// A real-number animation that moves with a spring, or with an ease-in-out
// of a given length. Its value goes from startValue() to endValue() like any
// QVariantAnimation's; only the path differs.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(QObject* parent = nullptr);

    // Moves from the current value to `target`.
    void springTo(double target, const SpringCurve& spring);
    void easeTo(double target, double seconds);
    // Jumps to `target` without motion.
    void jumpTo(double target);

    double value() const { return currentValue().toDouble(); }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    void moveTo(double target, int milliseconds);

    std::optional<SpringCurve> m_spring;
};

} // namespace jg
