/*
 * Draws the disc of the record button and turns clicks on it into a start or stop intent. A press
 * stores the intent on show, and the click that follows hands that stored intent to the action, so
 * an icon change in between doesn't alter what the click asks for. One animation drives the icon
 * swap and another the press scale, and both ask for repaints as they run. With both at rest at 1,
 * painting copies a stored picture; during a swap or press the face is drawn afresh.
 */
#include "JournalGlimm/Home/RecordButtonFace.h"

#include "JournalGlimm/Home/HomeAccessibility.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpringAnimation.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QRadialGradient>

namespace jg {

namespace {

constexpr SpringCurve iconSpring{0.35, 0.72};
constexpr double iconEaseSeconds = 0.15;
constexpr SpringCurve pressSpring{0.18, 0.7};
// Icons grow in from, and shrink out to, this scale.
constexpr double iconSmallest = 0.6;
constexpr double stopSide = 40;
constexpr double stopCornerRadius = 10;
// The microphone symbol at the size of a 52 px medium glyph.
constexpr double micSide = 58;
// The shadow's lowest point is 74 + 10 + 4 = 88 px below the disc's centre. The frame ends at 96
// px, and the widget would cut off anything beyond that.
constexpr double shadowRadius = 10;
constexpr double shadowDrop = 4;
constexpr double shadowOpacity = 0.35;
constexpr double rimOpacity = 0.18;

} // namespace

RecordButtonFace::RecordButtonFace(const VoiceRecorder& recorder, QWidget* parent)
    : QAbstractButton(parent), m_recorder(recorder), m_iconSwap(new SpringAnimation(this)),
      m_pressScale(new SpringAnimation(this))
{
    HomeAccessibility::install();
    setFixedSize(frameSide, frameSide);
    setFocusPolicy(Qt::TabFocus);
    // setShowsStop() returns early when the icon stays the same, so the name for the first icon
    // has to be set here.
    setAccessibleName(L10n::string(QStringLiteral("Start recording")));
    m_iconSwap->jumpTo(1);
    m_pressScale->jumpTo(1);
    connect(m_iconSwap, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_pressScale, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, [this] {
        // A press let go off the disc brings no click and leaves its intent behind; the next press
        // overwrites it.
        m_pressedIntent = shownIntent();
        if (!StyleEnvironment::reducesMotion()) {
            m_pressScale->springTo(pressedScale, pressSpring);
        }
    });
    connect(this, &QAbstractButton::released, this, [this] { m_pressScale->springTo(1, pressSpring); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Without a recorded press the icon on show decides.
        const RecordIntent intent = m_pressedIntent.value_or(shownIntent());
        m_pressedIntent.reset();
        if (m_action) {
            m_action(intent);
        }
    });
    m_look.follow(this, [] {});
}

RecordButtonFace::~RecordButtonFace() = default;

void RecordButtonFace::setShowsStop(bool showsStop, bool animated)
{
    if (showsStop == m_showsStop) {
        return;
    }
    m_showsStop = showsStop;
    setAccessibleName(
        L10n::string(showsStop ? QStringLiteral("Stop recording") : QStringLiteral("Start recording")));
    update();
    if (!animated) {
        m_iconSwap->jumpTo(1);
        return;
    }
    // At 0 the old icon is full and the new one gone; at 1 they have traded places. A change
    // during a swap starts over from 0.
    m_iconSwap->jumpTo(0);
    if (StyleEnvironment::reducesMotion()) {
        m_iconSwap->easeTo(1, iconEaseSeconds);
    } else {
        m_iconSwap->springTo(1, iconSpring);
    }
}

// Asks the recorder itself rather than m_showsStop, so the value follows a pause, which leaves the
// stop square as it is.
QString RecordButtonFace::accessibilityValue() const
{
    const VoiceRecorder::State state = m_recorder.state();
    if (state != VoiceRecorder::State::recording && state != VoiceRecorder::State::paused) {
        return {};
    }
    const QString duration = TimeText::spokenDuration(std::max(0, m_recorder.elapsedSeconds()));
    if (state == VoiceRecorder::State::paused) {
        return L10n::string(QStringLiteral("Paused")) + QStringLiteral(", ") + duration;
    }
    return duration;
}

double RecordButtonFace::scale() const
{
    return m_pressScale->value();
}

bool RecordButtonFace::hitButton(const QPoint& position) const
{
    // The centre is (96, 96) and the radius 74: a click at (96, 22) is exactly 74 away and counts,
    // while one at (40, 40) is about 79 away and misses, though it lies inside the square frame.
    const QPointF offset = QPointF(position) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= diameter / 2;
}

void RecordButtonFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    const double progress = m_iconSwap->value();
    if (scale() != 1 || progress < 1) {
        paint(painter, dark, scale(), progress);
        return;
    }
    // At rest the face is a still picture; the mascot flies over it at every
    // frame, so it is drawn once and then copied.
    const FacePicture look{devicePixelRatioF(), dark, m_showsStop, Palette::record().resolve(dark).rgba(),
                           Palette::recordDeep().resolve(dark).rgba()};
    // The look has to hold whatever the resting picture depends on. Anything new that paintFace()
    // or paintIcon() reads must join it, or a stale picture stays up.
    if (look != m_pictureLook || m_picture.isNull()) {
        m_pictureLook = look;
        // At a ratio of 2 the image is 384 × 384 pixels, yet paint() still works in the widget's
        // 192 px units. A new QImage has undefined pixels, hence the transparent fill.
        m_picture = QImage(size() * look.ratio, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(look.ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        paint(picture, dark, 1, 1);
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}

void RecordButtonFace::paint(QPainter& painter, bool dark, double scale, double progress) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the origin before scaling keeps the disc's centre in place while the face shrinks.
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    paintFace(painter, dark);
    if (progress < 1) {
        paintIcon(painter, !m_showsStop, 1 - progress);
    }
    paintIcon(painter, m_showsStop, progress);
}

// Drawn around the origin, the disc's centre.
void RecordButtonFace::paintFace(QPainter& painter, bool dark) const
{
    const double radius = diameter / 2;
    const QColor record = Palette::record().resolve(dark);

    // A soft shadow in the record colour, a little below the disc.
    QRadialGradient shadow(QPointF(0, shadowDrop), radius + shadowRadius);
    // The stops are fractions of the 84 px shadow: edge is 74 / 84 ≈ 0.88, the stop before it 64 /
    // 84 ≈ 0.76. The opacity holds at 0.35 out to 64 px, is half that at 74 px and reaches 0 at 84
    // px.
    const double edge = radius / (radius + shadowRadius);
    shadow.setColorAt(0, Palette::withOpacity(record, shadowOpacity));
    shadow.setColorAt(std::max(0.0, edge - shadowRadius / (radius + shadowRadius)),
                      Palette::withOpacity(record, shadowOpacity));
    shadow.setColorAt(edge, Palette::withOpacity(record, shadowOpacity / 2));
    shadow.setColorAt(1, Palette::withOpacity(record, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(QPointF(0, shadowDrop), radius + shadowRadius, radius + shadowRadius);

    QLinearGradient fill(QPointF(0, -radius), QPointF(0, radius));
    fill.setColorAt(0, record);
    fill.setColorAt(1, Palette::recordDeep().resolve(dark));
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(0, 0), radius, radius);

    // A thin light rim along the upper half, fading out toward the middle.
    QLinearGradient rim(QPointF(0, -radius), QPointF(0, 0));
    rim.setColorAt(0, Palette::withOpacity(Qt::white, rimOpacity));
    rim.setColorAt(1, Palette::withOpacity(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1));
    // Half a pixel in, so the 1 px line ends at the disc's edge instead of straddling it.
    painter.drawEllipse(QPointF(0, 0), radius - 0.5, radius - 0.5);
}

// `progress` 0…1: 0 is the icon gone (faded, at 0.6 of its size), 1 fully in.
void RecordButtonFace::paintIcon(QPainter& painter, bool stop, double progress) const
{
    const double opacity = std::clamp(progress, 0.0, 1.0);
    if (opacity <= 0) {
        return;
    }
    // Halfway through a swap both icons are at half opacity and at 0.6 + 0.4 × 0.5 = 0.8 of their
    // size.
    const double scale = iconSmallest + (1 - iconSmallest) * progress;
    painter.save();
    painter.setOpacity(opacity);
    painter.scale(scale, scale);
    if (stop) {
        const QRectF square(-stopSide / 2, -stopSide / 2, stopSide, stopSide);
        painter.fillPath(ContinuousCorners::roundedRect(square, stopCornerRadius), Qt::white);
    } else {
        Symbols::paint(painter, QRectF(-micSide / 2, -micSide / 2, micSide, micSide),
                       QStringLiteral("mic.fill"), Qt::white);
    }
    painter.restore();
}

// Hover goes by the whole square frame, corners included, unlike clicks, which hitButton() limits
// to the disc.
void RecordButtonFace::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (m_hover) {
        m_hover(true);
    }
}

void RecordButtonFace::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hover) {
        m_hover(false);
    }
}

} // namespace jg
