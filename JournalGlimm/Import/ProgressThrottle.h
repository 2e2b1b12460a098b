#pragma once

#include "JournalCore/Import/ImportRun.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace jg {

// Decides which progress values of one import run reach the GUI thread: the
// first, then at most one per `spacing`, and the last (completed equal to
// total) whatever its timing, so the bar ends full. The run calls it on its
// own thread; one mutex guards the read-compare-write of the last time.
class ProgressThrottle final {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds spacing{80};

    // `clock` is the steady clock unless a test gives its own.
    explicit ProgressThrottle(Clock clock = {});

    bool shouldPublish(const ImportProgress& progress);

private:
    Clock m_clock;
    std::mutex m_lock;
    // None until the first value passed.
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

} // namespace jg
