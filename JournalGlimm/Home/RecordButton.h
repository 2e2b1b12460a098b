#pragma once

#include "JournalGlimm/Home/RecordButtonFace.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <memory>
#include <QTimer>
#include <QWidget>

namespace jg {

class ModelClock;
class RecordRings;
class VoiceRecorder;

// The big record button with the rings that answer the voice around it:
// the face in the middle and, while a recording runs or is paused, the
// rings in a 300 px square behind it. The widget is that square; only the
// face's disc takes clicks. The button is disabled while a stop is being
// saved.
class RecordButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 300;

    RecordButton(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock, DecorationLevel decoration,
                 QWidget* parent = nullptr);
    ~RecordButton() override;

    void setDecoration(DecorationLevel decoration);
    void setRecordAction(std::function<void(RecordIntent)> action);
    void setHoverAction(std::function<void(bool)> action);

    RecordButtonFace* face() const { return m_face; }
    // The rings while a recording runs or is paused; null otherwise.
    RecordRings* rings() const { return m_rings; }

    // Shows the recorder's state now, instead of at the next turn of the
    // event loop.
    void refresh();

private:
    void scheduleRefresh();
    void enableFace(bool enabled);

    const VoiceRecorder& m_recorder;
    std::shared_ptr<ModelClock> m_clock;
    DecorationLevel m_decoration;
    RecordButtonFace* m_face;
    RecordRings* m_rings = nullptr;
    bool m_refreshedOnce = false;
    // The focus waits here while the face is disabled.
    bool m_holdsFaceFocus = false;
    // Several changes of the recorder in one turn refresh once.
    QTimer m_refresh;
};

} // namespace jg
