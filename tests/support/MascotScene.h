#pragma once

#include "JournalGlimm/Mascot/GlimmConfig.h"
#include "JournalGlimm/Mascot/GlimmFrame.h"
#include "JournalGlimm/Style/ColorScheme.h"

#include <optional>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

namespace jg::test {

// The mascot as the reference pictures and the render tool show it: one
// state at an exact moment, in a small canvas of its own, drawn through the
// view's own frame drawing in the palette's current style.
namespace MascotScene {

struct Shot {
    GlimmState state = GlimmState::idle;
    GlimmCharacter character = GlimmCharacter::luna;
    DecorationLevel decoration = DecorationLevel::playful;
    ColorScheme scheme = ColorScheme::light;
    // Seconds since the state began (and since the epoch); none picks a
    // moment that shows the state well.
    std::optional<double> time;
    double level = 0.6;
};

QSize size();
double defaultTime(GlimmState state);
GlimmFrame frame(const Shot& shot);
GlimmConfig config(const Shot& shot);
void paint(QPainter& painter, const Shot& shot, const QSizeF& canvas);
// The shot on a transparent canvas.
QImage render(const Shot& shot);
// "<state>-<character>-<appearance>.png", with the decoration after the
// companion unless it is playful.
QString fileName(const Shot& shot);

} // namespace MascotScene

} // namespace jg::test
