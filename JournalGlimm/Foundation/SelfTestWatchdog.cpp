/*
 * Arms at most one detached thread that sleeps until a fixed deadline and then ends the process.
 * The option name, the time-out and the failure line are all worked out on the calling thread
 * first, so the watchdog thread only has to wait, write, run the callback and exit.
 */
#include "JournalGlimm/Foundation/SelfTestWatchdog.h"

#include "JournalCore/Support/DecimalNumber.h"
#include "JournalCore/Support/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace jg::SelfTestWatchdog {

namespace {

const QString selfTestPrefix = QStringLiteral("--self-test-");
// Longer than any run, and short enough for the clock's arithmetic.
constexpr double longestWaitSeconds = 1e9;

} // namespace

std::optional<QString> watchedOption(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(selfTestPrefix) && argument != QLatin1String("--self-test-record") &&
            argument != QLatin1String("--self-test-crash-record")) {
            // Only the dashes go: "--self-test-launch" becomes "self-test-launch".
            return argument.mid(2);
        }
    }
    return std::nullopt;
}

double timeoutSeconds(const std::optional<QByteArray>& value)
{
    if (!value) {
        return defaultTimeoutSeconds;
    }
    const std::optional<double> seconds = DecimalNumber::parse(QByteArrayView(*value));
    if (!seconds) {
        return defaultTimeoutSeconds;
    }
    return *seconds;
}

QByteArray failureLine(const QString& option, double seconds)
{
    double whole = std::trunc(seconds);
    if (whole == 0) {
        whole = 0; // no "-0" for a small negative time-out
    }
    return (QStringLiteral("[JournalGlimm] ") + option + QStringLiteral(": FAIL timed out after ") +
            QString::number(whole, 'f', 0) + QStringLiteral(" s\n"))
        .toUtf8();
}

void installIfNeeded(const QStringList& arguments, std::function<void()> beforeExit)
{
    if (qEnvironmentVariableIsSet("GL_SELFTEST_HOLD")) {
        return;
    }
    const std::optional<QString> option = watchedOption(arguments);
    if (!option) {
        return;
    }
    std::optional<QByteArray> configured;
    if (qEnvironmentVariableIsSet("GL_SELFTEST_TIMEOUT")) {
        configured = qgetenv("GL_SELFTEST_TIMEOUT");
    }
    const double seconds = timeoutSeconds(configured);
    // A negative time-out becomes 0, so the deadline has passed by the time the thread sleeps. The
    // upper bound keeps the cast in range: 1e9 s is 1e18 ns, while a signed 64-bit count holds
    // about 9.2e18.
    const auto wait = std::chrono::duration<double>(std::clamp(seconds, 0.0, longestWaitSeconds));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
    // Takes the value before clamping: a time-out of -5 fires at once but is reported as "-5 s".
    const QByteArray line = failureLine(*option, seconds);
    // Everything is captured by value, because the detached thread outlives this call.
    std::thread([deadline, line, beforeExit = std::move(beforeExit)] {
        std::this_thread::sleep_until(deadline);
        // Written before the callback, so the message is out even if the callback stalls.
        writeStandardError(line);
        if (beforeExit) {
            beforeExit();
        }
        ::_exit(timeoutExitCode);
    }).detach();
}

} // namespace jg::SelfTestWatchdog
