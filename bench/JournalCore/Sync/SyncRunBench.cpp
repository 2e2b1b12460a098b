// A sync run over a library of 10,000 entries that is already in step with
// its target, held in memory or in a folder. Such a run should cost little
// more than what it cannot avoid: listing the target and the library. It
// downloads nothing and writes the state file once, at its end; that write
// is measured on its own as well.
//
// The library is generated once into the temporary folder and reused by
// later runs; each process syncs it to a fresh target first (not measured).
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/GeneratedLibrary.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// Encoding alone, without the file: direct (0) and through a general JSON
// document (1).
void encodeState(benchmark::State& state)
{
    SyncEngine reader(std::make_shared<EntryStore>(library()), targetFor(state).provider,
                      targetFor(state).statePath, QStringLiteral("bench"));
    const SyncState loaded = reader.loadState();
    const bool general = state.range(1) == 1;
    for (auto _ : state) {
        const QByteArray bytes =
            general ? JSONCoding::sharedEncoder().encode(loaded.toJson()) : loaded.encoded();
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetLabel(general ? "general JSON document" : "direct");
}
BENCHMARK(encodeState)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
