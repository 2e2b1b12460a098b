// One sync run of a library against a folder target, for a test that kills
// the process at chosen points of the run and then checks that later runs
// converge:
//
//   SyncKillRun <library> <target folder> <scratch folder> <stop at call>
//
// Prints "call <n> <call>" before the n-th call to the target. At call
// number <stop at call> it prints "stopped" instead and waits, without
// making the call, until it is killed; a run that ends first prints "done"
// with the report's counters. Exits 1 when the run cannot start.
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/RecordingSyncProvider.h"
#include "support/SyncPeers.h"

#include <cstdio>
#include <QCoreApplication>
#include <unistd.h>

using namespace jg;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr,
                     "usage: SyncKillRun <library> <target folder> <scratch folder> <stop at call>\n");
        return 1;
    }
    const int stopAt = arguments.at(4).toInt();
    PrivateScratch::setFolderOverride(arguments.at(3));
    try {
        // Written as the test's own libraries are: a kill loses nothing that
        // a flush to disk would have kept.
        const FileSystemCalls& calls = test::SyncPeers::unflushedCalls();
        const auto store = test::SyncPeers::openLibrary(arguments.at(1));
        const auto recorder = std::make_shared<test::RecordingSyncProvider>(
            std::make_shared<FolderSyncProvider>(arguments.at(2), calls));
        recorder->setObserver([stopAt](int number, const QString& call) {
            if (number == stopAt) {
                std::printf("stopped\n");
                std::fflush(stdout);
                for (;;) {
                    ::pause();
                }
            }
            std::printf("call %d %s\n", number, qPrintable(call));
            std::fflush(stdout);
        });
        SyncEngine engine(store, recorder, std::nullopt, QStringLiteral("target"), {}, &calls);
        const SyncReport report = engine.sync();
        std::printf("done uploaded %lld downloaded %lld errors %lld\n", qlonglong(report.uploaded),
                    qlonglong(report.downloaded), qlonglong(report.errors.size()));
        return 0;
    } catch (const JournalError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.errorDescription()));
        return 1;
    }
}
