/*
 * Checks how PipelineRunner picks up unfinished entries and how such a resume is limited, joined
 * and cancelled. resumePending without a number walks the entries oldest first, one at a time;
 * with a number it goes newest first with at most that many runs at once. Both return the ids they
 * took, in order. Several tests hold the transcriber at a Gate from another thread, so that runs
 * are known to be under way before they are counted or stopped. The gate has to be set before the
 * runs start.
 */
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "support/ErrorPrinter.h"
#include "support/FakeServices.h"
#include "support/PipelineTestLibrary.h"
#include "support/QtPrinters.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace jg {
namespace {

QStringList idsOf(const QList<Entry>& entries)
{
    QStringList ids;
    for (const Entry& entry : entries) {
        ids.append(entry.id);
    }
    return ids;
}

// The list is taken by value, so the caller's own copy keeps its order.
QStringList reversed(QStringList ids)
{
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// Three entries waiting for their first run, oldest first.
QList<Entry> addThreeRecordings(PipelineTestLibrary& library)
{
    // Elements of a braced list are evaluated from left to right, so the entries are also added
    // oldest first.
    return {library.addVoiceEntry(may2(7)), library.addVoiceEntry(may2(8)), library.addVoiceEntry(may2(9))};
}

TEST(PipelineResumeTest, ResumeTakesEveryUnfinishedEntryAndNothingElse)
{
    struct Case {
        const char* name;
        bool newestFirst;
    };
    const Case cases[] = {{"oldest first, one at a time", false}, {"newest first, two at a time", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineHarness harness;
        PipelineTestLibrary& library = harness.library;
        // Four kinds of unfinished entry, listed oldest first: never run, waiting after a network
        // problem, typed text, and failed with attempts to spare.
        const QList<Entry> pending{
            library.addVoiceEntry(may2(1)),
            library.addVoiceEntry(may2(2),
                                  [](Entry& e) {
                                      e.pipeline.stage = PipelineStage::transcribing;
                                      e.pipeline.lastError = QStringLiteral("Waiting for network: offline");
                                  }),
            library.addTypedEntry("Typed and waiting to be tidied", may2(3)),
            library.addVoiceEntry(may2(4),
                                  [](Entry& e) {
                                      e.pipeline.stage = PipelineStage::failed;
                                      e.pipeline.attempts = 2;
                                  }),
        };
        // Three attempts is where resuming gives up: the entry above with 2 is still taken, this
        // one is left alone.
        const Entry failedThrice = library.addVoiceEntry(may2(5), [](Entry& e) {
            e.pipeline.stage = PipelineStage::failed;
            e.pipeline.attempts = 3;
        });
        const Entry finished =
            library.addVoiceEntry(may2(6), [](Entry& e) { e.pipeline.stage = PipelineStage::done; });
        const Entry deleted = library.addVoiceEntry(may2(7), [](Entry& e) { e.deleted = true; });
        const auto runner = harness.makeRunner();

        const QStringList resumed = c.newestFirst ? runner->resumePending(2) : runner->resumePending();

        EXPECT_EQ(resumed, c.newestFirst ? reversed(idsOf(pending)) : idsOf(pending));
        for (const Entry& entry : pending) {
            EXPECT_EQ(library.entry(entry.id).pipeline.stage, PipelineStage::done);
        }
        // Comparing whole entries shows that the skipped ones were not even rewritten.
        EXPECT_EQ(library.entry(failedThrice.id), failedThrice);
        EXPECT_EQ(library.entry(finished.id), finished);
        EXPECT_EQ(library.entry(deleted.id), deleted);
    }
}

TEST(PipelineResumeTest, EntriesOfTheSameMomentAreOrderedByID)
{
    PipelineHarness harness;
    const Entry first = harness.library.addVoiceEntry(may2(9), {}, QStringLiteral("aaaa"));
    const Entry second = harness.library.addVoiceEntry(may2(9), {}, QStringLiteral("bbbb"));
    // With this many failures no run can finish, so both entries are still there for the second
    // resume below.
    harness.transcriber->script.failNext(exceptionOf(JournalError::network("offline")), 100);
    const auto runner = harness.makeRunner(harness.refiner, std::nullopt, {});

    // Both ids are returned although both runs failed: a failing run neither ends the walk nor
    // drops out of the result.
    EXPECT_EQ(runner->resumePending(), (QStringList{first.id, second.id}));
    EXPECT_EQ(harness.transcriber->audioPaths(),
              (QStringList{harness.store()->audioURL(first), harness.store()->audioURL(second)}));
    // Newest first reverses the whole order, ids included, so "bbbb" now comes before "aaaa".
    EXPECT_EQ(runner->resumePending(2), (QStringList{second.id, first.id}));
}

TEST(PipelineResumeTest, NoMoreRunsThanTheConcurrencyAreUnderWayAtOnce)
{
    struct Case {
        int concurrency;
        int expectedAtOnce;
    };
    // Zero and negative numbers count as one, so a resume cannot stall with no runs allowed. Three
    // recordings are more than the largest limit here, so one always has to wait.
    const Case cases[] = {{2, 2}, {1, 1}, {0, 1}, {-4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.concurrency);
        PipelineHarness harness;
        const QList<Entry> entries = addThreeRecordings(harness.library);
        harness.transcriber->gate = std::make_shared<Gate>();
        const auto runner = harness.makeRunner();

        auto resume = std::async(std::launch::async, [&] { return runner->resumePending(c.concurrency); });
        ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(c.expectedAtOnce));
        // The expected runs have arrived; this pause gives one too many the time to show up before
        // the count is checked.
        letThreadBlock();
        EXPECT_EQ(harness.transcriber->gate->arrivals(), c.expectedAtOnce);
        harness.transcriber->gate->open();

        EXPECT_EQ(resume.get(), reversed(idsOf(entries)));
        // This peak also covers the time after the gate opened, when finished runs make room for
        // the next.
        EXPECT_EQ(harness.transcriber->mostCallsAtOnce(), c.expectedAtOnce);
        EXPECT_EQ(harness.transcriber->callCount(), 3);
    }
}

TEST(PipelineResumeTest, EmptyOrFinishedLibraryResumesNothing)
{
    PipelineHarness harness;
    const auto runner = harness.makeRunner();
    EXPECT_TRUE(runner->resumePending(2).isEmpty());

    harness.library.addVoiceEntry(may2(9), [](Entry& e) { e.pipeline.stage = PipelineStage::done; });
    EXPECT_TRUE(runner->resumePending(2).isEmpty());
    EXPECT_TRUE(runner->resumePending().isEmpty());
    EXPECT_EQ(harness.transcriber->callCount(), 0);
}

TEST(PipelineResumeTest, CancelInFlightStopsEveryRunAndNamesThemInOrder)
{
    PipelineHarness harness;
    // The later entry is added and started first, so the sorted result cannot come from insertion
    // order.
    const Entry later = harness.library.addVoiceEntry(may2(10));
    const Entry earlier = harness.library.addVoiceEntry(may2(9));
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();
    EXPECT_TRUE(runner->cancelInFlight().isEmpty());

    auto first = std::async(std::launch::async, [&] { runner->process(later.id); });
    auto second = std::async(std::launch::async, [&] { runner->process(earlier.id); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(2));

    EXPECT_EQ(runner->cancelInFlight(), (QStringList{earlier.id, later.id}));
    // The runs are off the active list as soon as cancelInFlight returns, before their threads are
    // joined.
    EXPECT_TRUE(runner->activeEntryIDs().isEmpty());
    EXPECT_EQ(journalErrorThrownBy([&] { first.get(); }), JournalError::cancelled());
    EXPECT_EQ(journalErrorThrownBy([&] { second.get(); }), JournalError::cancelled());
    for (const Entry& entry : {later, earlier}) {
        const Entry stored = harness.library.entry(entry.id);
        EXPECT_EQ(stored.pipeline.stage, PipelineStage::transcribing);
        // Cancelled runs leave no waiting text, and their entries stay at the step they were in.
        EXPECT_EQ(stored.pipeline.lastError, std::nullopt);
    }
}

TEST(PipelineResumeTest, CancelInFlightEndsAResumeWalkingItsList)
{
    PipelineHarness harness;
    const QList<Entry> entries = addThreeRecordings(harness.library);
    const Entry& newest = entries.last();
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();

    auto resume = std::async(std::launch::async, [&] { return runner->resumePending(1); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));

    EXPECT_EQ(runner->cancelInFlight(), QStringList{newest.id});
    // The resume returns normally with the one id it had started, and does not move on to the two
    // older entries.
    EXPECT_EQ(resume.get(), QStringList{newest.id});
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    EXPECT_EQ(harness.library.entry(entries.at(0).id), entries.at(0));
    EXPECT_EQ(harness.library.entry(entries.at(1).id), entries.at(1));

    // The next resume belongs to the new generation and runs them all.
    harness.transcriber->gate->open();
    // The cancelled entry is still unfinished, so it is taken again along with the two that were
    // never started.
    EXPECT_EQ(runner->resumePending(2), reversed(idsOf(entries)));
}

TEST(PipelineResumeTest, StoppingAResumeEndsItsWalkAndTheRunItStarted)
{
    PipelineHarness harness;
    const QList<Entry> entries = addThreeRecordings(harness.library);
    const Entry& newest = entries.last();
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();
    std::stop_source stop;

    // Here the stop comes from the caller's own token, which has to reach both the walk and the
    // run it is waiting for.
    auto resume = std::async(std::launch::async, [&] { return runner->resumePending(1, stop.get_token()); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));
    stop.request_stop();

    EXPECT_EQ(resume.get(), QStringList{newest.id});
    EXPECT_TRUE(runner->activeEntryIDs().isEmpty());
    const Entry stored = harness.library.entry(newest.id);
    EXPECT_EQ(stored.pipeline.stage, PipelineStage::transcribing);
    EXPECT_EQ(stored.pipeline.lastError, std::nullopt);
    EXPECT_EQ(harness.library.entry(entries.at(0).id), entries.at(0));
}

TEST(PipelineResumeTest, ResumeJoinsARunAlreadyUnderWay)
{
    PipelineHarness harness;
    const Entry entry = harness.library.addVoiceEntry(may2(9));
    harness.transcriber->gate = std::make_shared<Gate>();
    const auto runner = harness.makeRunner();

    auto run = std::async(std::launch::async, [&] { runner->process(entry.id); });
    ASSERT_TRUE(harness.transcriber->gate->waitForArrivals(1));
    std::atomic<bool> calling = false;
    auto resume = std::async(std::launch::async, [&] {
        calling = true;
        return runner->resumePending(2);
    });
    // The flag shows that the thread is running, not that it is inside resumePending yet; the
    // pause after the loop covers that last step.
    while (!calling.load()) {
        std::this_thread::yield();
    }
    letThreadBlock();
    harness.transcriber->gate->open();

    EXPECT_NO_THROW(run.get());
    // A joined run is named in the result like one the resume had started itself, yet the
    // transcriber is asked just once.
    EXPECT_EQ(resume.get(), QStringList{entry.id});
    EXPECT_EQ(harness.transcriber->callCount(), 1);
    EXPECT_EQ(harness.library.entry(entry.id).pipeline.stage, PipelineStage::done);
}

} // namespace
} // namespace jg
