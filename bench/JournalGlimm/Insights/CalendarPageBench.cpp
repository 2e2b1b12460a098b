// The calendar page over 10,000 and 50,000 entries on the window's thread:
// opening the page (the day map, the streak, both cards) and one month step
// (the month card alone, from the day map the page keeps), each with one
// offscreen paint of the page. Beside each, "floor_ms" is one paint of the
// page as it stands, which neither can do without, and "over_floor" the
// ratio. Target on two cores: a step under one frame (16 ms).
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Insights/MonthCard.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

namespace {

const QSize pageSize(780, 1000);

// A model on an empty library of its own with 10,000 generated entries
// published through it.
class LoadedModel {
public:
    explicit LoadedModel(int entryCount)
    {
        jg::bench::application();
        jg::PreferencesStore::replaceStandard(
            jg::PreferencesStore::open(m_scratch.filePath(QStringLiteral("prefs.json"))));
        m_settings = std::make_unique<jg::AppSettings>(jg::PreferencesStore::standard());
        const QString library = m_scratch.filePath(QStringLiteral("library"));
        QDir().mkpath(library);
        jg::AppModel::Services services;
        services.environment = QHash<QString, QString>();
        model = std::make_unique<jg::AppModel>(
            *m_settings,
            jg::LaunchOptions::parse({QStringLiteral("journalglimm"), QStringLiteral("--library"), library,
                                      QStringLiteral("--no-keychain"), QStringLiteral("--no-env")}),
            services);
        while (!model->isLoaded()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QList<jg::Entry> entries;
        for (int index = entryCount - 1; index >= 0; --index) {
            jg::Entry entry = jg::bench::generatedEntry(index);
            entry.deleted = false;
            entries.append(entry);
        }
        jg::AppModelProbe::applyEntries(*model, entries);
    }

    std::unique_ptr<jg::AppModel> model;

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<jg::AppSettings> m_settings;
};

std::unique_ptr<jg::CalendarView> openPage(jg::AppModel& model)
{
    auto page = std::make_unique<jg::CalendarView>(model, [](const QString&) {});
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(pageSize);
    page->show();
    return page;
}

void paint(QWidget& page, QImage& canvas)
{
    page.render(&canvas);
}

double millisecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The median of a few paints of the page as it stands.
double paintFloor(QWidget& page, QImage& canvas)
{
    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        const auto started = std::chrono::steady_clock::now();
        paint(page, canvas);
        times.push_back(millisecondsSince(started));
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void reportFloor(benchmark::State& state, double totalMilliseconds, double floorMilliseconds)
{
    const double each = totalMilliseconds / double(state.iterations());
    state.counters["floor_ms"] = floorMilliseconds;
    state.counters["over_floor"] = each / floorMilliseconds;
}

// Cells of a replaced grid go at the next turn of the event loop.
void deleteLeftovers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openThePage(benchmark::State& state)
{
    LoadedModel loaded(int(state.range(0)));
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<jg::CalendarView> page = openPage(*loaded.model);
        paint(*page, canvas);
        total += millisecondsSince(started);
        state.PauseTiming();
        page.reset();
        deleteLeftovers();
        state.ResumeTiming();
    }
    std::unique_ptr<jg::CalendarView> page = openPage(*loaded.model);
    reportFloor(state, total, paintFloor(*page, canvas));
}
BENCHMARK(openThePage)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

void stepAMonth(benchmark::State& state)
{
    LoadedModel loaded(int(state.range(0)));
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<jg::CalendarView> page = openPage(*loaded.model);
    paint(*page, canvas);
    int direction = -1;
    double total = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        page->monthCard()->step(direction);
        paint(*page, canvas);
        total += millisecondsSince(started);
        state.PauseTiming();
        direction = -direction;
        deleteLeftovers();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(page->monthCard()->cells().size());
    reportFloor(state, total, paintFloor(*page, canvas));
}
BENCHMARK(stepAMonth)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
