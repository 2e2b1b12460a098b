/*
 * Checks how a range is cut into chunks, that map joins the parts in range order, and that an
 * exception from a chunk reaches the caller once the others have ended. The callback gets a
 * half-open range from `from` to `to` and can run on several threads at once, so what the tests
 * collect inside it is guarded by a mutex or atomic.
 */
#include "JournalCore/Search/ParallelChunks.h"

#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace jg {
namespace {

TEST(ParallelChunksTest, SplitsOnlyRangesLongEnoughForTwoChunks)
{
    // The count divided by the minimum, rounded down, is capped by the cores: 511 / 256 gives 1,
    // 512 / 256 gives 2, and 100000 / 256 gives 390, cut to 8. A short range still gets one chunk,
    // an empty one none.
    const struct {
        int cores;
        qsizetype count;
        qsizetype minimumChunk;
        int chunks;
    } cases[] = {
        {2, 511, 256, 1}, {2, 512, 256, 2}, {8, 512, 256, 2}, {8, 100000, 256, 8}, {1, 100000, 64, 1},
        {2, 127, 64, 1},  {2, 128, 64, 2},  {4, 0, 64, 0},    {0, 1000, 64, 1}, // no cores counts as one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParallelChunks(c.cores).chunkCount(c.count, c.minimumChunk), c.chunks)
            << c.cores << " " << c.count << " " << c.minimumChunk;
    }
    EXPECT_GE(ParallelChunks::activeCoreCount(), 1);
}

TEST(ParallelChunksTest, JoinsThePartsInChunkOrderWhateverThreadRanThem)
{
    const ParallelChunks chunks(4);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::set<std::pair<qsizetype, qsizetype>> ranges;
    const QList<qsizetype> doubled = chunks.map<qsizetype>(1001, 100, [&](qsizetype from, qsizetype to) {
        {
            std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
            ranges.insert({from, to});
        }
        QList<qsizetype> part;
        for (qsizetype i = from; i < to; ++i) {
            part.append(2 * i);
        }
        return part;
    });
    ASSERT_EQ(doubled.size(), 1001);
    for (qsizetype i = 0; i < doubled.size(); ++i) {
        ASSERT_EQ(doubled[i], 2 * i);
    }
    // Four chunks of 251, the last one shorter; one ran on the calling thread.
    EXPECT_EQ(ranges,
              (std::set<std::pair<qsizetype, qsizetype>>{{0, 251}, {251, 502}, {502, 753}, {753, 1001}}));
    EXPECT_TRUE(threads.count(std::this_thread::get_id()));
    // An empty range has no chunks, so the callback adds no 1 to the result.
    EXPECT_TRUE(chunks.map<int>(0, 10, [](qsizetype, qsizetype) { return QList<int>{1}; }).isEmpty());
}

TEST(ParallelChunksTest, AChunkThatThrowsIsReportedAfterAllChunksEnded)
{
    const ParallelChunks chunks(3);
    // 300 items make three chunks of 100. Those from 100 and 200 throw; the one from 0 counts
    // itself, so a 1 after the throw shows that it had ended.
    std::atomic<int> finished{0};
    const auto failing = [&](qsizetype from, qsizetype) -> QList<int> {
        if (from > 0) {
            throw std::runtime_error("chunk failed");
        }
        ++finished;
        return {};
    };
    EXPECT_THROW(chunks.map<int>(300, 100, failing), std::runtime_error);
    EXPECT_EQ(finished.load(), 1);
    // The pool is still usable afterwards.
    EXPECT_EQ(
        chunks.map<int>(300, 100, [](qsizetype from, qsizetype to) { return QList<int>{int(to - from)}; }),
        (QList<int>{100, 100, 100}));
}

} // namespace
} // namespace jg
