/*
 * Checks the lookup between enum values and their raw names in a table of rows, first with a table
 * made for the test and then with the export layouts. The match is exact in both directions, and
 * columns other than the value and its raw name play no part.
 */
#include "JournalCore/Support/RawValues.h"

#include "JournalCore/Export/ExportLayout.h"

#include <gtest/gtest.h>

using namespace jg;

namespace {

// unlisted has no row in the table, to show what a value without a name gives.
enum class Shade { light, dark, unlisted };

struct ShadeRow {
    Shade value;
    const char* raw;
    const char* label;
};
constexpr ShadeRow shadeRows[] = {{Shade::light, "light", "Light"}, {Shade::dark, "dark", "Dark"}};

TEST(RawValuesTest, ATableWithMoreColumnsMapsBothWaysExactly)
{
    EXPECT_EQ(rawValueIn(shadeRows, Shade::dark), QStringLiteral("dark"));
    EXPECT_EQ(fromRawValueIn(shadeRows, QStringLiteral("light")), Shade::light);
    EXPECT_EQ(rawValueIn(shadeRows, Shade::unlisted), QString());
    // The label "Light" is in the table too, but only the raw column is searched. Case and blanks
    // count.
    for (const char* unknown : {"Dark", " dark", "dark ", "", "Light"}) {
        EXPECT_EQ(fromRawValueIn(shadeRows, QString::fromLatin1(unknown)), std::nullopt) << unknown;
    }
}

TEST(RawValuesTest, ExportLayoutsKeepTheirStoredNames)
{
    // The names are written out because a round trip alone would still pass if a stored name
    // changed.
    EXPECT_EQ(ExportLayouts::rawValue(ExportLayout::perEntry), QStringLiteral("perEntry"));
    EXPECT_EQ(ExportLayouts::rawValue(ExportLayout::perMonth), QStringLiteral("perMonth"));
    for (const ExportLayout layout : ExportLayouts::allCases) {
        EXPECT_EQ(ExportLayouts::fromRawValue(ExportLayouts::rawValue(layout)), layout);
    }
    EXPECT_EQ(ExportLayouts::fromRawValue(QStringLiteral("permonth")), std::nullopt);
}

} // namespace
