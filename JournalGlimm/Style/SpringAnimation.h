#pragma once

#include <optional>
#include <QVariantAnimation>

namespace jg {

// The motion of a damped spring released from rest toward its target:
// `response` is the period of the undamped swing in seconds; with
// `dampingFraction` below 1 it overshoots a little and settles, from 1 on it
// creeps in without overshooting.
struct SpringCurve {
    double response = 0.35;
    double dampingFraction = 0.72;

    // How far from the start toward the target after `seconds`: 0 at the
    // start, then around 1 (above it while it overshoots).
    double progress(double seconds) const;
    // When it stays within a thousandth of the distance from the target.
    double settleSeconds() const;
};

// A number that moves with a spring, or with an ease (in-out unless told
// otherwise) of a given length. Its value goes from startValue() to endValue() like any
// QVariantAnimation's; only the path differs. Starting a move from the value
// shown lets a spring change direction half-way.
class SpringAnimation final : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(QObject* parent = nullptr);

    // Moves from the current value to `target`, stopping any move under way.
    void springTo(double target, const SpringCurve& spring);
    void easeTo(double target, double seconds, const QEasingCurve& curve = QEasingCurve::InOutQuad);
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
