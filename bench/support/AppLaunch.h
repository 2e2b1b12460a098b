#pragma once

#include <chrono>
#include <optional>
#include <QString>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace jg::bench {

// Helpers of the benchmarks that launch the real application as a separate
// process.

// VmRSS and VmHWM of a running process in kB, or nothing once it is gone.
std::optional<std::pair<double, double>> residentSizeOf(pid_t pid);

// A fresh folder in the temporary folder, named from `prefix`, holding the
// home, configuration, data and runtime (0700) folders of one launch.
QString launchRoot(const QString& prefix);

// This process's environment with the home and XDG folders moved into
// `root`, QT_QPA_PLATFORM set to `platform`, and GLIBC_TUNABLES set when
// `tunables` is not empty.
std::vector<std::string> launchEnvironment(const QString& root, const std::string& platform,
                                           const std::string& tunables = {});

// A started program whose standard output and error go to `output`.
struct Spawned {
    pid_t pid = 0;
    int output = -1;
};
// Starts `arguments` (the program first) with `environment`; throws a text
// when it cannot.
Spawned spawnWithOutput(std::vector<std::string> arguments, std::vector<std::string> environment);

// Whether the resident sizes sampled (time, kB) held within half a percent
// of the last one for the last half second, over six samples at least.
bool residentSizeHeldStill(
    const std::vector<std::pair<std::chrono::steady_clock::time_point, double>>& samples,
    std::chrono::steady_clock::time_point now);

// Entry counts from a list such as "10000,50000"; those not above 0 are left
// out.
std::vector<int> entryCountsFrom(const char* list);

// Starts this program again inside the wrapper scripts (scripts/with-…),
// with the same arguments; returns only when it cannot.
void restartInside(std::vector<const char*> wrappers, int argc, char** argv);

// Whether this program already runs inside the private instance the wrapper
// marks with `ready`=1. If not, it says why the wrapper could not give one
// (`unavailable`) or starts again inside `wrappers`; the caller then ends
// with status 1.
bool runsInside(const char* program, const char* ready, const char* unavailable,
                std::vector<const char*> wrappers, int argc, char** argv);

// Waits up to `seconds` for the process to end, reading what it still
// writes so that a full pipe cannot hold it up; its status, or nothing.
std::optional<int> waitForExit(pid_t pid, int output, double seconds);

} // namespace jg::bench
