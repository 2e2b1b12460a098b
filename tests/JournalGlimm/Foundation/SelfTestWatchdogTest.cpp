/*
 * Checks the parts of SelfTestWatchdog that only compute: which option is watched, how long it may
 * run and what is printed on a timeout. Each call gets its input as arguments, so no timer runs
 * and no process has to end.
 */
#include "JournalGlimm/Foundation/SelfTestWatchdog.h"

#include <gtest/gtest.h>
#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

namespace jg {

// Recording options are passed over, so "--self-test-ask" is found even behind
// "--self-test-record". The result comes without its two dashes, and an argument with one dash or
// none does not count.
TEST(SelfTestWatchdogTest, TheWatchedOptionIsTheFirstSelfTestThatDoesNotRecord)
{
    const std::pair<QStringList, std::optional<QString>> cases[] = {
        {{"journalglimm"}, std::nullopt},
        {{"journalglimm", "--self-test-record"}, std::nullopt},
        {{"journalglimm", "--self-test-crash-record", "--library", "/L"}, std::nullopt},
        {{"journalglimm", "--self-test-record", "--self-test-ask"}, "self-test-ask"},
        {{"journalglimm", "--self-test-ask", "--self-test-palette"}, "self-test-ask"},
        {{"journalglimm", "-self-test-ask", "self-test-ask"}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(SelfTestWatchdog::watchedOption(arguments), expected) << arguments.join(' ').toStdString();
    }
}

// Anything missing, not wholly a number or not finite falls back to 300 seconds; "1e999" overflows
// and does so too. Zero and negative numbers are kept as given.
TEST(SelfTestWatchdogTest, TimeoutsMustBeFiniteDecimalNumbers)
{
    const std::pair<std::optional<QByteArray>, double> cases[] = {
        {std::nullopt, 300}, {"2.5", 2.5},   {"10", 10},    {"0", 0},      {"-1.5", -1.5}, {"1e1", 10},
        {"", 300},           {"abc", 300},   {"2,5", 300},  {" 2", 300},   {"nan", 300},   {"inf", 300},
        {"-inf", 300},       {"1e999", 300}, {"0x10", 300}, {"2.5s", 300},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SelfTestWatchdog::timeoutSeconds(text), expected)
            << (text ? text->constData() : "(missing)");
    }
}

// Seconds are cut toward zero, so 2.5 prints 2 and -0.5 prints 0 without a minus sign. 1e20 is
// beyond a 64-bit integer, so the number cannot be formatted by way of one.
TEST(SelfTestWatchdogTest, TheFailLineGivesWholeSeconds)
{
    EXPECT_EQ(SelfTestWatchdog::failureLine("self-test-ask", 2.5),
              "[JournalGlimm] self-test-ask: FAIL timed out after 2 s\n");
    EXPECT_EQ(SelfTestWatchdog::failureLine("self-test-tags", 300),
              "[JournalGlimm] self-test-tags: FAIL timed out after 300 s\n");
    EXPECT_EQ(SelfTestWatchdog::failureLine("self-test-x", -0.5),
              "[JournalGlimm] self-test-x: FAIL timed out after 0 s\n");
    EXPECT_EQ(SelfTestWatchdog::failureLine("self-test-x", 1e20),
              "[JournalGlimm] self-test-x: FAIL timed out after 100000000000000000000 s\n");
}

} // namespace jg
