// A sync run over a library of 10,000 entries that is already in step with
// its target, held in memory or in a folder. Such a run should cost little
// more than what it cannot avoid: listing the target and the library. It
// downloads nothing and writes the state file once, at its end; that write
// is measured on its own as well.
//
// On a library with photos and audio, two runs to a folder are measured
// against floors taken in the same iteration: the first run to an empty
// folder against copying the library there and flushing it once (`cp -r`
// and `sync -f`), the least a durable copy can cost; and a run in step
// against listing both sides, the least any run must do.
//
// The library is generated once into the temporary folder and reused by
// later runs; each process syncs it to a fresh target first (not measured).
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncStateFile.h"
#include "support/GeneratedLibrary.h"
#include "support/RealisticLibrary.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

namespace {

using namespace jg;

constexpr int entryCount = 10'000;

const QString& library()
{
    static const QString root = bench::generatedLibrary(
        bench::benchLibraryFolder(QStringLiteral("JournalGlimmSyncRunBench-10000")), entryCount);
    return root;
}

// A target held in memory that answers as quickly as a map can: the floor
// for the engine's own work.
class MemoryTarget : public SyncUploadReporting {
public:
    QString displayName() const override { return QStringLiteral("Memory"); }

    QList<RemoteObject> listRemote(const QString& prefix, std::stop_token) override
    {
        QList<RemoteObject> rows;
        rows.reserve(m_objects.size());
        for (const RemoteObject& object : m_objects) {
            if (object.key.startsWith(prefix)) {
                rows.append(object);
            }
        }
        return rows;
    }

    void download(const QString&, const QString&, std::stop_token) override { ++downloads; }

    void upload(const QString& key, const QString& sourcePath, const QString& contentType,
                std::stop_token stop) override
    {
        uploadReportingObject(key, sourcePath, contentType, std::move(stop));
    }

    void remove(const QString& key, std::stop_token) override { m_objects.remove(key); }

    std::optional<RemoteObject> uploadReportingObject(const QString& key, const QString& sourcePath,
                                                      const QString&, std::stop_token) override
    {
        QFile file(sourcePath);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const RemoteObject object{
            key, bytes.size(), QDateTime::currentDateTimeUtc(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())};
        m_objects.insert(key, object);
        return object;
    }

    std::atomic<int> downloads{0};

private:
    QHash<QString, RemoteObject> m_objects;
};

// Counts the downloads of a folder target.
class CountedFolderTarget : public FolderSyncProvider {
public:
    using FolderSyncProvider::FolderSyncProvider;

    void download(const QString& key, const QString& destinationPath, std::stop_token stop) override
    {
        ++downloads;
        FolderSyncProvider::download(key, destinationPath, std::move(stop));
    }

    std::atomic<int> downloads{0};
};

// The real file calls, counting the state files put in place.
class CountedStateWrites : public FileSystemCalls {
public:
    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        if (to.endsWith(".json") && QFile::decodeName(to).contains(QLatin1String("sync-state"))) {
            ++stateWrites;
        }
        return FileSystemCalls::rename(from, to);
    }

    mutable std::atomic<int> stateWrites{0};
};

// The real file calls without flushes, for filling the folder target once.
class UnflushedCalls : public FileSystemCalls {
public:
    int fsync(int) const override { return 0; }
};

struct Target {
    std::shared_ptr<SyncProvider> provider;
    const std::atomic<int>* downloads;
    QString statePath;
};

QTemporaryDir& scratchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// A target in step with the library: one run has put every entry there.
Target syncedTarget(bool folder)
{
    const QString statePath = scratchFolder().filePath(folder ? QStringLiteral("sync-state-folder.json")
                                                              : QStringLiteral("sync-state-memory.json"));
    static const UnflushedCalls unflushed;
    Target target;
    target.statePath = statePath;
    if (folder) {
        const QString root = scratchFolder().filePath(QStringLiteral("target"));
        QDir().mkpath(root);
        auto provider = std::make_shared<CountedFolderTarget>(root, unflushed);
        target.downloads = &provider->downloads;
        target.provider = provider;
    } else {
        auto provider = std::make_shared<MemoryTarget>();
        target.downloads = &provider->downloads;
        target.provider = provider;
    }
    const auto store = std::make_shared<EntryStore>(library());
    SyncEngine(store, target.provider, statePath, QStringLiteral("bench"), {}, &unflushed).sync();
    return target;
}

const Target& targetFor(const benchmark::State& state)
{
    // Each made on first use: filling a target is the slow part of a
    // filtered run.
    if (state.range(0) == 0) {
        static const Target memory = syncedTarget(false);
        return memory;
    }
    static const Target folder = syncedTarget(true);
    return folder;
}

void setLabel(benchmark::State& state)
{
    state.SetLabel(state.range(0) == 0 ? "memory target" : "folder target");
}

// The floor: the listing of the target and the listing of a freshly opened
// library, both of which every run makes.
void listTargetAndLibrary(benchmark::State& state)
{
    const Target& target = targetFor(state);
    for (auto _ : state) {
        const QList<RemoteObject> remote = target.provider->listRemote(SyncEngine::remotePrefix, {});
        EntryStore store(library());
        const QList<Entry> local = store.listAll(true);
        benchmark::DoNotOptimize(remote.size() + local.size());
    }
    setLabel(state);
}
BENCHMARK(listTargetAndLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void syncInStep(benchmark::State& state)
{
    const Target& target = targetFor(state);
    const CountedStateWrites calls;
    const int downloadsBefore = target.downloads->load();
    SyncReport report;
    for (auto _ : state) {
        const auto store = std::make_shared<EntryStore>(library());
        SyncEngine engine(store, target.provider, target.statePath, QStringLiteral("bench"), {}, &calls);
        report = engine.sync();
    }
    if (report.uploaded + report.downloaded + report.conflicts + report.deleted + report.pending != 0 ||
        !report.errors.isEmpty()) {
        state.SkipWithError("the library was not in step with its target");
    }
    state.counters["downloads"] =
        double(target.downloads->load() - downloadsBefore) / double(state.iterations());
    state.counters["state writes"] = double(calls.stateWrites.load()) / double(state.iterations());
    setLabel(state);
}
BENCHMARK(syncInStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one write of the state file a run in step makes: 10,000 records
// encoded and put in place with a backup of the previous file.
void writeStateFile(benchmark::State& state)
{
    SyncEngine reader(std::make_shared<EntryStore>(library()), targetFor(state).provider,
                      targetFor(state).statePath, QStringLiteral("bench"));
    const SyncState loaded = reader.loadState();
    const QString path = scratchFolder().filePath(QStringLiteral("written-state.json"));
    for (auto _ : state) {
        DurableFile::write(loaded.encoded(), path, true);
    }
    state.counters["records"] = double(loaded.entries.size());
}
BENCHMARK(writeStateFile)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read of that file at the start of every run: the bytes decoded into
// 10,000 records, by the file's own reader (0) and, for comparison, through
// a general JSON document (1).
void readStateFile(benchmark::State& state)
{
    QFile file(targetFor(state).statePath);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const bool general = state.range(1) == 1;
    qsizetype records = 0;
    for (auto _ : state) {
        const SyncState read = general ? SyncState::fromJson(JSONCoding::sharedDecoder().decodeObject(bytes))
                                       : SyncState::decode(bytes);
        records = read.entries.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
    state.SetLabel(general ? "general JSON document" : "direct");
}
BENCHMARK(readStateFile)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Encoding alone, without the file: direct (0), through a general JSON
// document (1), and as a run in step saves it (2): its records rendered
// once before, only the time of the run's end new.
void encodeState(benchmark::State& state)
{
    SyncEngine reader(std::make_shared<EntryStore>(library()), targetFor(state).provider,
                      targetFor(state).statePath, QStringLiteral("bench"));
    SyncState loaded = reader.loadState();
    SyncStateFile::RenderedRecords rendered;
    SyncStateFile::encode(loaded, rendered);
    const qint64 way = state.range(1);
    for (auto _ : state) {
        loaded.lastSyncAt = QDateTime::currentDateTimeUtc();
        const QByteArray bytes = way == 1   ? JSONCoding::sharedEncoder().encode(loaded.toJson())
                                 : way == 2 ? SyncStateFile::encode(loaded, rendered)
                                            : loaded.encoded();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetLabel(way == 1 ? "general JSON document" : way == 2 ? "records rendered before" : "direct");
}
BENCHMARK(encodeState)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// MARK: - A library with media

// Random bytes: recordings and photos do not compress, and a copy that
// shares or skips zeroed blocks would flatter the floor.
void writeMediaFile(const QString& path, qint64 size, std::mt19937_64& random)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + at, &word, 8);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// The realistic corpus of 10,000 entries with its recordings and photos on
// disk, at a fortieth of their recorded sizes (about 1 GB in all, 30,000
// files), written once.
const QString& mediaLibrary()
{
    static const QString root = [] {
        const QString folder = bench::realisticLibrary(
            bench::benchLibraryFolder(QStringLiteral("JournalGlimmSyncRunBench-media-10000")), entryCount);
        const QString marker = folder + QStringLiteral("/.bench-media-written");
        if (QFile::exists(marker)) {
            return folder;
        }
        EntryStore store(folder);
        std::mt19937_64 random(150);
        for (int index = 0; index < entryCount; ++index) {
            const Entry entry = bench::realisticEntry(index, entryCount);
            if (entry.audio) {
                writeMediaFile(store.audioURL(entry), std::max<qint64>(entry.audio->byteSize / 40, 4096),
                               random);
            }
            for (const AttachmentInfo& photo : entry.attachments) {
                const QString path = store.attachmentURL(entry.id, photo.fileName);
                QDir().mkpath(QFileInfo(path).path());
                writeMediaFile(path, std::max<qint64>(photo.byteSize / 40, 4096), random);
            }
        }
        QFile(marker).open(QIODevice::WriteOnly);
        return folder;
    }();
    return root;
}

struct FolderCount {
    qint64 files = 0;
    qint64 bytes = 0;
};

FolderCount countFiles(const QString& folder)
{
    FolderCount count;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        count.bytes += QFileInfo(it.next()).size();
        ++count.files;
    }
    return count;
}

double secondsOf(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The floor of a first upload: the library copied by `cp -r` and flushed
// with `sync -f`, the same bytes on the same file system as the run.
double copyAndFlushSeconds(const QString& library, const QString& destination)
{
    QElapsedTimer timer;
    timer.start();
    const bool copied =
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), library, destination}) == 0;
    const bool flushed = QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), destination}) == 0;
    return copied && flushed ? secondsOf(timer) : -1;
}

void reportRatio(benchmark::State& state, double app, double floor, const char* label)
{
    const double runs = double(state.iterations());
    state.counters["app s"] = app / runs;
    state.counters["floor s"] = floor / runs;
    state.counters["ratio"] = floor > 0 ? app / floor : 0;
    state.SetLabel(label);
}

// A first run to an empty folder with the real file calls: every entry is
// uploaded and must be durable before the state file says so. The floor
// and the run alternate within each iteration, on the same warm library:
// the text-only library (0) and the one with recordings and photos (1).
void firstUploadToFolder(benchmark::State& state)
{
    const QString& corpusRoot = state.range(0) == 0 ? library() : mediaLibrary();
    const FolderCount corpus = countFiles(corpusRoot + QStringLiteral("/entries"));
    double app = 0;
    double floor = 0;
    SyncReport report;
    for (auto _ : state) {
        QTemporaryDir scratch(scratchFolder().filePath(QStringLiteral("first-XXXXXX")));
        const QString copy = scratch.filePath(QStringLiteral("copy"));
        const double floorSeconds = copyAndFlushSeconds(corpusRoot, copy);
        floor += floorSeconds;
        QDir(copy).removeRecursively();

        const QString root = scratch.filePath(QStringLiteral("target"));
        QDir().mkpath(root);
        SyncEngine engine(std::make_shared<EntryStore>(corpusRoot),
                          std::make_shared<FolderSyncProvider>(root),
                          scratch.filePath(QStringLiteral("sync-state.json")), QStringLiteral("bench"));
        QElapsedTimer timer;
        timer.start();
        report = engine.sync();
        app += secondsOf(timer);
        state.SetIterationTime(secondsOf(timer));
        if (floorSeconds < 0 || report.uploaded == 0 || !report.errors.isEmpty()) {
            state.SkipWithError("the first upload or its floor failed");
            break;
        }
    }
    reportRatio(state, app, floor,
                state.range(0) == 0 ? "lib 10k, cp -r + sync -f as floor, target <= 3x"
                                    : "mix 10k, cp -r + sync -f as floor, target <= 3x");
    state.counters["uploaded"] = double(report.uploaded);
    state.counters["files"] = double(corpus.files);
    state.counters["MB"] = double(corpus.bytes) / 1e6;
}
BENCHMARK(firstUploadToFolder)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

// A run in step over the library with media against listing both sides,
// alternating within each iteration. The target is filled once by a first
// run (not measured); each run then finds nothing to transfer and writes
// only the state file.
void unchangedPassOnFolder(benchmark::State& state)
{
    static QTemporaryDir scratch(scratchFolder().filePath(QStringLiteral("in-step-XXXXXX")));
    const QString root = scratch.filePath(QStringLiteral("target"));
    const QString statePath = scratch.filePath(QStringLiteral("sync-state.json"));
    const auto provider = std::make_shared<FolderSyncProvider>(root);
    static const bool filled = [&] {
        QDir().mkpath(root);
        const SyncReport first = SyncEngine(std::make_shared<EntryStore>(mediaLibrary()), provider, statePath,
                                            QStringLiteral("bench"))
                                     .sync();
        return first.errors.isEmpty();
    }();
    double app = 0;
    double floor = 0;
    SyncReport report;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<RemoteObject> remote = provider->listRemote(SyncEngine::remotePrefix, {});
        const QList<Entry> local = EntryStore(mediaLibrary()).listAll(true);
        benchmark::DoNotOptimize(remote.size() + local.size());
        floor += secondsOf(timer);

        timer.restart();
        SyncEngine engine(std::make_shared<EntryStore>(mediaLibrary()), provider, statePath,
                          QStringLiteral("bench"));
        report = engine.sync();
        app += secondsOf(timer);
        state.SetIterationTime(secondsOf(timer));
    }
    if (!filled ||
        report.uploaded + report.downloaded + report.conflicts + report.deleted + report.pending != 0 ||
        !report.errors.isEmpty()) {
        state.SkipWithError("the library was not in step with its target");
    }
    reportRatio(state, app, floor, "listing both sides as floor");
}
BENCHMARK(unchangedPassOnFolder)->Iterations(8)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
