// Painting the "Jump to…" palette over the real main window (offscreen, at
// its default size) while a query is typed letter by letter, over a
// generated journal of 2,000 entries: each keystroke waits for its results,
// then for the window's repaint. Figures:
//   - paint_median_ms / paint_max_ms: the time the window spends painting
//     (its update requests, from the window down) per keystroke;
//   - stall_max_ms: the longest the GUI thread went without serving a 4 ms
//     probe timer, beyond its 4 ms, while typing; busy_max_ms: the most
//     processor time the thread used between two of its ticks.
// Target: a median under 16 ms per keystroke (a frame), no stall of 50 ms.
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/EventLoopProbe.h"
#include "support/GeneratedJournal.h"
#include "support/LoadedModel.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <QWindow>

namespace {

using namespace jg;
using Clock = std::chrono::steady_clock;
using bench::runEventsFor;
using bench::runEventsUntil;

const QStringList queries{QStringLiteral("coffee morning"), QStringLiteral("zzzz"), QStringLiteral("#work")};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times the window's update requests (the repaint of everything dirty, and
// its flush to the screen) by delivering each one itself.
class PaintTimer final : public QObject {
public:
    explicit PaintTimer(QWidget& window) : m_window(window) { window.installEventFilter(this); }

    double painted = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || event->type() != QEvent::UpdateRequest || m_inside) {
            return false;
        }
        m_inside = true;
        const Clock::time_point start = Clock::now();
        static_cast<QObject&>(m_window).event(event);
        painted += millisecondsSince(start);
        ++paints;
        m_inside = false;
        return true;
    }

private:
    QWidget& m_window;
    bool m_inside = false;
};

void paintThePaletteOverTheWindow(benchmark::State& state)
{
    bench::application();
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = bench::loadedModel(fixture, state);
    if (!model) {
        return;
    }
    AppModelProbe::applyEntries(*model, GeneratedJournal::entries(int(state.range(0))));
    MainWindow window(*model);
    window.resize(MainWindow::defaultSize);
    window.show();
    if (!runEventsUntil(
            [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); })) {
        state.SkipWithError("the window was not shown");
        return;
    }
    runEventsFor(1000);

    QList<double> paints;
    double longestStall = 0;
    double busiest = 0;
    for (auto _ : state) {
        model->setShowingCommandPalette(true);
        CommandPaletteViewModel* palette = nullptr;
        if (!runEventsUntil([&] {
                palette = CommandPaletteViewModel::current();
                return palette != nullptr && palette->isAttached() && palette->indexReady();
            })) {
            state.SkipWithError("the palette did not open");
            return;
        }
        // The entrance settles first.
        runEventsFor(400);
        PaintTimer timer(window);
        bench::StallProbe probe(4);
        probe.start();
        for (const QString& query : queries) {
            for (qsizetype length = 1; length <= query.size(); ++length) {
                const QString typed = query.left(length);
                timer.painted = 0;
                timer.paints = 0;
                palette->setQuery(typed);
                if (!runEventsUntil([&] { return palette->resultsQuery() == typed; })) {
                    state.SkipWithError("a keystroke's results never came");
                    return;
                }
                // What the results changed is painted by the next update requests.
                runEventsFor(60);
                paints.append(timer.painted);
            }
            palette->setQuery(QString());
            runEventsFor(100);
        }
        longestStall = std::max(longestStall, probe.stop());
        busiest = std::max(busiest, probe.busiest());
        model->setShowingCommandPalette(false);
        runEventsFor(300);
    }
    std::sort(paints.begin(), paints.end());
    state.counters["keystrokes"] = double(paints.size());
    if (!paints.isEmpty()) {
        state.counters["paint_median_ms"] = paints[paints.size() / 2];
        state.counters["paint_max_ms"] = paints.last();
    }
    state.counters["stall_max_ms"] = longestStall;
    state.counters["busy_max_ms"] = busiest;
}
BENCHMARK(paintThePaletteOverTheWindow)->Arg(2'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
