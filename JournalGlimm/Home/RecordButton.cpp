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
        enableFace(m_recorder.state() != VoiceRecorder::State::finishing);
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

// A widget being disabled hands the focus on to the next one in the tab
// chain, which may be the sidebar's search field: while a stop is saved the
// focus waits on the button itself, where Space still reaches the recorder,
// and goes back to the face once it takes clicks again.
void RecordButton::enableFace(bool enabled)
{
    if (!enabled && m_face->isEnabled() && window()->focusWidget() == m_face) {
        setFocus(Qt::OtherFocusReason);
        m_holdsFaceFocus = true;
    }
    m_face->setEnabled(enabled);
    if (enabled && m_holdsFaceFocus) {
        m_holdsFaceFocus = false;
        if (window()->focusWidget() == this) {
            m_face->setFocus(Qt::OtherFocusReason);
        }
    }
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
    enableFace(state != VoiceRecorder::State::finishing);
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
