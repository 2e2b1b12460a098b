/*
 * Checks the event stream between a pipeline and its reader, and the equality of the events
 * themselves. Events go in through yield and come out through a blocking next, a tryNext or the
 * drainEvents helper. The tests cover a reader that is too slow, one that waits on another thread,
 * one that is stopped, and a subscriber that is called back.
 */
#include "JournalCore/Pipeline/PipelineEvents.h"

#include "support/PipelineTestLibrary.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace jg {
namespace {

PipelineEvent eventNumber(int number)
{
    return PipelineEvent::stageChanged(QStringLiteral("e%1").arg(number), PipelineStage::refining);
}

TEST(PipelineEventStreamTest, KeepsOnlyTheNewestUndeliveredEventsWhenTheReaderFallsBehind)
{
    PipelineEventStream stream;
    for (int number = 0; number < 300; ++number) {
        stream.yield(eventNumber(number));
    }

    // Nothing is read while the 300 events go in. The stream holds 256, so the oldest 300 - 256 =
    // 44, e0 to e43, are gone and e44 comes first.
    const QList<PipelineEvent> delivered = drainEvents(stream);
    ASSERT_EQ(delivered.size(), 256);
    EXPECT_EQ(delivered.first(), eventNumber(44));
    EXPECT_EQ(delivered.last(), eventNumber(299));
}

TEST(PipelineEventStreamTest, ReaderGetsEventsInOrderThenNothingOnceTheStreamFinishes)
{
    PipelineEventStream stream;
    auto reader = std::async(std::launch::async, [&stream] {
        QList<PipelineEvent> received;
        // An empty optional ends the loop, so this thread finishes only if finish() wakes the
        // waiting read.
        while (std::optional<PipelineEvent> event = stream.next()) {
            received.append(*event);
        }
        return received;
    });

    stream.yield(eventNumber(1));
    stream.yield(
        PipelineEvent::failed(QStringLiteral("e2"), QStringLiteral("Audio file is missing for entry e2")));
    stream.finish();
    stream.yield(eventNumber(3)); // after the end: dropped

    const QList<PipelineEvent> expected{
        eventNumber(1),
        PipelineEvent::failed(QStringLiteral("e2"), QStringLiteral("Audio file is missing for entry e2"))};
    EXPECT_EQ(reader.get(), expected);
    EXPECT_TRUE(stream.isFinished());
    EXPECT_EQ(stream.pendingCount(), 0);
}

TEST(PipelineEventStreamTest, StopRequestEndsAWaitingRead)
{
    PipelineEventStream stream;
    std::stop_source stop;
    auto reader = std::async(std::launch::async, [&] { return stream.next(stop.get_token()); });
    // Lets the reader settle into its wait, so that the stop has to wake it.
    letThreadBlock();
    stop.request_stop();

    EXPECT_EQ(reader.get(), std::nullopt);
    // A stop gives up one read; the stream itself stays open.
    EXPECT_FALSE(stream.isFinished());
}

TEST(PipelineEventStreamTest, SubscriberIsToldOfEachEventAndOfTheEnd)
{
    PipelineEventStream stream;
    std::atomic<int> calls = 0;
    stream.setOnAvailable([&] {
        ++calls;
        // A subscriber drains from inside the notice without deadlocking.
        stream.tryNext();
    });

    stream.yield(eventNumber(1));
    stream.yield(eventNumber(2));
    stream.finish();

    // Two events and the end make three notices. The last one finds nothing to take, so tryNext
    // must cope with an empty stream.
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(stream.pendingCount(), 0);
}

TEST(PipelineEventTest, EventsAreEqualWhenCaseAndPayloadAre)
{
    const QString id = QStringLiteral("2025-05-02_183000_abcde");
    EXPECT_EQ(PipelineEvent::stageChanged(id, PipelineStage::done),
              PipelineEvent::stageChanged(id, PipelineStage::done));
    EXPECT_NE(PipelineEvent::stageChanged(id, PipelineStage::done),
              PipelineEvent::stageChanged(id, PipelineStage::failed));
    // Moving to the failed stage and the failure message are separate cases, unequal even for the
    // same entry.
    EXPECT_NE(PipelineEvent::stageChanged(id, PipelineStage::failed), PipelineEvent::failed(id, QString()));
    EXPECT_NE(PipelineEvent::failed(id, QStringLiteral("a")), PipelineEvent::failed(id, QStringLiteral("b")));
}

} // namespace
} // namespace jg
