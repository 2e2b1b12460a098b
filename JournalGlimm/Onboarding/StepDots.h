#pragma once

#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace jg {

// The step indicator of the onboarding sheet's header: one dot per step, the
// current one a wide capsule in the accent, the others small circles in the
// rule colour. A new current step widens its dot and narrows the old one over
// 0.2 s (at once under reduce motion). Read as one element: "Step 1 of 3".
class StepDots final : public QWidget {
    Q_OBJECT

public:
    static constexpr double dotHeight = 6;
    static constexpr double currentWidth = 18;
    static constexpr double otherWidth = 6;
    static constexpr double spacing = 6;
    static constexpr double changeSeconds = 0.2;

    StepDots(int current, int count, QWidget* parent = nullptr);

    int current() const { return m_current; }
    int count() const { return m_count; }
    void setCurrent(int current);

    // The widths the dots are drawn at now, in order.
    QList<double> dotWidths() const;
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAccessibleName();

    int m_current;
    int m_previous;
    int m_count;
    QVariantAnimation* m_change;
};

} // namespace jg
