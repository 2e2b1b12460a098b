// The Voice Memos watch over a folder of 2,000 recordings whose 2,000 items
// are all in the index: one steady-state scan (listing and index read on a
// worker, decisions on the window's thread), and a burst of 500 folder
// events. Reported: the time of a scan, the longest the window's thread went
// without running its events meanwhile (seen by a timer that asks to run
// every millisecond), and how many passes over the folder answered the
// burst. Targets: a scan under 50 ms, no stall above 10 ms, a burst answered
// by at most three passes. The idle run gives the stall that scheduling alone
// causes on the machine at hand, to read the others against.
#include "JournalCore/Import/VoiceMemosIndex.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Import/JournalThisController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/BenchApplication.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <thread>

namespace {

using namespace jg;

constexpr int recordingCount = 2'000;
constexpr int burstEvents = 500;

// The longest gap between two runs of the window thread's events while it
// lives.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_sinceTick.restart();
        });
        m_timer.start();
        m_sinceTick.start();
    }
    double longestMilliseconds() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// A watched folder of recordings, every one of them already in the index.
class WatchedFolder {
public:
    WatchedFolder()
    {
        bench::application();
        m_model = m_fixture.make();
        test::ModelFixture::waitUntilLoaded(*m_model);
        m_folder = m_fixture.folder(QStringLiteral("Recordings"));
        VoiceMemosIndex index;
        index.baselinedFolders = {m_folder};
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'714'551'362, Qt::UTC);
        for (int number = 0; number < recordingCount; ++number) {
            const QString name = QStringLiteral("20240501 %1 Memo.m4a").arg(number, 6, 10, QChar(u'0'));
            const QByteArray bytes(512 + number % 97, 'a');
            QFile file(QDir(m_folder).filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            index.files.insert(VoiceMemosIndex::key(name, bytes.size()), {std::nullopt, at});
        }
        index.save(m_model->store()->rootURL());
        controller().start(m_model.get());
        controller().setFolder(m_folder);
        controller().setVoiceMemosEnabled(true);
        settle();
    }

    JournalThisController& controller() const { return m_model->journalThis(); }
    const QString& folder() const { return m_folder; }

    void settle() const
    {
        test::processEventsUntil([this] { return !controller().isScanning(); }, std::chrono::minutes(1));
    }

private:
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    QString m_folder;
};

WatchedFolder& watched()
{
    static WatchedFolder* folder = new WatchedFolder();
    return *folder;
}

void BM_SteadyStateScan(benchmark::State& state)
{
    WatchedFolder& folder = watched();
    double longestStall = 0;
    for (auto _ : state) {
        StallProbe probe;
        folder.controller().scan(QStringLiteral("bench"));
        folder.settle();
        longestStall = std::max(longestStall, probe.longestMilliseconds());
    }
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_SteadyStateScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The same probe over an idle event loop for as long as a scan takes: what
// the machine's own scheduling adds to the stall figures above.
void BM_IdleStall(benchmark::State& state)
{
    watched();
    double longestStall = 0;
    for (auto _ : state) {
        StallProbe probe;
        test::processEventsFor(std::chrono::milliseconds(50));
        longestStall = std::max(longestStall, probe.longestMilliseconds());
    }
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_IdleStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// 500 renames in the watched folder, made on another thread while the window
// thread answers the events they raise.
void BM_EventBurst(benchmark::State& state)
{
    WatchedFolder& folder = watched();
    const QString first = QDir(folder.folder()).filePath(QStringLiteral("burst-a.txt"));
    const QString second = QDir(folder.folder()).filePath(QStringLiteral("burst-b.txt"));
    QFile(first).open(QIODevice::WriteOnly);
    folder.settle();
    double passes = 0;
    double longestStall = 0;
    for (auto _ : state) {
        StallProbe probe;
        const qint64 before = folder.controller().finishedScans();
        std::atomic<bool> done = false;
        std::thread renamer([&] {
            for (int event = 0; event < burstEvents; ++event) {
                QFile::rename(event % 2 == 0 ? first : second, event % 2 == 0 ? second : first);
            }
            done = true;
        });
        test::processEventsUntil([&] { return done.load(); }, std::chrono::minutes(1));
        renamer.join();
        // The last events may still be on their way.
        test::processEventsFor(std::chrono::milliseconds(200));
        folder.settle();
        passes = std::max(passes, double(folder.controller().finishedScans() - before));
        longestStall = std::max(longestStall, probe.longestMilliseconds());
    }
    state.counters["passes"] = passes;
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_EventBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
