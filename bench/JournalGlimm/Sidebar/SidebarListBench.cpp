// The sidebar list with 10,000 entries on the window's thread: a published
// search result that opens every month applied to the list and its visible
// rows painted (target: under 16 ms on two cores), also on a new list that
// has measured no title yet; the whole list laid out at once on a new list
// for comparison (the list lays rows out 100 at a time, the rest in later
// turns of the event loop); and one page of scrolling, which must paint
// only the rows on screen (counter rows_painted). `applySearchOfEveryEntry`
// shows a first letter's answer, which hits nearly every entry of a 10,000
// or 50,000 entry journal of either corpus, and prints app, floor and ratio.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/SidebarInputs.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"
#include "support/GeneratedLibrary.h"
#include "support/MixedJournal.h"
#include "support/ModelFixture.h"
#include "support/SearchFloor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimeZone>
#include <vector>

namespace {

using namespace jg;

constexpr int entryCount = 10'000;

// Paints through the sidebar's delegate and counts the rows it paints.
class CountingDelegate final : public QStyledItemDelegate {
public:
    explicit CountingDelegate(EntryRowDelegate& rows) : m_rows(rows) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++painted;
        m_rows.paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return m_rows.sizeHint(option, index);
    }

    mutable qint64 painted = 0;

private:
    EntryRowDelegate& m_rows;
};

// A sidebar list on screen (offscreen) beside the sections of 10,000 entries,
// as the model publishes them unfiltered (only the newest month open) and
// filtered (every month open).
class ListOnScreen {
public:
    ListOnScreen()
    {
        model = fixture.make();
        QList<Entry> entries;
        for (int index = entryCount - 1; index >= 0; --index) {
            Entry entry = bench::generatedEntry(index);
            entry.deleted = false;
            entries.append(entry);
        }
        const QTimeZone zone = QTimeZone::utc();
        const SidebarEntryInfos infos = SidebarEntryInfo::build(entries, {}, zone, QStringLiteral("en_US"));
        const QList<SidebarSection> sections =
            SidebarBuilder::unfiltered(entries, infos, zone, QStringLiteral("en_US")).sections;
        const QDateTime now = entries.first().createdAt;
        closed = {sections, false, {}, {}, now, zone};
        open = {sections, true, {}, {}, now, zone};
        makeList();
    }
    ~ListOnScreen() { list.reset(); }

    // A new list, whose delegate has measured no title yet.
    void makeList()
    {
        list.reset();
        SidebarInputs inputs = model->sidebarInputs();
        list = std::make_unique<SidebarList>(inputs.entries, inputs.sidebar, inputs.clock,
                                             std::move(inputs.actions));
        counting = std::make_unique<CountingDelegate>(list->rowDelegate());
        list->setItemDelegate(counting.get());
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->resize(280, 680);
        list->show();
        canvas = QImage(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }

    void apply(const SidebarListModel::Input& input)
    {
        list->items().apply(input);
        list->doItemsLayout();
    }
    void paint() { list->viewport()->render(&canvas); }

    // First: everything below needs the application object.
    QApplication& application = bench::application();
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SidebarList> list;
    std::unique_ptr<CountingDelegate> counting;
    SidebarListModel::Input closed;
    SidebarListModel::Input open;
    QImage canvas;
};

void applyFilteredResultAndPaint(benchmark::State& state)
{
    ListOnScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.apply(screen.closed);
        screen.paint();
        state.ResumeTiming();
        screen.apply(screen.open);
        screen.paint();
    }
    state.counters["rows"] = double(screen.list->items().rowCount());
}
BENCHMARK(applyFilteredResultAndPaint)->Unit(benchmark::kMillisecond);

// The same on a list that has measured no title yet: the first search after
// the window opened.
void applyFilteredResultToANewListAndPaint(benchmark::State& state)
{
    ListOnScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.makeList();
        screen.apply(screen.closed);
        screen.paint();
        state.ResumeTiming();
        screen.apply(screen.open);
        screen.paint();
    }
}
BENCHMARK(applyFilteredResultToANewListAndPaint)->Unit(benchmark::kMillisecond);

void layOutEveryRowAtOnce(benchmark::State& state)
{
    ListOnScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.makeList();
        screen.list->setLayoutMode(QListView::SinglePass);
        state.ResumeTiming();
        screen.apply(screen.open);
    }
}
BENCHMARK(layOutEveryRowAtOnce)->Unit(benchmark::kMillisecond);

void scrollOnePage(benchmark::State& state)
{
    ListOnScreen screen;
    screen.list->setLayoutMode(QListView::SinglePass);
    screen.apply(screen.open);
    QScrollBar& bar = *screen.list->verticalScrollBar();
    const int page = screen.list->viewport()->height();
    qint64 frames = 0;
    screen.counting->painted = 0;
    for (auto _ : state) {
        bar.setValue(bar.value() + page > bar.maximum() ? 0 : bar.value() + page);
        screen.paint();
        ++frames;
    }
    state.counters["rows_painted"] = double(screen.counting->painted) / double(std::max<qint64>(frames, 1));
}
BENCHMARK(scrollOnePage)->Unit(benchmark::kMillisecond);

// A first letter's answer over a journal of the first argument's size and
// either corpus (the second: 0 bilingual, 1 mixed), applied to a list that
// shows the whole unfiltered journal, its layout begun and its visible rows
// painted, on the window's thread ("app"). The floor is what the hits alone
// cost there, with the list's lines kept as the list keeps them: a line for
// every month, day and hit (the list's own line type, an entry's holding its
// id and day), a table from id to line for the selection and the keyboard,
// and the same visible rows painted. The old floor, one bare line per hit
// (its id and day) and the table, stays beside it.
void applySearchOfEveryEntry(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int corpus = int(state.range(1));
    static const std::array<const char*, 2> corpora{"bilingual", "mixed"};
    ListOnScreen screen;
    const QList<Entry> entries =
        corpus == 0 ? GeneratedJournal::bilingualEntries(size) : bench::mixedJournal(size);
    const QTimeZone zone = QTimeZone::utc();
    const SidebarEntryInfos infos = SidebarEntryInfo::build(entries, {}, zone, QStringLiteral("en_US"));
    SidebarRequest request;
    request.entries = entries;
    request.infos = infos;
    request.generation = 1;
    request.query = QStringLiteral("s");
    request.timeZone = zone;
    request.localeId = QStringLiteral("en_US");
    SidebarSearchService service;
    const SidebarResult hits = *service.results(request);
    const QDateTime now = entries.first().createdAt;
    const SidebarListModel::Input unfiltered{
        SidebarBuilder::unfiltered(entries, infos, zone, QStringLiteral("en_US")).sections,
        false,
        {},
        {},
        now,
        zone};
    const SidebarListModel::Input searched{hits.sections, true, {}, {}, now, zone};

    std::vector<double> app;
    std::vector<double> floor;
    std::vector<double> oldFloor;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point started) {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        screen.apply(unfiltered);
        screen.paint();
        state.ResumeTiming();
        const auto started = Clock::now();
        screen.apply(searched);
        screen.paint();
        app.push_back(since(started));

        state.PauseTiming();
        {
            const auto floorStarted = Clock::now();
            QList<SidebarListItem> lines;
            lines.reserve(hits.orderedIDs.size() + hits.sections.size() * 32);
            QHash<QString, int> rowOfEntry;
            rowOfEntry.reserve(hits.orderedIDs.size());
            for (const SidebarSection& section : hits.sections) {
                SidebarListItem month;
                month.kind = SidebarListItem::Kind::month;
                month.date = section.month;
                month.title = section.title;
                month.expanded = true;
                lines.append(month);
                for (const SidebarDay& day : section.days) {
                    SidebarListItem header;
                    header.kind = SidebarListItem::Kind::day;
                    header.date = day.day;
                    header.count = day.rows.size();
                    lines.append(header);
                    for (qsizetype at = 0; at < day.rows.size(); ++at) {
                        SidebarListItem line;
                        line.date = day.day;
                        line.row.id = day.rows.idAt(at);
                        lines.append(std::move(line));
                        rowOfEntry.insert(lines.constLast().row.id, int(lines.size() - 1));
                    }
                }
            }
            benchmark::DoNotOptimize(rowOfEntry);
            screen.paint();
            floor.push_back(since(floorStarted));
        }
        {
            const auto floorStarted = Clock::now();
            struct Line {
                QString id;
                QDateTime day;
            };
            QList<Line> lines;
            lines.reserve(hits.orderedIDs.size());
            QHash<QString, int> rowOfEntry;
            rowOfEntry.reserve(hits.orderedIDs.size());
            for (const SidebarSection& section : hits.sections) {
                for (const SidebarDay& day : section.days) {
                    for (qsizetype at = 0; at < day.rows.size(); ++at) {
                        lines.append({day.rows.idAt(at), day.day});
                        rowOfEntry.insert(lines.constLast().id, int(lines.size() - 1));
                    }
                }
            }
            benchmark::DoNotOptimize(rowOfEntry);
            screen.paint();
            oldFloor.push_back(since(floorStarted));
        }
        state.ResumeTiming();
    }
    const double appMedian = bench::median(app);
    const double floorMedian = bench::median(floor);
    const double oldFloorMedian = bench::median(oldFloor);
    state.counters["app_ms"] = appMedian;
    state.counters["floor_ms"] = floorMedian;
    state.counters["over_floor"] = appMedian / floorMedian;
    state.counters["old_floor_ms"] = oldFloorMedian;
    state.counters["over_old_floor"] = appMedian / oldFloorMedian;
    state.counters["lines"] = double(screen.list->items().rowCount());
    state.SetLabel(corpora[size_t(corpus)]);
    std::fprintf(stderr,
                 "sidebar list, first letter shown, %s %d (%lld hits): app %.2f ms | fair floor (its lines "
                 "kept) %.2f ms | ratio %.2fx (target <= 1.5x: %s) | old floor (bare lines) %.2f ms, %.2fx\n",
                 corpora[size_t(corpus)], size, static_cast<long long>(hits.orderedIDs.size()), appMedian,
                 floorMedian, appMedian / floorMedian, appMedian / floorMedian <= 1.5 ? "met" : "MISSED",
                 oldFloorMedian, appMedian / oldFloorMedian);
}
BENCHMARK(applySearchOfEveryEntry)
    ->ArgsProduct({{10'000, 50'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();

} // namespace
