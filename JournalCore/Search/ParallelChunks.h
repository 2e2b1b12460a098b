#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <QList>
#include <vector>

class QThreadPool;

namespace jg {

// Spreads work over a range of items across the processor cores this process
// may run on, in contiguous chunks whose results are joined in chunk order, so
// the result reads as a serial run's would. Small ranges stay on the calling
// thread. The threads belong to this object and are kept between calls, so a
// call starts no thread; it may be used from several threads at once.
class ParallelChunks {
public:
    // Counts below 1 count as 1.
    explicit ParallelChunks(int activeCores = activeCoreCount());
    ~ParallelChunks();

    ParallelChunks(const ParallelChunks&) = delete;
    ParallelChunks& operator=(const ParallelChunks&) = delete;

    // The cores in this process's affinity mask (what `taskset` restricts),
    // at least 1.
    static int activeCoreCount();

    int activeCores() const { return m_activeCores; }

    // How many chunks `map` makes: count / minimumChunk, at most the active
    // cores; below 2 the work runs in one piece on the calling thread.
    int chunkCount(qsizetype count, qsizetype minimumChunk) const;

    // Calls `body(from, to)` for each chunk of [0, count), one of them on the
    // calling thread, waits for all, and returns the parts joined in chunk
    // order. `body` returns a QList<T> and must be safe to call from several
    // threads at once. An exception of any chunk is rethrown here once all
    // chunks have ended.
    template <typename T, typename Body>
    QList<T> map(qsizetype count, qsizetype minimumChunk, Body&& body) const
    {
        const int chunks = chunkCount(count, minimumChunk);
        if (chunks < 2) {
            return count > 0 ? QList<T>(body(qsizetype(0), count)) : QList<T>();
        }
        const qsizetype size = (count + chunks - 1) / chunks;
        // Each chunk writes only its own part, and `run` returns only after
        // every chunk has finished, so the parts need no lock.
        std::vector<QList<T>> parts(static_cast<size_t>(chunks));
        run(chunks, [&](int chunk) {
            const qsizetype from = chunk * size;
            const qsizetype to = std::min(count, from + size);
            if (from < to) {
                parts[static_cast<size_t>(chunk)] = body(from, to);
            }
        });
        qsizetype total = 0;
        for (const QList<T>& part : parts) {
            total += part.size();
        }
        QList<T> joined;
        joined.reserve(total);
        for (QList<T>& part : parts) {
            joined.append(std::move(part));
        }
        return joined;
    }

private:
    // Runs chunk(0 … chunks − 1), chunk 0 on the calling thread, and waits.
    void run(int chunks, const std::function<void(int)>& chunk) const;

    int m_activeCores;
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace jg
