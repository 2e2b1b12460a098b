/*
 * Computes the contrast ratio between the text of filled controls and the colours under it, and
 * requires readable values in both appearances of the styles. A table maps a control's name to a
 * function that yields its text colour and grounds, taken from the application's own palette and
 * look code; translucent fills are first blended into opaque colours. The main test runs the whole
 * table, a second compares enabled and disabled fills, and the last checks the formula itself.
 * Some entries set the palette's current style, which is shared, so the fixture resets it.
 */
#include "JournalGlimm/EntryPage/TagCapsule.h"
#include "JournalGlimm/Home/HomeNoticeCard.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/MainWindow/BarCapsule.h"
#include "JournalGlimm/MainWindow/RecordCapsuleStyle.h"
#include "JournalGlimm/MainWindow/WriteCapsuleStyle.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ProminentTint.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QPushButton>

namespace jg {

namespace {

// Text smaller than 18 px (14 px bold) needs 4.5:1 against what it stands on.
constexpr double smallTextContrast = 4.5;

// Components are sRGB values from 0 to 1 without an alpha, so a translucent colour has to be
// blended with over() before it can be measured.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

Rgb rgbOf(const QColor& color)
{
    return {color.redF(), color.greenF(), color.blueF()};
}

// `color` painted at its own opacity over an opaque ground, as the painter
// blends sRGB components.
Rgb over(const QColor& color, const Rgb& ground)
{
    const double alpha = color.alphaF();
    const auto mix = [alpha](double top, double bottom) {
        // A component of 0.2 at opacity 0.1 over a ground of 1 gives 0.02 + 0.9 = 0.92.
        return top * alpha + bottom * (1 - alpha);
    };
    return {mix(color.redF(), ground.red), mix(color.greenF(), ground.green),
            mix(color.blueF(), ground.blue)};
}

// The gamma curve is undone per component before the weighted sum. The weights add up to 1, so
// black gives 0 and white 1.
double relativeLuminance(const Rgb& color)
{
    const auto linear = [](double component) {
        return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// The lighter colour goes on top whichever argument it is, so the order does not matter and the
// result is at least 1. The 0.05 added to both sides keeps black from dividing by zero.
double contrast(const Rgb& first, const Rgb& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What one filled control shows in a style and appearance: its text colour
// and every opaque colour that text can stand on (both ends of a gradient, a
// translucent tint over each page it is shown on).
struct Surface {
    Rgb text;
    QList<Rgb> grounds;
};

struct FilledControl {
    const char* name;
    std::function<Surface(AppStyle, bool)> surface;
};

Rgb token(const DynamicColor& color, AppStyle style, bool dark)
{
    return rgbOf(color.resolve(style, dark));
}

// A translucent tint of `tint` laid over the paper and the deep paper.
QList<Rgb> tintOverPages(const QColor& tint, double opacity, AppStyle style, bool dark)
{
    // Both pages become grounds, because a tint that reads well on one may fail on the other.
    const QColor laid = Palette::withOpacity(tint, opacity);
    return {over(laid, token(Palette::paper(), style, dark)),
            over(laid, token(Palette::paperDeep(), style, dark))};
}

Surface chip(ChipView::Tone tone, AppStyle style, bool dark)
{
    const QColor& color = ChipView::color(tone).resolve(style, dark);
    // The chip's one colour serves twice, opaque as the text and at the tint opacity as the
    // ground, so changing it moves both sides of the ratio.
    return {rgbOf(color), tintOverPages(color, ChipView::tintOpacity, style, dark)};
}

Surface homeNoticeMainButton(const DynamicColor& tint, AppStyle style, bool dark)
{
    // The colours are read through a card built here, and turned into plain numbers before the
    // card goes away.
    const HomeNoticeCard card(tint);
    const NoticeButton& button = *card.mainButton();
    const DynamicColor* title = button.titleColor();
    // A button without a title colour of its own is measured with white text.
    return {title != nullptr ? token(*title, style, dark) : rgbOf(Qt::white),
            {token(*button.fill(), style, dark)}};
}

Surface capsuleLook(const CapsuleLook& look)
{
    const Rgb top = rgbOf(look.fillTop);
    const Rgb bottom = rgbOf(look.fillBottom);
    // The overlay lies over the gradient, so it is blended into both ends; the ends themselves are
    // taken as opaque.
    return {rgbOf(look.label), {over(look.overlay, top), over(look.overlay, bottom)}};
}

// The prominent button of a sheet (Import, Replace, Write my weekly
// reflection) as one is made: the application's palette, then the tint.
struct ButtonColours {
    Rgb text;
    Rgb fill;
};

// Colours are read back from a real button instead of from tokens. The group picks the enabled or
// the disabled set out of the one palette, so the button never has to be disabled here.
ButtonColours prominentButton(AppStyle style, bool dark, QPalette::ColorGroup group)
{
    // The style is set before the tint is applied, since apply() is told only the appearance.
    Palette::setStyle(style);
    QPushButton button;
    // setPalette() replaces the button's palette, so it has to come before the tint whose colours
    // are read below.
    button.setPalette(SystemLook::applicationPalette(style, dark));
    ProminentTint::apply(button, dark);
    const QPalette& colours = button.palette();
    return {rgbOf(colours.color(group, QPalette::ButtonText)), rgbOf(colours.color(group, QPalette::Button))};
}

Surface prominentButtonSurface(AppStyle style, bool dark, QPalette::ColorGroup group)
{
    const ButtonColours colours = prominentButton(style, dark, group);
    return {colours.text, {colours.fill}};
}

// The entries hold functions, not colours: the table is initialised before the tests run, and
// building a QPushButton needs a QApplication, so nothing is measured until a test calls them.
const FilledControl filledControls[] = {
    {"prominent button of a sheet",
     [](AppStyle style, bool dark) {
         return prominentButtonSurface(style, dark, QPalette::Active);
     }},
    {"prominent button of a sheet, disabled",
     [](AppStyle style, bool dark) {
         return prominentButtonSurface(style, dark, QPalette::Disabled);
     }},
    {"accent fill (primary buttons, badges, step numbers)",
     [](AppStyle style, bool dark) {
         return Surface{token(Palette::onAccentFill(), style, dark),
                        {token(Palette::accentFill(), style, dark)}};
     }},
    {"prominent button on the control tint (composer Save)",
     [](AppStyle style, bool dark) {
         return Surface{token(Palette::onControlTint(), style, dark),
                        {token(Palette::controlTint(), style, dark)}};
     }},
    {"highlighted text of the application palette",
     [](AppStyle style, bool dark) {
         const QPalette palette = SystemLook::applicationPalette(style, dark);
         return Surface{rgbOf(palette.color(QPalette::HighlightedText)),
                        {rgbOf(palette.color(QPalette::Highlight))}};
     }},
    {"home notice main button on an accent card",
     [](AppStyle style, bool dark) {
         return homeNoticeMainButton(Palette::accent(), style, dark);
     }},
    {"home notice main button on a record card",
     [](AppStyle style, bool dark) {
         return homeNoticeMainButton(Palette::record(), style, dark);
     }},
    {"record capsule",
     [](AppStyle style, bool dark) {
         // look() receives the appearance in the state but no style, so the shared style has to be
         // set first.
         Palette::setStyle(style);
         CapsuleState state;
         state.dark = dark;
         return capsuleLook(RecordCapsuleStyle::look(state, false));
     }},
    {"write capsule, lifted",
     [](AppStyle style, bool dark) {
         Palette::setStyle(style);
         CapsuleState state;
         state.hovering = true;
         state.dark = dark;
         return capsuleLook(WriteCapsuleStyle::look(state, false));
     }},
    {"recording bar, failure cards and emphasized panel buttons",
     [](AppStyle style, bool dark) {
         return Surface{rgbOf(Qt::white), {token(Palette::recordBar(), style, dark)}};
     }},
    {"recording bar capsule",
     [](AppStyle style, bool dark) {
         // The capsule is white at two opacities over the bar, plain and emphasized, and its white
         // text has to read on both.
         const Rgb bar = token(Palette::recordBar(), style, dark);
         return Surface{rgbOf(Qt::white),
                        {over(Palette::withOpacity(Qt::white, BarCapsule::fillOpacity), bar),
                         over(Palette::withOpacity(Qt::white, BarCapsule::emphasizedFillOpacity), bar)}};
     }},
    {"destructive panel button",
     [](AppStyle style, bool dark) {
         return Surface{token(Palette::recordText(), style, dark),
                        {token(Palette::paperDeep(), style, dark)}};
     }},
    {"violet chip",
     [](AppStyle style, bool dark) {
         return chip(ChipView::Tone::violet, style, dark);
     }},
    {"red chip",
     [](AppStyle style, bool dark) {
         return chip(ChipView::Tone::red, style, dark);
     }},
    {"green chip",
     [](AppStyle style, bool dark) {
         return chip(ChipView::Tone::green, style, dark);
     }},
    {"gray chip",
     [](AppStyle style, bool dark) {
         return chip(ChipView::Tone::gray, style, dark);
     }},
    {"tag capsule",
     [](AppStyle style, bool dark) {
         // Unlike in chip(), text and tint come from two tokens: accentText on a wash of accent.
         return Surface{
             token(Palette::accentText(), style, dark),
             tintOverPages(Palette::accent().resolve(style, dark), TagCapsule::tintOpacity, style, dark)};
     }},
    {"sidebar filter chip",
     [](AppStyle style, bool dark) {
         return Surface{
             token(Palette::accentText(), style, dark),
             tintOverPages(Palette::accent().resolve(style, dark), FilterChip::tintOpacity, style, dark)};
     }},
    {"mood chip, toast message and undo chip on paper",
     [](AppStyle style, bool dark) {
         const Rgb paper = token(Palette::paper(), style, dark);
         return Surface{token(Palette::ink(), style, dark), {paper}};
     }},
    {"toast caption and undo link on paper",
     [](AppStyle style, bool dark) {
         return Surface{token(Palette::accentText(), style, dark), {token(Palette::paper(), style, dark)}};
     }},
};

class FilledControlContrastTest : public ::testing::Test {
protected:
    // TearDown also runs after a failed ASSERT, so a style set by an entry does not leak into
    // later tests.
    void TearDown() override { Palette::setStyle(AppStyle::paper); }
};

} // namespace

TEST_F(FilledControlContrastTest, EveryTextOnAFilledControlReadsInEveryStyleAndAppearance)
{
    for (const AppStyle style : AppStyles::allCases) {
        for (const bool dark : {false, true}) {
            for (const FilledControl& control : filledControls) {
                const Surface surface = control.surface(style, dark);
                // Without this check a control with no grounds would pass, as the loop below would
                // compare nothing.
                ASSERT_FALSE(surface.grounds.isEmpty()) << control.name;
                for (const Rgb& ground : surface.grounds) {
                    // The ratio is not rounded, so 4.48 fails against 4.5.
                    const double ratio = contrast(surface.text, ground);
                    EXPECT_GE(ratio, smallTextContrast)
                        << AppStyles::rawValue(style).toStdString() << (dark ? " dark" : " light") << ": "
                        << control.name << " is " << ratio << ":1";
                }
            }
        }
    }
}

// A disabled prominent button that kept its fill would look as ready to
// press as an enabled one. Telling the two apart is what 3:1 asks of a
// control's state; its soft title must still read (the table above).
constexpr double stateContrast = 3;

TEST_F(FilledControlContrastTest, ADisabledProminentButtonIsFilledUnlikeAnEnabledOneInEveryStyleAndAppearance)
{
    for (const AppStyle style : AppStyles::allCases) {
        for (const bool dark : {false, true}) {
            const ButtonColours enabled = prominentButton(style, dark, QPalette::Active);
            const ButtonColours disabled = prominentButton(style, dark, QPalette::Disabled);
            EXPECT_GE(contrast(enabled.fill, disabled.fill), stateContrast)
                << AppStyles::rawValue(style).toStdString() << (dark ? " dark" : " light");
        }
    }
}

TEST_F(FilledControlContrastTest, TheContrastOfBlackOnWhiteIsTwentyOneAndOfAColourOnItselfOne)
{
    // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio the formula can give.
    EXPECT_NEAR(contrast(rgbOf(Qt::black), rgbOf(Qt::white)), 21, 1e-9);
    // The component 119 / 255 = 0.467 becomes about 0.184 once linear, and 1.05 / 0.234 = 4.48: a
    // grey that just misses the small text limit.
    EXPECT_NEAR(contrast(rgbOf(QColor(0x77, 0x77, 0x77)), rgbOf(Qt::white)), 4.48, 0.01);
    EXPECT_NEAR(contrast(rgbOf(QColor(0x8A, 0x6F, 0xD8)), rgbOf(QColor(0x8A, 0x6F, 0xD8))), 1, 1e-9);
}

} // namespace jg
