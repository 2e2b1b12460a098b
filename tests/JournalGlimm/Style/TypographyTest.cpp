/*
 * Holds the app's fonts to one table of sizes, weights and designs, and checks two finer points:
 * digits of equal width in the sans fonts, and the spaced capitals for headings. The table stores
 * the functions and not the fonts, so a test can call one twice and see whether it gets the same
 * object.
 */
#include "JournalGlimm/Style/Typography.h"

#include "JournalGlimm/Style/Palette.h"

#include <gtest/gtest.h>
#include <QFontInfo>
#include <QFontMetrics>

namespace jg {

namespace {

// One expected font. `serif` picks the style hint and family to compare, and decides whether the
// digit test applies.
struct FontRow {
    const char* name;
    const QFont& (*font)();
    int pixelSize;
    int weight;
    bool serif;
    bool italic;
};

const FontRow scale[] = {
    {"dayNumber", Typography::dayNumber, 44, QFont::Light, true, false},
    {"rowTitle", Typography::rowTitle, 14, QFont::DemiBold, true, false},
    {"quote", Typography::quote, 15, QFont::Normal, true, true},
    {"meta", Typography::meta, 13, QFont::Normal, false, false},
    {"small", Typography::small, 11, QFont::Normal, false, false},
    {"caps", Typography::caps, 12, QFont::DemiBold, false, false},
    {"chip", Typography::chip, 12, QFont::Medium, false, false},
};

TEST(TypographyTest, EveryFontIsSizedInPixelsWithItsWeightAndDesign)
{
    for (const FontRow& row : scale) {
        const QFont& font = row.font();
        // A point size would grow by a third on a 96 dpi screen.
        EXPECT_EQ(font.pointSize(), -1) << row.name;
        EXPECT_EQ(font.pixelSize(), row.pixelSize) << row.name;
        EXPECT_EQ(font.weight(), row.weight) << row.name;
        EXPECT_EQ(font.italic(), row.italic) << row.name;
        // The hint is what the font asks for. The family below is what the system resolved it to.
        EXPECT_EQ(font.styleHint(), row.serif ? QFont::Serif : QFont::SansSerif) << row.name;
        // The test machine has DejaVu (fonts-dejavu-core), so nothing stands in.
        EXPECT_EQ(QFontInfo(font).family(),
                  row.serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"))
            << row.name;
        // Compares addresses, so an equal font built anew at the second call would fail.
        EXPECT_EQ(&font, &row.font()) << row.name << " is made once";
    }
}

TEST(TypographyTest, SansFontsDrawEveryDigitOneWidthSoCountsDoNotJiggle)
{
    for (const FontRow& row : scale) {
        // Equal digit widths are asked of the sans fonts alone.
        if (row.serif) {
            continue;
        }
        const QFontMetricsF metrics(row.font());
        // In proportional digits the 1 is usually the narrowest, so it is the one to measure the
        // others against.
        const double one = metrics.horizontalAdvance(QStringLiteral("1111"));
        for (const char* digits : {"0000", "4444", "8888"}) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QString::fromLatin1(digits)), one) << row.name;
        }
    }
}

TEST(TypographyTest, JournalCapsIsCapsSpacedOnePixelInInkSoft)
{
    const Typography::CapsStyle caps = Typography::journalCaps();
    EXPECT_EQ(caps.font.pixelSize(), 12);
    EXPECT_EQ(caps.font.weight(), QFont::DemiBold);
    // Absolute spacing makes the 1.0 below a pixel and not a percentage.
    EXPECT_EQ(caps.font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(caps.font.letterSpacing(), 1.0);
    // The same colour object and not a copy of equal value.
    EXPECT_EQ(&caps.color, &Palette::inkSoft());
    // The shared caps font itself stays unspaced.
    EXPECT_DOUBLE_EQ(Typography::caps().letterSpacing(), 0.0);
}

} // namespace

} // namespace jg
