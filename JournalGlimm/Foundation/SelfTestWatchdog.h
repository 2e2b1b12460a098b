#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jg {

// Ends a self-test run that is still going after its time-out: one failure
// line on standard error and exit status 2. Armed once at start for a
// "--self-test-…" run, never cancelled; a finished self-test ends the process
// itself first.
namespace SelfTestWatchdog {

inline constexpr double defaultTimeoutSeconds = 300;
inline constexpr int timeoutExitCode = 2;

// The first "--self-test-…" argument other than "--self-test-record" and
// "--self-test-crash-record" (runs that record for a chosen time or end the
// process themselves), without its two dashes; absent when there is none.
std::optional<QString> watchedOption(const QStringList& arguments);

// GL_SELFTEST_TIMEOUT read as a decimal number of seconds (fractions
// allowed, C locale). Missing, not a number, or not finite (nan, inf, or too
// large to hold): the default of 300. Zero and negative values are kept and
// make the watchdog fire at once.
double timeoutSeconds(const std::optional<QByteArray>& value);

// "[JournalGlimm] <option>: FAIL timed out after <whole seconds> s\n", the
// fraction dropped.
QByteArray failureLine(const QString& option, double seconds);

// Arms the watchdog unless GL_SELFTEST_HOLD is set (to anything, even empty)
// or no watched option is given. When it fires, on its own thread, it writes
// the failure line, calls `beforeExit` (which puts the file dialogs' state
// back; it must be safe from any thread) and ends the process with _exit(2):
// no exit handlers or static destructors run on a worker thread while the
// main thread may still be using them.
void installIfNeeded(const QStringList& arguments, std::function<void()> beforeExit);

} // namespace SelfTestWatchdog

} // namespace jg
