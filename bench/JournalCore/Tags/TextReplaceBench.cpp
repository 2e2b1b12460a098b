// Journal-wide replace over 10,000 generated entries (about 1,500 characters
// of text each, one entry in eight with non-ASCII words): the preview plan of
// a common word and of a miss, with and without whole words and match case
// (target: under 250 ms on one core). Then the GUI-thread stall probe: the
// real controller plans the same journal in a model while a 5 ms timer on the
// GUI thread records the longest gap between its ticks (counter
// longest_gui_gap_ms; target: under 50 ms).
#include "JournalCore/Tags/TextReplace.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using namespace jg;

constexpr int entryCount = 10'000;

const QList<Entry>& journal()
{
    static const QList<Entry> entries = [] {
        QList<Entry> made = GeneratedJournal::entries(entryCount);
        for (Entry& entry : made) {
            entry.pipeline.stage = PipelineStage::done;
        }
        return made;
    }();
    return entries;
}

double averageTextLength()
{
    qint64 total = 0;
    for (const Entry& entry : journal()) {
        total += entry.displayText().size();
    }
    return double(total) / double(journal().size());
}

// Arguments: find text (0 common word, 1 miss), whole words, match case.
void planTheJournal(benchmark::State& state)
{
    const QString find = state.range(0) == 0 ? QStringLiteral("the") : QStringLiteral("xylophonist");
    const ReplaceQuery query(find, QStringLiteral("a"), state.range(2) != 0, state.range(1) != 0, true);
    const QList<Entry>& entries = journal();
    qint64 matches = 0;
    for (auto _ : state) {
        const ReplacePlan plan = TextReplace::plan(query, entries, 48);
        matches = plan.totalMatches();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    state.counters["average_text_chars"] = averageTextLength();
    state.SetItemsProcessed(state.iterations() * entries.size());
}
BENCHMARK(planTheJournal)
    ->ArgNames({"miss", "whole_words", "match_case"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The controller plans on a worker thread; the GUI thread only hands over
// the list and takes the plan.
void guiThreadWhileTheControllerPlans(benchmark::State& state)
{
    bench::application();
    test::LogRecorder quiet;
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make();
    test::ModelFixture::waitUntilLoaded(*model);
    AppModelProbe::applyEntries(*model, journal());
    FindReplaceController& controller = model->findReplace();
    controller.start(model.get());
    controller.open();

    double longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    int round = 0;
    for (auto _ : state) {
        controller.setFind(round++ % 2 == 0 ? QStringLiteral("the") : QStringLiteral("and"));
        sinceTick.start();
        probe.start();
        fixture.clock->advance(FindReplaceController::typingDelaySeconds);
        test::processEventsUntil([&] { return !controller.isSearching() && controller.planIsCurrent(); },
                                 std::chrono::seconds(60));
        probe.stop();
    }
    state.counters["longest_gui_gap_ms"] = longestGap;
    state.counters["items"] = controller.plan() ? double(controller.plan()->entryCount()) : 0;
}
BENCHMARK(guiThreadWhileTheControllerPlans)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
