#pragma once

namespace jg::bench {

// What Google Benchmark's own main does, for a program whose main first
// looks for a child's role in its arguments: runs the registered benchmarks
// and returns the exit status (1 for an argument it does not know).
int runRegisteredBenchmarks(int argc, char** argv);

} // namespace jg::bench
