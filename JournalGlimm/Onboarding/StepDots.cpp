/*
 * Draws a centred row of step dots and animates the change from one current step to another.
 * setCurrent() records the old and new index and starts a progress animation from 0 to 1. Each
 * tick asks for a repaint, in which dotWidths() blends every dot between its width before and
 * after the change, and the painting derives positions and colours from those widths. When the
 * animation finishes, the previous index is set to the current one, which is the resting state.
 */
#include "JournalGlimm/Onboarding/StepDots.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QVariantAnimation>

namespace jg {

// A negative count becomes 0, so the loops and the size hint can rely on a count that is not
// negative. Previous starts equal to current, so the first paint shows the dots at rest.
StepDots::StepDots(int current, int count, QWidget* parent)
    : QWidget(parent), m_current(current), m_previous(current), m_count(std::max(0, count)),
      m_change(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    m_change->setDuration(int(std::lround(changeSeconds * 1000)));
    m_change->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_change, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_change, &QVariantAnimation::finished, this, [this] {
        m_previous = m_current;
        update();
    });
    updateAccessibleName();
}

void StepDots::setCurrent(int current)
{
    if (current == m_current) {
        return;
    }
    // A change while one runs starts from where the dots stand now: the old
    // target narrows from its drawn width.
    m_previous = m_current;
    m_current = current;
    m_change->stop();
    // With nothing to animate, previous must catch up here, because the finished handler that
    // otherwise does it will not run.
    if (StyleEnvironment::reducesMotion() || !isVisible()) {
        m_previous = m_current;
    } else {
        m_change->start();
    }
    updateAccessibleName();
    update();
}

bool StepDots::isAnimating() const
{
    return m_change->state() == QAbstractAnimation::Running;
}

QList<double> StepDots::dotWidths() const
{
    // At rest the progress is taken as 1, so a value left in a stopped animation has no effect.
    // Halfway through, the old and new dots are both 18 + (6 - 18) * 0.5 = 12 wide.
    const double progress = isAnimating() ? m_change->currentValue().toDouble() : 1.0;
    QList<double> widths;
    for (int index = 0; index < m_count; ++index) {
        const double before = index == m_previous ? currentWidth : otherWidth;
        const double after = index == m_current ? currentWidth : otherWidth;
        widths.append(before + (after - before) * progress);
    }
    return widths;
}

QSize StepDots::sizeHint() const
{
    if (m_count == 0) {
        return {0, int(dotHeight)};
    }
    // One wide dot, and a small dot plus a gap for each other step: three steps need 18 + 2 * (6 +
    // 6) = 42. Zero steps are handled above, as the formula would still give 6.
    const double width = currentWidth + (m_count - 1) * (otherWidth + spacing);
    return {int(std::ceil(width)), int(dotHeight)};
}

void StepDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QList<double> widths = dotWidths();
    double total = 0;
    for (double width : widths) {
        total += width;
    }
    // The clamp keeps an empty row from counting a negative gap.
    total += std::max<qsizetype>(0, widths.size() - 1) * spacing;
    double x = (width() - total) / 2;
    const double y = (height() - dotHeight) / 2;
    for (int index = 0; index < widths.size(); ++index) {
        // The dot turns from rule to accent as it widens.
        const double share = (widths[index] - otherWidth) / (currentWidth - otherWidth);
        const QColor rule = Palette::rule().resolve(dark);
        const QColor accent = Palette::accent().resolve(dark);
        const QColor fill = QColor::fromRgbF(rule.redF() + (accent.redF() - rule.redF()) * share,
                                             rule.greenF() + (accent.greenF() - rule.greenF()) * share,
                                             rule.blueF() + (accent.blueF() - rule.blueF()) * share,
                                             rule.alphaF() + (accent.alphaF() - rule.alphaF()) * share);
        painter.fillPath(ContinuousCorners::capsule(QRectF(x, y, widths[index], dotHeight)), fill);
        x += widths[index] + spacing;
    }
}

void StepDots::updateAccessibleName()
{
    // The index counts from 0, the spoken step from 1.
    setAccessibleName(L10n::format(QStringLiteral("Step %d of %d"), m_current + 1, m_count));
}

} // namespace jg
