#pragma once

#include <QCoroTask>

namespace jg {

class AppModel;

// "--log-search-timing": measures how long the model's lookup of an entry by
// id takes and how much GUI-thread time a keystroke in the sidebar search
// costs, writes "perf: " lines and leaves the application running.
namespace SearchTimingProbe {

// Lookups per pool; the stride, a prime, spreads them over the pool.
inline constexpr int lookups = 20000;
inline constexpr int stride = 7919;
inline constexpr int smallPool = 30;

QCoro::Task<> run(AppModel& model);

} // namespace SearchTimingProbe

} // namespace jg
