#include "JournalGlimm/Home/RecordButton.h"

#include "JournalGlimm/Home/RecordRings.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

namespace jg {

RecordButton::RecordButton(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock,
                           DecorationLevel decoration, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_clock(std::move(clock)), m_decoration(decoration),
      m_face(new RecordButtonFace(recorder, this))
{
    setFixedSize(side, side);
    m_face->move((side - RecordButtonFace::frameSide) / 2, (side - RecordButtonFace::frameSide) / 2);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &RecordButton::refresh);
    connect(&recorder, &VoiceRecorder::stateChanged, this, [this] {
        // Disabled at once: a stop being saved must take no second click.
        m_face->setEnabled(m_recorder.state() != VoiceRecorder::State::finishing);
        scheduleRefresh();
    });
    refresh();
}

RecordButton::~RecordButton() = default;

void RecordButton::setDecoration(DecorationLevel decoration)
{
    m_decoration = decoration;
    if (m_rings) {
        m_rings->setDecoration(decoration);
    }
}

void RecordButton::setRecordAction(std::function<void(RecordIntent)> action)
{
    m_face->setRecordAction(std::move(action));
}

void RecordButton::setHoverAction(std::function<void(bool)> action)
{
    m_face->setHoverAction(std::move(action));
}

void RecordButton::scheduleRefresh()
{
    m_refresh.start();
}

void RecordButton::refresh()
{
    m_refresh.stop();
    const VoiceRecorder::State state = m_recorder.state();
    const bool active = state == VoiceRecorder::State::recording || state == VoiceRecorder::State::paused;
    const bool paused = state == VoiceRecorder::State::paused;
    m_face->setEnabled(state != VoiceRecorder::State::finishing);
    // A button made during a recording shows the stop square at once.
    m_face->setShowsStop(active, m_refreshedOnce);
    m_refreshedOnce = true;
    if (active && !m_rings) {
        // Fresh rings for each recording: no pause or fade carried over.
        m_rings = new RecordRings(m_recorder, m_clock, paused, m_decoration, this);
        m_rings->move(0, 0);
        m_rings->show();
        m_face->raise();
    } else if (!active && m_rings) {
        delete m_rings;
        m_rings = nullptr;
    } else if (m_rings) {
        m_rings->setPaused(paused);
    }
}

} // namespace jg
