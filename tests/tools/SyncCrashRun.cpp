// Drives sync runs of two libraries against one target and ends itself with
// SIGKILL at a chosen step, so that every step of a run can be cut the way a
// crash or a kill -9 cuts it:
//
//   SyncCrashRun prepare <work folder> folder|sealed
//       two libraries, <work>/A and <work>/B, put in step through the target
//       <work>/Target (a plain folder, or the same folder holding only files
//       sealed by the encrypting provider); then B changes and syncs, and A
//       changes without syncing
//   SyncCrashRun round <work folder> folder|sealed
//       one sync of A, then one of B
//   SyncCrashRun recover <work folder> folder|sealed
//       what the next launch does: the sweep of the scratch folder, then two
//       rounds, the target's clock a few minutes ahead so that what a killed
//       writer left there is old enough to go
//
// The private scratch folder is <work>/scratch. JG_CRASH_AT names the step
// ("sync.upload.markdown-sent", or "sync.upload.markdown-sent#2" for its
// second passage); the process kills itself when it gets there. With
// JG_CRASH_LOG set, every step passed is printed as "passed <name>".
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncCrashScenario.h"
#include "support/SyncPeers.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <string>

using namespace jg;

namespace {

// ---- The crash point ----

std::string crashName;
int crashPassage = 1;
std::atomic<int> passages{0};
bool logPassages = false;

void atCrashPoint(const char* name)
{
    if (logPassages) {
        std::printf("passed %s\n", name);
        std::fflush(stdout);
    }
    if (crashName == name && ++passages == crashPassage) {
        std::raise(SIGKILL);
    }
}

void armCrashPoint()
{
    logPassages = qEnvironmentVariableIsSet("JG_CRASH_LOG");
    const QByteArray chosen = qgetenv("JG_CRASH_AT");
    if (!chosen.isEmpty()) {
        const qsizetype hash = chosen.indexOf('#');
        crashName = (hash < 0 ? chosen : chosen.left(hash)).toStdString();
        crashPassage = hash < 0 ? 1 : chosen.mid(hash + 1).toInt();
    }
    if (logPassages || !crashName.empty()) {
        CrashPoint::install(atCrashPoint);
    }
}

// ---- The target ----

// The test libraries' unflushed calls (a kill keeps what the page cache
// holds), with a step between a file placed beside its target in the sync
// folder and the rename that puts it in place.
class TargetCalls : public FileSystemCalls {
public:
    explicit TargetCalls(QString root) : m_root(QFile::encodeName(root) + '/') {}

    int fsync(int) const override { return 0; }
    int rename(const QByteArray& from, const QByteArray& to) const override
    {
        if (to.startsWith(m_root) &&
            from.contains("/" + QByteArray(FolderSyncProvider::temporaryPrefix.data()))) {
            CrashPoint::reached("sync.folder.placing");
        }
        return FileSystemCalls::rename(from, to);
    }

private:
    QByteArray m_root;
};

std::shared_ptr<SyncProvider> makeTarget(const QString& work, test::SyncCrashScenario::Target kind,
                                         const TargetCalls& calls, qint64 clockAheadSeconds)
{
    auto folder = std::make_shared<FolderSyncProvider>(
        test::SyncCrashScenario::targetFolder(work), calls,
        [clockAheadSeconds] { return QDateTime::currentDateTimeUtc().addSecs(clockAheadSeconds); });
    if (kind == test::SyncCrashScenario::Target::folder) {
        return folder;
    }
    return std::make_shared<EncryptingSyncProvider>(folder, CloudCrypto::levelStandard, [] {
        return EncryptingSyncProvider::JournalKey{test::SyncCrashScenario::journalKey(), 1};
    });
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// One sync of each library, A first. Each library is open only for its own
// run, as two machines would hold them.
void round(const QString& work, const std::shared_ptr<SyncProvider>& target)
{
    for (const char* name : {"A", "B"}) {
        const auto library = test::SyncPeers::openLibrary(work + u'/' + QLatin1String(name));
        SyncEngine engine(library, target, std::nullopt, QStringLiteral("target"), {},
                          &test::SyncPeers::unflushedCalls());
        const SyncReport report = engine.sync();
        say(QStringLiteral("%1 uploaded %2 downloaded %3 conflicts %4 deleted %5 pending %6 errors %7")
                .arg(QLatin1String(name))
                .arg(report.uploaded)
                .arg(report.downloaded)
                .arg(report.conflicts)
                .arg(report.deleted)
                .arg(report.pending)
                .arg(report.errors.join(QStringLiteral("; "))));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const std::optional<test::SyncCrashScenario::Target> kind =
        test::SyncCrashScenario::targetFromName(arguments.value(3));
    const QString mode = arguments.value(1);
    if (arguments.size() != 4 || !kind || (mode != u"prepare" && mode != u"round" && mode != u"recover")) {
        std::fprintf(stderr, "usage: %s prepare|round|recover <work folder> folder|sealed\n", argv[0]);
        return 64;
    }
    const QString work = QDir(arguments.at(2)).absolutePath();
    PrivateScratch::setFolderOverride(test::SyncCrashScenario::scratchFolder(work));
    armCrashPoint();
    try {
        const TargetCalls calls(test::SyncCrashScenario::targetFolder(work));
        if (mode == u"prepare") {
            test::SyncCrashScenario::prepare(work, makeTarget(work, *kind, calls, 0));
        } else if (mode == u"round") {
            round(work, makeTarget(work, *kind, calls, 0));
        } else {
            const int swept = ScratchSweep::sweepStale();
            say(QStringLiteral("swept %1").arg(swept));
            // Later than any write of the killed run by more than a writer
            // may take between its last byte and its rename.
            const auto target = makeTarget(work, *kind, calls, 2 * FolderSyncProvider::staleTemporarySeconds);
            round(work, target);
            round(work, target);
        }
        return 0;
    } catch (const JournalError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
}
