// A crash says why on standard error and still ends the process by the
// signal it would have ended by.
#include "JournalGlimm/Foundation/FatalReport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace jg {

namespace {

// An exception that leaves a function that may not throw (a destructor,
// say) ends the process through std::terminate.
[[noreturn]] void throwReason(const char* text)
{
    throw std::runtime_error(text);
}

void throwThroughNoexcept(const char* text) noexcept
{
    // Called through a pointer, so the compiler cannot see the throw.
    void (*volatile thrower)(const char*) = throwReason;
    thrower(text);
}

} // namespace

TEST(FatalReportTest, AFatalSignalNamesItselfAndItsStackThenEndsTheProcessByThatSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FatalReport::install();
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "fatal: signal 11 \\(SEGV\\), stack of the thread that took it");
}

TEST(FatalReportTest, AnUncaughtExceptionGivesItsTextAndEndsAsAnAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FatalReport::install();
            throwThroughNoexcept("the reason it failed");
        },
        testing::KilledBySignal(SIGABRT),
        "fatal: terminate called with an uncaught exception: the reason it failed\n.*signal 6 \\(ABRT\\)");
}

} // namespace jg
