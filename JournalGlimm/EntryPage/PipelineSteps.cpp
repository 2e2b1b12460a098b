/*
 * Draws the steps, a running clock and a line of reassurance from three stored inputs: the stage,
 * the start time and whether the entry was typed. Static helpers derive the current step, the
 * state of a badge and the texts. Of the inputs only the typed flag affects layout(), which both
 * sizeHint and paintEvent call, so the size asked for matches what is drawn. Two timers merely
 * request repaints while the widget shows; the time and the spinner's position are read afresh at
 * each paint.
 */
#include "JournalGlimm/EntryPage/PipelineSteps.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

constexpr double calloutSize = 12;

// Each font is built once, on first use, and lives until the program ends, so the returned
// reference stays valid.
const QFont& titleFont(bool current)
{
    static const QFont regular = Typography::systemFont(calloutSize);
    static const QFont semibold = Typography::systemFont(calloutSize, QFont::DemiBold);
    return current ? semibold : regular;
}

const QFont& badgeFont()
{
    static const QFont font = Typography::systemFont(10, QFont::DemiBold);
    return font;
}

// Rounded up so that a box is never narrower than its text: an advance of 61.2 gives 62.
double widthOf(const QFont& font, const QString& text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

QString transcribingText()
{
    return L10n::string(QStringLiteral("Transcribing"));
}

QString tidyingText()
{
    return L10n::string(QStringLiteral("Tidying"));
}

QString reassuranceText(bool typed)
{
    return L10n::string(typed ? QStringLiteral("You can close this window; your entry is saved.")
                              : QStringLiteral("You can close this window; your recording is saved."));
}

} // namespace

// The comparison and `typed` are joined before the choice is made, so a typed entry in the
// recorded stage gives 2 as well.
int PipelineSteps::currentStep(PipelineStage stage, bool typed)
{
    return stage == PipelineStage::refining || typed ? 2 : 1;
}

// Steps before the current one are done and later ones pending: with current 2, step 1 is done;
// with current 1, step 2 is pending.
PipelineSteps::StepState PipelineSteps::stepState(int number, int current)
{
    if (number == current) {
        return StepState::current;
    }
    return current > number ? StepState::done : StepState::pending;
}

QString PipelineSteps::accessibleLabel(PipelineStage stage, bool typed)
{
    if (typed) {
        return tidyingText();
    }
    return L10n::string(currentStep(stage, typed) == 1 ? QStringLiteral("Step 1 of 2: transcribing")
                                                       : QStringLiteral("Step 2 of 2: tidying"));
}

// An invalid `since` counts as zero seconds. Otherwise parts of a second are dropped, so 1999 ms
// gives 1, and a start 500 ms ahead floors to -1, which the clamp below turns into 0.
QString PipelineSteps::elapsedText(const QDateTime& since, const QDateTime& now)
{
    // Whole seconds passed, as a clock ticking from `since` shows them.
    const double seconds = since.isValid() ? std::floor(double(since.msecsTo(now)) / 1000) : 0;
    return DurationFormat::shortText(std::max(seconds, 0.0));
}

// Walks from left to right with `x` as the next free position. The optional boxes are filled only
// in the branch that uses them, so a caller must look at the same `typed` value before
// dereferencing one.
PipelineSteps::Layout PipelineSteps::layout(bool typed)
{
    Layout layout;
    const double row = badgeSide;
    double x = 0;
    // Takes the next `width` and centres a box of height `side` in the row: the spinner, 12 high
    // in a row of 17, starts at y 2.5.
    const auto place = [&](double width, double side) {
        const QRectF box(x, (row - side) / 2, width, side);
        x += width;
        return box;
    };
    if (typed) {
        layout.spinner = place(spinnerSide, spinnerSide);
        x += labelSpacing;
        layout.firstTitle = place(widthOf(titleFont(true), tidyingText()), row);
    } else {
        layout.firstBadge = place(badgeSide, badgeSide);
        x += labelSpacing;
        // The current step is semibold: keep the room of the wider weight.
        layout.firstTitle = place(widthOf(titleFont(true), transcribingText()), row);
        x += rowSpacing;
        layout.arrow = place(arrowSide, arrowSide);
        x += rowSpacing;
        layout.secondBadge = place(badgeSide, badgeSide);
        x += labelSpacing;
        layout.secondTitle = place(widthOf(titleFont(true), tidyingText()), row);
    }
    x += rowSpacing + clockPadding;
    // Room for hours is kept from the start, so the widget does not change size as the clock goes
    // from minutes to hours.
    layout.clock = place(widthOf(Typography::small(), QStringLiteral("0:00:00")), row);
    const double lineHeight = std::ceil(QFontMetricsF(Typography::small()).height());
    // Starts at y 23 (17 for the row, 6 between) and is at least as wide as the row above, since
    // `x` now stands at the right edge of the clock.
    layout.reassurance = QRectF(
        0, row + lineSpacing, std::max(x, widthOf(Typography::small(), reassuranceText(typed))), lineHeight);
    layout.height = layout.reassurance.bottom();
    return layout;
}

PipelineSteps::PipelineSteps(std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tick.setInterval(tickMilliseconds);
    // update has several overloads; qOverload<> picks the one without arguments.
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &PipelineSteps::updateTurning);
    }
    // Set here as well, because setInputs returns early when its first values equal the defaults
    // and would then leave the name empty.
    setAccessibleName(accessibleLabel(m_stage, m_typed));
}

void PipelineSteps::setInputs(PipelineStage stage, const QDateTime& since, bool typed)
{
    if (stage == m_stage && since == m_since && typed == m_typed) {
        return;
    }
    // Compared before m_typed is overwritten. A new stage or start time moves no box, so only this
    // flag calls for a new size.
    const bool resized = typed != m_typed;
    m_stage = stage;
    m_since = since;
    m_typed = typed;
    setAccessibleName(accessibleLabel(stage, typed));
    if (resized) {
        updateGeometry();
    }
    updateTurning();
    update();
}

QString PipelineSteps::elapsed() const
{
    return elapsedText(m_since, m_clock->now());
}

QSize PipelineSteps::sizeHint() const
{
    const Layout parts = layout(m_typed);
    return {int(std::ceil(std::max(parts.clock.right(), parts.reassurance.right()))),
            int(std::ceil(parts.height))};
}

// The timers run only between show and hide. No time is lost meanwhile, since the elapsed time is
// worked out from the start time and not from counted ticks.
void PipelineSteps::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_tick.start();
    updateTurning();
}

void PipelineSteps::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
    m_turn.stop();
}

void PipelineSteps::updateTurning()
{
    // Only a typed entry has a spinner, so the faster timer stays off for the numbered steps.
    // Visibility is checked because setInputs can call this while the widget is hidden; showEvent
    // then catches up.
    if (m_typed && isVisible() && !StyleEnvironment::reducesMotion()) {
        m_turn.start();
    } else {
        m_turn.stop();
    }
}

void PipelineSteps::paintBadge(QPainter& painter, const QRectF& box, int number, bool dark) const
{
    const StepState state = stepState(number, currentStep(m_stage, m_typed));
    // The outline is 1 wide and centred on its path, so half a unit is taken off each side: a
    // circle of 16 with its outline fills the badge of 17 without being clipped.
    const QRectF circle = box.adjusted(0.5, 0.5, -0.5, -0.5);
    // The colours start out as those of a pending step; the current and done states replace them.
    QColor fill = Qt::transparent;
    QColor border = Palette::withOpacity(Palette::inkSoft().resolve(dark), 0.5);
    QColor mark = Palette::inkSoft().resolve(dark);
    if (state == StepState::current) {
        fill = Palette::accentFill().resolve(dark);
        border = fill;
        mark = Palette::onAccentFill().resolve(dark);
    } else if (state == StepState::done) {
        fill = Palette::withOpacity(Palette::accent().resolve(dark), 0.18);
        border = Palette::accentFill().resolve(dark);
        mark = Palette::accentText().resolve(dark);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, 1));
    painter.drawEllipse(circle);
    if (state == StepState::done) {
        const QRectF check(box.center() - QPointF(4.5, 4.5), QSizeF(9, 9));
        Symbols::paint(painter, check, QStringLiteral("checkmark"), mark);
        return;
    }
    painter.setFont(badgeFont());
    painter.setPen(mark);
    painter.drawText(box, Qt::AlignCenter, QString::number(number));
}

void PipelineSteps::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_typed);
    const int current = currentStep(m_stage, m_typed);
    const QColor soft = Palette::inkSoft().resolve(dark);
    const QColor accentText = Palette::accentText().resolve(dark);
    const auto title = [&](const QRectF& box, const QString& text, bool isCurrent) {
        painter.setFont(titleFont(isCurrent));
        painter.setPen(isCurrent ? accentText : soft);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    if (m_typed) {
        // Dereferencing is valid here because `parts` was laid out with the same m_typed that
        // chose this branch; the same goes for the arrow and second step below.
        const QRectF room = *parts.spinner;
        // The spinner is drawn at 12 × 0.8 = 9.6 and centred, leaving 1.2 free on each side of its
        // room.
        const double side = spinnerSide * spinnerScale;
        ActivitySpinner::paint(
            painter, QRectF(room.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), accentText,
            StyleEnvironment::reducesMotion() ? 0 : ActivitySpinner::leadingSpokeNow());
        title(parts.firstTitle, tidyingText(), true);
    } else {
        paintBadge(painter, parts.firstBadge, 1, dark);
        title(parts.firstTitle, transcribingText(), current == 1);
        Symbols::paint(painter, *parts.arrow, QStringLiteral("arrow.right"), Palette::withOpacity(soft, 0.7));
        paintBadge(painter, *parts.secondBadge, 2, dark);
        title(*parts.secondTitle, tidyingText(), current == 2);
    }
    painter.setFont(Typography::small());
    painter.setPen(soft);
    painter.drawText(parts.clock, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elapsed());
    painter.drawText(parts.reassurance, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     reassuranceText(m_typed));
}

} // namespace jg
