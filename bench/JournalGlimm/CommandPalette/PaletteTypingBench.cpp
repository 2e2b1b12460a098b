// Typing into the palette on screen (offscreen) over a generated journal of
// 2,000 and 10,000 entries: ten queries letter by letter, each keystroke
// waited for until its results are on screen. Two figures per size:
//   - stall_max_ms: the longest the GUI thread went without serving a 5 ms
//     probe timer, beyond its 5 ms, from the opening to the last result;
//   - latency_p95_ms / latency_max_ms: keystroke to the end of publishing,
//     as the view model's timing of each applied result set says.
// Target at 2,000 entries on two cores: no stall over 50 ms, p95 latency
// under 40 ms. One opening before the measure makes what the process's
// first keystroke would make (fonts, glyphs, shared tables).
#include "JournalGlimm/CommandPalette/CommandPaletteView.h"
#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"
#include "support/LoadedModel.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using namespace jg;
using Clock = std::chrono::steady_clock;

const QStringList queries{"kopi",   "coffee morning", "#work",    "happy", "bahagia",
                          "12 oct", "last friday",    "settings", "café",  "xylophonist"};

// The longest gap between two ticks of a 5 ms timer, beyond its 5 ms.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - m_last).count() - 5;
            m_longest = std::max(m_longest, gap);
            m_last = now;
        });
    }
    void start()
    {
        m_last = Clock::now();
        m_longest = 0;
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

bool runEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 10'000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void typeIntoThePalette(benchmark::State& state)
{
    QApplication& application = bench::application();
    Q_UNUSED(application);
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = bench::loadedModel(fixture, state);
    if (!model) {
        return;
    }
    AppModelProbe::applyEntries(*model, GeneratedJournal::entries(int(state.range(0))));
    model->setShowingCommandPalette(true);

    // One opening outside the measure makes the fonts, glyphs and shared
    // tables a first keystroke of the process would make.
    {
        CommandPaletteView warmUp(*model);
        warmUp.resize(1040, 680);
        warmUp.show();
        warmUp.palette().setQuery(QStringLiteral("kopi"));
        runEventsUntil([&] { return warmUp.palette().resultsQuery() == QStringLiteral("kopi"); });
    }

    QList<double> latencies;
    double longestStall = 0;
    for (auto _ : state) {
        StallProbe probe;
        auto view = std::make_unique<CommandPaletteView>(*model);
        view->resize(1040, 680);
        view->show();
        CommandPaletteViewModel& palette = view->palette();
        if (!runEventsUntil([&] { return palette.indexReady(); })) {
            state.SkipWithError("the index was not built");
            return;
        }
        probe.start();
        for (const QString& query : queries) {
            for (qsizetype length = 1; length <= query.size(); ++length) {
                const QString typed = query.left(length);
                palette.setQuery(typed);
                if (!runEventsUntil([&] { return palette.resultsQuery() == typed; })) {
                    state.SkipWithError("a keystroke's results never came");
                    return;
                }
                if (palette.lastTiming() && !typed.trimmed().isEmpty()) {
                    latencies << palette.lastTiming()->latencyMilliseconds;
                }
            }
            palette.setQuery(QString());
        }
        longestStall = std::max(longestStall, probe.longest());
        view.reset();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["keystrokes"] = double(latencies.size());
    state.counters["stall_max_ms"] = longestStall;
    if (!latencies.isEmpty()) {
        state.counters["latency_p95_ms"] = latencies[qsizetype(0.95 * double(latencies.size() - 1))];
        state.counters["latency_max_ms"] = latencies.last();
    }
}
BENCHMARK(typeIntoThePalette)->Arg(2'000)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
