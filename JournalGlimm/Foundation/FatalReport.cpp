#include "JournalGlimm/Foundation/FatalReport.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <typeinfo>
#include <unistd.h>

namespace jg::FatalReport {

namespace {

constexpr int deepestFrames = 64;
constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Only what a signal handler may call: write(2) of fixed and stack bytes.
void say(const char* text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(ignored);
}

void sayNumber(int number)
{
    char digits[16];
    int length = 0;
    unsigned value = number < 0 ? 0U : unsigned(number);
    do {
        digits[length++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && length < int(sizeof(digits)));
    char text[sizeof(digits) + 1];
    for (int index = 0; index < length; ++index) {
        text[index] = digits[length - 1 - index];
    }
    text[length] = '\0';
    say(text);
}

void reportSignal(int signal)
{
    say("[JournalGlimm] fatal: signal ");
    sayNumber(signal);
    say(" (");
    say(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    say("), stack of the thread that took it:\n");
    void* frames[deepestFrames];
    const int count = ::backtrace(frames, deepestFrames);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The handler was reset on entry: the signal now ends the process as it
    // would have without it, core dump and exit status included.
    std::raise(signal);
}

void reportUncaught()
{
    say("[JournalGlimm] fatal: terminate called");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            say(" with an uncaught exception: ");
            say(error.what());
        } catch (...) {
            say(" with an uncaught exception of a type not derived from std::exception");
        }
    }
    say("\n");
    std::abort();
}

} // namespace

void install()
{
    // backtrace() loads the unwinder at its first call, which allocates:
    // done here, never first inside a signal handler.
    void* frame[1];
    ::backtrace(frame, 1);
    std::set_terminate(reportUncaught);
    struct sigaction action {};
    action.sa_handler = reportSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals) {
        // A handler already there (a sanitizer's, a debugging tool's) says
        // more than this one: it stays.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            sigaction(signal, &action, nullptr);
        }
    }
}

} // namespace jg::FatalReport
