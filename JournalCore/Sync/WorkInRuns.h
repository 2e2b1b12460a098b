#pragma once

#include <algorithm>
#include <future>
#include <QtGlobal>
#include <vector>

namespace jg::WorkInRuns {

// Splits the items 0 to `count` into runs of at least `perRunMinimum` items,
// at most `maxRuns` of them, and returns `work(begin, end)` of each run in
// order: the first computed on the calling thread, each other one on a
// thread of its own. For the few large, independent steps of a sync run
// over a big library (its listing, its media, its state file).
template <typename Work>
auto compute(qsizetype count, qsizetype perRunMinimum, qsizetype maxRuns, const Work& work)
    -> std::vector<decltype(work(qsizetype(), qsizetype()))>
{
    using Result = decltype(work(qsizetype(), qsizetype()));
    const qsizetype runs = std::clamp<qsizetype>(count / perRunMinimum, 1, maxRuns);
    const qsizetype perRun = (count + runs - 1) / runs;
    std::vector<std::future<Result>> later;
    for (qsizetype run = 1; run < runs; ++run) {
        later.push_back(
            std::async(std::launch::async, work, run * perRun, std::min(count, (run + 1) * perRun)));
    }
    std::vector<Result> results;
    results.push_back(work(0, std::min(count, perRun)));
    for (std::future<Result>& result : later) {
        results.push_back(result.get());
    }
    return results;
}

} // namespace jg::WorkInRuns
