/*
 * Checks how AccountInput turns typed text into an e-mail address or a six-digit code. Each test
 * walks a table of inputs and expected results, with a scoped trace naming the row that failed.
 * The address call returns cleaned text or nothing at all. For codes, one call strips text down to
 * its digits and another only judges the text, without cleaning it.
 */
#include "JournalServices/Account/AccountInput.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Blanks are forgiven only at the ends: a space, tab, no-break space or em space inside gives
// nothing. The domain needs a dot with text on both sides of it, while a double dot before the @
// passes unchanged.
TEST(AccountInputTest, EmailIsTrimmedLowerCasedAndChecked)
{
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {"  Ana.Smith@Example.COM\n", "ana.smith@example.com"},
        {"ana..smith@example.com", "ana..smith@example.com"},
        {"ana+journal@mail.example.co.id", "ana+journal@mail.example.co.id"},
        {"ana smith@example.com", std::nullopt},
        {"ana\tsmith@example.com", std::nullopt},
        {QString::fromUtf8("ana\u00a0smith@example.com"), std::nullopt},
        {QString::fromUtf8("ana@exam\u2003ple.com"), std::nullopt},
        {"ana@bob@example.com", std::nullopt},
        {"@example.com", std::nullopt},
        {"ana@", std::nullopt},
        {"ana", std::nullopt},
        {"ana@example", std::nullopt},
        {"ana@.example.com", std::nullopt},
        {"ana@example.com.", std::nullopt},
        {"ana@example..com", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AccountInput::normalizedEmail(c.text), c.expected);
    }
}

TEST(AccountInputTest, EmailLengthCountsCharactersAsUsersSeeThem)
{
    const QString domain = "@example.com"; // 12 characters
    // One family emoji: a single character of eight UTF-16 code units.
    const QString family = QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    // 242 + 12 = 254 characters is the longest address accepted, counted after trimming. The
    // accepted emoji row has 242 * 8 + 12 = 1948 code units, so a limit on QString::size() would
    // wrongly refuse it.
    const struct {
        const char* name;
        QString text;
        bool accepted;
    } cases[] = {
        {"254 letters", repeated("a", 242) + domain, true},
        {"255 letters", repeated("a", 243) + domain, false},
        {"254 letters between blanks", "  " + repeated("A", 242) + domain + "\n", true},
        {"254 emoji characters", repeated(family, 242) + domain, true},
        {"255 emoji characters", repeated(family, 243) + domain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountInput::normalizedEmail(c.text).has_value(), c.accepted);
    }
}

// Digits are kept from left to right and those after the sixth are dropped. A digit joined to a
// combining mark does not count: 1 with U+0301 goes as a whole, leaving 2345678, which is cut to
// 234567.
TEST(AccountInputTest, CodeKeepsAtMostSixASCIIDigits)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"123 456", "123456"},
        {" 12-34-56\n", "123456"},
        {"1234567890", "123456"},
        {"12a3b", "123"},
        {QString::fromUtf8("１２３４５６"), ""},
        {QString::fromUtf8("١٢٣٤٥٦"), ""},
        {QString::fromUtf8("1\u03012345678"), "234567"},
        {QString::fromUtf8("1\uFE0F\u20E323456"), "23456"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AccountInput::sanitizedCode(c.text), c.expected);
    }
}

// The text is judged as it stands, so " 123456" is incomplete here although sanitizedCode would
// make 123456 of similar input.
TEST(AccountInputTest, OnlySixASCIIDigitsMakeACompleteCode)
{
    const struct {
        QString text;
        bool complete;
    } cases[] = {
        {"123456", true},
        {"012345", true},
        {"12345", false},
        {"1234567", false},
        {" 123456", false},
        {"12345a", false},
        {"123 45", false},
        {"", false},
        {QString::fromUtf8("１２３４５６"), false},
        {QString::fromUtf8("12345\u0661"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AccountInput::isCompleteCode(c.text), c.complete);
    }
}

} // namespace
} // namespace jg
