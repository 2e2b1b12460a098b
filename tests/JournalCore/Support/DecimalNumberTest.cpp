/*
 * Checks which texts are read as a decimal number, with the same table for the QString and the
 * byte form of parse. The whole text must be the number, so a blank at either end refuses it.
 */
#include "JournalCore/Support/DecimalNumber.h"

#include <gtest/gtest.h>
#include <QString>

namespace jg {

TEST(DecimalNumberTest, ReadsPlainDecimalsOnly)
{
    // Too small and too large differ: 1e-400 becomes 0, while 1e309 is beyond the largest double,
    // about 1.8e308, and is refused. Digits outside ASCII are refused too.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"600", 600},
        {"-2", -2},
        {"+2.5", 2.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1e-400", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e309", std::nullopt},
        {"-1e309", std::nullopt},
        {"１２", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalNumber::parse(QString::fromUtf8(c.text)), c.value) << c.text;
        EXPECT_EQ(DecimalNumber::parse(QByteArrayView(c.text)), c.value) << c.text;
    }
}

} // namespace jg
