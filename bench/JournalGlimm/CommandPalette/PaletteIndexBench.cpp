// Opening the palette over a journal of 10,000 and 50,000 entries, on two
// generated corpora: the tests' journal ("lib") and entries of several
// languages with emoji and long texts ("realistic"). Each run prints, for the
// same entries and in the same process:
//   - floor: one pass on one thread folding every live entry's capped text
//     (its summary, a line break and its first 200 characters);
//   - first: the first opening, an empty kept index brought up to the entries;
//   - later: a later opening with the library unchanged (the same list);
//   - edited: a later opening after one entry was retitled;
//   - rebuilt: the index made afresh, as every opening once did;
// and the ratio of each to the floor. Goal: first ≤ 1.5× the floor; later
// openings cost a look at each entry, far below it. Times are the best of
// the iterations, in milliseconds.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"
#include "JournalGlimm/L10n/L10n.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"
#include "support/RealisticLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <limits>

namespace {

using namespace jg;

const CalendarContext openingCalendar{QTimeZone("Europe/London"), Qt::Monday};

QList<Entry> corpus(int kind, int count)
{
    if (kind == 0) {
        return GeneratedJournal::entries(count);
    }
    QList<Entry> entries;
    entries.reserve(count);
    for (int index = 0; index < count; ++index) {
        entries.append(bench::realisticEntry(index, count));
    }
    return entries;
}

template <class Work> double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

qsizetype foldCappedTexts(const QList<Entry>& entries)
{
    qsizetype bytes = 0;
    for (const Entry& entry : entries) {
        if (entry.deleted) {
            continue;
        }
        QString capped = entry.summary.value_or(QString());
        capped += u'\n';
        const QString text = entry.displayText();
        capped += QStringView(text).first(TextUnits::characterOffset(text, 0, 200));
        bytes += EntrySearch::fold(capped).toUtf8().size();
    }
    return bytes;
}

void BM_PaletteOpenings(benchmark::State& state)
{
    bench::application();
    L10n::setLaunchLanguage(AppLanguage::en);
    const int kind = int(state.range(0));
    const int count = int(state.range(1));
    const QList<Entry> entries = corpus(kind, count);
    QList<Entry> edited = entries;
    qsizetype retitled = count / 2;
    while (edited[retitled].deleted) {
        ++retitled;
    }
    edited[retitled].title = QStringLiteral("Kopi di pagi hari");
    edited[retitled].touch(edited[retitled].updatedAt.addSecs(60));

    constexpr double none = std::numeric_limits<double>::max();
    double floor = none;
    double first = none;
    double later = none;
    double afterEdit = none;
    double rebuilt = none;
    qsizetype madeAfterEdit = 0;
    for (auto _ : state) {
        floor = std::min(floor, millisecondsOf([&] { benchmark::DoNotOptimize(foldCappedTexts(entries)); }));
        PaletteIndexCache cache;
        first = std::min(first, millisecondsOf([&] {
                             benchmark::DoNotOptimize(cache.indexFor(entries, openingCalendar, "en_GB"));
                         }));
        later = std::min(later, millisecondsOf([&] {
                             benchmark::DoNotOptimize(cache.indexFor(entries, openingCalendar, "en_GB"));
                         }));
        afterEdit = std::min(afterEdit, millisecondsOf([&] {
                                 benchmark::DoNotOptimize(cache.indexFor(edited, openingCalendar, "en_GB"));
                             }));
        madeAfterEdit = cache.lastMadeCount();
        rebuilt =
            std::min(rebuilt, millisecondsOf([&] {
                         benchmark::DoNotOptimize(CommandPaletteIndex(entries, openingCalendar, "en_GB"));
                     }));
    }
    state.counters["floor_ms"] = floor;
    state.counters["first_ms"] = first;
    state.counters["later_ms"] = later;
    state.counters["edited_ms"] = afterEdit;
    state.counters["rebuilt_ms"] = rebuilt;
    std::fprintf(stderr,
                 "palette opening, %s %d (%d cores): floor %.1f ms | first %.1f ms (%.2fx) | later %.3f ms "
                 "(%.3fx) | edited %.1f ms (%.3fx, %lld folded) | rebuilt %.1f ms (%.2fx)\n",
                 kind == 0 ? "lib" : "realistic", count, ParallelChunks::activeCoreCount(), floor, first,
                 first / floor, later, later / floor, afterEdit, afterEdit / floor,
                 static_cast<long long>(madeAfterEdit), rebuilt, rebuilt / floor);
}
BENCHMARK(BM_PaletteOpenings)
    ->ArgsProduct({{0, 1}, {10'000, 50'000}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
