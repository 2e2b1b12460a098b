/*
 * Pins the palette's colours to a written table and checks how they react to a change of style. A
 * colour can be resolved in two ways: with the appearance alone, which follows the current style
 * of the process, or with a style named in the call, which does not. The fixture therefore selects
 * paper before and after each test. The later tests cover the mood colours, whose rings are
 * blended from other tokens, and the fallback for moods without a colour of their own.
 */
#include "JournalGlimm/Style/Palette.h"

#include "JournalGlimm/Settings/AppSettings.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace jg {

namespace {

// The token table: per token the paper, ink and midnight values, light then
// dark.
struct TokenRow {
    const char* name;
    // A pointer to member lets one row read its token from the table of whichever style is being
    // checked.
    ColorPair StyleTokens::*field;
    // The public accessor for the same token, called after the style has been selected.
    const DynamicColor& (*color)();
    // Style s has its light value at s * 2 and its dark one at s * 2 + 1, so midnight dark is at
    // index 5: 0x1A2130 for paper.
    std::array<std::uint32_t, 6> values;
};

const TokenRow designTable[] = {
    {"paper",
     &StyleTokens::paper,
     Palette::paper,
     {0xFBF7F0, 0x221E2B, 0xF6F5F2, 0x1C2126, 0xF4EFE4, 0x1A2130}},
    {"paperDeep",
     &StyleTokens::paperDeep,
     Palette::paperDeep,
     {0xF3EDE3, 0x17151F, 0xECEAE5, 0x14181C, 0xE9E2D3, 0x111726}},
    {"ink", &StyleTokens::ink, Palette::ink, {0x2A2733, 0xEDE8F5, 0x1F2328, 0xE8ECEF, 0x1B2233, 0xECE6D6}},
    {"inkSoft",
     &StyleTokens::inkSoft,
     Palette::inkSoft,
     {0x5F5972, 0xA9A2BA, 0x575F6B, 0xA3ADB8, 0x51596C, 0xA8AEBD}},
    {"rule", &StyleTokens::rule, Palette::rule, {0xE4DCCF, 0x3A3550, 0xD9D5CC, 0x2E363E, 0xD8CFBD, 0x2C3548}},
    {"accent",
     &StyleTokens::accent,
     Palette::accent,
     {0x8A6FD8, 0xA991F0, 0x1F8A8A, 0x4FC1C1, 0xB08D3C, 0xD4AE5A}},
    {"accentText",
     &StyleTokens::accentText,
     Palette::accentText,
     {0x6549BD, 0xA991F0, 0x146868, 0x5ED1D1, 0x6F5620, 0xE0BE6E}},
    {"accentFill",
     &StyleTokens::accentFill,
     Palette::accentFill,
     {0x6F55C8, 0xA991F0, 0x1C7E7E, 0x4FC1C1, 0x8C6E2A, 0xD4AE5A}},
    {"onAccentFill",
     &StyleTokens::onAccentFill,
     Palette::onAccentFill,
     {0xFFFFFF, 0x1E1B26, 0xFFFFFF, 0x10171A, 0xFFFFFF, 0x141A2A}},
    {"warm", &StyleTokens::warm, Palette::warm, {0xF6A58F, 0xF2B49C, 0xD9A066, 0xE6B778, 0xC98F6A, 0xD8A684}},
    {"record",
     &StyleTokens::record,
     Palette::record,
     {0xD34247, 0xCC4A4E, 0xD83A3F, 0xCA4C50, 0xC8403F, 0xC7503C}},
    {"recordDeep",
     &StyleTokens::recordDeep,
     Palette::recordDeep,
     {0xC5373D, 0xC13F44, 0xC63237, 0xBC4045, 0xB63838, 0xB44633}},
    {"recordText",
     &StyleTokens::recordText,
     Palette::recordText,
     {0xB02A30, 0xF36E73, 0xAE2A2F, 0xF27C80, 0x9F2E2E, 0xF28C7A}},
    {"recordBar",
     &StyleTokens::recordBar,
     Palette::recordBar,
     {0x8F2227, 0x912126, 0x8F2227, 0x912126, 0x872626, 0x892525}},
    {"gold", &StyleTokens::gold, Palette::gold, {0xE9C46A, 0xF0D27A, 0xC9A227, 0xE0BE4A, 0xD4AE5A, 0xE8C878}},
    {"sage", &StyleTokens::sage, Palette::sage, {0x2E6B48, 0x7CC79A, 0x266849, 0x7CCBA2, 0x316047, 0x8CCBA6}},
    {"selectionTint",
     &StyleTokens::selectionTint,
     Palette::selectionTint,
     {0x8A6FD8, 0xA991F0, 0x1F8A8A, 0x4FC1C1, 0xB08D3C, 0xD4AE5A}},
    {"controlTint",
     &StyleTokens::controlTint,
     Palette::controlTint,
     {0x7F66C7, 0xA991F0, 0x1C7E7E, 0x237F7F, 0x8C6E2A, 0x8C6E2A}},
};

// 0xRRGGBB of a colour as a pixel shows it.
std::uint32_t paletteRgbOf(const QColor& color)
{
    // QColor::rgb() sets the alpha byte to 255; the mask drops it so the value compares with a
    // plain 0xRRGGBB.
    return std::uint32_t(color.rgb()) & 0xFFFFFF;
}

// The colour a 1 × 1 image holds after painting it with `color`.
std::uint32_t painted(const QColor& color)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the pixel is read.
    QPainter(&image).fillRect(0, 0, 1, 1, color);
    return std::uint32_t(image.pixel(0, 0)) & 0xFFFFFF;
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { Palette::setStyle(AppStyle::paper); }
    void TearDown() override { Palette::setStyle(AppStyle::paper); }
};

TEST_F(PaletteTest, EveryTokenHasTheDesignedValueInEachStyleAndAppearance)
{
    int checked = 0;
    for (const TokenRow& row : designTable) {
        for (std::size_t s = 0; s < 3; ++s) {
            // The values in a row follow the order of `allCases`; reordering the styles there
            // would pair them with the wrong colours.
            const AppStyle style = AppStyles::allCases[s];
            const ColorPair expected{row.values[s * 2], row.values[s * 2 + 1]};
            // The stored table is checked first and the accessor after it, so a right value behind
            // an accessor wired to another token still fails.
            EXPECT_EQ(Palette::tokens(style).*row.field, expected) << row.name << " in style " << s;
            Palette::setStyle(style);
            for (const bool dark : {false, true}) {
                EXPECT_EQ(paletteRgbOf(row.color().resolve(dark)), dark ? expected.dark : expected.light)
                    << row.name << " in style " << s << (dark ? " dark" : " light");
                EXPECT_EQ(row.color().resolve(dark).alpha(), 255) << row.name;
                checked += 1;
            }
        }
    }
    // 18 tokens in 3 styles and 2 appearances make 108. A new token needs a row above and six more
    // here.
    EXPECT_EQ(checked, 108);
}

TEST_F(PaletteTest, ATokenTakenUnderOneStylePaintsTheNextStyleOnceItChanges)
{
    // The reference is taken once and kept across the change, which shows that the style is looked
    // up when the colour is resolved and not when the token is fetched.
    const DynamicColor& paper = Palette::paper();
    EXPECT_EQ(painted(paper.resolve(false)), 0xFBF7F0u);
    Palette::setStyle(AppStyle::midnight);
    EXPECT_EQ(painted(paper.resolve(false)), 0xF4EFE4u);
    EXPECT_EQ(painted(paper.resolve(true)), 0x1A2130u);
}

TEST_F(PaletteTest, GenerationCountsOnlyRealStyleChangesMadeThroughTheSettings)
{
    QTemporaryDir folder;
    // The settings get Palette::setStyle as their callback, so the changes below reach the palette
    // the way they would through the settings. The preferences file lives in a temporary folder
    // that is removed with the test.
    AppSettings settings(PreferencesStore::open(folder.filePath(QStringLiteral("preferences.json"))),
                         Palette::setStyle);
    // The counter runs on through the whole process, so the test compares with its value at this
    // point and not with zero.
    const std::uint64_t start = Palette::generation();

    settings.setStyle(AppStyle::midnight);
    // Choosing the same style again must not count.
    settings.setStyle(AppStyle::midnight);
    EXPECT_EQ(Palette::style(), AppStyle::midnight);
    EXPECT_EQ(Palette::generation(), start + 1);

    // The override equals the style already in effect, so nothing changes and the counter stays.
    settings.setStyleOverride(AppStyle::midnight);
    EXPECT_EQ(Palette::generation(), start + 1);
    // The override wins over the chosen midnight, and this time the style in effect really
    // changes.
    settings.setStyleOverride(AppStyle::ink);
    EXPECT_EQ(Palette::style(), AppStyle::ink);
    EXPECT_EQ(Palette::generation(), start + 2);
}

TEST_F(PaletteTest, TheCalmRingOfInkIsTheBaseBlendedTowardInk)
{
    Palette::setStyle(AppStyle::ink);
    const QColor ring = Palette::moodColors(QStringLiteral("calm")).ring.resolve(false);
    const QColor base = Palette::color(0x8A6FD8);
    const QColor ink = Palette::color(0x1F2328);
    // For red this is 0.65 * 138 + 0.35 * 31, about 100.6 of 255. The tolerance is one step of an
    // 8-bit channel.
    EXPECT_NEAR(ring.redF(), 0.65 * base.redF() + 0.35 * ink.redF(), 1.0 / 255);
    EXPECT_NEAR(ring.greenF(), 0.65 * base.greenF() + 0.35 * ink.greenF(), 1.0 / 255);
    EXPECT_NEAR(ring.blueF(), 0.65 * base.blueF() + 0.35 * ink.blueF(), 1.0 / 255);
    EXPECT_EQ(ring.alpha(), 255);
}

TEST_F(PaletteTest, EveryRingIsTransparentInTheDarkAppearance)
{
    const char* moods[] = {"calm",  "happy", "grateful", "sad",  "anxious",
                           "tired", "angry", "neutral",  "rainy"};
    for (const AppStyle style : AppStyles::allCases) {
        for (const char* mood : moods) {
            // The style is passed in, so the loop need not touch the palette's current one.
            EXPECT_EQ(Palette::moodColors(QString::fromLatin1(mood)).ring.resolve(style, true).alpha(), 0)
                << mood;
        }
    }
}

TEST_F(PaletteTest, NoMoodAnEmptyOneAndNeutralGiveInkSoftWithTheSoftRing)
{
    // No value, an empty string, the name itself and a text that matches no mood must all end in
    // the same fallback.
    for (const std::optional<QString>& mood :
         {std::optional<QString>(), std::optional(QString()), std::optional(QStringLiteral("neutral")),
          std::optional(QStringLiteral("rainy day"))}) {
        const Palette::MoodColors colors = Palette::moodColors(mood);
        EXPECT_EQ(colors.color, Palette::inkSoft());
        for (const AppStyle style : AppStyles::allCases) {
            // The soft ring blends each style's own light inkSoft toward its light ink.
            const StyleTokens& table = Palette::tokens(style);
            // In the paper style the red of the ring is 0.65 * 95 + 0.35 * 42, about 76.5 of 255.
            const QColor soft = Palette::color(table.inkSoft.light);
            const QColor ink = Palette::color(table.ink.light);
            const QColor ring = colors.ring.resolve(style, false);
            EXPECT_NEAR(ring.redF(), 0.65 * soft.redF() + 0.35 * ink.redF(), 1.0 / 255);
            EXPECT_NEAR(ring.blueF(), 0.65 * soft.blueF() + 0.35 * ink.blueF(), 1.0 / 255);
        }
    }
}

TEST_F(PaletteTest, ASynonymOfAMoodGivesThatMoodsColours)
{
    const Palette::MoodColors happy = Palette::moodColors(QStringLiteral("happy"));
    // The mood is found whatever the capitals, and also in a text of two words.
    for (const QString& synonym :
         {QStringLiteral("Senang"), QStringLiteral("bahagia sekali"), QStringLiteral("HAPPY")}) {
        const Palette::MoodColors colors = Palette::moodColors(synonym);
        EXPECT_EQ(colors.color, Palette::moodHappy()) << synonym.toStdString();
        EXPECT_EQ(colors.ring, happy.ring) << synonym.toStdString();
    }
    // These equal the gold token of the paper style, but the mood does not follow gold into the
    // other styles; the next test holds it to the same pair in all of them.
    EXPECT_EQ(paletteRgbOf(happy.color.resolve(false)), 0xE9C46Au);
    EXPECT_EQ(paletteRgbOf(happy.color.resolve(true)), 0xF0D27Au);
}

TEST_F(PaletteTest, SadAnxiousAndTiredKeepOneDotColourWhileTheOthersFollowTheAppearance)
{
    struct Dot {
        const char* mood;
        std::uint32_t light, dark;
    };
    // The pairs for sad, anxious and tired repeat one value, so a dark variant added to them would
    // fail here.
    const Dot dots[] = {
        {"calm", 0x8A6FD8, 0xA991F0},  {"happy", 0xE9C46A, 0xF0D27A}, {"grateful", 0xF6A58F, 0xF2B49C},
        {"angry", 0xE5484D, 0xF0575C}, {"sad", 0x7A9CC6, 0x7A9CC6},   {"anxious", 0xD98B5F, 0xD98B5F},
        {"tired", 0x9A8FA8, 0x9A8FA8},
    };
    for (const Dot& dot : dots) {
        const DynamicColor color = Palette::moodColors(QString::fromLatin1(dot.mood)).color;
        for (const AppStyle style : AppStyles::allCases) {
            EXPECT_EQ(paletteRgbOf(color.resolve(style, false)), dot.light) << dot.mood;
            EXPECT_EQ(paletteRgbOf(color.resolve(style, true)), dot.dark) << dot.mood;
        }
    }
}

TEST_F(PaletteTest, AnAdaptiveColourIgnoresTheStyle)
{
    const DynamicColor color = Palette::adaptive(0x102030, 0xA0B0C0);
    for (const AppStyle style : AppStyles::allCases) {
        // The style is really switched because resolve(dark) reads the current one; the two given
        // values must come back regardless.
        Palette::setStyle(style);
        EXPECT_EQ(paletteRgbOf(color.resolve(false)), 0x102030u);
        EXPECT_EQ(paletteRgbOf(color.resolve(true)), 0xA0B0C0u);
    }
}

} // namespace

} // namespace jg
