#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Files/ScratchSweep.h"
#include "support/BuildPaths.h"
#include "support/CrashToolRun.h"
#include "support/QtPrinters.h"
#include "support/SyncCrashScenario.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace jg {

using test::SyncCrashScenario::Target;
namespace Scenario = test::SyncCrashScenario;

namespace {

using test::CrashToolRun;

CrashToolRun runTool(const QString& mode, const QString& work, Target target, const QString& crashAt = {},
                     bool logSteps = false)
{
    return test::runCrashTool(test::BuildPaths::tool(u"SyncCrashRun"), {mode, work, Scenario::nameOf(target)},
                              crashAt, logSteps);
}

// Every passage of every step of sync a run passed, in order, as "name#n".
QStringList passagesIn(const QByteArray& output)
{
    QStringList passages;
    QMap<QString, int> counts;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("passed sync.")) {
            const QString name = QString::fromUtf8(line.mid(7));
            passages.append(name + u'#' + QString::number(++counts[name]));
        }
    }
    return passages;
}

// The report lines of runs that failed or left something pending.
QStringList troubledRuns(const QByteArray& output)
{
    QStringList troubled;
    for (const QByteArray& line : output.split('\n')) {
        if (line.contains(" pending ") && !line.endsWith(" pending 0 errors ")) {
            troubled.append(QString::fromUtf8(line));
        }
    }
    return troubled;
}

void copyFolder(const QString& from, const QString& to)
{
    // -a keeps the modification times the sync state describes the target by.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}), 0);
}

// The files as "path digest" lines, in path order, which read well in a
// failure.
QStringList lines(const QMap<QString, QString>& files)
{
    QStringList found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        found.append(it.key() + u' ' + it.value());
    }
    return found;
}

// What a work folder ends with once everything has settled.
struct Outcome {
    QStringList a;
    QStringList b;
    QStringList target;
    // Files still in the private scratch folder after the launch's sweep,
    // run here once every process of the trial has ended.
    QStringList scratch;
};

Outcome outcomeOf(const QString& work, Target target)
{
    PrivateScratch::setFolderOverride(Scenario::scratchFolder(work));
    ScratchSweep::sweepStale();
    PrivateScratch::setFolderOverride(QString());
    return {lines(Scenario::libraryFiles(work, QStringLiteral("A"))),
            lines(Scenario::libraryFiles(work, QStringLiteral("B"))),
            lines(Scenario::targetFiles(work, target)),
            lines(Scenario::files(Scenario::scratchFolder(work)))};
}

class SyncEngineKillTest : public ::testing::TestWithParam<Target> {};

std::string targetName(const ::testing::TestParamInfo<Target>& parameter)
{
    return Scenario::nameOf(parameter.param).toStdString();
}

} // namespace

// The run of both libraries is killed at every passage of every step it
// passes, in turn; after the next launch (its sweep and two runs of each
// library) both libraries and the target hold exactly what an unbroken run
// leaves: nothing lost, nothing twice, no temporary file anywhere and, on
// the sealed target, nothing unsealed.
TEST_P(SyncEngineKillTest, RunKilledAtAnyStepEndsAsAnUnbrokenRunWithNothingLeftBehind)
{
    const Target target = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString prepared = folder.filePath(QStringLiteral("prepared"));
    const CrashToolRun preparation = runTool(QStringLiteral("prepare"), prepared, target);
    ASSERT_EQ(preparation.exitCode, 0) << preparation.output.toStdString();

    const QString unbroken = folder.filePath(QStringLiteral("unbroken"));
    copyFolder(prepared, unbroken);
    const CrashToolRun discovery = runTool(QStringLiteral("round"), unbroken, target, {}, true);
    ASSERT_EQ(discovery.exitCode, 0) << discovery.output.toStdString();
    const CrashToolRun settled = runTool(QStringLiteral("recover"), unbroken, target);
    ASSERT_EQ(settled.exitCode, 0);
    EXPECT_EQ(troubledRuns(discovery.output + settled.output), QStringList());
    const Outcome expected = outcomeOf(unbroken, target);
    // The unbroken run itself converged: both libraries alike, every entry
    // on the target, and nothing left over.
    const auto entryLines = [](QStringList files) {
        files.removeIf([](const QString& line) { return !line.startsWith(u"entries/"); });
        return files;
    };
    EXPECT_EQ(entryLines(expected.b), entryLines(expected.a));
    EXPECT_EQ(expected.scratch, QStringList());
    for (const QString& line : expected.target) {
        EXPECT_FALSE(line.contains(u" not sealed") || line.contains(u" does not open") ||
                     line.contains(u"/."))
            << qPrintable(line);
    }

    const QStringList passages = passagesIn(discovery.output);
    ASSERT_GT(passages.size(), 30) << discovery.output.toStdString();
    for (const QString& passage : passages) {
        SCOPED_TRACE(qPrintable(QStringLiteral("killed at ") + passage));
        const QString work = folder.filePath(QStringLiteral("trial"));
        QDir(work).removeRecursively();
        copyFolder(prepared, work);
        const CrashToolRun killed = runTool(QStringLiteral("round"), work, target, passage);
        ASSERT_TRUE(killed.killed) << "the round never reached " << qPrintable(passage);
        const CrashToolRun recovery = runTool(QStringLiteral("recover"), work, target);
        ASSERT_EQ(recovery.exitCode, 0);
        EXPECT_EQ(troubledRuns(recovery.output), QStringList());

        const Outcome outcome = outcomeOf(work, target);
        EXPECT_EQ(outcome.a, expected.a);
        EXPECT_EQ(outcome.b, expected.b);
        EXPECT_EQ(outcome.target, expected.target);
        EXPECT_EQ(outcome.scratch, expected.scratch);
    }
}

// A sealed pass keeps its sealed and opened files in the private scratch
// folder, each written beside its final name and renamed into place. A pass
// killed between the two leaves the hidden name; the next launch's sweep
// removes it with everything else the killed pass left there.
TEST(SyncEngineSealedKillTest, PassKilledWhileWritingAFileLeavesNothingInScratchAfterTheNextLaunch)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString prepared = folder.filePath(QStringLiteral("prepared"));
    ASSERT_EQ(runTool(QStringLiteral("prepare"), prepared, Target::sealed).exitCode, 0);
    const QString unbroken = folder.filePath(QStringLiteral("unbroken"));
    copyFolder(prepared, unbroken);
    const CrashToolRun discovery = runTool(QStringLiteral("round"), unbroken, Target::sealed, {}, true);
    ASSERT_EQ(discovery.exitCode, 0) << discovery.output.toStdString();
    const qsizetype writes = discovery.output.count("passed file.temporary-written\n");
    ASSERT_GT(writes, 10) << discovery.output.toStdString();

    for (qsizetype write = 1; write <= writes; ++write) {
        const QString passage = QStringLiteral("file.temporary-written#") + QString::number(write);
        SCOPED_TRACE(qPrintable(QStringLiteral("killed at ") + passage));
        const QString work = folder.filePath(QStringLiteral("trial"));
        QDir(work).removeRecursively();
        copyFolder(prepared, work);
        ASSERT_TRUE(runTool(QStringLiteral("round"), work, Target::sealed, passage).killed);
        const CrashToolRun recovery = runTool(QStringLiteral("recover"), work, Target::sealed);
        ASSERT_EQ(recovery.exitCode, 0);
        EXPECT_EQ(troubledRuns(recovery.output), QStringList());
        QStringList sealedTemporaries = Scenario::files(Scenario::scratchFolder(work)).keys();
        sealedTemporaries.removeIf([](const QString& name) { return !name.contains(u"gl-gle1-"); });
        EXPECT_EQ(sealedTemporaries, QStringList());
        EXPECT_EQ(outcomeOf(work, Target::sealed).scratch, QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(BothTargets, SyncEngineKillTest, ::testing::Values(Target::folder, Target::sealed),
                         targetName);

} // namespace jg
