/*
 * Computes a frame's geometry first and draws it afterwards, keeping no state between frames.
 * shapes() yields either the single still bar or the sliding row with its line, and paint() tells
 * the two apart by stillBar. The row's left, right and centerY serve both, so bars, clip and
 * gradients line up.
 */
#include "JournalGlimm/Home/WaveRenderer.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

constexpr int barsShown = WaveSnapshot::barsShown;
constexpr double span =
    WaveRenderer::barPitch * barsShown - (WaveRenderer::barPitch - WaveRenderer::barWidth);
// The row slides left by one pitch per 0.1 s of active time between bars.
constexpr double slideSpeed = WaveRenderer::barPitch / 0.1;
constexpr double tallestBar = 66;
constexpr double stillBarHeight = 8;
constexpr double stillBarShortest = 24;
// The live line fades out over this much at each end.
constexpr double lineFade = 24;

// The gradient spans the whole row, not each bar, so a bar takes its colour from where it stands
// and gains strength towards the right.
QLinearGradient barShading(const WaveRenderer::Shapes& shapes, const WaveRenderer::Colors& colors)
{
    QLinearGradient shading(QPointF(shapes.left, shapes.centerY), QPointF(shapes.right, shapes.centerY));
    shading.setColorAt(0, Palette::withOpacity(colors.peach, 0.2));
    shading.setColorAt(1, colors.record);
    return shading;
}

QPainterPath barsPath(const QList<WaveRenderer::Bar>& bars)
{
    QPainterPath path;
    for (const WaveRenderer::Bar& bar : bars) {
        path.addPath(ContinuousCorners::roundedRect(bar.rect, bar.radius));
    }
    return path;
}

QList<QPointF> liveLine(const WaveSnapshot& snapshot, double left, double right, double centerY)
{
    // Its amplitude grows from 1 px at silence to 15 px at full level.
    const double amplitude = 1 + 14 * std::clamp(snapshot.level, 0.0, 1.0);
    QList<QPointF> points;
    points.reserve(qsizetype(span / 3) + 2);
    // The extra 0.5 keeps the point at the right edge when rounding pushes x just past it: 381 / 3
    // steps give 128 points.
    for (double x = left; x <= right + 0.5; x += 3) {
        // The sines peak at 1 and 0.35, so dividing by 1.35 keeps the line within its amplitude.
        const double wave =
            (std::sin(2.2 * snapshot.time + x / 22) + 0.35 * std::sin(3.4 * snapshot.time + x / 13)) / 1.35;
        points.append(QPointF(x, centerY + amplitude * wave));
    }
    return points;
}

} // namespace

WaveRenderer::Shapes WaveRenderer::shapes(const WaveSnapshot& snapshot, const QSizeF& size)
{
    Shapes shapes;
    shapes.left = (size.width() - span) / 2;
    shapes.right = shapes.left + span;
    shapes.centerY = size.height() / 2;
    const double cy = shapes.centerY;
    if (snapshot.still) {
        // Level 0 gives 24 px, 0.5 gives 0.5 × 357 + 24 = 202.5 px, and 1 fills the row.
        const double width =
            std::clamp(snapshot.level, 0.0, 1.0) * (span - stillBarShortest) + stillBarShortest;
        shapes.stillBar =
            Bar{QRectF(size.width() / 2 - width / 2, cy - stillBarHeight / 2, width, stillBarHeight),
                stillBarHeight / 2};
        return shapes;
    }
    for (int j = 0; j < barsShown; ++j) {
        // The newest bar is last in the array: j = 63 has age 0.
        const int age = barsShown - 1 - j;
        // Slots this recording never filled stay empty.
        if (age >= snapshot.barCount) {
            continue;
        }
        // At 60 px a second a bar has moved 6 px after 0.1 s, which is where it stands once a
        // newer bar raises its age by one, so the row does not jump.
        const double x = shapes.right - barPitch * age - slideSpeed * snapshot.sinceBar - barWidth;
        // The oldest of 64 bars starts at the left edge and is wholly past it after 0.05 s.
        if (x + barWidth <= shapes.left) {
            continue;
        }
        const double height = double(snapshot.bars[std::size_t(j)]) * tallestBar;
        if (height < quietBelow) {
            // A slow shimmer travels along the quiet dots.
            const double dot = 2 + 1.5 * (0.5 + 0.5 * std::sin(std::numbers::pi * snapshot.time - x / 40));
            // The dot's height swings between 2 and 3.5 px, whatever the bar's own level.
            shapes.quiet.append({QRectF(x, cy - dot / 2, barWidth, dot), 1});
        } else {
            shapes.loud.append({QRectF(x, cy - height / 2, barWidth, height), barWidth / 2});
        }
    }
    shapes.line = liveLine(snapshot, shapes.left, shapes.right, cy);
    return shapes;
}

void WaveRenderer::paint(QPainter& painter, const Shapes& shapes, const Colors& colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient shading = barShading(shapes, colors);
    if (shapes.stillBar) {
        painter.fillPath(ContinuousCorners::roundedRect(shapes.stillBar->rect, shapes.stillBar->radius),
                         shading);
        painter.restore();
        return;
    }
    const QRectF window = painter.window();
    // Cuts off the part of a bar that has slid past the left edge.
    painter.setClipRect(QRectF(shapes.left, window.top(), shapes.right - shapes.left, window.height()));
    painter.fillPath(barsPath(shapes.loud), shading);
    const double opacity = painter.opacity();
    // Multiplied, so an opacity the caller has set still counts.
    painter.setOpacity(opacity * 0.5);
    painter.fillPath(barsPath(shapes.quiet), shading);
    painter.setOpacity(opacity);

    if (shapes.line.size() > 1) {
        QPainterPath path(shapes.line.first());
        for (qsizetype i = 1; i < shapes.line.size(); ++i) {
            path.lineTo(shapes.line.at(i));
        }
        const double width = shapes.right - shapes.left;
        QLinearGradient fade(QPointF(shapes.left, shapes.centerY), QPointF(shapes.right, shapes.centerY));
        fade.setColorAt(0, Palette::withOpacity(colors.line, 0));
        // Stops are fractions of the row: 24 / 381 is about 0.063. They stay in order only while
        // the row is wider than 48 px.
        fade.setColorAt(lineFade / width, Palette::withOpacity(colors.line, 0.45));
        fade.setColorAt(1 - lineFade / width, Palette::withOpacity(colors.line, 0.45));
        fade.setColorAt(1, Palette::withOpacity(colors.line, 0));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QBrush(fade), 1));
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace jg
