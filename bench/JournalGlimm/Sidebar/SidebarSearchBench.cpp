// A sidebar search per keystroke over a large journal: from the request to
// the finished result (matching, filter, passages, sections). The journal is
// 10,000 or 50,000 entries of 2-6 KB in English and Indonesian with
// diacritics, one in eight with an emoji. Run under `taskset -c 0,1` for the
// two-core figures; the search uses the cores the process may run on. Before
// timing, the answers are checked against a one-core service.
//
// Targets per keystroke on two cores, for each kind of query
// (`BM_Keystroke`): at 10,000 entries a median under 8 ms; at 50,000 a median
// at most 1.5 times the floor, a one-thread scan of the same folded texts in
// memory that looks for each word's rarest byte with memchr and compares
// there ("floor_median_ms" beside each kind, "over_floor" the ratio).
// `BM_Typing` types queries a letter at a time. `BM_IndexMemory` reports the
// index's own bytes per entry against the entry's text. The other benchmarks
// show that the index does no work for an unchanged update, that an emoji in
// every entry costs a search little, and how matching compares with glibc's
// memmem over the same folded bytes. `BM_CorpusKeystroke` searches both the
// bilingual journal and the mixed one (long texts, lists, many tags, Japanese
// with half-width katakana, emoji) against glibc's memmem over their folded
// texts on the same cores, and prints app, floor and ratio per query.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/GeneratedJournal.h"
#include "support/MixedJournal.h"
#include "support/SearchFloor.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace jg;

constexpr int journalSize = 10000;
constexpr int largeJournalSize = 50000;

struct QueryKind {
    const char* name;
    QString query;
};

// A first letter hits every entry, the common word three in four, the two
// words one in two, and the last none.
const std::array<QueryKind, 4>& queryKinds()
{
    static const std::array<QueryKind, 4> kinds{{{"first letter", QStringLiteral("s")},
                                                 {"common word", QStringLiteral("kopi")},
                                                 {"two words", QStringLiteral("kopi susu")},
                                                 {"found nowhere", QStringLiteral("xylophonist")}}};
    return kinds;
}

// Queries typed a letter at a time; each prefix is one keystroke.
const QStringList& typedQueries()
{
    static const QStringList queries{QStringLiteral("kopi susu"), QStringLiteral("xylophonist"),
                                     QStringLiteral("énak"), QStringLiteral("sao paulo")};
    return queries;
}

QStringList keystrokes()
{
    QStringList typed;
    for (const QString& query : typedQueries()) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            typed.append(query.left(n));
        }
    }
    return typed;
}

struct Journal {
    QList<Entry> entries;
    SidebarEntryInfos infos;
};

Journal made(int emojiEvery, int size = journalSize)
{
    Journal j;
    j.entries = GeneratedJournal::bilingualEntries(size, emojiEvery);
    j.infos = SidebarEntryInfo::build(j.entries, {}, QTimeZone::utc(), QStringLiteral("en_US"));
    return j;
}

const Journal& journal(int size = journalSize)
{
    static std::map<int, Journal> journals;
    auto it = journals.find(size);
    if (it == journals.end()) {
        it = journals.emplace(size, made(8, size)).first;
    }
    return it->second;
}

// How common a byte is in the journal's text: letters from the most to the
// least frequent; anything else is rarer still.
int commonness(char byte)
{
    static constexpr std::string_view byFrequency = " aenitorsukhldmgcpybwfjvqxz";
    const auto at = byFrequency.find(byte);
    return at == std::string_view::npos ? 0 : int(byFrequency.size() - at);
}

// The floor a keystroke is held to: one thread, the folded texts already in
// memory, each word looked for by memchr of its rarest byte and a compare
// there; a text is dropped at its first missing word.
struct Floor {
    std::vector<QByteArray> texts;

    explicit Floor(const QList<Entry>& entries)
    {
        texts.reserve(size_t(entries.size()));
        for (const Entry& entry : entries) {
            texts.push_back(EntrySearch::foldedSearchableText(entry).text);
        }
    }

    static bool holds(const QByteArray& text, const QByteArray& word)
    {
        size_t rare = 0;
        for (size_t i = 1; i < size_t(word.size()); ++i) {
            if (commonness(word[qsizetype(i)]) < commonness(word[qsizetype(rare)])) {
                rare = i;
            }
        }
        const char* begin = text.constData();
        const size_t size = size_t(text.size());
        const size_t length = size_t(word.size());
        if (length > size) {
            return false;
        }
        const size_t starts = size - length + 1;
        for (size_t at = 0; at < starts;) {
            const auto* found =
                static_cast<const char*>(std::memchr(begin + at + rare, word[qsizetype(rare)], starts - at));
            if (!found) {
                return false;
            }
            const size_t candidate = size_t(found - begin) - rare;
            if (std::memcmp(begin + candidate, word.constData(), length) == 0) {
                return true;
            }
            at = candidate + 1;
        }
        return false;
    }

    qsizetype matches(const QList<QByteArray>& words) const
    {
        qsizetype found = 0;
        for (const QByteArray& text : texts) {
            found += std::all_of(words.begin(), words.end(),
                                 [&](const QByteArray& word) { return holds(text, word); })
                         ? 1
                         : 0;
        }
        return found;
    }
};

const Floor& floorOf(int size)
{
    static std::map<int, Floor> floors;
    auto it = floors.find(size);
    if (it == floors.end()) {
        it = floors.emplace(size, Floor(journal(size).entries)).first;
    }
    return it->second;
}

SidebarRequest requestFor(const Journal& j, const QString& query)
{
    SidebarRequest request;
    request.entries = j.entries;
    request.infos = j.infos;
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
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double millisecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Whether the fanned-out service answers every query as a one-core one does.
bool answersAgree(SidebarSearchService& service, const QStringList& queries, const Journal& j)
{
    SidebarSearchService oneCore(1);
    oneCore.prepare(j.entries, 1);
    for (const QString& query : queries) {
        auto many = service.results(requestFor(j, query));
        auto one = oneCore.results(requestFor(j, query));
        if (!many || !one) {
            return false;
        }
        many->matchMilliseconds = one->matchMilliseconds = 0;
        many->totalMilliseconds = one->totalMilliseconds = 0;
        if (*many != *one) {
            return false;
        }
    }
    return true;
}

bool answersAgree(SidebarSearchService& service, const QStringList& queries, int size = journalSize)
{
    return answersAgree(service, queries, journal(size));
}

SidebarSearchService& preparedService(int size = journalSize)
{
    static std::map<int, std::unique_ptr<SidebarSearchService>> services;
    auto& service = services[size];
    if (!service) {
        service = std::make_unique<SidebarSearchService>();
        service->prepare(journal(size).entries, 1);
        service->indexedGeneration();
    }
    return *service;
}

// Samples of keystrokes: the time on the clock, the processor time of every
// thread, the matching alone, and the rows shown.
struct Samples {
    std::vector<double> keystrokes;
    std::vector<double> processor;
    std::vector<double> matching;
    double rows = 0;

    void measure(SidebarSearchService& service, const SidebarRequest& request)
    {
        const double processorBefore = processMilliseconds();
        const auto started = std::chrono::steady_clock::now();
        const std::optional<SidebarResult> result = service.results(request);
        keystrokes.push_back(millisecondsSince(started));
        processor.push_back(processMilliseconds() - processorBefore);
        matching.push_back(result->matchMilliseconds);
        rows += double(result->orderedIDs.size());
    }

    void report(benchmark::State& state, const SidebarSearchService& service) const
    {
        state.counters["cores"] = service.activeCores();
        state.counters["median_ms"] = percentile(keystrokes, 0.5);
        state.counters["p95_ms"] = percentile(keystrokes, 0.95);
        state.counters["max_ms"] = percentile(keystrokes, 1.0);
        state.counters["match_median_ms"] = percentile(matching, 0.5);
        state.counters["processor_median_ms"] = percentile(processor, 0.5);
        state.counters["rows_per_keystroke"] = rows / double(std::max<size_t>(1, keystrokes.size()));
    }
};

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

// Bringing a built index up to date with: 0, the very list it was built from;
// 1, equal entries that share no text with it (a journal read again); 2, the
// same list with one entry edited. "folded" counts entries folded per update.
void BM_IndexUpdate(benchmark::State& state)
{
    const QList<Entry>& entries = journal().entries;
    EntrySearch::Index index(entries);
    QList<Entry> given = entries;
    if (state.range(0) == 1) {
        for (Entry& entry : given) {
            entry.title = QString(entry.title.constData(), entry.title.size());
            // Equal texts converted anew hold bytes of their own.
            entry.transcript.raw = EntryText(entry.transcript.raw.toString());
            if (entry.transcript.tidy) {
                entry.transcript.tidy = EntryText(entry.transcript.tidy->toString());
            }
            if (entry.summary) {
                entry.summary = EntryText(entry.summary->toString());
            }
        }
    }
    qsizetype folded = 0;
    int round = 0;
    for (auto _ : state) {
        if (state.range(0) == 2) {
            state.PauseTiming();
            given[journalSize / 2].revision += 1;
            given[journalSize / 2].transcript.raw += QStringLiteral(" edit%1").arg(++round);
            state.ResumeTiming();
        }
        folded += index.update(given);
    }
    state.counters["folded"] = double(folded) / double(state.iterations());
}
BENCHMARK(BM_IndexUpdate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows of a first load, every entry's info made anew ("app"), against a
// floor of one pass on one thread reading every entry's shown text once; and
// the rows made again after one entry in a hundred was retitled ("edited"),
// which keeps the word counts of the texts that stayed. Best of the
// iterations, in milliseconds.
void BM_InfosBuild(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QList<Entry>& entries = journal(size).entries;
    QList<Entry> edited = entries;
    for (qsizetype i = 0; i < edited.size(); i += 100) {
        edited[i].title += QStringLiteral(" again");
        edited[i].revision += 1;
    }
    const SidebarEntryInfos first =
        SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), QStringLiteral("en_US"));
    double app = 1e300;
    double floor = 1e300;
    double again = 1e300;
    for (auto _ : state) {
        const auto startFloor = std::chrono::steady_clock::now();
        qsizetype spaces = 0;
        for (const Entry& entry : entries) {
            const QString text = entry.displayText();
            spaces += std::count(text.cbegin(), text.cend(), u' ');
        }
        benchmark::DoNotOptimize(spaces);
        const auto startApp = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            SidebarEntryInfo::build(entries, {}, QTimeZone::utc(), QStringLiteral("en_US")));
        const auto startEdited = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            SidebarEntryInfo::build(edited, first, QTimeZone::utc(), QStringLiteral("en_US")));
        const auto end = std::chrono::steady_clock::now();
        floor = std::min(floor, std::chrono::duration<double, std::milli>(startApp - startFloor).count());
        app = std::min(app, std::chrono::duration<double, std::milli>(startEdited - startApp).count());
        again = std::min(again, std::chrono::duration<double, std::milli>(end - startEdited).count());
    }
    state.counters["app_ms"] = app;
    state.counters["floor_ms"] = floor;
    state.counters["over_floor"] = app / floor;
    state.counters["edited_ms"] = again;
    std::fprintf(stderr,
                 "sidebar rows, %d entries: app %.1f ms | floor %.1f ms | ratio %.2fx | edited %.1f ms\n",
                 size, app, floor, app / floor, again);
}
BENCHMARK(BM_InfosBuild)
    ->Arg(journalSize)
    ->Arg(largeJournalSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One kind of query (the second argument), searched again and again as a
// keystroke over a journal of the first argument's size; the time includes
// freeing the previous answer, which the model does when it publishes the
// next. The floor is measured beside it, on one thread.
void BM_Keystroke(benchmark::State& state)
{
    const int size = int(state.range(0));
    SidebarSearchService& service = preparedService(size);
    const QueryKind& kind = queryKinds()[size_t(state.range(1))];
    if (!answersAgree(service, {kind.query}, size)) {
        state.SkipWithError("the fanned-out search differs from the one-core search");
        return;
    }
    const SidebarRequest request = requestFor(journal(size), kind.query);
    // Asked in between, so that each measured keystroke is a full search
    // rather than one among the hits of the same query.
    const SidebarRequest unrelated = requestFor(journal(size), QStringLiteral("qwv"));
    Samples samples;
    for (auto _ : state) {
        service.results(unrelated);
        samples.measure(service, request);
    }
    samples.report(state, service);

    const Floor& floor = floorOf(size);
    QList<QByteArray> words;
    for (const QString& token : EntrySearch::tokenize(kind.query)) {
        words.append(token.toUtf8());
    }
    std::vector<double> floorTimes;
    qsizetype floorRows = 0;
    for (int round = 0; round < 15; ++round) {
        const auto started = std::chrono::steady_clock::now();
        floorRows = floor.matches(words);
        floorTimes.push_back(millisecondsSince(started));
    }
    const double floorMedian = percentile(floorTimes, 0.5);
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_rows"] = double(floorRows);
    state.counters["over_floor"] = percentile(samples.keystrokes, 0.5) / std::max(floorMedian, 1e-6);
    state.SetLabel(kind.name);
}
BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{journalSize}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();
BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{largeJournalSize}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25)
    ->UseRealTime();

const Journal& mixedJournalOf(int size)
{
    static std::map<int, Journal> journals;
    auto it = journals.find(size);
    if (it == journals.end()) {
        Journal j;
        j.entries = bench::mixedJournal(size);
        j.infos = SidebarEntryInfo::build(j.entries, {}, QTimeZone::utc(), QStringLiteral("en_US"));
        it = journals.emplace(size, std::move(j)).first;
    }
    return it->second;
}

// The two corpora: the bilingual journal the search was tuned on, and the
// mixed one it never was.
const Journal& corpusOf(int corpus, int size)
{
    return corpus == 0 ? journal(size) : mixedJournalOf(size);
}

// A keystroke over a journal (the first argument's size) of either corpus
// (the second: 0 bilingual, 1 mixed) for each query (the third): a first
// letter, a common word, two words, a miss, two accent-free words, full-width
// and half-width katakana (both fold to the same) and an emoji. "app" is the
// request to its finished answer, whose rows are made when the list reads
// them; the floor is glibc's memmem over the folded texts, spread over the
// same cores. Each pair is printed as a line: app, floor, ratio.
void BM_CorpusKeystroke(benchmark::State& state)
{
    static const std::array<const char*, 9> queries{
        "s", "kopi", "kopi susu", "xylophonist", "uber", "enak", "カレー", "ｶﾚｰ", "🍛"};
    static const std::array<const char*, 2> corpora{"bilingual", "mixed"};
    const int size = int(state.range(0));
    const int corpus = int(state.range(1));
    const Journal& j = corpusOf(corpus, size);
    static std::map<std::pair<int, int>, std::unique_ptr<SidebarSearchService>> services;
    auto& service = services[{corpus, size}];
    if (!service) {
        service = std::make_unique<SidebarSearchService>();
        service->prepare(j.entries, 1);
        service->indexedGeneration();
    }
    const QString query = QString::fromUtf8(queries[size_t(state.range(2))]);
    if (!answersAgree(*service, {query}, j)) {
        state.SkipWithError("the fanned-out search differs from the one-core search");
        return;
    }
    const SidebarRequest request = requestFor(j, query);
    const SidebarRequest unrelated = requestFor(j, QStringLiteral("qwv"));
    Samples samples;
    for (auto _ : state) {
        service->results(unrelated);
        samples.measure(*service, request);
    }
    samples.report(state, *service);

    static std::map<std::pair<int, int>, bench::SearchFloor> floors;
    auto floor = floors.find({corpus, size});
    if (floor == floors.end()) {
        floor = floors.emplace(std::pair(corpus, size), bench::SearchFloor(j.entries)).first;
    }
    const ParallelChunks chunks;
    const QStringList tokens = EntrySearch::tokenize(query);
    std::vector<double> floorTimes;
    std::vector<double> floorProcessor;
    qsizetype floorRows = 0;
    for (int round = 0; round < 15; ++round) {
        const double processorBefore = processMilliseconds();
        const auto started = std::chrono::steady_clock::now();
        floorRows = floor->second.matches(tokens, chunks);
        floorTimes.push_back(millisecondsSince(started));
        floorProcessor.push_back(processMilliseconds() - processorBefore);
    }
    const double app = percentile(samples.keystrokes, 0.5);
    const double floorMedian = percentile(floorTimes, 0.5);
    // The processor time of every thread, which a loaded machine inflates
    // far less than the time on the clock.
    const double appProcessor = percentile(samples.processor, 0.5);
    const double floorProcessorMedian = percentile(floorProcessor, 0.5);
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_rows"] = double(floorRows);
    state.counters["over_floor"] = app / std::max(floorMedian, 1e-6);
    state.SetLabel(std::string(corpora[size_t(corpus)]) + " " + queries[size_t(state.range(2))]);
    std::fprintf(stderr,
                 "sidebar search, %s %d, '%s' (%.0f rows, %d cores): app %.2f ms | floor %.2f ms | ratio "
                 "%.2fx | processor: app %.2f ms, floor %.2f ms, ratio %.2fx\n",
                 corpora[size_t(corpus)], size, queries[size_t(state.range(2))],
                 samples.rows / double(std::max<size_t>(1, samples.keystrokes.size())),
                 service->activeCores(), app, floorMedian, app / std::max(floorMedian, 1e-6), appProcessor,
                 floorProcessorMedian, appProcessor / std::max(floorProcessorMedian, 1e-6));
}
BENCHMARK(BM_CorpusKeystroke)
    ->ArgsProduct({{journalSize, largeJournalSize}, {0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25)
    ->UseRealTime();

// The index's own bytes per entry (its tables and folded texts) against the
// entry's searchable text as the entry holds it (UTF-16).
void BM_IndexMemory(benchmark::State& state)
{
    const QList<Entry>& entries = journal(int(state.range(0))).entries;
    qsizetype indexBytes = 0;
    for (auto _ : state) {
        const EntrySearch::Index index(entries);
        indexBytes = index.memoryBytes();
    }
    double textBytes = 0;
    for (const Entry& entry : entries) {
        textBytes += double(EntrySearch::searchableText(entry).size()) * 2;
    }
    const double count = double(entries.size());
    state.counters["index_bytes_per_entry"] = double(indexBytes) / count;
    state.counters["entry_text_bytes_per_entry"] = textBytes / count;
    state.counters["index_over_text"] = double(indexBytes) / textBytes;
}
BENCHMARK(BM_IndexMemory)
    ->Arg(journalSize)
    ->Arg(largeJournalSize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Queries typed a letter at a time, every prefix a keystroke.
void BM_Typing(benchmark::State& state)
{
    SidebarSearchService& service = preparedService();
    const QStringList typed = keystrokes();
    if (!answersAgree(service, typed)) {
        state.SkipWithError("the fanned-out search differs from the one-core search");
        return;
    }
    std::vector<SidebarRequest> requests;
    for (const QString& query : typed) {
        requests.push_back(requestFor(journal(), query));
    }
    const std::uint64_t foldedBefore = EntrySearch::foldedEntryCount();
    Samples samples;
    for (auto _ : state) {
        for (const SidebarRequest& request : requests) {
            samples.measure(service, request);
        }
    }
    samples.report(state, service);
    state.counters["keystrokes"] = double(samples.keystrokes.size());
    // Entries folded while typing: anything but 0 means a keystroke redid
    // work the index had already done.
    state.counters["refolded"] = double(EntrySearch::foldedEntryCount() - foldedBefore);
}
BENCHMARK(BM_Typing)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// A common word over the same journal with an emoji in: 0, no entry; 1,
// every entry. An emoji must not make its entry slow to search.
void BM_EmojiEverywhere(benchmark::State& state)
{
    const Journal j = made(state.range(0) == 0 ? 0 : 1);
    SidebarSearchService service;
    service.prepare(j.entries, 1);
    const SidebarRequest request = requestFor(j, queryKinds()[1].query);
    Samples samples;
    for (auto _ : state) {
        samples.measure(service, request);
    }
    samples.report(state, service);
    state.SetLabel(state.range(0) == 0 ? "no emoji" : "emoji in every entry");
}
BENCHMARK(BM_EmojiEverywhere)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// A word found nowhere, on one thread, through: 0, the index; 1, glibc's
// memmem over the same folded texts; 2, memchr for the first byte then a
// compare. The index should be no slower than the faster of the two.
void BM_FindNowhere(benchmark::State& state)
{
    static const EntrySearch::Index index(journal().entries);
    static const std::vector<QByteArray> texts = [] {
        std::vector<QByteArray> folded;
        for (const Entry& entry : journal().entries) {
            folded.push_back(EntrySearch::foldedSearchableText(entry).text);
        }
        return folded;
    }();
    const QString query = queryKinds()[3].query;
    const QByteArray needle = query.toUtf8();
    const auto memchrFirst = [&](const QByteArray& text) {
        const char* at = text.constData();
        const char* end = at + text.size();
        while ((at = static_cast<const char*>(std::memchr(at, needle[0], size_t(end - at))))) {
            if (end - at >= needle.size() &&
                std::memcmp(at, needle.constData(), size_t(needle.size())) == 0) {
                return true;
            }
            ++at;
        }
        return false;
    };
    std::size_t found = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            found += size_t(index.filter(query).size());
            break;
        case 1:
            for (const QByteArray& text : texts) {
                found +=
                    memmem(text.constData(), size_t(text.size()), needle.constData(), size_t(needle.size()))
                        ? 1
                        : 0;
            }
            break;
        default:
            for (const QByteArray& text : texts) {
                found += memchrFirst(text) ? 1 : 0;
            }
            break;
        }
    }
    static const std::array<const char*, 3> labels{"index", "glibc memmem", "memchr first"};
    state.SetLabel(labels[size_t(state.range(0))]);
    state.counters["found"] = double(found);
    double bytes = 0;
    for (const QByteArray& text : texts) {
        bytes += double(text.size());
    }
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_FindNowhere)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
