// Exporting a journal of 10,000 entries (2,000 recordings of 100 KB, 1,000
// photos of 200 KB) in each layout, against the raw cost of the same bytes on
// disk: "cp -r" of the finished export to a new folder on the same disk, then
// "sync". The counters give both times and their ratio.
//
// The library is generated once into $JG_BENCH_LIBRARY (default: the
// temporary folder) and reused by later runs.
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/JournalExport.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/GeneratedLibrary.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimeZone>

namespace {

constexpr int entryCount = 10'000;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the benchmark library");
    }
}

// Every fifth entry is a recording with its audio, every tenth has a photo.
const QString& library()
{
    static const QString root = [] {
        const QString folder = jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmExportBench-10000"));
        const QString marker = folder + QStringLiteral("/.bench-complete");
        if (QFile::exists(marker)) {
            return folder;
        }
        QDir(folder).removeRecursively();
        jg::EntryStore store(folder);
        const QByteArray audio(100 * 1024, 'a');
        const QByteArray photo(200 * 1024, 'p');
        for (int index = 0; index < entryCount; ++index) {
            jg::Entry entry = jg::bench::generatedEntry(index);
            entry.deleted = false;
            entry.source = index % 5 == 0 ? jg::EntrySource::voice : jg::EntrySource::text;
            if (index % 5 != 0) {
                entry.audio.reset();
            }
            if (index % 10 != 0) {
                entry.attachments.clear();
            }
            const QString entryFolder = store.entryFolderURL(entry.id);
            QDir().mkpath(entryFolder + QStringLiteral("/attachments"));
            writeFile(entryFolder + QStringLiteral("/entry.json"), jg::JSONCoding::encode(entry));
            if (entry.audio) {
                writeFile(entryFolder + QStringLiteral("/audio.m4a"), audio);
            }
            if (!entry.attachments.isEmpty()) {
                writeFile(entryFolder + QStringLiteral("/attachments/image-1.jpg"), photo);
            }
        }
        writeFile(marker, QByteArray());
        return folder;
    }();
    return root;
}

double runSeconds(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(program, arguments) != 0) {
        qFatal("%s failed", qPrintable(program));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void exportJournal(benchmark::State& state)
{
    const auto layout = state.range(0) == 0 ? jg::ExportLayout::perEntry : jg::ExportLayout::perMonth;
    jg::EntryStore store(library());
    store.listAll(false);
    const QString work = library() + QStringLiteral("-out");
    const QString destination = work + QStringLiteral("/export");
    const QString copy = work + QStringLiteral("/copy");
    double exportSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        runSeconds(QStringLiteral("sync"), {});
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const jg::JournalExport::Report report =
            jg::JournalExport::exportJournal(store, destination, layout, true, true, QStringLiteral("en_US"),
                                             QTimeZone::utc(), QDateTime::currentDateTimeUtc());
        exportSeconds += double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (report.audioFiles != 2'000 || report.attachmentFiles != 1'000) {
            state.SkipWithError("the export did not copy every file");
        }
        rawSeconds += runSeconds(QStringLiteral("cp"), {QStringLiteral("-r"), destination, copy});
        rawSeconds += runSeconds(QStringLiteral("sync"), {});
        state.ResumeTiming();
    }
    QDir(work).removeRecursively();
    const double runs = double(state.iterations());
    state.counters["export_s"] = exportSeconds / runs;
    state.counters["cp_sync_s"] = rawSeconds / runs;
    state.counters["ratio"] = exportSeconds / rawSeconds;
}

// 0: one file per entry, 1: one file per month.
BENCHMARK(exportJournal)->ArgName("monthFiles")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
