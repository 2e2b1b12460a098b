/*
 * Checks a chip in three stages: the pure layout computed from text, spinner and symbol, the size
 * a real widget keeps inside a row, and the pixels it paints. The expected widths come from
 * textWidth(), which measures with the chip's own font, so the numbers hold whatever font the
 * machine supplies. Only padding, gap and icon sizes are fixed here.
 */
#include "JournalGlimm/Style/ChipView.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Typography.h"
#include "support/PixelProbes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QHBoxLayout>

namespace jg {

namespace {

// Rounded up to whole pixels, as the layout does; a plain advance could be a fraction short of the
// expected rectangles.
double textWidth(const QString& text)
{
    return std::ceil(QFontMetricsF(Typography::chip()).horizontalAdvance(text));
}

} // namespace

TEST(ChipViewTest, TheSpinnerWinsOverTheSymbolAndTheTextFollowsWhicheverLeads)
{
    const QString text = QStringLiteral("Transcribing…");
    const double width = textWidth(text);
    // The text starts after 10 of padding, plus the leading item and a gap of 4 if there is one:
    // 10 + 12 + 4 = 26 behind a spinner, 25 behind a symbol, 10 alone.
    const struct {
        const char* name;
        bool spinner;
        std::optional<QString> symbol;
        bool showsSpinner;
        bool showsSymbol;
        double textX;
    } cases[] = {
        {"spinner and symbol", true, QStringLiteral("checkmark"), true, false, 10 + 12 + 4},
        {"spinner alone", true, std::nullopt, true, false, 10 + 12 + 4},
        {"symbol alone", false, QStringLiteral("checkmark"), false, true, 10 + 11 + 4},
        {"text alone", false, std::nullopt, false, false, 10},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const ChipView::Layout layout = ChipView::layout(text, testCase.spinner, testCase.symbol);
        EXPECT_EQ(layout.spinner.has_value(), testCase.showsSpinner);
        EXPECT_EQ(layout.symbol.has_value(), testCase.showsSymbol);
        EXPECT_EQ(layout.text, QRectF(testCase.textX, 0, width, 22));
        EXPECT_EQ(layout.capsule, QRectF(0, 0, testCase.textX + width + 10, 22));
        // Whatever leads is centred on the chip's height.
        for (const auto& lead : {layout.spinner, layout.symbol}) {
            if (lead) {
                EXPECT_EQ(lead->center().y(), 11);
            }
        }
    }
}

TEST(ChipViewTest, AChipKeepsItsIdealSizeInALayoutNarrowerThanIt)
{
    const QString text = QStringLiteral("Long recording — writing it may take a few minutes");
    QWidget narrow;
    auto* row = new QHBoxLayout(&narrow);
    row->setContentsMargins(0, 0, 0, 0);
    // The row hands the chip to the widget it lays out, so both are deleted with narrow.
    auto* chip = new ChipView(text, ChipView::Tone::gray);
    row->addWidget(chip);
    narrow.resize(40, 60);
    // The widget counts as shown, which makes the layout run, yet no window appears.
    narrow.setAttribute(Qt::WA_DontShowOnScreen);
    narrow.show();

    const QSize ideal(int(textWidth(text)) + 2 * 10, 22);
    EXPECT_EQ(chip->sizeHint(), ideal);
    EXPECT_EQ(chip->size(), ideal) << "neither squeezed to the row nor wrapped onto two lines";
    EXPECT_EQ(chip->accessibleName(), text);
}

TEST(ChipViewTest, EachToneTintsTheCapsuleWithItsOwnColourAtThirteenPercent)
{
    const struct {
        ChipView::Tone tone;
        const DynamicColor& color;
    } tones[] = {
        {ChipView::Tone::violet, Palette::accentText()},
        {ChipView::Tone::red, Palette::recordText()},
        {ChipView::Tone::green, Palette::sage()},
        {ChipView::Tone::gray, Palette::inkSoft()},
    };
    for (const auto& [tone, color] : tones) {
        for (const bool dark : {false, true}) {
            EXPECT_EQ(ChipView::color(tone), color);
            ChipView chip(QStringLiteral("Synced"), tone);
            const QImage image = test::painted(chip, dark);
            // Inside the capsule, left of the text: the tone at 13 % over nothing.
            const QColor pixel = QColor::fromRgba(qUnpremultiply(image.pixel(6, 11)));
            EXPECT_NEAR(pixel.alphaF(), 0.13, 0.01);
            const QColor expected = color.resolve(dark);
            EXPECT_NEAR(pixel.red(), expected.red(), 8);
            EXPECT_NEAR(pixel.green(), expected.green(), 8);
            EXPECT_NEAR(pixel.blue(), expected.blue(), 8);
            // The capsule's round end leaves its corner empty.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        }
    }
}

} // namespace jg
