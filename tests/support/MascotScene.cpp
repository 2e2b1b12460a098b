/*
 * Turns a shot, meaning a state with its look and moment, into a drawn picture and a matching file
 * name. render() prepares an image and hands it to paint(), which derives the frame and the
 * configuration from the shot and passes both to the view's drawing. No state is kept here between
 * calls.
 */
#include "MascotScene.h"

#include "JournalGlimm/Mascot/GlimmView.h"

#include <QPainter>

namespace jg::test {

QSize MascotScene::size()
{
    return {112, 104};
}

double MascotScene::defaultTime(GlimmState state)
{
    // Moments with a spark of the trail in flight, the hop in the air and
    // the eyes open.
    switch (state) {
    case GlimmState::idle:
        return 0.45;
    case GlimmState::resting:
        return 0.5;
    case GlimmState::writing:
        return 0.9;
    case GlimmState::done:
        return 0.3;
    case GlimmState::listening:
    // Listed by name instead of under a default label, so that the compiler can warn when a new
    // state has no case.
    case GlimmState::paused:
    case GlimmState::error:
        break;
    }
    return 1.0;
}

GlimmFrame MascotScene::frame(const Shot& shot)
{
    // A time of 0 set by the caller is kept; the default applies only when no time is set.
    const double time = shot.time.value_or(defaultTime(shot.state));
    // One moment feeds three clocks, as if the state had begun at zero: an idle shot without a
    // time gets 0.45 for time, sinceChange and orbitTime.
    return {.state = shot.state,
            .previous = shot.state,
            .time = time,
            .sinceChange = time,
            .orbitTime = time,
            .level = shot.level};
}

GlimmConfig MascotScene::config(const Shot& shot)
{
    return {.anchor = {0.5, 0.55},
            .orbitCenter = {0, 0},
            .orbitRadius = {14, 4},
            .writingDrift = 24,
            .restOffset = {0, 4},
            .scale = 1.4,
            .glow = true,
            .compact = false,
            .character = shot.character,
            .decoration = shot.decoration};
}

void MascotScene::paint(QPainter& painter, const Shot& shot, const QSizeF& canvas)
{
    GlimmView::drawFrame(painter, canvas, frame(shot), config(shot), shot.scheme == ColorScheme::dark);
}

QImage MascotScene::render(const Shot& shot)
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill leftovers would show wherever the
    // mascot is not drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, shot, size());
    return image;
}

QString MascotScene::fileName(const Shot& shot)
{
    QStringList parts{GlimmStates::caseName(shot.state), GlimmCharacters::rawValue(shot.character)};
    // A playful shot joins three parts and another decoration four, which keeps their names apart.
    // Time and level are not in the name, so shots that differ just in those share one.
    if (shot.decoration != DecorationLevel::playful) {
        parts.append(DecorationLevels::rawValue(shot.decoration));
    }
    parts.append(ColorSchemes::rawValue(shot.scheme));
    return parts.join(QLatin1Char('-')) + QStringLiteral(".png");
}

} // namespace jg::test
