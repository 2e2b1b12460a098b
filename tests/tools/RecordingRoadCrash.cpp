// Drives a voice recording's whole road and ends itself with SIGKILL at a
// chosen step, so that every step can be cut the way a crash or a kill -9
// cuts it:
//
//   RecordingRoadCrash road <folder>     records about 2 s into the library
//                                        <folder>/Journal (two segments), stops,
//                                        exports, imports and finishes as the
//                                        application does
//   RecordingRoadCrash recover <folder>  one recovery pass over that library,
//                                        with a clock an hour ahead
//   RecordingRoadCrash random <trials> <work folder> [seed]
//                                        kills roads and passes at random
//                                        moments and prints the figures
//
// JG_CRASH_AT names the step ("store.after-entry-json", or
// "store.after-entry-json#2" for its second passage); the process kills
// itself with SIGKILL when it gets there. "road" writes the seconds of audio
// it has put on disk so far to <folder>/expected-seconds before each step
// where that changes, so a checker knows what the entry must hold.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryImport.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalGlimm/Recording/RecordingFiles.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "support/AwaitTask.h"
#include "support/FakeAudioSource.h"
#include "support/RecordingRoadOutcome.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <string>

using namespace jg;

namespace {

// ---- The crash point ----

std::string crashName;
int crashPassage = 1;
std::atomic<int> passages{0};

void killAtChosenStep(const char* name)
{
    if (crashName == name && ++passages == crashPassage) {
        std::raise(SIGKILL);
    }
}

void armCrashPoint()
{
    const QByteArray chosen = qgetenv("JG_CRASH_AT");
    if (chosen.isEmpty()) {
        return;
    }
    const qsizetype hash = chosen.indexOf('#');
    crashName = (hash < 0 ? chosen : chosen.left(hash)).toStdString();
    crashPassage = hash < 0 ? 1 : chosen.mid(hash + 1).toInt();
    CrashPoint::install(killAtChosenStep);
}

QString libraryOf(const QString& folder)
{
    return folder + QStringLiteral("/Journal");
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// ---- road ----

// Seconds of whole frames in the recording's segment files.
double segmentSeconds(const QString& recoveryFolder, const QString& id)
{
    double seconds = 0;
    for (const QString& file : RecordingMarker::audioFiles(recoveryFolder, id, std::nullopt)) {
        if (const auto scan = ADTS::scanFile(file)) {
            seconds += ADTS::duration(*scan);
        }
    }
    return seconds;
}

void writeExpected(const QString& folder, double seconds)
{
    QFile file(folder + QStringLiteral("/expected-seconds"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::number(seconds, 'f', 6));
    }
}

// Plays `seconds` of the tone into the recorder; paced, in small steps with a
// pause between them, so that a kill from outside can land anywhere in it.
void record(FakeAudioInput& input, VoiceRecorder& recorder, double seconds, bool paced)
{
    constexpr double step = 0.05;
    for (double played = 0; played < seconds - 1e-9; played += step) {
        input.deliver(std::min(step, seconds - played));
        recorder.meterTick();
        if (paced) {
            QThread::msleep(20);
        }
    }
}

int runRoad(const QString& folder, bool paced)
{
    EntryStore store(libraryOf(folder));
    FakeAudioInput input;
    VoiceRecorder recorder({.audioSource = input.factory(),
                            .clock = {},
                            .writeMarker = {},
                            .segmentFileCalls = nullptr,
                            .segmentFlushSeconds = 30,
                            .runsMeterLoop = false});
    const QString recovery = store.recoveryFolderURL();
    recorder.start(recovery);
    const QString id = *recorder.currentID();
    say("recording");
    const auto onDisk = [&] {
        recorder.waitForFileWork();
        writeExpected(folder, segmentSeconds(recovery, id));
    };

    record(input, recorder, 1.2, paced);
    onDisk();
    CrashPoint::reached("road.recording");
    // A sleep closes the first segment; the resume opens a second one.
    recorder.prepareForSleep();
    recorder.resume();
    record(input, recorder, 0.8, paced);
    onDisk();
    CrashPoint::reached("road.second-segment");
    recorder.prepareForSleep();
    onDisk();

    say("stopping");
    try {
        const VoiceRecorder::StoppedRecording stopped = AwaitTask::result(recorder.stop());
        LibraryImport::importAudio(store, stopped.url, stopped.createdAt, stopped.duration, true,
                                   EntryStore::defaultClient());
        CrashPoint::reached("road.imported");
        recorder.finish(stopped.id, recovery);
        recorder.waitForFileWork();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "road: the save failed: %s\n", error.what());
        return 3;
    }
    say("done");
    return 0;
}

// ---- recover ----

int runRecovery(const QString& folder)
{
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
    const auto clock = [later] {
        return later;
    };
    EntryStore store(libraryOf(folder),
                     {.fileSystem = nullptr, .processorCount = 0, .makeEntryID = {}, .now = clock});
    RecoveryNotices notices;
    say("recovering");
    const RecoveryService::Report report = RecoveryService::recoverWithReport(
        store, std::nullopt, {.now = clock, .isLive = {}, .notices = &notices});
    std::printf("recovered %lld unrecoverable %lld retry %lld\n", qlonglong(report.recovered.size()),
                qlonglong(report.unrecoverable.size()), qlonglong(report.retryLater.size()));
    return 0;
}

// ---- random ----

// One child run of this program, killed `killAfter` milliseconds after it
// prints `cue` (never when absent).
struct ChildRun {
    bool killed = false; // the kill landed before the child ended
    qint64 sinceCue = 0; // milliseconds from the cue to the end
};

ChildRun runChild(const QStringList& arguments, const QByteArray& cue, std::optional<int> killAfter,
                  bool paced = false)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("JG_CRASH_AT"));
    if (paced) {
        environment.insert(QStringLiteral("JG_ROAD_PACED"), QStringLiteral("1"));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForStarted();
    QByteArray output;
    QElapsedTimer sinceCue;
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1);
        output += child.readAllStandardOutput();
        if (!sinceCue.isValid() && output.contains(cue)) {
            sinceCue.start();
        }
        if (killAfter && sinceCue.isValid() && sinceCue.elapsed() >= *killAfter) {
            child.kill();
            child.waitForFinished();
            return {child.exitStatus() == QProcess::CrashExit, sinceCue.elapsed()};
        }
    }
    child.waitForFinished();
    return {false, sinceCue.isValid() ? sinceCue.elapsed() : 0};
}

int runRandom(int trials, const QString& workFolder, quint32 seed)
{
    QRandomGenerator random(seed);
    QDir().mkpath(workFolder);
    // How long a stop and a recovery pass take here, so kills land inside them.
    const QString calibration = workFolder + QStringLiteral("/calibration");
    QDir(calibration).removeRecursively();
    const int stopMilliseconds =
        int(runChild({QStringLiteral("road"), calibration}, "stopping", std::nullopt).sinceCue);
    QDir(calibration).removeRecursively();
    runChild({QStringLiteral("road"), calibration}, "recording", 400, true);
    const int recoverMilliseconds =
        int(runChild({QStringLiteral("recover"), calibration}, "recovering", std::nullopt).sinceCue);
    QDir(calibration).removeRecursively();

    QMap<QString, int> landed;
    QMap<QString, int> attempted;
    QMap<QString, int> failed;
    int good = 0;
    int nothingRecorded = 0;
    double worstError = 0;
    QElapsedTimer total;
    total.start();
    for (int trial = 0; trial < trials; ++trial) {
        const QString folder = workFolder + QStringLiteral("/trial-") + QString::number(trial);
        QDir(folder).removeRecursively();
        const QString phase = QStringList{"recording", "stop", "recovery"}.at(int(random.bounded(3)));
        attempted[phase] += 1;
        int kills = 0;
        if (phase == u"stop") {
            kills += runChild({QStringLiteral("road"), folder}, "stopping",
                              int(random.bounded(std::max(stopMilliseconds, 1))))
                         .killed;
        } else {
            // Paced, the recording part takes about a second.
            kills += runChild({QStringLiteral("road"), folder}, "recording", int(random.bounded(1000)), true)
                         .killed;
        }
        // The audio the road left is what the entry must hold, however the
        // passes after it are cut.
        const double expected = RecordingRoadOutcome::audioOnDisk(libraryOf(folder));
        if (phase == u"recovery") {
            kills += runChild({QStringLiteral("recover"), folder}, "recovering",
                              int(random.bounded(std::max(recoverMilliseconds, 1))))
                         .killed;
        }
        landed[phase] += kills;
        for (int pass = 0; pass < 2; ++pass) {
            runChild({QStringLiteral("recover"), folder}, "recovering", std::nullopt);
        }
        const RecordingRoadOutcome::Outcome outcome = RecordingRoadOutcome::inspect(libraryOf(folder));
        QStringList problems = RecordingRoadOutcome::problems(outcome, expected);
        if (expected == 0 && outcome.entries == 0 && outcome.temporaries.isEmpty()) {
            // Cut before the first frame reached the disk: there is nothing to
            // keep, and the marker goes to unrecoverable/ as the Part keeps it.
            ++nothingRecorded;
            continue;
        }
        if (problems.isEmpty()) {
            ++good;
            worstError = std::max(worstError, std::abs(outcome.decodedSeconds - expected));
            QDir(folder).removeRecursively();
        } else {
            failed[phase] += 1;
            std::printf("trial %d (%s): %s\n", trial, qPrintable(phase), qPrintable(problems.join("; ")));
        }
    }
    std::printf("trials %d in %.1f s (a stop takes %d ms here, a recovery pass %d ms)\n", trials,
                double(total.elapsed()) / 1000, stopMilliseconds, recoverMilliseconds);
    int allKills = 0;
    for (const QString& phase : attempted.keys()) {
        allKills += landed[phase];
        std::printf("  %-9s trials %3d, kills landed %3d, failures %d\n", qPrintable(phase), attempted[phase],
                    landed[phase], failed[phase]);
    }
    std::printf(
        "kills landed %d; one entry of the recorded length %d; cut before any audio %d; failures %d\n",
        allKills, good, nothingRecorded, trials - good - nothingRecorded);
    std::printf("largest difference between recorded and stored length %.3f s\n", worstError);
    return trials - good - nothingRecorded == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    armCrashPoint();
    const QString mode = arguments.value(1);
    if (mode == u"road" && arguments.size() == 3) {
        return runRoad(arguments.at(2), qEnvironmentVariableIsSet("JG_ROAD_PACED"));
    }
    if (mode == u"recover" && arguments.size() == 3) {
        return runRecovery(arguments.at(2));
    }
    if (mode == u"random" && arguments.size() >= 4) {
        return runRandom(arguments.at(2).toInt(), arguments.at(3),
                         arguments.size() > 4 ? arguments.at(4).toUInt()
                                              : QRandomGenerator::global()->generate());
    }
    std::fprintf(stderr, "usage: %s road|recover <folder> | random <trials> <work folder> [seed]\n", argv[0]);
    return 64;
}
