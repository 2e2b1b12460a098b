/*
 * Drives Google Benchmark's start-up, run and shutdown; Initialize() removes the flags it knows,
 * leaving unknown ones to be refused.
 */
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

namespace jg::bench {

int runRegisteredBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace jg::bench
