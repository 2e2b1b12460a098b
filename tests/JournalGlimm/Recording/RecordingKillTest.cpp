#include "support/BuildPaths.h"
#include "support/CrashToolRun.h"
#include "support/RecordingRoadOutcome.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace jg {
namespace {

// One trial: the road is killed at `roadStep` (or runs through), then the
// first recovery pass is killed at `passStep` (or runs through), then a second
// pass runs.
struct KillCase {
    std::string roadStep;
    std::string passStep;
};

void PrintTo(const KillCase& trial, std::ostream* out)
{
    *out << "road cut at " << (trial.roadStep.empty() ? "no step" : trial.roadStep) << ", first pass cut at "
         << (trial.passStep.empty() ? "no step" : trial.passStep);
}

using test::CrashToolRun;

CrashToolRun runTool(const QStringList& arguments, const std::string& crashAt)
{
    return test::runCrashTool(test::BuildPaths::tool(u"RecordingRoadCrash"), arguments,
                              QString::fromStdString(crashAt));
}

class RecordingKillTest : public ::testing::TestWithParam<KillCase> {};

// Every trial ends, after at most two recovery passes, with exactly one entry
// whose audio plays for as long as what was on disk when the road was cut,
// and with nothing left in recovery/ and no temporary file in the library.
TEST_P(RecordingKillTest, EndsAsOneEntryHoldingTheWholeRecording)
{
    const KillCase& trial = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const CrashToolRun road = runTool({"road", folder.path()}, trial.roadStep);
    if (trial.roadStep.empty()) {
        ASSERT_FALSE(road.killed);
        ASSERT_EQ(road.exitCode, 0) << road.output.toStdString();
    } else {
        ASSERT_TRUE(road.killed) << "the road never reached " << trial.roadStep;
    }
    const CrashToolRun firstPass = runTool({"recover", folder.path()}, trial.passStep);
    if (trial.passStep.empty()) {
        ASSERT_FALSE(firstPass.killed);
        ASSERT_EQ(firstPass.exitCode, 0);
    } else {
        ASSERT_TRUE(firstPass.killed) << "the pass never reached " << trial.passStep;
    }
    const CrashToolRun secondPass = runTool({"recover", folder.path()}, {});
    ASSERT_EQ(secondPass.exitCode, 0);

    QFile expectedFile(folder.path() + "/expected-seconds");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const double expected = expectedFile.readAll().toDouble();
    ASSERT_GT(expected, 1.0);
    const RecordingRoadOutcome::Outcome outcome = RecordingRoadOutcome::inspect(folder.path() + "/Journal");
    EXPECT_EQ(RecordingRoadOutcome::problems(outcome, expected), QStringList());
    if (trial.passStep.empty()) {
        // The first whole pass did all there was to do.
        EXPECT_TRUE(secondPass.output.contains("recovered 0 unrecoverable 0 retry 0"))
            << secondPass.output.toStdString();
    }
}

std::vector<KillCase> killCases()
{
    std::vector<KillCase> cases;
    // The road itself: recording, stop, export, import, finish.
    for (const char* step :
         {"road.recording", "road.second-segment", "export.joined", "export.partial-written",
          "export.renamed", "recorder.exported", "recorder.segments-removed", "recorder.marked-exported",
          "store.audio-placed", "store.before-entry-json", "store.after-entry-json",
          "store.new-folder-filled", "store.new-folder-committed", "store.source-removed",
          "store.before-entry-json#2", "store.after-entry-json#2", "road.imported", ""}) {
        cases.push_back({step, ""});
    }
    // Each step of a recovery pass that exports and imports a recording cut
    // off while recording.
    for (const char* step :
         {"export.joined", "export.partial-written", "export.renamed", "recovery.marked-exported",
          "store.audio-placed", "store.before-entry-json", "store.after-entry-json",
          "store.new-folder-filled", "store.new-folder-committed", "store.source-removed",
          "store.after-entry-json#2", "recovery.imported", "recovery.segments-removed"}) {
        cases.push_back({"road.second-segment", step});
    }
    // A pass that imports the export a stop left.
    cases.push_back({"recorder.marked-exported", "store.after-entry-json"});
    cases.push_back({"recorder.marked-exported", "store.source-removed"});
    cases.push_back({"recorder.segments-removed", "store.new-folder-committed"});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<KillCase>& info)
{
    const auto part = [](const std::string& step) {
        return step.empty() ? std::string("none") : step;
    };
    std::string name = "road_" + part(info.param.roadStep) + "_pass_" + part(info.param.passStep);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, RecordingKillTest, ::testing::ValuesIn(killCases()), caseName);

} // namespace
} // namespace jg
