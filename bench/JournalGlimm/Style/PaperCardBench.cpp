// Painting paper cards: a window's sidebar repaints its entry rows on every
// scroll step, so a frame of 200 entry-row cards (shadow on) must paint in
// under 4 ms once their shadows are cached. The second benchmark is the
// one-time cost of a shadow of a new size (a window being resized).
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>

namespace {

using namespace jg;

constexpr QSize window(1040, 680);
constexpr QSizeF entryRow(272, 64);
constexpr int cardsPerFrame = 200;

void paintFrame(QImage& image, const PaperCard::Look& look, bool dark)
{
    QPainter painter(&image);
    // A grid of 3 × 9 rows across the window, painted over and over.
    for (int i = 0; i < cardsPerFrame; ++i) {
        const int slot = i % 27;
        const QRectF card(QPointF(24 + (slot % 3) * 336, 16 + (slot / 3) * 74), entryRow);
        PaperCard::paintBackground(painter, card, look, dark);
        PaperCard::paintBorder(painter, card, look, dark);
    }
}

void BM_PaintEntryRowCards(benchmark::State& state)
{
    const bool dark = state.range(0) != 0;
    Palette::setStyle(AppStyle::paper);
    const PaperCard::Look row{10, true, PaperElevation::row};
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::paperDeep().resolve(dark));
    paintFrame(image, row, dark); // warms the shadow cache
    for (auto _ : state) {
        paintFrame(image, row, dark);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cards"] = cardsPerFrame;
    state.SetLabel(dark ? "dark" : "light");
}
BENCHMARK(BM_PaintEntryRowCards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FirstPaintOfAPageCardOfANewSize(benchmark::State& state)
{
    const bool dark = state.range(0) != 0;
    const PaperCard::Look page{14, true, PaperElevation::page};
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    int width = 600;
    for (auto _ : state) {
        // Each size is new to the cache, as while a window is being resized.
        PaperCard::paintBackground(painter, QRectF(40, 40, ++width % 400 + 400, 420), page, dark);
    }
    state.SetLabel(dark ? "dark" : "light");
}
BENCHMARK(BM_FirstPaintOfAPageCardOfANewSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
