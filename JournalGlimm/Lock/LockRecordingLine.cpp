/*
 * Turns the recorder's state and elapsed seconds into a status text and two pills, and places them
 * for the width the line is given. refresh runs on both recorder signals and updates the pills,
 * the accessible text, the geometry and the painting. The static measure and layout do the
 * arithmetic for size hints, pill placement and painting alike, so these agree when given the same
 * text and width. Clicks go out through the Actions callbacks, after a check of the state last
 * shown.
 */
#include "JournalGlimm/Lock/LockRecordingLine.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Lock/LockPillButton.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

using State = RecorderStatus::State;

QString pauseTitle(State state)
{
    return L10n::string(state == State::paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

QString stopTitle()
{
    return L10n::string(QStringLiteral("Stop & Save"));
}

} // namespace

QFont LockRecordingLine::font()
{
    return Typography::systemFont(textSize, QFont::DemiBold);
}

QString LockRecordingLine::statusText(RecorderStatus::State state, int elapsedSeconds)
{
    // Idle shares the wording of recording, so a line refreshed after the recorder went idle still
    // has a text with a clock. While saving, elapsedSeconds is ignored.
    switch (state) {
    case State::paused:
        return L10n::format(QStringLiteral("Paused · %@"), TimeText::clock(elapsedSeconds));
    case State::finishing:
        return L10n::string(QStringLiteral("Saving…"));
    case State::recording:
    case State::idle:
        break;
    }
    return L10n::format(QStringLiteral("Recording · %@"), TimeText::clock(elapsedSeconds));
}

// The ideal sizes of the status (dot and text) and of the two pills.
LockRecordingLine::Parts LockRecordingLine::measure(const QString& status, const QString& pauseTitle)
{
    const QFontMetricsF metrics(font());
    Parts parts;
    // A width of 101.2 becomes 102, so the text's rectangle is not narrower than its advance.
    parts.textWidth = std::ceil(metrics.horizontalAdvance(status));
    parts.status =
        QSizeF(dotSide + statusSpacing + parts.textWidth, std::max(dotSide, std::ceil(metrics.height())));
    parts.pause = LockPillButton::layout(pauseTitle, false).capsule.size();
    parts.stop = LockPillButton::layout(stopTitle(), true).capsule.size();
    parts.pills = QSizeF(parts.pause.width() + pillSpacing + parts.stop.width(), LockPillButton::height);
    return parts;
}

double LockRecordingLine::oneRowWidth(const Parts& parts)
{
    // The clear space between status and pills is at least 2 * 10 + 6 = 26. A status 100 wide and
    // pills 150 wide thus need 100 + 26 + 150 + 24 = 300; at 299 the line takes two rows.
    return parts.status.width() + 2 * partSpacing + minimumGap + parts.pills.width() + 2 * horizontalPadding;
}

LockRecordingLine::Layout LockRecordingLine::layout(const QString& status, const QString& pauseTitle,
                                                    double width)
{
    const Parts parts = measure(status, pauseTitle);
    Layout layout;
    QPointF statusAt;
    QPointF pillsAt;
    if (oneRowWidth(parts) <= width) {
        layout.arrangement = Arrangement::oneRow;
        // The lower of the two is centred on the higher. A status 16 high beside pills 26 high
        // starts at 10 + 5 = 15, and the line is 26 + 20 = 46 high.
        const double rowHeight = std::max(parts.status.height(), parts.pills.height());
        statusAt = QPointF(horizontalPadding, verticalPadding + (rowHeight - parts.status.height()) / 2);
        pillsAt = QPointF(width - horizontalPadding - parts.pills.width(),
                          verticalPadding + (rowHeight - parts.pills.height()) / 2);
        layout.size = QSizeF(width, rowHeight + 2 * verticalPadding);
    } else {
        layout.arrangement = Arrangement::twoRows;
        // Both rows are centred on the middle of the width. With a status 16 high, the pills start
        // at 10 + 16 + 10 = 36 and the line is 72 high.
        const double middle = width / 2;
        statusAt = QPointF(middle - parts.status.width() / 2, verticalPadding);
        pillsAt =
            QPointF(middle - parts.pills.width() / 2, verticalPadding + parts.status.height() + partSpacing);
        layout.size =
            QSizeF(width, parts.status.height() + partSpacing + parts.pills.height() + 2 * verticalPadding);
    }
    layout.dot = QRectF(statusAt.x(), statusAt.y() + (parts.status.height() - dotSide) / 2, dotSide, dotSide);
    layout.text =
        QRectF(layout.dot.right() + statusSpacing, statusAt.y(), parts.textWidth, parts.status.height());
    layout.pause = QRectF(pillsAt, parts.pause);
    layout.stop = QRectF(QPointF(layout.pause.right() + pillSpacing, pillsAt.y()), parts.stop);
    return layout;
}

// The recorder is kept by reference and read again for each measurement and paint, so it must
// outlive the line. The pause pill starts without title or symbol, and the refresh at the end
// fills them in.
LockRecordingLine::LockRecordingLine(RecorderStatus& recorder, Actions actions, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_actions(std::move(actions)),
      m_pause(new LockPillButton(QString(), QString(), false, this)),
      m_stop(new LockPillButton(stopTitle(), QStringLiteral("stop.fill"), true, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_pause, &QAbstractButton::clicked, this, &LockRecordingLine::pressPause);
    connect(m_stop, &QAbstractButton::clicked, this, &LockRecordingLine::pressStop);
    connect(&recorder, &RecorderStatus::stateChanged, this, &LockRecordingLine::refresh);
    connect(&recorder, &RecorderStatus::elapsedSecondsChanged, this, &LockRecordingLine::refresh);
    refresh();
}

QString LockRecordingLine::statusText() const
{
    return statusText(m_recorder.state(), m_recorder.elapsedSeconds());
}

double LockRecordingLine::dotOpacity() const
{
    return m_recorder.state() == State::recording ? 1 : pausedDotOpacity;
}

LockRecordingLine::Layout LockRecordingLine::currentLayout() const
{
    return layout(statusText(), m_pause->title(), width());
}

void LockRecordingLine::refresh()
{
    const State state = m_recorder.state();
    m_shownState = state;
    const bool paused = state == State::paused;
    // The title must be set before placePills, which measures it: "Resume" and "Pause" can differ
    // in width and so change the arrangement.
    m_pause->setContent(pauseTitle(state),
                        paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    const bool live = RecorderStatus::isActive(state);
    m_pause->setEnabled(live);
    m_stop->setEnabled(live);
    setAccessibleName(L10n::string(paused ? QStringLiteral("Paused") : QStringLiteral("Recording")));
    setAccessibleDescription(statusText());
    // New text can change the hints, and the height for the same width, so the layout is told. The
    // pills are also placed directly, because no resize event comes when the line keeps its size.
    updateGeometry();
    placePills();
    update();
}

// The width at which everything fits on one row.
QSize LockRecordingLine::sizeHint() const
{
    const double width = oneRowWidth(measure(statusText(), m_pause->title()));
    // The width is rounded up before the height is asked for, so the height is that of one row.
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

// Two rows, each at its full width: the narrowest the line can be without
// cutting anything.
QSize LockRecordingLine::minimumSizeHint() const
{
    const Parts parts = measure(statusText(), m_pause->title());
    // This is less than the one-row width by 26 plus the narrower part, so heightForWidth answers
    // with the height of two rows.
    const double width = std::max(parts.status.width(), parts.pills.width()) + 2 * horizontalPadding;
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

int LockRecordingLine::heightForWidth(int width) const
{
    return int(std::ceil(layout(statusText(), m_pause->title(), width).size.height()));
}

void LockRecordingLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePills();
}

void LockRecordingLine::placePills()
{
    const Layout parts = currentLayout();
    // toAlignedRect gives the smallest whole-pixel rectangle around the fractional one, so a pill
    // is never smaller than its layout.
    m_pause->setGeometry(parts.pause.toAlignedRect());
    m_stop->setGeometry(parts.stop.toAlignedRect());
}

void LockRecordingLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF bounds = rect();
    painter.fillPath(ContinuousCorners::roundedRect(bounds, radius), Palette::paperDeep().resolve(dark));
    painter.fillPath(ContinuousCorners::border(bounds, radius, borderWidth), Palette::rule().resolve(dark));

    const Layout parts = currentLayout();
    // Saved and restored so that the dot's opacity does not carry over to the text.
    painter.save();
    painter.setOpacity(dotOpacity());
    QPainterPath dot;
    dot.addEllipse(parts.dot);
    painter.fillPath(dot, Palette::record().resolve(dark));
    painter.restore();

    painter.setFont(font());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, statusText());
}

void LockRecordingLine::pressPause()
{
    // An empty callback is skipped, since calling an empty std::function would throw.
    if (RecorderStatus::isActive(m_shownState) && m_actions.togglePause) {
        m_actions.togglePause();
    }
}

// Never a start: a recording that ended since the line was drawn (the
// length limit, an auto-stop) stays ended, whatever the press lands on.
void LockRecordingLine::pressStop()
{
    if (RecorderStatus::isActive(m_shownState) && m_actions.stop) {
        m_actions.stop();
    }
}

} // namespace jg
