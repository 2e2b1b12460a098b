// The calendar page over 10,000 entries on the window's thread: opening the
// page (the day map, the streak, both cards) and one month step (the month
// card alone, from the day map the page keeps), each with one offscreen
// paint of the page. Target on two cores: under 16 ms a step.
#include "JournalGlimm/Insights/CalendarView.h"
#include "JournalGlimm/Insights/MonthCard.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int entryCount = 10'000;
const QSize pageSize(780, 1000);

// A model on an empty library of its own with 10,000 generated entries
// published through it.
class LoadedModel {
public:
    LoadedModel()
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

// Cells of a replaced grid go at the next turn of the event loop.
void deleteLeftovers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openThePage(benchmark::State& state)
{
    LoadedModel loaded;
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::unique_ptr<jg::CalendarView> page = openPage(*loaded.model);
        paint(*page, canvas);
        state.PauseTiming();
        page.reset();
        deleteLeftovers();
        state.ResumeTiming();
    }
}
BENCHMARK(openThePage)->Unit(benchmark::kMillisecond);

void stepAMonth(benchmark::State& state)
{
    LoadedModel loaded;
    QImage canvas(pageSize, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<jg::CalendarView> page = openPage(*loaded.model);
    paint(*page, canvas);
    int direction = -1;
    for (auto _ : state) {
        page->monthCard()->step(direction);
        paint(*page, canvas);
        state.PauseTiming();
        direction = -direction;
        deleteLeftovers();
        state.ResumeTiming();
    }
    state.counters["cells"] = double(page->monthCard()->cells().size());
}
BENCHMARK(stepAMonth)->Unit(benchmark::kMillisecond);

} // namespace
