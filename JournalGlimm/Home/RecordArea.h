#pragma once

#include "JournalGlimm/Home/RecordButtonFace.h"
#include "JournalGlimm/Mascot/GlimmState.h"
#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QPointF>
#include <QTimer>
#include <QWidget>

namespace jg {

class AppSettings;
class CompanionPopover;
class Fade;
class GlimmSpeechBubble;
class GlimmView;
class ModelClock;
class RecordButton;
class VoiceRecorder;

// The centre of the home page: the big record button with its rings and,
// above it, the mascot's stage: the companion standing up and to the right
// of the button, an invisible target on it that opens the companion chooser,
// and the welcome bubble of a first run. One click on the button starts a
// recording, the next stops it and saves it as an entry.
//
// The widget spans everything the area draws (the stage reaches 180 px above
// the button's centre, the rings 150 px below, the bubble 292 px to the
// right); buttonCenter() is where the button sits in it. The home page lays
// it out by the button's own frame, footprint × footprint, and lets the rest
// overlap the rows around it.
class RecordArea : public QWidget {
    Q_OBJECT

public:
    // What the home page decides for the area.
    struct Inputs {
        GlimmState glimmState = GlimmState::idle;
        // None: no stage at all.
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration = DecorationLevel::playful;
        bool showsBubble = false;

        bool operator==(const Inputs&) const = default;
    };

    static constexpr QSize areaSize{610, 330};
    static constexpr QPointF buttonCenter{305, 180};
    // The button's frame: 1.3 times its 148 px.
    static constexpr double footprint = 192.4;
    static constexpr QSizeF stageSize{350, 160};
    static constexpr QPointF stageOffset{0, -100};
    static constexpr double targetSide = 50;
    static constexpr QPointF targetOffset{80, -83};
    static constexpr QPointF restingTargetOffset{48, -75};
    static constexpr double bubbleWidth = 180;
    // The bubble's top right corner, from the button's centre.
    static constexpr QPointF bubbleCorner{292.2, -106.2};

    // `colorScheme` is the window's appearance, which the companion chooser
    // follows rather than the desktop's.
    RecordArea(VoiceRecorder& recorder, ModelClock& clock, AppSettings& settings, RecordingActions actions,
               std::function<std::optional<ColorScheme>()> colorScheme, const Inputs& inputs,
               QWidget* parent = nullptr);
    ~RecordArea() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(const Inputs& inputs);

    RecordButton* button() const { return m_button; }
    // Null while no companion stands on the stage.
    GlimmView* stage() const { return m_stage; }
    QAbstractButton* companionTarget() const { return m_target; }
    CompanionPopover* companionPopover() const { return m_popover; }
    GlimmSpeechBubble* bubble() const { return m_bubble; }
    bool hovering() const { return m_hovering; }
    bool choosingCompanion() const { return m_choosingCompanion; }

    // What a click on the button does, for the intent its face showed.
    void record(RecordIntent intent);

    QSize sizeHint() const override { return areaSize; }

private:
    void refresh();
    void refreshStage();
    void placeTarget();
    void placeBubble();
    void openCompanionPopover();

    VoiceRecorder& m_recorder;
    ModelClock& m_clock;
    RecordingActions m_actions;
    std::function<std::optional<ColorScheme>()> m_colorScheme;
    Inputs m_inputs;
    RecordButton* m_button;
    GlimmView* m_stage = nullptr;
    QAbstractButton* m_target;
    CompanionPopover* m_popover;
    GlimmSpeechBubble* m_bubble;
    Fade* m_bubbleFade;
    bool m_hovering = false;
    bool m_choosingCompanion = false;
    QTimer m_refresh;
};

} // namespace jg
