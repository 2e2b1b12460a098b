/*
 * Checks the picture and the text of a mood chip and of a mood dot. The widgets are painted into
 * images in both appearances and single pixels are compared with palette colours, while the chip's
 * size is compared with its text measured in the chip font. The fixture selects one style
 * beforehand, because the colours are resolved here by appearance alone.
 */
#include "JournalGlimm/Style/MoodChip.h"

#include "JournalGlimm/Style/MoodDotShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Typography.h"
#include "support/EnglishInterface.h"
#include "support/PixelProbes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace jg {

namespace {

class MoodChipTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override { Palette::setStyle(AppStyle::ink); }
    void TearDown() override { Palette::setStyle(AppStyle::paper); }
};

} // namespace

TEST_F(MoodChipTest, ADotIsTheMoodsColourWithARingInsideItsEdgeOnlyInTheLightAppearance)
{
    // Neutral, unknown and empty moods share the soft ink fill, with the ring used for no mood at
    // all.
    const struct {
        const char* mood; // as stored
        Palette::MoodColors colors;
    } cases[] = {
        {"happy", Palette::moodColors(QStringLiteral("happy"))},
        {"senang", Palette::moodColors(QStringLiteral("happy"))}, // an Indonesian synonym, unchanged
        {"neutral", {Palette::inkSoft(), Palette::moodColors(std::nullopt).ring}},
        {"rainy", {Palette::inkSoft(), Palette::moodColors(std::nullopt).ring}},
        {"", {Palette::inkSoft(), Palette::moodColors(std::nullopt).ring}},
    };
    for (const auto& testCase : cases) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(testCase.mood) + (dark ? " dark" : " light"));
            MoodDotShape dot(QString::fromLatin1(testCase.mood), 20);
            const QImage image = test::painted(dot, dark);
            ASSERT_EQ(image.size(), QSize(20, 20));
            const QColor& fill = testCase.colors.color.resolve(dark);
            EXPECT_TRUE(test::opaqueNear(image.pixel(10, 10), fill));
            // The leftmost column at mid-height lies in the ring, which is gone in the dark.
            const QColor edge = dark ? fill : testCase.colors.ring.resolve(dark);
            // The circle covers this edge pixel only in part, so the colour is divided by its
            // alpha and made opaque before it is compared, with a tolerance of 12.
            EXPECT_TRUE(test::opaqueNear(qUnpremultiply(image.pixel(0, 10)) | 0xFF000000, edge, 12));
            EXPECT_TRUE(test::opaqueNear(image.pixel(2, 10), fill)) << "the ring is 1 px wide";
            // The corner of the square lies outside the circle and must stay fully transparent.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        }
    }
    MoodDotShape none(std::nullopt, 8);
    EXPECT_EQ(none.sizeHint(), QSize(8, 8));
    EXPECT_TRUE(test::opaqueNear(test::painted(none, false).pixel(4, 4), Palette::inkSoft().resolve(false)));
}

TEST_F(MoodChipTest, TheChipShowsTheMoodsNameAndReadsAsOneLabelledElement)
{
    const struct {
        const char* mood;
        const char* shown;
    } cases[] = {
        {"senang", "Happy"},
        {" CALM ", "Calm"},
        {"rainy day", "Rainy Day"},
    };
    for (const auto& testCase : cases) {
        MoodChip chip(QString::fromUtf8(testCase.mood));
        // Synonyms, stray spaces and case are tidied for display, while an unknown mood keeps its
        // words, capitalised.
        EXPECT_EQ(chip.displayText(), testCase.shown);
        EXPECT_EQ(chip.accessibleName(), QStringLiteral("Mood: ") + testCase.shown);
        // 10 + dot 8 + 6 + text + 10, never less.
        const int text = int(std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(testCase.shown)));
        // The text width is rounded up so that a fraction of a pixel is not cut off: 20.3 gives 34
        // + 21 = 55.
        EXPECT_EQ(chip.sizeHint(), QSize(34 + text, 22)) << testCase.mood;
        EXPECT_EQ(chip.minimumSizeHint(), chip.sizeHint());
    }

    MoodChip chip(QStringLiteral("happy"));
    for (const bool dark : {false, true}) {
        const QImage image = test::painted(chip, dark);
        const QRectF dot = MoodChip::layout(chip.displayText()).dot;
        // (22 - 8) / 2 = 7 centres the dot in the chip's height; its middle is pixel (14, 11).
        EXPECT_EQ(dot, QRectF(10, 7, 8, 8));
        EXPECT_TRUE(
            test::opaqueNear(image.pixel(dot.center().toPoint()), Palette::moodHappy().resolve(dark)));
        // Paper inside, the rule hairline along the top edge.
        EXPECT_TRUE(test::opaqueNear(image.pixel(chip.width() - 6, 11), Palette::paper().resolve(dark)));
        EXPECT_TRUE(test::opaqueNear(image.pixel(chip.width() / 2, 0), Palette::rule().resolve(dark)));
    }
}

} // namespace jg
