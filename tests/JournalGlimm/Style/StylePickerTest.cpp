/*
 * Checks the style picker from the outside: what a click or key reports, how its cards are
 * painted, and the sizes and text fitting behind them. The fixture's callback collects the chosen
 * styles, while the selection changes when a test sets it, as the picker's owner would. Colours
 * are read back from painted images and compared with the palette's own values, so the palette's
 * process-wide style has to be known before a test starts.
 */
#include "JournalGlimm/Style/StylePicker.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleCard.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/StyleSwatch.h"
#include "support/EnglishInterface.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QPainter>
#include <QTest>

namespace jg {

namespace {

class StylePickerTest : public test::EnglishInterfaceTest {
protected:
    // The style in force is shared by the whole process. Setting it on both sides keeps a test
    // that switches it from changing the colours the next one expects.
    void SetUp() override { Palette::setStyle(AppStyle::paper); }
    void TearDown() override { Palette::setStyle(AppStyle::paper); }

    // A small picker showing `selection`, in a window of its own.
    std::unique_ptr<StylePicker> shownPicker(AppStyle selection)
    {
        // The callback holds the fixture's address, so a picker must not outlive its test. The
        // tests keep it in a local variable, which is gone before the fixture.
        auto picker =
            std::make_unique<StylePicker>(selection, false, [this](AppStyle style) { chosen.append(style); });
        // Forced, so the colours do not depend on the look of the machine that runs the test.
        StyleEnvironment::setColorScheme(picker.get(), ColorScheme::light);
        picker->resize(480, picker->sizeHint().height());
        // Away from the pointer, which rests at the screen's corner: no card starts hovered.
        picker->move(200, 200);
        picker->show();
        // Mouse and hover events need a window that is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
        return picker;
    }

    // Choices in the order they were made, with repeats kept, so a double report of one click
    // would show.
    QList<AppStyle> chosen;
};

QColor light(const DynamicColor& color)
{
    return color.resolve(false);
}

// The card's pixel at `at`, in the card's own coordinates.
QRgb pixelOf(const QImage& picker, const StyleCard* card, QPoint at)
{
    // A widget's geometry is relative to its parent, so this holds while the cards are direct
    // children of the picker and the image has one pixel per unit.
    return picker.pixel(card->geometry().topLeft() + at);
}

} // namespace

TEST_F(StylePickerTest, ClickingACardChoosesItsStyleOnceAndLeavesTheSelectionToTheCaller)
{
    const auto picker = shownPicker(AppStyle::ink);
    QTest::mouseClick(picker->card(AppStyle::paper), Qt::LeftButton);
    // The list is compared whole, so it proves both the style and that one click reports once.
    EXPECT_EQ(chosen, QList<AppStyle>{AppStyle::paper});
    // The click has been reported, yet ink stays selected until setSelection is called.
    EXPECT_EQ(picker->selection(), AppStyle::ink);
    EXPECT_FALSE(picker->card(AppStyle::paper)->isSelected());

    // Space and Return choose too.
    StyleCard* midnight = picker->card(AppStyle::midnight);
    EXPECT_EQ(midnight->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(midnight, Qt::Key_Space);
    QTest::keyClick(midnight, Qt::Key_Return);
    // Choosing midnight a second time is reported again, because the selection has not moved in
    // between.
    EXPECT_EQ(chosen, (QList<AppStyle>{AppStyle::paper, AppStyle::midnight, AppStyle::midnight}));

    // The caller decides: the picker shows what it is told.
    picker->setSelection(AppStyle::paper);
    EXPECT_TRUE(picker->card(AppStyle::paper)->isSelected());
    EXPECT_FALSE(picker->card(AppStyle::ink)->isSelected());
}

TEST_F(StylePickerTest, OnlyTheSelectedCardHasTheAccentBorderTintAndBadge)
{
    const auto picker = shownPicker(AppStyle::ink);
    const QImage image = test::painted(*picker, false);
    const QColor paper = light(Palette::paper());
    const QColor accent = light(Palette::accent());
    // QRect::right() is the last column inside the card, hence the extra 1. With a card in columns
    // 0 to 99 and the next at 110, 110 - 99 - 1 gives the gap of 10.
    EXPECT_EQ(picker->card(AppStyle::ink)->x() - picker->card(AppStyle::paper)->geometry().right() - 1, 10);

    for (const AppStyle style : AppStyles::allCases) {
        SCOPED_TRACE(AppStyles::rawValue(style).toStdString());
        const bool selected = style == AppStyle::ink;
        const StyleCard* card = picker->card(style);
        const int middle = card->height() / 2;
        // The selected card's fill is the accent at 8 percent laid over the paper colour.
        const QColor inside = selected ? test::over(paper, accent, 0.08) : paper;
        // The left border at mid-height: 2 px of accent, or 1 px of rule.
        EXPECT_TRUE(
            test::opaqueNear(pixelOf(image, card, {0, middle}), selected ? accent : light(Palette::rule())));
        // The second column tells the two borders apart: it is still accent on the selected card
        // and already fill on the others.
        EXPECT_TRUE(test::opaqueNear(pixelOf(image, card, {1, middle}), selected ? accent : inside));
        EXPECT_TRUE(test::opaqueNear(pixelOf(image, card, {2, middle}), inside));
        // The bottom padding shows the fill, tinted only when selected.
        EXPECT_TRUE(test::opaqueNear(pixelOf(image, card, {card->width() / 2, card->height() - 4}), inside));
        // Inside the badge's circle, clear of its check.
        const QRectF badge = StyleCard::layout(card->width(), false, true).badge;
        // For a card 200 wide the badge is at (179, 4) and 17 across, so this is the pixel (187,
        // 6), near the top of the circle.
        const QPoint inBadge(int(badge.center().x()), int(badge.top() + 2.5));
        // Compares two truths: the badge's colour has to be there on the selected card and has to
        // be missing on the others.
        EXPECT_EQ(test::opaqueNear(pixelOf(image, card, inBadge), light(Palette::accentFill())), selected);

        // The accessibility query takes a non-const object, so the const is cast away for the
        // lookup.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(const_cast<StyleCard*>(card));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->state().selected, selected);
    }
    const StyleCard* paperCard = picker->card(AppStyle::paper);
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(const_cast<StyleCard*>(paperCard))->text(QAccessible::Name),
        "Paper, Warm and playful");
    EXPECT_EQ(paperCard->toolTip(), "Paper \u00B7 Warm and playful");
}

TEST_F(StylePickerTest, HoveringAnUnselectedCardDrawsItsBorderInTheAccentAtFortyFivePercent)
{
    const auto picker = shownPicker(AppStyle::ink);
    StyleCard* paperCard = picker->card(AppStyle::paper);
    StyleCard* inkCard = picker->card(AppStyle::ink);
    const QColor paper = light(Palette::paper());
    const QColor accent = light(Palette::accent());
    // Paints the picker afresh at each call, so the colour belongs to the hover state of that
    // moment.
    const auto leftBorder = [&](const StyleCard* card, int x) {
        return pixelOf(test::painted(*picker, false), card, {x, card->height() / 2});
    };

    QTest::mouseMove(paperCard, paperCard->rect().center());
    // The move arrives through the event loop, so the hover state is awaited before a pixel is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paperCard->isHovering(); }));
    EXPECT_TRUE(test::opaqueNear(leftBorder(paperCard, 0), test::over(paper, accent, 0.45)));
    EXPECT_TRUE(test::opaqueNear(leftBorder(paperCard, 1), paper)) << "still 1 px wide";

    // Hovering the selected card changes nothing; leaving the other restores its rule.
    QTest::mouseMove(inkCard, inkCard->rect().center());
    // Waits for both cards, since the leave and the enter are separate events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paperCard->isHovering() && inkCard->isHovering(); }));
    EXPECT_TRUE(test::opaqueNear(leftBorder(paperCard, 0), light(Palette::rule())));
    EXPECT_TRUE(test::opaqueNear(leftBorder(inkCard, 0), accent));
    EXPECT_TRUE(test::opaqueNear(leftBorder(inkCard, 1), accent));
}

TEST_F(StylePickerTest, EachSwatchPaintsItsOwnStylesColoursFollowingOnlyTheAppearance)
{
    // The style in force does not matter.
    Palette::setStyle(AppStyle::midnight);
    const QRectF rect(0, 0, 160, StyleSwatch::designHeight(false));
    const StyleSwatch::Geometry geometry = StyleSwatch::geometry(rect, false);
    // Five pixels in from the sheet's left edge and four above the bottom, where the sheet shows
    // bare.
    const QPoint onSheet(int(geometry.sheet.left()) + 5, int(rect.bottom()) - 4);
    const QPoint onDesk(4, 30);
    for (const AppStyle style : AppStyles::allCases) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(AppStyles::rawValue(style).toStdString() + (dark ? " dark" : " light"));
            QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            // Starts transparent, so a spot the swatch leaves unpainted cannot pass the opaque
            // colour check.
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is read.
                QPainter painter(&image);
                StyleSwatch::paint(painter, rect, style, false, dark);
            }
            const StyleTokens& tokens = Palette::tokens(style);
            // Takes the expected colour from the style's own tokens, by the appearance of this
            // round alone.
            const auto value = [dark](const ColorPair& pair) {
                return Palette::color(dark ? pair.dark : pair.light);
            };
            EXPECT_TRUE(test::opaqueNear(image.pixel(onSheet), value(tokens.paper)));
            EXPECT_TRUE(test::opaqueNear(image.pixel(onDesk), value(tokens.paperDeep)));
            EXPECT_TRUE(
                test::opaqueNear(image.pixel(geometry.footerDot.center().toPoint()), value(tokens.record)));
            EXPECT_TRUE(
                test::opaqueNear(image.pixel(geometry.headingDot.center().toPoint()), value(tokens.accent)));
        }
    }
}

TEST_F(StylePickerTest, TheLargeVariantIsOneAndAThirdTimesEveryLength)
{
    const QRectF rect(0, 0, 200, 96);
    const StyleSwatch::Geometry small = StyleSwatch::geometry(rect, false);
    const StyleSwatch::Geometry large = StyleSwatch::geometry(rect, true);
    // The factor the lengths are held to: a part 20 px wide in the small swatch has to be 27 px
    // wide in the large one.
    const double k = 1.35;
    EXPECT_DOUBLE_EQ(large.deskRadius, small.deskRadius * k);
    EXPECT_DOUBLE_EQ(large.sheetRadius, small.sheetRadius * k);
    EXPECT_DOUBLE_EQ(large.lineWidth, small.lineWidth * k);
    EXPECT_DOUBLE_EQ(large.sheet.left(), small.sheet.left() * k);
    EXPECT_DOUBLE_EQ(large.sheet.top(), small.sheet.top() * k);
    // Measured from the sheet's edge, so the margin's inset is checked apart from the sheet's own
    // position.
    EXPECT_DOUBLE_EQ(large.margin.left() - large.sheet.left(),
                     (small.margin.left() - small.sheet.left()) * k);
    // Pointers to members let one loop compare the same part of both geometries.
    for (const auto& [name, part] : {std::pair{"star", &StyleSwatch::Geometry::star},
                                     std::pair{"heading dot", &StyleSwatch::Geometry::headingDot},
                                     std::pair{"line", &StyleSwatch::Geometry::line},
                                     std::pair{"short line", &StyleSwatch::Geometry::shortLine},
                                     std::pair{"footer capsule", &StyleSwatch::Geometry::footerCapsule},
                                     std::pair{"footer dot", &StyleSwatch::Geometry::footerDot}}) {
        EXPECT_DOUBLE_EQ((large.*part).width(), (small.*part).width() * k) << name;
        EXPECT_DOUBLE_EQ((large.*part).height(), (small.*part).height() * k) << name;
    }
    // "Aa" is 19 px, and 25.65 px drawn at 26.
    EXPECT_EQ(small.headingFont.pixelSize(), 19);
    EXPECT_EQ(large.headingFont.pixelSize(), 26);
    // Everything, the footer included, fits each swatch's height.
    EXPECT_LE(small.footerDot.bottom(), StyleSwatch::designHeight(false));
    EXPECT_LE(large.footerDot.bottom(), StyleSwatch::designHeight(true));

    // The badge sits 4 px from the top and right edges: 200 - 4 - 17 puts its left side at 179.
    EXPECT_EQ(StyleCard::layout(200, false, true).badge, QRectF(200 - 4 - 17, 4, 17, 17));
    EXPECT_EQ(StyleCard::layout(200, true, true).badge, QRectF(200 - 6 - 20, 6, 20, 20));
    EXPECT_EQ(StyleCard::layout(200, false, true).swatch, QRectF(7, 7, 200 - 14, 66));
    // An inset of 10 px on both sides leaves 180 px of the 200 for the swatch.
    EXPECT_EQ(StyleCard::layout(200, true, true).swatch, QRectF(10, 10, 200 - 20, 96));
}

TEST_F(StylePickerTest, ADescriptionTooLongShrinksToEightyFivePercentThenIsCut)
{
    const QString text = StyleCard::description(AppStyle::paper);
    const QFont font = StyleCard::layout(200, false, false).descriptionFont;
    // The width of the full text at scale 1, from which the three cases below are derived.
    const double natural = QFontMetricsF(font).horizontalAdvance(text);

    EXPECT_EQ(StyleCard::fitted(text, font, natural + 1), (StyleCard::FittedText{text, 1}));
    // Nine tenths of the width is above the 0.85 floor, so the whole text stays and the scale is
    // the ratio itself.
    const StyleCard::FittedText shrunk = StyleCard::fitted(text, font, natural * 0.9);
    EXPECT_EQ(shrunk.text, text);
    EXPECT_NEAR(shrunk.scale, 0.9, 1e-9);

    const double narrow = natural * 0.5;
    // Half the width would need a scale of 0.5, below the floor. If the text is 100 wide, the
    // limit is 50 and the cut text may measure up to 50 / 0.85, about 58.8, before scaling.
    const StyleCard::FittedText cut = StyleCard::fitted(text, font, narrow);
    EXPECT_EQ(cut.scale, 0.85);
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026))) << cut.text.toStdString();
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut.text) * cut.scale, narrow);
}

} // namespace jg
