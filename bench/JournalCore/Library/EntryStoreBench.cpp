// Opening a library of 10,000 entries and listing it: the first scan reads and
// decodes every entry.json. Compared with reading the same files' bytes and
// nothing else, which is the floor the scan cannot beat.
//
// The library is generated once into $JG_BENCH_LIBRARY (default: the
// temporary folder) and reused by later runs; runs after the first measure a
// warm page cache.
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <thread>
#include <vector>

namespace {

constexpr int entryCount = 10'000;

QString libraryFolder()
{
    const QString configured = qEnvironmentVariable("JG_BENCH_LIBRARY");
    return configured.isEmpty() ? QDir::tempPath() + QStringLiteral("/JournalGlimmEntryStoreBench-10000")
                                : configured;
}

// About 2.5 KB of JSON: a spoken paragraph, its tidy version, a summary, tags
// and one photo.
jg::Entry generatedEntry(int index)
{
    const QDateTime created =
        QDateTime(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc()).addSecs(index * 9'137LL);
    QString raw;
    while (raw.size() < 800) {
        raw += QStringLiteral("So today I walked along the river, thought about the week ahead and the call "
                              "with Sam, and um, I think I should start earlier. ");
    }
    QString tidy = raw.left(700);
    const QString id =
        jg::EntryID::make(created, QTimeZone::utc(), QStringLiteral("b%1").arg(index, 5, 10, QChar(u'0')));
    jg::PipelineState pipeline{jg::PipelineStage::done, std::nullopt, 0, std::nullopt, created.addSecs(40)};
    jg::AttachmentInfo photo{
        QStringLiteral("image-1.jpg"),
        QStringLiteral("image"),
        1'204'332,
        QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
        4032,
        3024,
        created.addSecs(60),
        QStringLiteral("image/jpeg")};
    return jg::Entry(
        jg::entrySchemaVersion, id, created, created.addSecs(45), 3, index % 50 == 0,
        QStringLiteral("A walk by the river"), jg::EntrySource::voice, QStringLiteral("mac"), 74.2,
        QStringLiteral("en"),
        jg::AudioInfo{QStringLiteral("audio.m4a"), 1'187'000,
                      QStringLiteral("2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae")},
        {photo}, jg::Transcript{raw, tidy, QStringLiteral("elevenlabs")},
        QStringLiteral("A morning walk and a plan to start the day earlier."),
        {QStringLiteral("walk"), QStringLiteral("river"), QStringLiteral("plans")}, QStringLiteral("calm"),
        pipeline);
}

// Writes the library once; a marker file says it is complete.
const QString& library()
{
    static const QString root = [] {
        const QString folder = libraryFolder();
        const QString marker = folder + QStringLiteral("/.bench-complete-with-renderings");
        if (!QFile::exists(marker)) {
            QDir(folder).removeRecursively();
            jg::EntryStore store(folder);
            for (int index = 0; index < entryCount; ++index) {
                const jg::Entry entry = generatedEntry(index);
                const QString entryFolder = store.entryFolderURL(entry.id);
                QDir().mkpath(entryFolder);
                // The rendering after the record, as a save writes them: an
                // older one would be written again by the first listing.
                QFile file(entryFolder + QStringLiteral("/entry.json"));
                QFile rendering(entryFolder + QStringLiteral("/entry.md"));
                if (!file.open(QIODevice::WriteOnly) || !rendering.open(QIODevice::WriteOnly)) {
                    qFatal("cannot write the benchmark library");
                }
                file.write(jg::JSONCoding::encode(entry));
                file.close();
                rendering.write(jg::MarkdownRenderer::render(entry, QStringLiteral("attachments")).toUtf8());
            }
            QFile(marker).open(QIODevice::WriteOnly);
        }
        return folder;
    }();
    return root;
}

int processorsFor(const benchmark::State& state)
{
    return state.range(0) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
}

void openAndListAll(benchmark::State& state)
{
    const QString& root = library();
    jg::EntryStoreOptions options;
    options.processorCount = processorsFor(state);
    qsizetype listed = 0;
    for (auto _ : state) {
        jg::EntryStore store(root, options);
        listed = store.listAll(true).size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed != entryCount) {
        state.SkipWithError("the library did not list every entry");
    }
    state.counters["processors"] = options.processorCount;
    state.SetItemsProcessed(state.iterations() * listed);
}
BENCHMARK(openAndListAll)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files' bytes, listed and read with the same number of threads and
// nothing else: no decoding, no validation, no cache.
void readFileBytes(benchmark::State& state)
{
    const QString entries = library() + QStringLiteral("/entries");
    const int threads = processorsFor(state);
    for (auto _ : state) {
        QStringList files;
        for (const QString& year :
             QDir(entries).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            const QString yearPath = entries + u'/' + year;
            for (const QString& name :
                 QDir(yearPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                files.append(yearPath + u'/' + name + QStringLiteral("/entry.json"));
            }
        }
        std::atomic<qsizetype> next{0};
        std::atomic<qint64> bytes{0};
        const auto work = [&] {
            for (qsizetype index = next++; index < files.size(); index = next++) {
                QFile file(files.at(index));
                if (file.open(QIODevice::ReadOnly)) {
                    bytes += file.readAll().size();
                }
            }
        };
        std::vector<std::thread> helpers;
        for (int helper = 1; helper < threads; ++helper) {
            helpers.emplace_back(work);
        }
        work();
        for (std::thread& helper : helpers) {
            helper.join();
        }
        benchmark::DoNotOptimize(bytes.load());
    }
    state.counters["processors"] = threads;
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(readFileBytes)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
