/*
 * Draws one frame of the companion purely from the frame, configuration, colours and style it was
 * given. The state and time give a pose, which is blended with the previous state's pose and
 * leaned toward the focus; hop() and heldPencil() then add the celebration. Sparks are not stored
 * between frames: trail() and burst() work out from the time which ones are alive and where, using
 * hash() for repeatable scatter. draw() paints sparks, glow, wings and body in that order.
 * bounds() repeats its placement arithmetic, so a change to one has to be made in the other.
 */
#include "JournalGlimm/Mascot/GlimmRenderer.h"

#include "JournalGlimm/Mascot/GlimmPaths.h"
#include "JournalGlimm/Mascot/PencilPaths.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"

#include <array>
#include <cmath>
#include <numbers>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace jg {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double referenceScale = 1.4;
// The pencil held up, tip pointing upward (half a turn plus 0.3 rad).
constexpr double raisedAngle = 3.441592653589793;
// Half a turn plus 0.5 rad, and below plus 0.6 rad. An angle of 0 points the tip straight down and
// the tip's direction is (-sin, cos), so this one gives about (0.48, -0.88): up and to the right.
constexpr double compactRaisedAngle = 3.641592653589793;
constexpr double listeningPencilAngle = 3.741592653589793;

// The glow: a radial gradient from `inner` through `middle` to `outer`.
void fillGlow(QPainter& painter, const QPointF& centre, double radius, const QColor& inner,
              const QColor& middle, const QColor& outer)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// The glow's gradient as a picture of its own, for a glow of `radius`
// device pixels in those colours. A frame copies the picture instead of
// filling the radial gradient again, which costs several times more; the
// glow is a circle, so the figure's tilt leaves the picture as it is. The
// last few looks are kept (they change only with the companion, the
// appearance and a listening glow's swell).
const QImage& glowPicture(const QColor& inner, const QColor& middle, const QColor& outer, double radius,
                          double ratio)
{
    struct Picture {
        QRgb inner = 0;
        QRgb middle = 0;
        QRgb outer = 0;
        double radius = 0;
        double ratio = 0;
        QImage image;
    };
    // One set per thread, so no lock is needed. The returned reference points into this array and
    // holds only until enough later misses on the same thread reuse its slot, so callers should
    // draw from it at once.
    thread_local std::array<Picture, 6> pictures;
    thread_local std::size_t next = 0;
    // A quarter pixel of difference cannot be seen in a soft glow.
    const double quantised = std::ceil(radius * 4) / 4;
    for (const Picture& picture : pictures) {
        // Exact comparison of the radius works because it was rounded up to quarters first: 30.1
        // and 30.2 both become 30.25 and share a picture.
        if (!picture.image.isNull() && picture.radius == quantised && picture.ratio == ratio &&
            picture.inner == inner.rgba() && picture.middle == middle.rgba() &&
            picture.outer == outer.rgba()) {
            return picture.image;
        }
    }
    // No match: the slots are overwritten in turn, oldest picture first.
    Picture& made = pictures[next];
    next = (next + 1) % pictures.size();
    // The two extra pixels leave room for the soft edge. A radius of 30.25 at ratio 1 gives 61 + 2
    // = 63 pixels a side.
    const int side = int(std::ceil(2 * quantised * ratio)) + 2;
    made = {inner.rgba(), middle.rgba(), outer.rgba(),
            quantised,    ratio,         QImage(side, side, QImage::Format_ARGB32_Premultiplied)};
    // A new QImage holds undefined pixels until it is filled.
    made.image.fill(Qt::transparent);
    {
        QPainter painter(&made.image);
        painter.setRenderHint(QPainter::Antialiasing);
        fillGlow(painter, QPointF(side / 2.0, side / 2.0), quantised * ratio, inner, middle, outer);
    }
    // Set only after the painter above has ended, so the glow was painted in plain image pixels;
    // from here on the picture draws at its logical size.
    made.image.setDevicePixelRatio(ratio);
    return made.image;
}

// Whether `transform` keeps circles circles: no shear and one scale.
bool keepsCircles(const QTransform& transform)
{
    // The lengths of the two transformed axes must agree and their dot product must vanish, both
    // within a relative tolerance. Rotation and mirroring pass. A scale of zero fails the strict
    // comparisons, and the glow is then filled directly.
    const double xScale = std::hypot(transform.m11(), transform.m12());
    const double yScale = std::hypot(transform.m21(), transform.m22());
    const double dot = transform.m11() * transform.m21() + transform.m12() * transform.m22();
    return transform.type() <= QTransform::TxRotate && std::abs(xScale - yScale) < 1e-6 * xScale &&
           std::abs(dot) < 1e-6 * xScale * yScale;
}

double clamp01(double x)
{
    return x <= 0 ? 0 : (x > 1 ? 1 : x);
}

double degrees(double radians)
{
    return radians * 180 / pi;
}

// A modulo that stays in [0, m) for negative times too.
double wrapped(double t, double m)
{
    // For example, -0.2 with a period of 1.45 gives 1.25, where fmod would give -0.2 and put
    // callers before the start of their cycle.
    return t - m * std::floor(t / m);
}

QPointF rotated(QPointF p, double angle)
{
    // With y downward a positive angle turns clockwise on screen, the same way as
    // QPainter::rotate, so points computed here match what is drawn.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

double length(QPointF p)
{
    return std::hypot(p.x(), p.y());
}

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen plainPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

GlimmRenderer::PencilPose pencilOf(const GlimmRenderer::Pose& pose)
{
    return {pose.handX, pose.handY, pose.pencilAngle, pose.grip};
}

GlimmRenderer::PencilPose mixPencil(const GlimmRenderer::PencilPose& from,
                                    const GlimmRenderer::PencilPose& to, double k)
{
    // Angles are mixed as plain numbers, not by the shortest turn: halfway from 0.55 to the raised
    // 3.44 is about 2.0, so the pencil swings through the side.
    const auto mix = [k](double a, double b) {
        return a + (b - a) * k;
    };
    return {mix(from.handX, to.handX), mix(from.handY, to.handY), mix(from.angle, to.angle),
            mix(from.grip, to.grip)};
}

// How often the trail lets a spark go in a state, and how long each lives.
struct TrailTiming {
    double interval;
    double life;
};

std::optional<TrailTiming> trailTiming(GlimmState state)
{
    switch (state) {
    case GlimmState::idle:
    case GlimmState::done:
        return TrailTiming{3.0, 0.8};
    case GlimmState::resting:
        return TrailTiming{4.5, 0.8};
    case GlimmState::listening:
        return TrailTiming{0.2, 0.8};
    case GlimmState::writing:
        return TrailTiming{0.55, 1.6};
    case GlimmState::paused:
    case GlimmState::error:
        break;
    }
    // No sparks while paused or after an error.
    return std::nullopt;
}

double glowStrength(DecorationLevel decoration)
{
    // Multiplies the alphas of the glow. Minimal decoration drops the sparks but still glows, at
    // 0.4.
    switch (decoration) {
    case DecorationLevel::playful:
        return 1;
    case DecorationLevel::calm:
        return 0.6;
    case DecorationLevel::minimal:
        break;
    }
    return 0.4;
}

} // namespace

GlimmRenderer::Pose GlimmRenderer::Pose::mix(const Pose& from, const Pose& to, double t)
{
    const auto m = [t](double a, double b) {
        return a + (b - a) * t;
    };
    // The values are given by position, so their order must match the declaration of Pose, and a
    // new field needs a line here or it falls back to its default during a blend.
    return {m(from.x, to.x),
            m(from.y, to.y),
            m(from.tilt, to.tilt),
            m(from.flap, to.flap),
            m(from.flapAmplitude, to.flapAmplitude),
            m(from.flapRate, to.flapRate),
            m(from.glow, to.glow),
            m(from.opacity, to.opacity),
            m(from.fold, to.fold),
            m(from.nod, to.nod),
            m(from.lookX, to.lookX),
            m(from.lookY, to.lookY),
            m(from.handX, to.handX),
            m(from.handY, to.handY),
            m(from.pencilAngle, to.pencilAngle),
            m(from.grip, to.grip)};
}

GlimmRenderer::GlimmRenderer(const GlimmFrame& frame, const GlimmConfig& config, QPointF anchor,
                             const GlimmColors& colors, const GlimmStyle& style)
    : m_frame(frame), m_config(config), m_anchor(anchor), m_colors(colors), m_style(style)
{
}

ModelClock::Instant GlimmRenderer::epoch(ModelClock::Instant now)
{
    // Only the first call's argument counts: after a first call at 100 s, a call at 107 s still
    // returns 100 s. Mascots that measure from it therefore move in step.
    static const ModelClock::Instant first = now;
    return first;
}

double GlimmRenderer::smoothstep(double u)
{
    // Clamping lets callers pass raw progress, negative or past the end. The curve is flat at both
    // ends, so movements start and stop gently; 0.25 gives about 0.16.
    const double x = clamp01(u);
    return x * x * (3 - 2 * x);
}

double GlimmRenderer::hash(double v)
{
    // A scatter value in [0, 1) that depends on nothing but v. The same spark or blink number
    // therefore gets the same value in each frame, and adding different offsets to one seed gives
    // values that look unrelated.
    const double x = std::sin(v) * 43758.5453;
    return x - std::floor(x);
}

const PencilPaths& GlimmRenderer::pencil() const
{
    // writingPencil() and trail() use this length to find the tip, so they have to get the same
    // pencil that drawPencil() paints.
    return m_config.compact || m_config.scale < 1 ? PencilPaths::pencilShort() : PencilPaths::pencilFull();
}

// MARK: Poses

GlimmRenderer::Pose GlimmRenderer::pose(GlimmState state, double t, double orbitT) const
{
    const double l = unit();
    // A lopsided wing beat of `rate` Hz: quicker down than up.
    const auto beat = [t](double rate, double amplitude) {
        const double phase = 2 * pi * rate * t;
        return -amplitude * std::sin(phase + 0.35 * std::sin(phase));
    };
    // The gaze toward the focus from (x, y).
    const auto toward = [this](double x, double y) {
        if (!m_config.focus) {
            return QPointF();
        }
        // The result has length 0.6 whatever the distance: a focus at (30, 40) seen from the
        // origin gives (0.36, 0.48). The lower limit avoids dividing by zero when the figure sits
        // on the focus.
        const QPointF d = *m_config.focus - QPointF(x, y);
        return 0.6 * d / std::max(length(d), 0.001);
    };
    // One figure-eight over the orbit every 5 s.
    const double a = 2 * pi * orbitT / 5 + 0.745;
    // The vertical swing runs at twice the horizontal rate, which makes the eight. At orbitT 0 the
    // default radii give an offset of about (75, 20). Using orbitT instead of t is what lets the
    // flight stop and resume in place.
    const double orbitX = m_config.orbitCenter.x() + m_config.orbitRadius.width() * std::sin(a);
    const double orbitY = m_config.orbitCenter.y() + m_config.orbitRadius.height() * std::sin(2 * a);

    // Fields a state does not name keep Pose's defaults. x and y are distances on the canvas and
    // so carry l; hand positions and gaze are in the figure's design units, which draw() scales
    // later.
    Pose p;
    switch (state) {
    case GlimmState::idle:
    case GlimmState::done:
        // The tilt takes twice as long as the bob, so the sway repeats every 5.2 s. The finished
        // state shares this pose; its jump, raised pencil and sparks are added by hop(),
        // heldPencil() and burst().
        p = {.x = 0,
             .y = 4 * l * std::sin(2 * pi * t / 2.6),
             .tilt = 0.05 * std::sin(2 * pi * t / 5.2),
             .flap = beat(6, 0.16),
             .flapAmplitude = 0.16,
             .flapRate = 6,
             .handX = 7,
             .handY = -0.5,
             .pencilAngle = 0.55 + 0.02 * std::sin(2 * pi * t / 2.6),
             .grip = 0.41};
        break;
    case GlimmState::resting:
        p = {.x = m_config.restOffset.x(),
             .y = m_config.restOffset.y() + l * std::sin(2 * pi * t / 2.6),
             .tilt = 0.12,
             .flap = beat(1.2, 0.06),
             .flapAmplitude = 0.06,
             .flapRate = 1.2,
             .glow = 0.9,
             .fold = 0.3,
             .nod = 0.15,
             .handX = 7,
             .handY = -0.5,
             .pencilAngle = 0.55,
             .grip = 0.41};
        break;
    case GlimmState::listening: {
        const QPointF look = toward(orbitX, orbitY);
        // cos(a) has the sign of the horizontal speed, so the figure leans the way it is flying
        // and stands upright at the turning points.
        p = {.x = orbitX,
             .y = orbitY,
             .tilt = 0.14 * std::cos(a),
             .flap = beat(10, 0.26),
             .flapAmplitude = 0.26,
             .flapRate = 10,
             .glow = 1 + 0.35 * m_frame.level,
             .lookX = look.x(),
             .lookY = look.y(),
             .handX = 7.8,
             .handY = -2.6,
             .pencilAngle = listeningPencilAngle + 0.06 * std::sin(5 * pi * t),
             .grip = 0.29};
        break;
    }
    case GlimmState::paused: {
        // The same orbit point as while listening. With orbitT standing still, the figure hovers
        // where the recording was paused instead of jumping.
        const QPointF look = toward(orbitX, orbitY);
        p = {.x = orbitX,
             .y = orbitY,
             .flap = beat(2.5, 0.12),
             .flapAmplitude = 0.12,
             .flapRate = 2.5,
             .lookX = look.x(),
             .lookY = look.y(),
             .handX = 7,
             .handY = -0.5,
             .pencilAngle = 0.55,
             .grip = 0.41};
        break;
    }
    case GlimmState::writing: {
        // Hand, angle and grip come from one calculation, so the tip follows the stroke that also
        // drives the nod.
        const PencilPose pencil = writingPencil(t);
        p = {.y = 0.8 * l * std::sin(2 * pi * t / 3),
             .tilt = -0.2,
             .flap = beat(3, 0.1),
             .flapAmplitude = 0.1,
             .flapRate = 3,
             .nod = 0.35 * pencilStroke(t).nod,
             .lookX = -0.45,
             .lookY = 0.4,
             .handX = pencil.handX,
             .handY = pencil.handY,
             .pencilAngle = pencil.angle,
             .grip = pencil.grip};
        break;
    }
    case GlimmState::error:
        // Nothing here depends on t or orbitT, so the figure stands still once the blend into this
        // state is over.
        p = {.y = 4 * l,
             .tilt = 0.5,
             .glow = 0.8,
             .opacity = 0.7,
             .fold = 1,
             .nod = 1,
             .lookX = 0.2,
             .lookY = 0.5,
             .handX = 4.2,
             .handY = 0.5,
             .pencilAngle = -1.25,
             .grip = 0.22};
        break;
    }
    return p;
}

GlimmRenderer::Pose GlimmRenderer::blendedPose(double t, double since, double orbitT) const
{
    const Pose current = pose(m_frame.state, t, orbitT);
    double progress = since / 0.7;
    // Leaving rest is tested first and takes 0.5 s, even when the new state is the error; other
    // changes to the error take 0.6 s and the rest 0.7 s.
    if (m_frame.previous == GlimmState::resting) {
        progress = 2 * since;
    } else if (m_frame.state == GlimmState::error) {
        progress = since / 0.6;
    }
    // A negative since, as before a delayed celebration or for a spark older than the state
    // change, gives 0 and therefore the previous pose. Both poses are taken at the same t, so the
    // old movement goes on while it fades out.
    const double blend = smoothstep(progress);
    Pose result = blend < 1 ? Pose::mix(pose(m_frame.previous, t, orbitT), current, blend) : current;

    // Applied after the blend, so the lean is measured from where the figure really is. At lean 1
    // the gaze is exactly 0.6 toward the focus and the body tilts by 0.15 rad more to that side; a
    // focus straight above or below counts as right.
    if (m_frame.lean > 0 && m_config.focus && m_frame.state != GlimmState::error) {
        const QPointF d = *m_config.focus - QPointF(result.x, result.y);
        const QPointF u = d / std::max(length(d), 0.001);
        result.tilt += m_frame.lean * (u.x() < 0 ? -0.15 : 0.15);
        result.lookX += (0.6 * u.x() - result.lookX) * m_frame.lean;
        result.lookY += (0.6 * u.y() - result.lookY) * m_frame.lean;
    }
    return result;
}

GlimmRenderer::Hop GlimmRenderer::hop() const
{
    const double s = m_frame.sinceChange;
    if (m_frame.state != GlimmState::done || m_frame.reduceMotion || s < 0 || s >= 0.75) {
        return {};
    }
    // Each phase starts with the scales the last one ended on, so the jump has no jerk: 1.03 by
    // 0.9 after the crouch, 0.98 by 1.04 at the top and 1 by 1 on touching down.
    const double height = 12 * unit();
    if (s < 0.08) { // crouch
        const double a = smoothstep(s / 0.08);
        return {0, 1 + 0.03 * a, 1 - 0.1 * a};
    }
    if (s < 0.26) { // rise
        const double u = (s - 0.08) / 0.18;
        // Fast at first and slowing toward the top, like a real leap. At s = 0.17, u is 0.5 and a
        // is 0.75, so the figure is at three quarters of its height.
        const double a = 1 - (1 - u) * (1 - u);
        return {-height * a, 1.03 - 0.05 * a, 0.9 + 0.14 * a};
    }
    if (s < 0.42) { // fall
        const double u = (s - 0.26) / 0.16;
        return {-height * (1 - u * u), 0.98 + 0.02 * u, 1.04 - 0.04 * u};
    }
    // Landing squash, then settling back.
    const double c = s < 0.51 ? std::min((s - 0.42) / 0.03, 1.0) : 1 - smoothstep((s - 0.51) / 0.24);
    // c grows from 0 to 1 within 0.03 s of landing and holds until 0.51 s, where the figure is
    // 1.06 wide and 0.93 high, then eases to 0 by 0.75 s.
    return {0, 1 + 0.06 * c, 1 - 0.07 * c};
}

GlimmRenderer::Stroke GlimmRenderer::pencilStroke(double t)
{
    // One line every 1.45 s: 1.2 s writing left to right, 0.25 s back with
    // the pencil lifted and the head nodding.
    const double p = wrapped(t, 1.45);
    if (p < 1.2) {
        // Crosses from x = -3 to 3 with a small wiggle of three waves a second; at p = 0.6 the tip
        // is in the middle of the line.
        return {{p / 1.2 * 6 - 3, 0.5 * std::sin(6 * pi * p)}, 0};
    }
    // Stretches the 0.25 s of the return to 0..1. Lift and nod peak together halfway, and x
    // arrives at -3, where the next line begins.
    const double u = (p - 1.2) * 4;
    return {{3 - 6 * smoothstep(u), -2 * std::sin(pi * u)}, std::sin(pi * u)};
}

GlimmRenderer::PencilPose GlimmRenderer::writingPencil(double t) const
{
    // The tip traces the whole stroke while the hand follows at 35 %.
    const QPointF o = pencilStroke(t).offset;
    // With the stroke at its centre the hand is at (7.6, -1.2) and the tip at (3, 14), about 15.9
    // apart, which gives an angle near 0.29 rad.
    const QPointF hand(0.35 * o.x() + 7.6, 0.35 * o.y() - 1.2);
    const QPointF tip(o.x() + 3, o.y() + 14);
    // The angle turns the pencil along d, and the grip leaves exactly the length of d between hand
    // and tip. If the pencil is shorter than that, the grip stops at 0 and the pencil is held by
    // its very end.
    const QPointF d = tip - hand;
    return {hand.x(), hand.y(), std::atan2(-d.x(), d.y()), std::max(0.0, 1 - length(d) / pencil().length)};
}

GlimmRenderer::PencilPose GlimmRenderer::heldPencil(const Pose& pose) const
{
    // Fixed poses for the still picture, with the same numbers as the error and idle states in
    // pose(). They skip both the writing stroke and the celebration.
    if (m_frame.reduceMotion) {
        return m_frame.state == GlimmState::error ? PencilPose{4.2, 0.5, -1.25, 0.22}
                                                  : PencilPose{7, -0.5, 0.55, 0.41};
    }
    const double s = m_frame.sinceChange;
    if (m_frame.state == GlimmState::done && s >= 0) {
        // Raised within 0.22 s, held until 0.8 s, lowered by 1.35 s.
        double k = 1;
        if (s < 0.22) {
            // Negative times were excluded above, so the pencil stays down until the celebration
            // starts. While being lowered, at s = 1.075, k is 0.5.
            k = smoothstep(s / 0.22);
        } else if (s >= 0.8) {
            k = 1 - smoothstep((s - 0.8) / 0.55);
        }
        if (k > 0) {
            // The compact figure raises its hand less far.
            const PencilPose raised = m_config.compact ? PencilPose{7.2, -4.6, compactRaisedAngle, 0.5}
                                                       : PencilPose{8.4, -8, raisedAngle, 0.41};
            return mixPencil(pencilOf(pose), raised, k);
        }
    }
    return pencilOf(pose);
}

double GlimmRenderer::blink(double t)
{
    // Closing in 60 ms, closed for 30 ms, opening in 70 ms.
    const auto closure = [](double e) {
        if (e < 0 || e > 0.16) {
            return 0.0;
        }
        if (e < 0.06) {
            return e / 0.06;
        }
        if (e < 0.09) {
            return 1.0;
        }
        return 1 - (e - 0.09) / 0.07;
    };
    // A blink every 4.5 s, moved by up to 0.85 s either way; one cycle in ten
    // blinks twice.
    const double n = std::floor(t / 4.5);
    double result = 0;
    // The next cycle is looked at too because its blink can come early: cycle 1 may start at 4.5 -
    // 0.85 = 3.65 s, while n is still 0. Each cycle's shift comes from hash(), so consecutive
    // frames agree on it, and the largest closure wins where blinks overlap.
    for (double c = n - 1; c <= n + 1; ++c) {
        const double start = 4.5 * c + (hash(12.9898 * c + 547.631) - 0.5) * 1.7;
        result = std::max(result, closure(t - start));
        if (hash(12.9898 * c + 704.097) < 0.1) {
            result = std::max(result, closure(t - start - 0.3));
        }
    }
    return result;
}

// MARK: Sparks

GlimmRenderer::Sparks GlimmRenderer::trail() const
{
    Sparks sparks;
    std::optional<TrailTiming> timing = trailTiming(m_frame.state);
    if (!timing) {
        return sparks;
    }
    if (m_config.decoration == DecorationLevel::calm) {
        // Half as many sparks, each living as long as before.
        timing->interval *= 2;
    }
    const double l = unit();
    const double time = m_frame.time;
    // Enough slots to cover one lifetime: listening needs 0.8 / 0.2 = 4, plus one, so no spark
    // disappears before its age runs out.
    const int slotCount = int(std::ceil(timing->life / timing->interval)) + 1;
    // Sparks are numbered by birth time since the epoch. A spark keeps its number k from frame to
    // frame, and with it the position, size and colour derived from k.
    const qint64 newest = qint64(std::floor(time / timing->interval));
    for (int i = 0; i < slotCount; ++i) {
        const qint64 k = newest - i;
        const double born = double(k) * timing->interval;
        const double age = time - born;
        if (age < 0 || age >= timing->life) {
            continue;
        }
        const double seed = 12.9898 * double(k);
        const double v = age / timing->life;
        // A louder voice leaves more sparks: a quarter of them in silence.
        if (m_frame.state == GlimmState::listening && hash(seed + 234.699) > 0.25 + 0.75 * m_frame.level) {
            // The threshold follows the current level: at 0.5 it is 0.625, so about five slots in
            // eight show a spark.
            continue;
        }
        // Sparks start where the figure was when they were born.
        const Pose q = blendedPose(born, m_frame.sinceChange - age, m_frame.orbitTime - age);
        // Going back by age can reach before the state change; blendedPose() then returns the
        // previous state's pose, so a spark is not dragged along by the change.
        const QPointF emitter = m_anchor + QPointF(q.x, q.y);
        QPointF centre;
        if (m_frame.state == GlimmState::writing) {
            // Finds the pencil's tip as the drawing does: along the pencil from the hand, scaled
            // and then turned with the body.
            const double ahead = (1 - q.grip) * pencil().length;
            const QPointF tip = QPointF(q.handX, q.handY) +
                                ahead * QPointF(-std::sin(q.pencilAngle), std::cos(q.pencilAngle));
            centre = emitter + rotated(tip * m_config.scale, q.tilt);
            // Scattered by up to 3 l to either side, then sinking evenly by the full writingDrift
            // over its life. The drift is in canvas points and is not multiplied by l.
            centre += QPointF(l * (hash(seed) - 0.5) * 6, m_config.writingDrift * v);
        } else {
            centre = emitter +
                     QPointF(l * (hash(seed) - 0.5) * 14, l * (10 * v + (hash(seed + 78.233) - 0.5) * 8 + 8));
        }
        // The base size is 2.2 to 4.2 l. It twinkles between 70 and 100 percent of that, with k
        // shifting the phase so that neighbours differ, and shrinks to half by the end.
        const double radius = l * (0.85 + 0.15 * std::sin(9 * time + double(k))) * (1 - 0.5 * v) *
                              (2 * hash(seed + 156.466) + 2.2);
        const QColor color = k % 2 != 0 ? QColor(Qt::white) : m_colors.sparkleGold;
        // Opacity starts at 0, rises over the first 15 percent of the life and then falls back to
        // 0, so sparks neither pop in nor cut off.
        sparks.append({centre, radius, 0, color, smoothstep(v / 0.15) * std::pow(1 - v, 1.5)});
    }
    return sparks;
}

GlimmRenderer::Sparks GlimmRenderer::burst(QPointF at) const
{
    Sparks sparks;
    if (m_frame.state != GlimmState::done) {
        return sparks;
    }
    const double l = unit();
    const int count = m_config.decoration == DecorationLevel::calm ? 5 : 8;
    for (int i = 0; i < count; ++i) {
        // Each spark leaves 20 ms after the one before and flies for 0.8 s.
        const double u = (m_frame.sinceChange - (0.08 + 0.02 * i)) / 0.8;
        // The eighth spark starts at 0.08 + 0.14 = 0.22 s and ends at 1.02 s, which is the limit
        // draw() and bounds() test. More sparks or a longer flight would need that limit raised in
        // both.
        if (u <= 0 || u >= 1) {
            continue;
        }
        const double direction = 2 * pi * i / count + 0.2;
        // Between 22 and 38 units from the centre, so the ring looks uneven.
        const double distance = 30 + 8 * (2 * hash(12.9898 * i + 391.165) - 1);
        const double out = 1 - std::pow(1 - u, 3);
        const QPointF centre = at + l * distance * out * QPointF(std::cos(direction), std::sin(direction)) +
                               QPointF(0, 6 * l * u * u);
        QColor color = i % 2 != 0 ? m_colors.sparkleWarm : m_colors.sparkleGold;
        // Spreads the accent colour around the ring instead of bunching it. For i from 0 to 7 the
        // values are 0, 0.3, 0.6, 0.9, 0.2, 0.5, 0.8 and 0.1, so a share of 0.25 colours sparks 0,
        // 4 and 7.
        if (double((3 * i) % 10) / 10 < m_style.burstAccentShare) {
            color = m_colors.burstAccent;
        }
        sparks.append(
            {centre, l * (3.8 - 1.4 * u), u * pi / 4, color, smoothstep(u / 0.1) * std::pow(1 - u, 1.5)});
    }
    return sparks;
}

// MARK: Drawing

void GlimmRenderer::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Pose pose = blendedPose(m_frame.time, m_frame.sinceChange, m_frame.orbitTime);
    const Hop jump = hop();
    const double l = unit();
    const QPointF position = m_anchor + QPointF(pose.x, pose.y);

    if (!m_frame.reduceMotion && m_config.decoration != DecorationLevel::minimal) {
        painter.save();
        if (m_colors.isDark) {
            // On a dark background sparks add light. The restore below ends this mode before the
            // figure is painted.
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
        }
        drawSparks(painter, trail());
        if (m_frame.state == GlimmState::done && m_frame.sinceChange < 1.02) {
            drawSparks(painter, burst(position - QPointF(0, 4 * l)));
        }
        painter.restore();
    }

    // The figure; the body bobs with each wing beat.
    painter.setOpacity(painter.opacity() * pose.opacity);
    // Done before scaling, so these offsets are in canvas points. A full beat of 0.26 moves the
    // body by half of l.
    painter.translate(position.x(), position.y() + jump.dy + pose.flap / 0.26 * 0.5 * l);
    painter.rotate(degrees(pose.tilt));
    painter.scale(m_config.scale, m_config.scale);
    if (m_config.glow) {
        // Drawn before the squash so that the glow stays round, which also lets drawGlow() copy
        // its cached picture.
        drawGlow(painter, pose.glow);
    }
    // Squash and stretch about the soles.
    painter.translate(0, 12);
    // The soles at y = 12 stay put: with a height of 0.9, a point at -21 moves to 12 - 33 * 0.9 =
    // -17.7.
    painter.scale(jump.sx, jump.sy);
    painter.translate(0, -12);
    drawFigure(painter, pose, heldPencil(pose));
    painter.restore();
}

QRectF GlimmRenderer::bounds() const
{
    const Pose pose = blendedPose(m_frame.time, m_frame.sinceChange, m_frame.orbitTime);
    const Hop jump = hop();
    const double l = unit();
    const QPointF position = m_anchor + QPointF(pose.x, pose.y);
    // The figure as draw() places it: a circle about the waist, which the
    // tilt leaves where it is; the squash about the soles stretches it at
    // most by its larger scale and moves it by the soles' offset.
    const QPointF waist(position.x(), position.y() + jump.dy + pose.flap / 0.26 * 0.5 * l);
    const double glow = m_config.glow ? m_colors.glow.radius * pose.glow : 0;
    const double squash = std::max({1.0, jump.sx, jump.sy});
    // Scaling about y = 12 moves the waist by 12 * (1 - sy), for example 1.2 units at 0.9, so that
    // much is added to the radius.
    const double reach = m_config.scale * (std::max(figureReach * squash, glow) + 12 * std::abs(jump.sy - 1));
    QRectF area(waist - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    // The same conditions as in draw(). A spark painted but not counted here would fall outside
    // the returned area.
    if (!m_frame.reduceMotion && m_config.decoration != DecorationLevel::minimal) {
        // A star's points lie on its unit circle, scaled by its radius.
        const auto addSparks = [&area](const Sparks& sparks) {
            for (const Spark& spark : sparks) {
                area |= QRectF(spark.centre - QPointF(spark.radius, spark.radius),
                               QSizeF(2 * spark.radius, 2 * spark.radius));
            }
        };
        addSparks(trail());
        if (m_frame.state == GlimmState::done && m_frame.sinceChange < 1.02) {
            addSparks(burst(position - QPointF(0, 4 * l)));
        }
    }
    // Antialiased edges and wide pens spill past the shapes.
    return area.adjusted(-3, -3, 3, 3);
}

void GlimmRenderer::drawFigure(QPainter& painter, const Pose& pose, const PencilPose& pencil) const
{
    // An opaque figure goes straight to the painter, which spares a layer the size of the whole
    // device.
    if (pose.opacity >= 0.999) {
        drawWings(painter, pose);
        drawBody(painter, pose, pencil);
        return;
    }
    // Faded as one picture: wings seen through the body would show where
    // they overlap.
    const QPaintDevice* device = painter.device();
    const qreal ratio = device->devicePixelRatioF();
    QImage layer(QSize(device->width(), device->height()) * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inside(&layer);
        inside.setRenderHints(painter.renderHints());
        // The layer takes over the transform, but not the opacity: its painter starts fully
        // opaque, and the fade is applied once when the layer is drawn.
        inside.setTransform(painter.transform());
        drawWings(inside, pose);
        drawBody(inside, pose, pencil);
    }
    painter.save();
    // The layer already contains the transformed figure; keeping the transform would move and
    // scale it a second time.
    painter.resetTransform();
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

void GlimmRenderer::drawSparks(QPainter& painter, const Sparks& sparks) const
{
    const QPainterPath& star = SparkleShape::unit();
    // Read once as the base, because setOpacity replaces the value instead of multiplying it.
    const double opacity = painter.opacity();
    for (const Spark& spark : sparks) {
        painter.save();
        painter.setOpacity(opacity * spark.opacity);
        painter.translate(spark.centre);
        painter.rotate(degrees(spark.rotation));
        painter.scale(spark.radius, spark.radius);
        painter.fillPath(star, spark.color);
        painter.restore();
    }
}

void GlimmRenderer::drawGlow(QPainter& painter, double scale) const
{
    const GlimmStyle::Glow& glow = m_colors.glow;
    const double strength = glowStrength(m_config.decoration);
    const double radius = scale * glow.radius;
    const QPointF centre(0, -2);
    const QColor inner = Palette::withOpacity(m_colors.glowInner, glow.innerAlpha * strength);
    const QColor middle = Palette::withOpacity(m_colors.glowOuter, glow.outerAlpha * strength);
    // The same hue at alpha 0, so the rim fades out without shifting toward another colour.
    const QColor outer = Palette::withOpacity(m_colors.glowOuter, 0);
    painter.save();
    if (glow.additive) {
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    const QTransform transform = painter.transform();
    if (keepsCircles(transform)) {
        const double ratio = painter.device()->devicePixelRatioF();
        const QImage& picture =
            glowPicture(inner, middle, outer, radius * std::hypot(transform.m11(), transform.m12()), ratio);
        // On whole device pixels: the copy is then a plain blend.
        const QPointF at = transform.map(centre) * ratio - QPointF(picture.width(), picture.height()) / 2;
        // The position is already in device pixels, so the picture is copied without scaling or
        // turning. Dividing by the ratio returns to the painter's units: at ratio 2, 101.3 rounds
        // to 101 and is drawn at 50.5.
        painter.resetTransform();
        painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())) / ratio, picture);
    } else {
        fillGlow(painter, centre, radius, inner, middle, outer);
    }
    painter.restore();
}

void GlimmRenderer::drawWings(QPainter& painter, const Pose& pose) const
{
    const GlimmStyle::Wing& upper = m_style.upperWing;
    const GlimmStyle::Wing& lower = m_style.lowerWing;
    const QPainterPath& shape =
        m_style.wingCut == GlimmStyle::WingCut::dragonfly ? GlimmPaths::dragonflyWing() : GlimmPaths::petal();
    // Wings look shorter at the ends of their beat.
    const double shortening = 1 - 0.22 * (pose.flapAmplitude / 0.26 * 0.5 + pose.flap * 0.5 / 0.26);
    // The fold moves each wing from its open angle at 0 to its folded angle at 1 and shortens it
    // as well. For a beat of 0.26, the shortening above runs from 1 at flap -0.26 to 0.78 at flap
    // 0.26.
    const double upperAngle = upper.angle + pose.fold * (upper.foldedAngle - upper.angle);
    const double upperLength = shortening * (1 - 0.15 * pose.fold) * upper.length;
    const double lowerAngle = lower.angle + pose.fold * (lower.foldedAngle - lower.angle);
    const double lowerLength = shortening * (1 - 0.2 * pose.fold) * lower.length;
    // Fast beats blur: ghost wings at both ends of the beat.
    const double blur = smoothstep((pose.flapRate - 7) / 1.5);

    const auto wing = [&](double angle, double length, double width, bool detailed) {
        painter.save();
        painter.rotate(degrees(angle));
        // The outline itself is resized instead of the painter, because a scaled painter would
        // stretch the vein and edge strokes along with the wing.
        const QPainterPath path = QTransform::fromScale(length, width).map(shape);
        QLinearGradient fill(0, 0, length, 0);
        fill.setColorAt(0, Palette::withOpacity(m_colors.wingTint, 0.55));
        fill.setColorAt(1, Palette::withOpacity(m_colors.wingTint, m_colors.wingTipAlpha));
        painter.fillPath(path, fill);
        if (detailed) {
            const QPen veinPen = roundPen(Palette::withOpacity(Qt::white, 0.45), m_style.veinWidth);
            for (const GlimmStyle::Vein& vein : m_style.veins) {
                // Veins leave the wing's middle line and bend to one side. Their positions are
                // fractions of length and width, so they follow the wing as it shortens.
                QPainterPath line(QPointF(vein.start * length, 0));
                line.quadTo(vein.control * length, vein.lateral * width, vein.end * length,
                            vein.lateral * width);
                painter.strokePath(line, veinPen);
            }
            painter.strokePath(path, plainPen(m_colors.wingEdge, m_colors.wingEdgeWidth));
        }
        painter.restore();
    };

    const double opacity = painter.opacity();
    for (const double side : {-1.0, 1.0}) {
        painter.save();
        painter.translate(1.5 * side, -6);
        // Mirrors the left side, so one set of angles serves both. The shift to the wing's root
        // comes first and already carries its own sign.
        painter.scale(side, 1);
        // Listening beats at 10 Hz and gets the full blur, idling at 6 Hz none. A blend between
        // the two passes through the rates, so the ghosts fade in.
        if (blur > 0.01) {
            painter.setOpacity(opacity * 0.27 * blur);
            for (const double offset : {-pose.flapAmplitude, pose.flapAmplitude}) {
                // Lower wings swing 0.6 as far as the upper ones and are painted first, so the
                // upper wings overlap them.
                wing(lowerAngle - 0.6 * offset, lowerLength, lower.width, false);
                wing(upperAngle - offset, upperLength, upper.width, false);
            }
        }
        // The true wing drops to 45 percent at full blur, which lets the ghosts read as movement.
        painter.setOpacity(opacity * (1 - 0.55 * blur));
        wing(lowerAngle - 0.6 * pose.flap, lowerLength, lower.width, true);
        wing(upperAngle - pose.flap, upperLength, upper.width, true);
        painter.restore();
    }
}

void GlimmRenderer::drawBody(QPainter& painter, const Pose& pose, const PencilPose& pencil) const
{
    drawOutfit(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colors.cream);

    // The free arm; waving lifts it to about 2.2 rad and swings it at 1.2 Hz.
    const double base = m_frame.state == GlimmState::error ? 0.2 : 0.45;
    const double wave = m_frame.wave;
    // At wave 0 the arm rests at base; at 1 base cancels out, leaving 2.2 plus or minus 0.3 rad.
    // Values between lift the arm smoothly.
    const double armAngle = base + wave * (0.3 * std::sin(-2 * pi * 1.2 * m_frame.time) + 2.2 - base);
    painter.save();
    painter.translate(-3.2, -4.5);
    painter.rotate(degrees(armAngle));
    painter.drawPath(GlimmPaths::arm());
    painter.restore();
    if (wave > 0.01) {
        // The end of the arm, 5.1 from the shoulder, turned by the same angle. The palm grows with
        // the wave, so it does not appear suddenly.
        const QPointF hand(-3.2 - 5.1 * std::sin(armAngle), -4.5 + 5.1 * std::cos(armAngle));
        painter.drawEllipse(hand, 1.2 * wave, 1.2 * wave);
    }

    // Painted before the arm and hand so that the fingers close over the pencil.
    drawPencil(painter, pencil);

    // The pencil arm reaches from the shoulder to the hand.
    const QPointF shoulder(3.2, -4.5);
    // The arm is built to measure in each frame because the hand moves: for the idle hand at (7,
    // -0.5) the reach is (3.8, 4), about 5.5 long. Its length never goes below 3.
    const QPointF reach = QPointF(pencil.handX, pencil.handY) - shoulder;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colors.cream);
    painter.save();
    painter.translate(shoulder);
    painter.rotate(degrees(std::atan2(-reach.x(), reach.y())));
    painter.drawPath(
        ContinuousCorners::roundedRect(QRectF(-0.75, -0.4, 1.5, std::max(3.0, length(reach)) + 0.4), 0.75));
    painter.restore();
    painter.drawEllipse(QPointF(pencil.handX, pencil.handY), 1.4, 1.4);

    drawHead(painter, pose);
}

void GlimmRenderer::drawOutfit(QPainter& painter) const
{
    const QPen outline = plainPen(Palette::withOpacity(Qt::white, 0.35), 0.6);
    // The dress covers the legs, so none are drawn with it.
    if (m_style.outfit == GlimmStyle::Outfit::bellDress) {
        QRadialGradient fill(QPointF(0, 1), 13);
        fill.setColorAt(0, m_colors.outfitTop);
        fill.setColorAt(0.75, m_colors.outfitBottom);
        fill.setColorAt(1, Palette::withOpacity(m_colors.outfitBottom, 0.75));
        painter.fillPath(GlimmPaths::dress(), fill);
        painter.strokePath(GlimmPaths::dress(), outline);
        return;
    }
    for (const double x : {-2.0, 2.0}) {
        painter.save();
        painter.translate(x, 0);
        painter.fillPath(GlimmPaths::leg(), m_colors.cream);
        painter.fillPath(GlimmPaths::boot(), m_colors.trim);
        painter.restore();
    }
    // Over the legs and under the tunic, whose hem hides the upper edge.
    painter.fillPath(GlimmPaths::shorts(), m_colors.trim);
    QLinearGradient fill(0, -5.5, 0, 7.2);
    fill.setColorAt(0, m_colors.outfitTop);
    fill.setColorAt(1, m_colors.outfitBottom);
    painter.fillPath(GlimmPaths::tunic(), fill);
    painter.fillPath(GlimmPaths::belt(), m_colors.belt);
    painter.fillPath(GlimmPaths::buckle(), m_colors.gold);
    // Stroked last so that the line also runs over the ends of the belt.
    painter.strokePath(GlimmPaths::tunic(), outline);
}

void GlimmRenderer::drawPencil(QPainter& painter, const PencilPose& pencil) const
{
    const PencilPaths& paths = this->pencil();
    painter.save();
    painter.translate(pencil.handX, pencil.handY);
    painter.rotate(degrees(pencil.angle));
    // Slides the pencil until the held point lies on the hand. A grip of 0.41 leaves 59 percent of
    // the length toward the tip, as trail() and writingPencil() assume.
    painter.translate(0, -pencil.grip * paths.length);
    painter.fillPath(paths.wood, GlimmColors::pencilWood());
    painter.fillPath(paths.lead, m_colors.faceInk);
    painter.fillPath(paths.body, m_colors.pencilBody);
    painter.fillPath(paths.facet, GlimmColors::pencilFacet());
    painter.fillPath(paths.band, GlimmColors::pencilBand());
    painter.fillPath(paths.eraser, GlimmColors::pencilEraser());
    painter.fillPath(paths.ferrule, GlimmColors::pencilFerrule());
    // Half a point on screen at any size.
    painter.strokePath(paths.outline,
                       plainPen(Palette::withOpacity(m_colors.faceInk, 0.25), 0.5 / m_config.scale));
    painter.restore();
}

void GlimmRenderer::drawHead(QPainter& painter, const Pose& pose) const
{
    const double nod = pose.nod;
    painter.save();
    // The head droops about the neck.
    painter.translate(0, -5.5);
    painter.rotate(degrees(0.1 * nod));
    // Undoes the shift to the neck and adds a little forward and downward movement. A full nod
    // turns the head by 0.1 rad, just under 6 degrees.
    painter.translate(0.4 * nod, 0.8 * nod + 5.5);

    if (m_style.hairCut == GlimmStyle::HairCut::capWithBun) {
        // Painted before the face, so the bun sits behind the head.
        painter.fillPath(GlimmPaths::bun(), m_colors.hair);
    }
    painter.fillPath(GlimmPaths::face(), m_colors.cream);
    painter.fillPath(m_style.hairCut == GlimmStyle::HairCut::tousled ? GlimmPaths::hairTousled()
                                                                     : GlimmPaths::hair(),
                     m_colors.hair);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(Qt::white, 0.25));
    painter.drawEllipse(m_style.hairShine);
    painter.save();
    painter.translate(m_style.hairClip);
    painter.scale(m_style.hairClipRadius, m_style.hairClipRadius);
    painter.fillPath(SparkleShape::unit(), m_colors.gold);
    painter.restore();

    // Eyes: open wide when upright, narrower as the head droops.
    const bool blinks = m_frame.state != GlimmState::error && !m_frame.reduceMotion;
    const double closure = blinks ? blink(m_frame.time) : 0;
    const double openHeight = 2.3 - 1.1 * nod;
    // Closing leaves a slit of 0.4 instead of nothing. With a full nod the open eye is 1.2 high,
    // and half closed it is 0.8.
    const double height = openHeight - (openHeight - 0.4) * closure;
    const double centreY = pose.lookY - 10.6 + 0.3 * (2.3 - openHeight);
    for (const double side : {-1.0, 1.0}) {
        const double centreX = pose.lookX + side * m_style.eyeX;
        painter.setBrush(m_colors.faceInk);
        painter.drawEllipse(QRectF(centreX - 0.85, centreY - height / 2, 1.7, height));
        // The glint goes once the eye is half shut or the head hangs low, when it would no longer
        // fit in the eye.
        if (closure < 0.5 && nod < 0.6) {
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(centreX + 0.4, centreY - 0.6), 0.45, 0.45);
        }
    }
    painter.setBrush(Palette::withOpacity(m_colors.peach, m_style.cheekAlpha));
    // Taking off half the width of 2.2 on both sides centres the cheeks on -cheekX and cheekX.
    for (const double x : {-m_style.cheekX - 1.1, m_style.cheekX - 1.1}) {
        painter.drawEllipse(QRectF(x, -9.3, 2.2, 1.4));
    }

    // Stays open for as long as the state lasts, not just during the jump. While sinceChange is
    // still negative the usual mouth is kept.
    if (m_frame.state == GlimmState::done && m_frame.sinceChange > 0.05) {
        painter.fillPath(GlimmPaths::mouthOpen(), m_colors.faceInk);
    } else {
        const QPainterPath& mouth = m_frame.state == GlimmState::error         ? GlimmPaths::mouthSad()
                                    : m_style.mouth == GlimmStyle::Mouth::grin ? GlimmPaths::mouthGrin()
                                                                               : GlimmPaths::mouthSmile();
        painter.strokePath(mouth, roundPen(m_colors.faceInk, 0.6));
    }
    painter.restore();
}

} // namespace jg
