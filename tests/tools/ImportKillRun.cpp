// Imports an export into a library once, for a kill test to cut anywhere:
//
//   ImportKillRun <library> <export> <index save interval>
//
// JG_CRASH_AT names the crash point to die at ("store.after-entry-json", or
// "store.after-entry-json#2" for its second passage); the process kills
// itself with SIGKILL when it gets there. With JG_CRASH_LOG set instead,
// every passage of every crash point is printed as "passed <name>", so that a
// test can find every place a run can be cut. Scratch goes where
// XDG_CACHE_HOME says, as in the application. At the end the report is
// printed as "created N skipped N failed N problems N".
#include "JournalCore/Import/JournalImport.h"
#include "JournalCore/Import/PreparedImport.h"
#include "JournalCore/Library/EntryStore.h"
#include "support/CrashToolRun.h"

#include <cstdio>
#include <QCoreApplication>

using namespace jg;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: ImportKillRun <library> <export> <index save interval>\n");
        return 2;
    }
    test::armCrashPointFromEnvironment();
    const std::shared_ptr<PreparedImport> prepared =
        JournalImport::prepare(ImportFormat::dayOne, arguments[2]);
    ImportReport report{ImportFormat::dayOne};
    {
        EntryStore store(arguments[1]);
        const ImportOptions options(false, QStringLiteral("kill-run"), nullptr, nullptr, nullptr,
                                    arguments[3].toLongLong());
        report = prepared->run(store, options, nullptr, {});
    }
    prepared->cleanup();
    for (const ImportProblem& problem : report.problems) {
        std::printf("problem %s: %s\n", qPrintable(problem.item), qPrintable(problem.detail));
    }
    std::printf("created %lld skipped %lld failed %lld problems %lld\n", qint64(report.createdIDs.size()),
                qint64(report.alreadyImported), qint64(report.failed), qint64(report.problems.size()));
    return 0;
}
