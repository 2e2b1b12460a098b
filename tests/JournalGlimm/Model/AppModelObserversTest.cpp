// What the model does on its own on system events, with a fake desktop, a
// fake network and the process's power monitor reporting a wake.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

// Resuming is watched through its log line, and the words in brackets tell which event caused it,
// so both constants must match the model's wording.
const QString networkIsBack = QStringLiteral("resuming unfinished entries (network is back)");
const QString afterWake = QStringLiteral("resuming unfinished entries (after wake)");

// Typed entries waiting to be tidied count as unfinished; finished ones do not.
void addTypedEntries(const ModelFixture& fixture, int count, bool tidy)
{
    EntryStore store(fixture.library);
    for (int index = 0; index < count; ++index) {
        // Each entry gets its own hour, from 8 upwards, and the tidy argument decides whether it
        // counts as waiting.
        store.createText(QStringLiteral("Entry %1").arg(index), EntryStoreFixtures::march14(8 + index), tidy,
                         QStringLiteral("mac"));
    }
}

std::unique_ptr<AppModel> startedModel(ModelFixture& fixture)
{
    std::unique_ptr<AppModel> model = fixture.make();
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // only recorded here and the test goes on.
    EXPECT_TRUE(ModelFixture::waitUntilLoaded(*model));
    model->start();
    // A second start installs nothing more.
    model->start();
    return model;
}

} // namespace

TEST(AppModelObserversTest, TheNetworkComingBackResumesOnlyWhenEntriesWait)
{
    const struct {
        const char* name;
        bool pending;
    } cases[] = {{"two entries waiting", true}, {"nothing waiting", false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ModelFixture fixture;
        addTypedEntries(fixture, 2, test.pending);
        const auto model = startedModel(fixture);
        // Recording begins after the start, so lines from the launch itself are not counted.
        LogRecorder logs;
        fixture.network->report(true);
        EXPECT_TRUE(logs.linesStartingWith(QStringLiteral("resuming ")).isEmpty())
            << "the network was never down";
        fixture.network->report(false);
        fixture.network->report(true);
        // Two entries wait but one line is expected: the resume runs once for each return of the
        // network, not once for each entry.
        EXPECT_EQ(logs.linesStartingWith(networkIsBack).size(), test.pending ? 1 : 0);
    }
}

TEST(AppModelObserversTest, AWakeWhileOfflineResumesWhenTheNetworkIsReportedUp)
{
    ModelFixture fixture;
    addTypedEntries(fixture, 1, true);
    const auto model = startedModel(fixture);
    LogRecorder logs;
    // The network is made to be down without a report, so the model learns of it only when the
    // wake makes it look.
    fixture.network->setUpQuietly(false);
    PowerMonitor::shared().handleDidWake(QStringLiteral("test"));
    EXPECT_TRUE(logs.linesStartingWith(QStringLiteral("resuming ")).isEmpty());
    fixture.network->report(true);
    // The wake is remembered while offline, and the next report of a network carries it out with
    // the wake as its reason. The report after that finds nothing left to do.
    EXPECT_EQ(logs.linesStartingWith(afterWake).size(), 1);
    fixture.network->report(true);
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("resuming ")).size(), 1) << "only once";
}

} // namespace jg
