// Both readers search the whole export before reading an entry, and an export
// can be a folder of a hundred thousand files (a decade of photos beside the
// JSON): the search has to stay a matter of a moment.
#include "JournalCore/Import/ImportFiles.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// 100,000 empty files in one folder, every tenth a photo, made once.
const QString& crowdedExport()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        for (int i = 0; i < 100000; ++i) {
            const QString name =
                QStringLiteral("/media-%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 10 ? "bin" : "jpg");
            const int descriptor =
                ::open(QFile::encodeName(folder.path() + name).constData(), O_CREAT | O_WRONLY, 0600);
            if (descriptor < 0) {
                return false;
            }
            ::close(descriptor);
        }
        return true;
    }();
    static const QString path = made ? folder.path() : QString();
    return path;
}

void BM_FindPhotosAmongAHundredThousandFiles(benchmark::State& state)
{
    const QString& root = crowdedExport();
    if (root.isEmpty()) {
        state.SkipWithError("could not lay out the export");
        return;
    }
    for (auto _ : state) {
        const QStringList found = jg::ImportFiles::find(root, jg::ImportFiles::imageExtensions(), 3);
        if (found.size() != 10000) {
            state.SkipWithError("wrong number of photos found");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FindPhotosAmongAHundredThousandFiles)->Unit(benchmark::kMillisecond);

} // namespace
