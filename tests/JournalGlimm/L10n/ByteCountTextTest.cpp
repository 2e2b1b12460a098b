// File sizes in the desktop's file style.
#include "JournalGlimm/L10n/ByteCountText.h"

#include "support/EnglishInterface.h"

namespace jg {

namespace {

class ByteCountTextTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(ByteCountTextTest, SizesUseDecimalUnitsWithTheirOwnPrecisionAndNoTrailingZeros)
{
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {532, "532 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {46'200, "46 KB"},
        // 999.6 KB would read 1,000 KB: the next unit takes it.
        {999'600, "1 MB"},
        {1'000'000, "1 MB"},
        {1'200'000, "1.2 MB"},
        {2'160'000, "2.2 MB"},
        {3'140'000'000, "3.14 GB"},
        {2'000'000'000'000, "2 TB"},
        {-532, "-532 bytes"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ByteCountText::file(row.bytes), QString::fromUtf8(row.text)) << row.bytes;
    }
}

} // namespace jg
