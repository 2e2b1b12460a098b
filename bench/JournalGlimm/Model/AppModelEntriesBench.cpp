// Publishing entries through the application model with 10,000 loaded, on the
// window's thread: the list published again unchanged, a list with one
// changed entry, and one entry replaced in place. No search text is set, so
// each publication also rebuilds the whole sidebar from its rows. Targets on
// two cores: under 5 ms, 15 ms and 1 ms.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AppModelProbe.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int entryCount = 10'000;

// A model on an empty library of its own, with 10,000 generated entries
// (newest first, no tombstones) published through it.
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
        for (int index = entryCount - 1; index >= 0; --index) {
            jg::Entry entry = jg::bench::generatedEntry(index);
            entry.deleted = false;
            entries.append(entry);
        }
        jg::AppModelProbe::applyEntries(*model, entries);
    }

    // The middle entry with another title: two versions to alternate, so
    // that every step is a change.
    std::pair<jg::Entry, jg::Entry> middleVersions() const
    {
        jg::Entry changed = entries.at(entryCount / 2);
        changed.title = QStringLiteral("A walk by the sea");
        return {entries.at(entryCount / 2), changed};
    }

    std::unique_ptr<jg::AppModel> model;
    QList<jg::Entry> entries;

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<jg::AppSettings> m_settings;
};

void applyUnchangedList(benchmark::State& state)
{
    LoadedModel loaded;
    const qint64 generation = jg::AppModelProbe::entriesGeneration(*loaded.model);
    for (auto _ : state) {
        jg::AppModelProbe::applyEntries(*loaded.model, loaded.entries);
    }
    if (jg::AppModelProbe::entriesGeneration(*loaded.model) != generation) {
        state.SkipWithError("an unchanged list was published");
    }
}
BENCHMARK(applyUnchangedList)->Unit(benchmark::kMillisecond);

void applyListWithOneChange(benchmark::State& state)
{
    LoadedModel loaded;
    const auto [original, changed] = loaded.middleVersions();
    QList<jg::Entry> versions[2] = {loaded.entries, loaded.entries};
    versions[1][entryCount / 2] = changed;
    int step = 0;
    for (auto _ : state) {
        jg::AppModelProbe::applyEntries(*loaded.model, versions[++step % 2]);
    }
    if (loaded.model->sidebarResultCount() != entryCount) {
        state.SkipWithError("the sidebar lost rows");
    }
}
BENCHMARK(applyListWithOneChange)->Unit(benchmark::kMillisecond);

void replaceOneEntry(benchmark::State& state)
{
    LoadedModel loaded;
    const auto [original, changed] = loaded.middleVersions();
    const jg::Entry* versions[2] = {&original, &changed};
    const qint64 generation = jg::AppModelProbe::entriesGeneration(*loaded.model);
    int step = 0;
    for (auto _ : state) {
        loaded.model->replace(*versions[++step % 2]);
    }
    if (jg::AppModelProbe::entriesGeneration(*loaded.model) - generation != step) {
        state.SkipWithError("a replacement was not published");
    }
}
BENCHMARK(replaceOneEntry)->Unit(benchmark::kMillisecond);

} // namespace
