// Journal-wide replace over 10,000 generated entries (about 1,500 characters
// of text each, one entry in eight with non-ASCII words): the preview plan of
// a common word and of a miss, with and without whole words and match case
// (target: under 250 ms on one core). Then the preview of a common word over
// the generated library and the mixed journal at 10,000 and 50,000 entries,
// against its floor: every occurrence of the folded find text looked for
// with glibc's memmem in the folded texts the search index already holds, on
// the same cores, and an item kept for every entry that matches, as the
// preview keeps its items: the entry's id, date and title, its count and a
// snippet of the text around its first match, in three parts (before, the
// match, after) as the preview keeps it (counters app_ms, floor_ms,
// over_floor; target: at most 1.5). The floor that keeps nothing, the count
// of occurrences alone, stays beside it (old_floor_ms, over_old_floor).
// Last the GUI-thread stall probe: the real controller plans the same
// journal in a model while a 5 ms timer on the GUI thread records the longest
// gap between its ticks (counter longest_gui_gap_ms; target: under 50 ms).
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "JournalCore/Tags/TextReplace.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"
#include "support/GeneratedLibrary.h"
#include "support/LogRecorder.h"
#include "support/MixedJournal.h"
#include "support/ModelFixture.h"
#include "support/SearchFloor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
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

// The journal of a corpus (0: the generated library, 1: the mixed journal)
// with its search index, made once per size.
struct IndexedJournal {
    QList<Entry> entries;
    EntrySearch::Index index;
};

const IndexedJournal& indexedJournal(int corpus, int count, const ParallelChunks& chunks)
{
    static std::map<std::pair<int, int>, IndexedJournal> journals;
    const auto key = std::pair(corpus, count);
    auto it = journals.find(key);
    if (it == journals.end()) {
        IndexedJournal made;
        if (corpus == 0) {
            // Newest first, as the store lists them.
            made.entries.reserve(count);
            for (int i = count - 1; i >= 0; --i) {
                made.entries.append(bench::generatedEntry(i));
            }
        } else {
            made.entries = bench::mixedJournal(count);
        }
        made.index.update(made.entries, chunks);
        it = journals.emplace(key, std::move(made)).first;
    }
    return it->second;
}

// Every occurrence of `word` in every indexed folded text, found with glibc's
// memmem on the chunks' threads.
qsizetype occurrencesInIndex(const EntrySearch::Index& index, const QByteArray& word,
                             const ParallelChunks& chunks)
{
    const QList<qsizetype> counts =
        chunks.map<qsizetype>(index.count(), 256, [&](qsizetype from, qsizetype to) {
            qsizetype found = 0;
            for (qsizetype i = from; i < to; ++i) {
                const QByteArray& text = index.folded(i).text;
                const char* at = text.constData();
                const char* end = at + text.size();
                while (const void* hit =
                           memmem(at, size_t(end - at), word.constData(), size_t(word.size()))) {
                    ++found;
                    at = static_cast<const char*>(hit) + word.size();
                }
            }
            return QList<qsizetype>{found};
        });
    qsizetype total = 0;
    for (const qsizetype count : counts) {
        total += count;
    }
    return total;
}

// What the fair floor keeps of an entry with matches. The snippet is kept in
// its three parts, as the preview keeps it to show the match apart from the
// text around it.
struct FloorItem {
    QString id;
    QDateTime createdAt;
    QString title;
    qsizetype matches = 0;
    QString before;
    QString match;
    QString after;
};

// The same search as occurrencesInIndex, keeping an item for every entry
// with a match, with a snippet of up to `radius` bytes before its first match
// and twice that after it, as the preview cuts its snippets.
QList<FloorItem> itemsInIndex(const EntrySearch::Index& index, const QList<Entry>& entries,
                              const QByteArray& word, qsizetype radius, const ParallelChunks& chunks)
{
    return chunks.map<FloorItem>(index.count(), 256, [&](qsizetype from, qsizetype to) {
        QList<FloorItem> items;
        for (qsizetype i = from; i < to; ++i) {
            const QByteArray& text = index.folded(i).text;
            const char* start = text.constData();
            const char* end = start + text.size();
            const char* first = nullptr;
            qsizetype found = 0;
            for (const char* at = start;
                 const void* hit = memmem(at, size_t(end - at), word.constData(), size_t(word.size()));) {
                first = first ? first : static_cast<const char*>(hit);
                ++found;
                at = static_cast<const char*>(hit) + word.size();
            }
            if (found == 0) {
                continue;
            }
            const Entry& entry = entries.at(i);
            const char* snippetStart = std::max(start, first - radius);
            const char* matchEnd = first + word.size();
            const char* snippetEnd = std::min(end, matchEnd + 2 * radius);
            items.append({entry.id, entry.createdAt, entry.title, found,
                          QString::fromUtf8(snippetStart, first - snippetStart),
                          QString::fromUtf8(first, word.size()),
                          QString::fromUtf8(matchEnd, snippetEnd - matchEnd)});
        }
        return items;
    });
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Arguments: corpus (0 the generated library, 1 the mixed journal), entries.
// The preview of "the" as the controller asks for it, with the search index
// already up to date; app and floor are measured in turns. Letting go of the
// plan is measured on its own (plan_freed_ms).
void previewOverTheFloor(benchmark::State& state)
{
    const ParallelChunks chunks;
    const IndexedJournal& journal = indexedJournal(int(state.range(0)), int(state.range(1)), chunks);
    const ReplaceQuery query(QStringLiteral("the"), QStringLiteral("a"), false, false, true);
    const QByteArray word = EntrySearch::fold(query.find).toUtf8();
    std::vector<double> app;
    std::vector<double> floors;
    std::vector<double> oldFloors;
    std::vector<double> frees;
    qint64 matches = 0;
    qsizetype items = 0;
    qsizetype floorHits = 0;
    qsizetype floorItems = 0;
    for (auto _ : state) {
        std::optional<ReplacePlan> plan;
        app.push_back(millisecondsOf([&] {
            plan = TextReplace::plan(query, journal.entries, 48, &journal.index);
            matches = plan->totalMatches();
            items = plan->entryCount();
        }));
        // The GUI thread lets go of the previous preview when it shows the
        // next one, after planning.
        frees.push_back(millisecondsOf([&] { plan.reset(); }));
        std::optional<QList<FloorItem>> kept;
        floors.push_back(millisecondsOf([&] {
            kept = itemsInIndex(journal.index, journal.entries, word, 48, chunks);
            floorItems = kept->size();
        }));
        // Let go outside the timing, as the app's plan is.
        kept.reset();
        oldFloors.push_back(
            millisecondsOf([&] { floorHits = occurrencesInIndex(journal.index, word, chunks); }));
    }
    state.SetLabel(state.range(0) == 0 ? "lib" : "mix");
    state.counters["cores"] = chunks.activeCores();
    state.counters["matches"] = double(matches);
    state.counters["items"] = double(items);
    state.counters["floor_hits"] = double(floorHits);
    state.counters["floor_items"] = double(floorItems);
    const double appMedian = bench::median(app);
    const double floorMedian = std::max(bench::median(floors), 1e-6);
    const double oldFloorMedian = std::max(bench::median(oldFloors), 1e-6);
    state.counters["app_ms"] = appMedian;
    state.counters["floor_ms"] = floorMedian;
    state.counters["over_floor"] = appMedian / floorMedian;
    state.counters["old_floor_ms"] = oldFloorMedian;
    state.counters["over_old_floor"] = appMedian / oldFloorMedian;
    state.counters["plan_freed_ms"] = bench::median(frees);
    std::fprintf(stderr,
                 "replace preview, %s %d: app %.2f ms | fair floor (%lld items kept) %.2f ms | ratio %.2fx "
                 "(target <= 1.5x: %s) | old floor (count only) %.2f ms, %.2fx\n",
                 state.range(0) == 0 ? "lib" : "mix", int(state.range(1)), appMedian,
                 static_cast<long long>(floorItems), floorMedian, appMedian / floorMedian,
                 appMedian / floorMedian <= 1.5 ? "met" : "MISSED", oldFloorMedian,
                 appMedian / oldFloorMedian);
}
BENCHMARK(previewOverTheFloor)
    ->ArgNames({"corpus", "entries"})
    ->ArgsProduct({{0, 1}, {10'000, 50'000}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
