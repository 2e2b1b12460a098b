// Every figure of one calendar page, over a journal of 10,000 entries written
// across five years in Berlin (two daylight-saving changes a year): the day
// map, the streak, a month's top tags, the 30-day mood series and the month's
// week rows, each alone and all together.
#include "JournalCore/Insights/Insights.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

constexpr int entryCount = 10'000;

// Built on the first call and shared after that, so the zone is not looked up again in each
// iteration.
const CalendarContext& berlin()
{
    static const CalendarContext calendar{QTimeZone("Europe/Berlin"), Qt::Monday};
    return calendar;
}

// Entries from 1 January 2021 onwards, about four hours apart with a
// varying gap, so some days hold many entries and some none.
const QList<Entry>& journal()
{
    // Runs once; later calls hand back the same list, so the benchmarks all measure the same
    // entries.
    static const QList<Entry> entries = [] {
        const QStringList moods{"Happy", "calm", " tired ", "sad", "grateful", "Calm", "anxious"};
        const QStringList tags{"work", "family", "café", "run", "reading", "Work", "garden", "travel"};
        const QDateTime first(QDate(2021, 1, 1), QTime(8, 0), QTimeZone::utc());
        // The product would fit an int; the 64 bits are for span * i below, which reaches about
        // 1.6 trillion.
        const qint64 span = qint64(5) * 365 * 86'400;
        QList<Entry> made;
        made.reserve(entryCount);
        for (int i = 0; i < entryCount; ++i) {
            Entry entry;
            // The even step is 157,680,000 / 10,000 = 15,768 seconds and the added offset stays
            // below 9,000, so the times strictly ascend, which now() relies on. Neighbours lie
            // 14,687 or 23,687 seconds apart: entry 1 comes 15,768 + 7,919 after entry 0.
            entry.createdAt = first.addSecs(span * i / entryCount + (i * 7'919) % 9'000);
            entry.id =
                entry.createdAt.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + QString::number(i % 97);
            entry.deleted = i % 50 == 0;
            entry.source = i % 3 == 0 ? EntrySource::text : EntrySource::voice;
            entry.duration = entry.source == EntrySource::voice ? 30.0 + i % 600 : 0;
            if (i % 4 != 0) {
                entry.mood = moods[i % moods.size()];
            }
            // The two positions never coincide: 5i + 1 and i differ by 4i + 1, which is odd and so
            // no multiple of the eight tags. Entry 3 gets "run" and "work".
            entry.tags = {tags[i % tags.size()], tags[(i * 5 + 1) % tags.size()]};
            made.append(entry);
        }
        return made;
    }();
    return entries;
}

QDateTime now()
{
    // The last entry is the newest because the times ascend. Counting from it and not from the
    // system clock keeps the streak and the mood series at the journal's end on whatever day this
    // runs.
    return journal().last().createdAt.addSecs(3'600);
}

QDateTime monthStart()
{
    return berlin().monthInterval(now())->start;
}

void BM_DayMap(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Insights::dayMap(journal(), berlin(), Insights::defaultMoodKey));
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_DayMap)->Unit(benchmark::kMillisecond);

void BM_Streak(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Insights::streak(journal(), now(), berlin()));
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(BM_Streak)->Unit(benchmark::kMillisecond);

void BM_TopTagsOfAMonth(benchmark::State& state)
{
    for (auto _ : state) {
        // monthStart() is worked out inside the loop, so the time includes one monthInterval call.
        benchmark::DoNotOptimize(Insights::topTags(journal(), monthStart(), 8));
    }
}
BENCHMARK(BM_TopTagsOfAMonth)->Unit(benchmark::kMillisecond);

void BM_MoodSeriesOf30Days(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Insights::moodSeries(journal(), 30, now(), berlin(), Insights::defaultMoodKey));
    }
}
BENCHMARK(BM_MoodSeriesOf30Days)->Unit(benchmark::kMillisecond);

// Takes no journal, so its time does not depend on entryCount.
void BM_WeeksOfAMonth(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Insights::weeks(now(), berlin()));
    }
}
BENCHMARK(BM_WeeksOfAMonth)->Unit(benchmark::kMicrosecond);

// The same five calls with the same arguments as the rows above, so its time can be set against
// their sum.
void BM_CalendarPage(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Insights::dayMap(journal(), berlin(), Insights::defaultMoodKey));
        benchmark::DoNotOptimize(Insights::streak(journal(), now(), berlin()));
        benchmark::DoNotOptimize(Insights::topTags(journal(), monthStart(), 8));
        benchmark::DoNotOptimize(
            Insights::moodSeries(journal(), 30, now(), berlin(), Insights::defaultMoodKey));
        benchmark::DoNotOptimize(Insights::weeks(now(), berlin()));
    }
}
BENCHMARK(BM_CalendarPage)->Unit(benchmark::kMillisecond);

} // namespace
