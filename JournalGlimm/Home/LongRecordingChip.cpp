#include "JournalGlimm/Home/LongRecordingChip.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"

#include <QVBoxLayout>

namespace jg {

bool LongRecordingChip::shows(const VoiceRecorder& recorder)
{
    return recorder.isActive() && recorder.elapsedSeconds() >= recorder.longRecordingWarning();
}

LongRecordingChip::LongRecordingChip(const VoiceRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_recorder(recorder),
      m_chip(new ChipView(L10n::string(QStringLiteral("Long recording — writing it may take a few minutes")),
                          ChipView::Tone::gray, false, QStringLiteral("hourglass")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_chip, 0, Qt::AlignHCenter);
    setVisible(shows(recorder));
    m_fade = new Fade(this, Motion::chipFade);
    connect(&recorder, &VoiceRecorder::elapsedSecondsChanged, this, &LongRecordingChip::refresh);
    connect(&recorder, &VoiceRecorder::stateChanged, this, &LongRecordingChip::refresh);
}

void LongRecordingChip::refresh()
{
    const bool shown = shows(m_recorder);
    if (shown == m_fade->isShown()) {
        return;
    }
    if (shown) {
        m_fade->setShown(true);
        return;
    }
    // The recording has ended: the notice is over at once, its picture fades.
    m_fade->hideLeavingPicture();
}

} // namespace jg
