#include "JournalGlimm/Home/RecordArea.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/CompanionPopover.h"
#include "JournalGlimm/Home/RecordButton.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QPainter>

namespace jg {

namespace {

bool isActive(VoiceRecorder::State state)
{
    return state == VoiceRecorder::State::recording || state == VoiceRecorder::State::paused;
}

// A click target that draws nothing and takes clicks only on its circle.
class CompanionTarget final : public QAbstractButton {
public:
    explicit CompanionTarget(QWidget* parent) : QAbstractButton(parent)
    {
        const QString label = L10n::string(QStringLiteral("Choose your companion"));
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(int(RecordArea::targetSide), int(RecordArea::targetSide));
    }

protected:
    bool hitButton(const QPoint& position) const override
    {
        const QPointF offset = QPointF(position) - QRectF(rect()).center();
        return std::hypot(offset.x(), offset.y()) <= RecordArea::targetSide / 2;
    }
    void paintEvent(QPaintEvent*) override {}
};

QPoint topLeftFor(const QSizeF& size, const QPointF& center)
{
    return QPointF(center.x() - size.width() / 2, center.y() - size.height() / 2).toPoint();
}

} // namespace

RecordArea::RecordArea(VoiceRecorder& recorder, ModelClock& clock, AppSettings& settings,
                       RecordingActions actions, std::function<std::optional<ColorScheme>()> colorScheme,
                       const Inputs& inputs, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_clock(clock), m_actions(std::move(actions)),
      m_colorScheme(std::move(colorScheme)), m_inputs(inputs),
      m_button(new RecordButton(recorder, clock.shared_from_this(), inputs.decoration, this)),
      m_target(new CompanionTarget(this)), m_popover(new CompanionPopover(
                                               settings, [this] { m_choosingCompanion = false; }, this)),
      m_bubble(new GlimmSpeechBubble(
          L10n::string(QStringLiteral("Hi! Press the button and tell me about your day.")), this))
{
    setFixedSize(areaSize);
    m_button->move(topLeftFor(QSizeF(RecordButton::side, RecordButton::side), buttonCenter));
    m_button->setRecordAction([this](RecordIntent intent) { record(intent); });
    m_button->setHoverAction([this](bool hovering) {
        m_hovering = hovering;
        refreshStage();
    });
    connect(m_target, &QAbstractButton::clicked, this, &RecordArea::openCompanionPopover);
    placeBubble();
    m_bubble->setVisible(m_inputs.showsBubble);
    m_bubbleFade = new Fade(m_bubble, Motion::stageFade, QEasingCurve::OutCubic);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &RecordArea::refresh);
    connect(&recorder, &VoiceRecorder::stateChanged, &m_refresh, qOverload<>(&QTimer::start));
    refresh();
}

RecordArea::~RecordArea()
{
    // Its closing callback writes into this area, which must still be whole.
    delete m_popover;
}

void RecordArea::setInputs(const Inputs& inputs)
{
    if (inputs == m_inputs) {
        return;
    }
    m_inputs = inputs;
    m_button->setDecoration(inputs.decoration);
    refresh();
}

void RecordArea::record(RecordIntent intent)
{
    // The face's intent decides, not the recorder's state now: a recording
    // that stopped by itself (length limit, auto-stop after a sleep) just
    // before a click on the stop square must not start a new one.
    switch (intent) {
    case RecordIntent::stop:
        if (m_actions.stop) {
            m_actions.stop();
        }
        break;
    case RecordIntent::start:
        // Likewise a click on the microphone never stops a recording that
        // started elsewhere (the hot key, the tray) a moment before.
        if (m_recorder.state() == VoiceRecorder::State::idle && m_actions.start) {
            m_actions.start();
        }
        break;
    }
}

void RecordArea::refresh()
{
    m_refresh.stop();
    m_button->refresh();
    refreshStage();
    const bool active = isActive(m_recorder.state());
    const bool showsTarget = m_inputs.companion.has_value() && !active;
    if (!showsTarget && m_popover->isVisible()) {
        m_popover->hide();
    }
    m_target->setVisible(showsTarget);
    placeTarget();
    if (m_inputs.showsBubble && !m_bubbleFade->isShown()) {
        m_bubbleFade->setShown(true);
    } else if (!m_inputs.showsBubble && m_bubbleFade->isShown()) {
        // Gone at once for clicks; only its picture fades.
        m_bubbleFade->hideLeavingPicture();
    }
    // Back to front: button, stage, target, bubble.
    if (m_stage) {
        m_stage->raise();
    }
    m_target->raise();
    m_bubble->raise();
}

void RecordArea::refreshStage()
{
    if (!m_inputs.companion) {
        if (m_stage) {
            Fade::fadeOutPicture(m_stage, Motion::stageFade, QEasingCurve::InOutQuad);
            delete m_stage;
            m_stage = nullptr;
        }
        return;
    }
    GlimmView::Inputs stage;
    stage.state = m_inputs.glimmState;
    // The mascot follows the recorder's own level.
    stage.level = 0;
    stage.anchor = QPointF(255.0 / stageSize.width(), 0.625);
    stage.orbitCenter = QPointF(-80, -18);
    stage.orbitRadius = QSizeF(118, 16);
    stage.writingDrift = 70;
    stage.recorder = &m_recorder;
    stage.focus = QPointF(-80, 80);
    stage.restOffset = QPointF(-32, 8);
    stage.leaning = m_hovering && !isActive(m_recorder.state());
    stage.waving = m_inputs.showsBubble;
    stage.scale = 1.4;
    stage.glow = true;
    stage.compact = false;
    stage.character = *m_inputs.companion;
    stage.still = false;
    stage.decoration = m_inputs.decoration;
    if (!m_stage) {
        m_stage = new GlimmView(stage, m_clock.shared_from_this(), this);
        m_stage->setGeometry(QRect(topLeftFor(stageSize, buttonCenter + stageOffset), stageSize.toSize()));
        m_stage->hide();
        (new Fade(m_stage, Motion::stageFade, QEasingCurve::InOutQuad))->setShown(true);
        return;
    }
    // Only what changed restarts anything in the mascot.
    m_stage->setInputs(stage);
}

void RecordArea::placeTarget()
{
    // The resting pose moves the mascot by its rest offset; the target follows.
    const QPointF offset = m_inputs.glimmState == GlimmState::resting ? restingTargetOffset : targetOffset;
    m_target->move(topLeftFor(QSizeF(targetSide, targetSide), buttonCenter + offset));
}

void RecordArea::placeBubble()
{
    const QMargins room = GlimmSpeechBubble::room();
    const int width = int(std::round(bubbleWidth)) + room.left() + room.right();
    const QPointF corner = buttonCenter + bubbleCorner;
    m_bubble->setGeometry(int(std::round(corner.x())) + room.right() - width,
                          int(std::round(corner.y())) - room.top(), width, m_bubble->heightForWidth(width));
}

void RecordArea::openCompanionPopover()
{
    m_choosingCompanion = true;
    // The chooser matches the window's appearance, not the desktop's.
    StyleEnvironment::setColorScheme(m_popover, m_colorScheme ? m_colorScheme() : std::nullopt);
    m_popover->open(QRect(m_target->mapToGlobal(QPoint(0, 0)), m_target->size()));
}

} // namespace jg
