#include "JournalGlimm/Shell/SelfTestWatchdog.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Settings/PanelKeyGuard.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <thread>
#include <unistd.h>

namespace jg::SelfTestWatchdog {

namespace {

const QString selfTestPrefix = QStringLiteral("--self-test-");
// Longer than any run, and short enough for the clock's arithmetic.
constexpr double longestWaitSeconds = 1e9;

std::optional<double> parseDecimal(const QByteArray& text)
{
    // Decimal notation only: no blanks, hexadecimal, "inf" or "nan".
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' &&
            c != 'E') {
            return std::nullopt;
        }
    }
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<QString> watchedOption(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(selfTestPrefix) && argument != QLatin1String("--self-test-record") &&
            argument != QLatin1String("--self-test-crash-record")) {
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
    const std::optional<double> seconds = parseDecimal(*value);
    if (!seconds || !std::isfinite(*seconds)) {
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

void installIfNeeded(const QStringList& arguments)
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
    const auto wait = std::chrono::duration<double>(std::clamp(seconds, 0.0, longestWaitSeconds));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
    const QByteArray line = failureLine(*option, seconds);
    std::thread([deadline, line] {
        std::this_thread::sleep_until(deadline);
        writeStandardError(line);
        PanelKeyGuard::restore();
        ::_exit(timeoutExitCode);
    }).detach();
}

} // namespace jg::SelfTestWatchdog
