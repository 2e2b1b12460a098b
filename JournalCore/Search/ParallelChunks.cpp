/*
 * Hands every chunk but the first to a private thread pool, runs the first on the calling thread,
 * and blocks on a latch until the others are done. The pool is sized once, in the constructor, and
 * chunkCount keeps to that same limit.
 */
#include "JournalCore/Search/ParallelChunks.h"

#include <exception>
#include <latch>
#include <QThreadPool>
#include <sched.h>

namespace jg {

ParallelChunks::ParallelChunks(int activeCores)
    : m_activeCores(std::max(1, activeCores)), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(m_activeCores);
    // Threads wait for the next call instead of ending, so a keystroke never
    // pays for starting one.
    m_pool->setExpiryTimeout(-1);
}

ParallelChunks::~ParallelChunks() = default;

int ParallelChunks::activeCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

int ParallelChunks::chunkCount(qsizetype count, qsizetype minimumChunk) const
{
    if (count <= 0) {
        return 0;
    }
    // Rounds down: 2500 items at a minimum of 1000 make at most 2 chunks, and 999 make 0, which
    // map runs in one piece.
    const qsizetype byLength = count / std::max<qsizetype>(1, minimumChunk);
    return int(std::min<qsizetype>(byLength, m_activeCores));
}

void ParallelChunks::run(int chunks, const std::function<void(int)>& chunk) const
{
    std::vector<std::exception_ptr> errors(static_cast<size_t>(chunks));
    const auto guarded = [&](int index) {
        try {
            chunk(index);
        } catch (...) {
            // An exception caught here cannot skip the count_down that run waits for.
            errors[static_cast<size_t>(index)] = std::current_exception();
        }
    };
    std::latch done(chunks - 1);
    for (int index = 1; index < chunks; ++index) {
        m_pool->start([&guarded, &done, index] {
            guarded(index);
            done.count_down();
        });
    }
    guarded(0);
    // The pool's tasks refer to locals of this call, so nothing may return or rethrow before this
    // wait.
    done.wait();
    // When several chunks failed, the lowest index wins and the other errors are dropped.
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

} // namespace jg
