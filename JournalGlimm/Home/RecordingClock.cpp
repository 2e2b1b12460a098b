#include "JournalGlimm/Home/RecordingClock.h"

#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace jg {

namespace {

const QFont& clockFont()
{
    static const QFont* const font = new QFont(Typography::systemFont(28, QFont::Medium));
    return *font;
}

} // namespace

RecordingClock::RecordingClock(const VoiceRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_recorder(recorder)
{
    setFixedHeight(height);
    connect(&recorder, &VoiceRecorder::elapsedSecondsChanged, this, &RecordingClock::refresh);
    connect(&recorder, &VoiceRecorder::stateChanged, this, &RecordingClock::refresh);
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

void RecordingClock::refresh()
{
    setAccessibleName(text());
    update();
}

void RecordingClock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(clockFont());
    painter.setPen(color().resolve(StyleEnvironment::isDark(this)));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace jg
