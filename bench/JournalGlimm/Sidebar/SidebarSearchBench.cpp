// A sidebar search per keystroke over a large journal: from the request to
// the finished result (matching, filter, passages, sections), for a query
// typed letter by letter. Run under `taskset -c 0`, `taskset -c 0,1` or with
// every core to see the fan-out; the search uses the cores the process may
// run on. Before timing, the answers are checked against a one-core service.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/GeneratedJournal.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using namespace jg;

constexpr int journalSize = 10000;

const QStringList& typedQueries()
{
    static const QStringList queries{"k", "ko", "kop", "kopi", "café", "sao paulo", "xylophonist"};
    return queries;
}

struct Journal {
    QList<Entry> entries;
    SidebarEntryInfos infos;
};

const Journal& journal()
{
    static const Journal made = [] {
        Journal j;
        j.entries = GeneratedJournal::entries(journalSize);
        j.infos = SidebarEntryInfo::build(j.entries, {}, QTimeZone::utc(), QStringLiteral("en_US"));
        return j;
    }();
    return made;
}

SidebarRequest requestFor(const QString& query)
{
    SidebarRequest request;
    request.entries = journal().entries;
    request.infos = journal().infos;
    request.generation = 1;
    request.query = query;
    request.timeZone = QTimeZone::utc();
    request.localeId = QStringLiteral("en_US");
    return request;
}

// The processor time of the whole process (every thread), which a busy
// machine inflates far less than the time on the clock.
double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void BM_IndexBuild(benchmark::State& state)
{
    const QList<Entry>& entries = journal().entries;
    for (auto _ : state) {
        EntrySearch::Index index;
        benchmark::DoNotOptimize(index.update(entries));
    }
    state.counters["entries"] = journalSize;
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The rows of a first load: every entry's info made anew.
void BM_InfosBuild(benchmark::State& state)
{
    const QList<Entry>& entries = journal().entries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), QStringLiteral("en_US")));
    }
}
BENCHMARK(BM_InfosBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_KeystrokeSequence(benchmark::State& state)
{
    SidebarSearchService service;
    SidebarSearchService oneCore(1);
    service.prepare(journal().entries, 1);
    oneCore.prepare(journal().entries, 1);
    for (const QString& query : typedQueries()) {
        auto many = service.results(requestFor(query));
        auto one = oneCore.results(requestFor(query));
        if (!many || !one) {
            state.SkipWithError("a search returned nothing");
            return;
        }
        many->matchMilliseconds = one->matchMilliseconds = 0;
        many->totalMilliseconds = one->totalMilliseconds = 0;
        if (*many != *one) {
            state.SkipWithError("the fanned-out search differs from the one-core search");
            return;
        }
    }

    std::vector<double> keystrokes;
    std::vector<double> processorTimes;
    std::vector<double> matching;
    const std::uint64_t foldedBefore = EntrySearch::foldedEntryCount();
    double rows = 0;
    for (auto _ : state) {
        for (const QString& query : typedQueries()) {
            const SidebarRequest request = requestFor(query);
            const double processorBefore = processMilliseconds();
            const auto started = std::chrono::steady_clock::now();
            const std::optional<SidebarResult> result = service.results(request);
            const auto ended = std::chrono::steady_clock::now();
            keystrokes.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
            processorTimes.push_back(processMilliseconds() - processorBefore);
            matching.push_back(result->matchMilliseconds);
            rows += double(result->orderedIDs.size());
        }
    }
    state.counters["cores"] = service.activeCores();
    state.counters["median_ms"] = percentile(keystrokes, 0.5);
    state.counters["p95_ms"] = percentile(keystrokes, 0.95);
    state.counters["max_ms"] = percentile(keystrokes, 1.0);
    state.counters["match_median_ms"] = percentile(matching, 0.5);
    state.counters["processor_median_ms"] = percentile(processorTimes, 0.5);
    state.counters["rows_per_keystroke"] = rows / double(keystrokes.size());
    // Entries folded while typing: anything but 0 means a keystroke redid
    // work the index had already done.
    state.counters["refolded"] = double(EntrySearch::foldedEntryCount() - foldedBefore);
}
BENCHMARK(BM_KeystrokeSequence)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

// Each keystroke of the sequence alone, repeated; the time includes freeing
// the previous answer, which the model does when it publishes the next.
void BM_Keystroke(benchmark::State& state)
{
    static SidebarSearchService service;
    service.prepare(journal().entries, 1);
    const QString query = typedQueries()[state.range(0)];
    const SidebarRequest request = requestFor(query);
    qsizetype rows = 0;
    for (auto _ : state) {
        const std::optional<SidebarResult> result = service.results(request);
        rows = result->orderedIDs.size();
    }
    state.SetLabel(query.toStdString());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Keystroke)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
