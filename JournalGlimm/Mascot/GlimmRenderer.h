#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Mascot/GlimmColors.h"
#include "JournalGlimm/Mascot/GlimmConfig.h"
#include "JournalGlimm/Mascot/GlimmFrame.h"
#include "JournalGlimm/Mascot/GlimmStyle.h"

#include <array>
#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace jg {

struct PencilPaths;

// Draws one frame of the companion: a small winged figure holding a pencil.
// Built per frame from the frame's inputs, the caller's layout, the anchor
// point in the canvas, the resolved colours and the companion's look, and
// kept by no one. Every movement is a pure function of the frame's times and
// a deterministic sine hash, so equal inputs always give the same picture;
// the public functions return the numbers the picture is drawn from.
//
// View space is the canvas in points, y downward: the anchor, the pose's x
// and y, the hop, the trail and the burst live there. Figure space is in
// design units, y downward, origin at the waist; one unit is config.scale
// points. Offsets in view space that grow with the figure are multiplied by
// l = config.scale / 1.4.
class GlimmRenderer {
public:
    // The whole body language of one instant; every field blends linearly.
    struct Pose {
        double x = 0;             // offset from the anchor, points
        double y = 0;             //
        double tilt = 0;          // rotation of the whole figure, radians
        double flap = 0;          // current wing-beat angle, radians
        double flapAmplitude = 0; // radians
        double flapRate = 0;      // Hz
        double glow = 1;          // multiplier of the glow's radius
        double opacity = 1;       // of wings and body
        double fold = 0;          // wings: 0 open … 1 folded
        double nod = 0;           // head: 0 upright … 1 drooped
        double lookX = 0;         // gaze offset, design units
        double lookY = 0;         //
        double handX = 0;         // the pencil hand, design units
        double handY = 0;         //
        double pencilAngle = 0;   // radians, 0 points down
        double grip = 0;          // share of the pencil behind the hand

        static Pose mix(const Pose& from, const Pose& to, double t);

        bool operator==(const Pose&) const = default;
    };

    // Where the pencil is held: the back end lies grip × L behind the hand
    // along the pencil, the tip (1 − grip) × L ahead.
    struct PencilPose {
        double handX = 0;
        double handY = 0;
        double angle = 0;
        double grip = 0;

        bool operator==(const PencilPose&) const = default;
    };

    // The jump of a celebration: a lift and a squash about the soles.
    struct Hop {
        double dy = 0;
        double sx = 1;
        double sy = 1;

        bool operator==(const Hop&) const = default;
    };

    // The writing hand's offset on its line and the head's nod.
    struct Stroke {
        QPointF offset;
        double nod = 0;
    };

    // One four-point star of the trail or the burst, in view space.
    struct Spark {
        QPointF centre;
        double radius = 0;
        double rotation = 0; // radians
        QColor color;
        double opacity = 0;
    };
    // At most eight (the burst); the trail draws at most five.
    struct Sparks {
        std::array<Spark, 8> items;
        int count = 0;

        void append(const Spark& spark) { items[std::size_t(count++)] = spark; }
        const Spark* begin() const { return items.data(); }
        const Spark* end() const { return items.data() + count; }
    };

    GlimmRenderer(const GlimmFrame& frame, const GlimmConfig& config, QPointF anchor,
                  const GlimmColors& colors, const GlimmStyle& style);

    // The time base of every mascot in the process: the instant of the first
    // call, whoever makes it. GlimmFrame::time counts from here.
    static ModelClock::Instant epoch(ModelClock::Instant now);

    // fract(sin(v) × 43758.5453), in [0, 1).
    static double hash(double v);
    // u²(3 − 2u) after clamping u to 0…1.
    static double smoothstep(double u);

    // Draws the whole frame.
    void draw(QPainter& painter) const;
    // Where draw() can paint in the canvas: the figure with its glow, the
    // sparks of its trail and burst, and a margin for antialiasing. A view
    // repaints the union of two frames' bounds to move the figure.
    QRectF bounds() const;
    // How far from the waist, in design units, the figure's own parts reach
    // at most (wings, hair, pencil, boots), in any pose.
    static constexpr double figureReach = 36;

    // The pose of `state` at time `t`, flying the orbit at `orbitT`.
    Pose pose(GlimmState state, double t, double orbitT) const;
    // The frame's state blended from the previous one `since` seconds after
    // the change, with the lean toward the focus.
    Pose blendedPose(double t, double since, double orbitT) const;
    // The celebration's jump at the frame's sinceChange.
    Hop hop() const;
    static Stroke pencilStroke(double t);
    PencilPose writingPencil(double t) const;
    // The pencil actually drawn for `pose`.
    PencilPose heldPencil(const Pose& pose) const;
    // Eye closure at `t`, 0 open … 1 closed.
    static double blink(double t);
    // The trail's sparks of this frame, and the burst's around `at`.
    Sparks trail() const;
    Sparks burst(QPointF at) const;
    // The pencil in use: the short one in small slots.
    const PencilPaths& pencil() const;

private:
    double unit() const { return m_config.scale / 1.4; }
    void drawSparks(QPainter& painter, const Sparks& sparks) const;
    void drawGlow(QPainter& painter, double scale) const;
    void drawWings(QPainter& painter, const Pose& pose) const;
    void drawBody(QPainter& painter, const Pose& pose, const PencilPose& pencil) const;
    void drawOutfit(QPainter& painter) const;
    void drawPencil(QPainter& painter, const PencilPose& pencil) const;
    void drawHead(QPainter& painter, const Pose& pose) const;
    void drawFigure(QPainter& painter, const Pose& pose, const PencilPose& pencil) const;

    GlimmFrame m_frame;
    GlimmConfig m_config;
    QPointF m_anchor;
    GlimmColors m_colors;
    // One of the two presets, which live for the whole process.
    const GlimmStyle& m_style;
};

} // namespace jg
