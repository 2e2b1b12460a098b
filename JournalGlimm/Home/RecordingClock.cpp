/*
 * Shows the elapsed time and rolls the characters that change. Both recorder signals lead to
 * refresh(), which compares the new text with the one on show, keeps the old one and, for a
 * visible clock, starts the roll. Painting then places old and new characters by the animation's
 * value, from 0 for the old text to 1 for the new.
 */
#include "JournalGlimm/Home/RecordingClock.h"

#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

const QFont& clockFont()
{
    // Made at the first call and never deleted, so its destructor doesn't run while the program
    // exits.
    static const QFont* const font = new QFont(Typography::systemFont(28, QFont::Medium));
    return *font;
}

} // namespace

RecordingClock::RecordingClock(const VoiceRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_shown(text()), m_roll(new SpringAnimation(this))
{
    setFixedHeight(height);
    m_roll->jumpTo(1);
    connect(m_roll, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&recorder, &VoiceRecorder::elapsedSecondsChanged, this, &RecordingClock::refresh);
    connect(&recorder, &VoiceRecorder::stateChanged, this, &RecordingClock::refresh);
    // m_shown already holds the current text, so this first call rolls nothing and sets the
    // accessible name.
    refresh();
}

QString RecordingClock::text() const
{
    return TimeText::clock(m_recorder.elapsedSeconds());
}

const DynamicColor& RecordingClock::color() const
{
    return m_recorder.state() == VoiceRecorder::State::paused ? Palette::inkSoft() : Palette::ink();
}

QSize RecordingClock::sizeHint() const
{
    // Room for "10:00:00", so the width never changes as it counts.
    return {QFontMetrics(clockFont()).horizontalAdvance(QStringLiteral("00:00:00")) + 8, height};
}

double RecordingClock::rolled() const
{
    return m_roll->value();
}

void RecordingClock::refresh()
{
    const QString now = text();
    setAccessibleName(now);
    if (now != m_shown) {
        m_previous = m_shown;
        m_shown = now;
        // Only a count going on rolls; a new recording or a hidden clock
        // just shows its digits.
        if (Motion::reduced() || !isVisible() || now.size() != m_previous.size()) {
            m_roll->jumpTo(1);
        } else {
            // A change in the middle of a roll starts over from 0, and the text that was still
            // coming in becomes the one going out.
            m_roll->jumpTo(0);
            m_roll->springTo(1, Motion::clockDigits);
        }
    }
    // A pause changes the colour but not necessarily the digits, so the repaint can't depend on a
    // new text.
    update();
}

void RecordingClock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(clockFont());
    painter.setPen(color().resolve(StyleEnvironment::isDark(this)));
    // Laid out the same way whether it rolls or stands, so nothing shifts
    // when a roll ends.
    const bool rolling =
        m_roll->state() != QAbstractAnimation::Stopped && m_previous.size() == m_shown.size();
    // Rolling requires equal lengths because paintDigits() looks up m_previous at positions taken
    // from m_shown.
    paintDigits(painter, rolling);
}

void RecordingClock::paintDigits(QPainter& painter, bool rolling)
{
    const QString& shown = m_shown;
    const double rolled = this->rolled();
    // Digits of one width: each character keeps its place from one second to
    // the next, so only the changed ones move.
    const QFontMetricsF metrics(clockFont());
    const double left = (width() - metrics.horizontalAdvance(shown)) / 2;
    // drawText() takes the baseline, so the line is centred by its height and then moved down by
    // the ascent.
    const double baseline = (height - metrics.height()) / 2 + metrics.ascent();
    const double travel = height;
    const double outOpacity = std::clamp(1 - rolled, 0.0, 1.0);
    const double inOpacity = std::clamp(rolled, 0.0, 1.0);
    painter.setClipRect(rect());
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const double x = left + metrics.horizontalAdvance(shown.left(index));
        if (!rolling || shown[index] == m_previous[index]) {
            painter.setOpacity(1);
            painter.drawText(QPointF(x, baseline), QString(shown[index]));
            continue;
        }
        // At 0.25 the old character has risen a quarter of the height and shows at 0.75 opacity,
        // while the new one is three quarters below its place at 0.25. Only the opacity is
        // clamped: a value past 1 carries the new character slightly above its place.
        painter.setOpacity(outOpacity);
        painter.drawText(QPointF(x, baseline - rolled * travel), QString(m_previous[index]));
        painter.setOpacity(inOpacity);
        painter.drawText(QPointF(x, baseline + (1 - rolled) * travel), QString(shown[index]));
    }
}

} // namespace jg
