// One frame of the home page's mascot while the user speaks: the figure
// flying its orbit with motion-blurred wings, the glow swelling with the
// voice and the trail of sparks, into the 350 × 160 record area. It must stay
// under 2 ms (median, two cores) so that the record area with its rings, wave
// and mascot keeps well inside a frame at 30 frames a second. Colours are
// resolved per frame, as the view does.
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/Palette.h"

#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>

namespace {

using namespace jg;

void BM_DrawListeningFrameInTheRecordArea(benchmark::State& state)
{
    const bool dark = state.range(0) != 0;
    Palette::setStyle(AppStyle::paper);
    const GlimmConfig config{.anchor = {255.0 / 350, 0.625},
                             .orbitCenter = {-80, -18},
                             .orbitRadius = {118, 16},
                             .writingDrift = 70,
                             .focus = QPointF(-80, 80),
                             .restOffset = {-32, 8},
                             .scale = 1.4,
                             .glow = true,
                             .character = GlimmCharacter::luna,
                             .decoration = DecorationLevel::playful};
    QImage image(350, 160, QImage::Format_ARGB32_Premultiplied);
    double time = 40;
    for (auto _ : state) {
        time += 1.0 / 30;
        const GlimmFrame frame{.state = GlimmState::listening,
                               .previous = GlimmState::idle,
                               .time = time,
                               .sinceChange = time,
                               .orbitTime = time,
                               .level = 0.7,
                               .lean = 1};
        image.fill(Qt::transparent);
        QPainter painter(&image);
        GlimmView::drawFrame(painter, image.size(), frame, config, dark);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(dark ? "dark, additive glow and sparks" : "light");
}
BENCHMARK(BM_DrawListeningFrameInTheRecordArea)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
