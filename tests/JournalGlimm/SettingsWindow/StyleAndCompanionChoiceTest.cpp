/*
 * Drives the style picker and the companion picker with real mouse clicks and keys and reads the
 * outcome back from the settings, the model and the cards. A click on a style card writes the
 * style with its default decoration and companion, and raises a note flag on the model that the
 * style row shows; the companion cards follow the same settings. A launch option lays an override
 * over a stored value, and picking a card has to end that override as well as store the choice.
 * The last two tests compare painted pixels with the palette's colours.
 */
#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/CompanionChoiceCard.h"
#include "JournalGlimm/SettingsWindow/CompanionChoicePicker.h"
#include "JournalGlimm/SettingsWindow/NoCompanionIcon.h"
#include "JournalGlimm/SettingsWindow/StyleSettingsRow.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleCard.h"
#include "JournalGlimm/Style/StylePicker.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"
#include "support/PixelProbes.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

// The two controls as the General tab places them, on one real model.
struct StyleAndCompanion {
    // Both controls are created without a parent; adding them to the layout makes them children of
    // the page, which then deletes them. They work on the given model and its settings, so the
    // tests declare this object after the model.
    explicit StyleAndCompanion(AppModel& model)
        : row(new StyleSettingsRow(model)), companions(new CompanionChoicePicker(model.settings()))
    {
        auto* column = new QVBoxLayout(&page);
        column->addWidget(row);
        column->addWidget(companions);
    }

    void clickStyle(AppStyle style) const
    {
        QTest::mouseClick(row->picker()->card(style), Qt::LeftButton, {}, QPoint(30, 20));
    }
    // Without a value this clicks the "None" card.
    void clickCompanion(std::optional<GlimmCharacter> companion) const
    {
        QTest::mouseClick(companions->card(companion), Qt::LeftButton, {}, QPoint(52, 40));
    }
    // The titles of the selected companion cards.
    QStringList selectedCompanions() const
    {
        // Collected into a list rather than stopping at the first, so a comparison with one title
        // also fails when two cards or no card are selected.
        QStringList titles;
        for (const CompanionChoiceCard* card : companions->cards()) {
            if (card->isSelected()) {
                titles.append(card->title());
            }
        }
        return titles;
    }
    // Asks whether the note itself is hidden. The page is never shown, so isVisible() would be
    // false whatever the model says.
    bool noteShown() const { return !row->note()->isHidden(); }

    QWidget page;
    StyleSettingsRow* row;
    CompanionChoicePicker* companions;
};

class StyleAndCompanionChoiceTest : public test::EnglishInterfaceTest {
protected:
    // New for each test, but shared by the models made within one test, which therefore find the
    // settings the earlier ones left.
    test::ModelFixture fixture;
};

} // namespace

TEST_F(StyleAndCompanionChoiceTest, PickingAStyleBringsItsDecorationAndCompanionAndShowsTheNote)
{
    const auto model = fixture.make();
    StyleAndCompanion controls(*model);
    AppSettings& settings = model->settings();
    EXPECT_EQ(controls.row->picker()->selection(), AppStyle::paper);
    EXPECT_FALSE(controls.noteShown());

    struct Case {
        AppStyle style;
        QString companion;
        DecorationLevel decoration;
    };
    // Midnight comes first because paper is already in force at the start, and a click on the
    // style in force is no change. Paper's turn comes once midnight has replaced it.
    const Case cases[] = {
        {AppStyle::midnight, QStringLiteral("None"), DecorationLevel::calm},
        {AppStyle::paper, QStringLiteral("Luna"), DecorationLevel::playful},
        {AppStyle::ink, QStringLiteral("Pip"), DecorationLevel::calm},
    };
    for (const Case& pick : cases) {
        SCOPED_TRACE(AppStyles::rawValue(pick.style).toStdString());
        controls.clickStyle(pick.style);
        EXPECT_EQ(settings.style(), pick.style);
        EXPECT_EQ(controls.row->picker()->selection(), pick.style);
        EXPECT_EQ(settings.decoration(), pick.decoration);
        EXPECT_EQ(controls.selectedCompanions(), QStringList{pick.companion});
        EXPECT_TRUE(model->styleNoteShown());
        EXPECT_TRUE(controls.noteShown());
        EXPECT_TRUE(settings.styleChosen());
    }
    EXPECT_EQ(StyleSettingsRow::noteText(),
              "Decoration and companion were set to this style's defaults; change them below if you like.");
}

TEST_F(StyleAndCompanionChoiceTest, ClickingTheStyleInForceChangesNothingAndTheNoteFollowsTheModel)
{
    // Ink's own defaults are calm and Pip, as the test above shows. Minimal and Luna differ from
    // both, so a click that applied the defaults again would be seen.
    fixture.settings->setStyle(AppStyle::ink);
    fixture.settings->setDecoration(DecorationLevel::minimal);
    fixture.settings->setCompanion(GlimmCharacter::luna);
    const auto model = fixture.make();
    StyleAndCompanion controls(*model);
    AppSettings& settings = model->settings();

    controls.clickStyle(AppStyle::ink);
    EXPECT_EQ(settings.decoration(), DecorationLevel::minimal);
    EXPECT_EQ(settings.companion(), GlimmCharacter::luna);
    // A style set straight on the settings does not count as the user's choice, and neither does a
    // click that changes nothing.
    EXPECT_FALSE(settings.styleChosen());
    EXPECT_FALSE(model->styleNoteShown());
    EXPECT_FALSE(controls.noteShown());

    controls.clickStyle(AppStyle::paper);
    EXPECT_TRUE(controls.noteShown());
    // The window going away ends the note; a new pick brings it back.
    model->setStyleNoteShown(false);
    // Read with no event loop in between: the note follows the model's flag at once.
    EXPECT_FALSE(controls.noteShown());
    controls.clickStyle(AppStyle::midnight);
    EXPECT_TRUE(controls.noteShown());
}

TEST_F(StyleAndCompanionChoiceTest, PickingTheStoredValueEndsTheLaunchOverrides)
{
    {
        SCOPED_TRACE("--style ink, then its own card");
        const auto model = fixture.make({QStringLiteral("--style"), QStringLiteral("ink")});
        StyleAndCompanion controls(*model);
        AppSettings& settings = model->settings();
        EXPECT_EQ(controls.row->picker()->selection(), AppStyle::ink);
        // The card already looks selected because of the option, yet this click counts: it stores
        // ink, drops the override and brings ink's defaults and the note. With no override, the
        // same click in the test above does nothing.
        controls.clickStyle(AppStyle::ink);
        EXPECT_EQ(settings.style(), AppStyle::ink);
        EXPECT_EQ(settings.styleOverride(), std::nullopt);
        EXPECT_EQ(settings.activeStyle(), AppStyle::ink);
        EXPECT_EQ(controls.selectedCompanions(), QStringList{QStringLiteral("Pip")});
        EXPECT_TRUE(controls.noteShown());
        // Without the preview, another card is a plain pick.
        controls.clickStyle(AppStyle::paper);
        EXPECT_EQ(controls.row->picker()->selection(), AppStyle::paper);
        EXPECT_EQ(settings.activeStyle(), AppStyle::paper);
    }
    {
        SCOPED_TRACE("--decoration minimal, then a calm style");
        const auto model = fixture.make({QStringLiteral("--decoration"), QStringLiteral("minimal")});
        StyleAndCompanion controls(*model);
        AppSettings& settings = model->settings();
        // Midnight's default is calm. If the override stayed, calm would be stored but minimal
        // would still be in effect.
        controls.clickStyle(AppStyle::midnight);
        EXPECT_EQ(settings.decoration(), DecorationLevel::calm);
        EXPECT_EQ(settings.decorationOverride(), std::nullopt);
        EXPECT_EQ(settings.decorationInEffect(), DecorationLevel::calm);
    }
    {
        SCOPED_TRACE("--companion luna, then Pip");
        // The midnight pick above chose "None"; a hidden companion would keep Luna from being
        // selected here.
        fixture.settings->setStoredCompanionHidden(false);
        fixture.settings->setCompanion(GlimmCharacter::pip);
        const auto model = fixture.make({QStringLiteral("--companion"), QStringLiteral("luna")});
        StyleAndCompanion controls(*model);
        AppSettings& settings = model->settings();
        EXPECT_EQ(controls.selectedCompanions(), QStringList{QStringLiteral("Luna")});
        // Pip is already the stored value, so the stored companion does not change. The click
        // still has to end the override, or Luna would stay selected.
        controls.clickCompanion(GlimmCharacter::pip);
        EXPECT_EQ(settings.companion(), GlimmCharacter::pip);
        EXPECT_EQ(settings.companionOverride(), std::nullopt);
        EXPECT_EQ(settings.visibleCompanion(), GlimmCharacter::pip);
        EXPECT_EQ(controls.selectedCompanions(), QStringList{QStringLiteral("Pip")});
    }
}

TEST_F(StyleAndCompanionChoiceTest, TheHiddenCompanionDecidesTheNoneCard)
{
    AppSettings& settings = *fixture.settings;
    CompanionChoicePicker picker(settings);
    const auto selected = [&picker] {
        QStringList titles;
        for (const CompanionChoiceCard* card : picker.cards()) {
            if (card->isSelected()) {
                titles.append(card->title());
            }
        }
        return titles;
    };
    ASSERT_EQ(picker.cards().size(), 3);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Luna")});

    // The override decides whatever is stored, and a companion override does
    // not move the selection while the companion is hidden.
    settings.setCompanionHiddenOverride(true);
    settings.setCompanionOverride(GlimmCharacter::pip);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("None")});
    // Choosing a companion also unhides it: the hidden override goes and the stored flag is false.
    QTest::mouseClick(picker.card(GlimmCharacter::luna), Qt::LeftButton, {}, QPoint(52, 40));
    EXPECT_EQ(settings.companionHiddenOverride(), std::nullopt);
    EXPECT_FALSE(settings.storedCompanionHidden());
    // Luna and not Pip, so the companion override has gone too.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Luna")});

    QTest::mouseClick(picker.card(std::nullopt), Qt::LeftButton, {}, QPoint(52, 40));
    EXPECT_TRUE(settings.storedCompanionHidden());
    EXPECT_EQ(selected(), QStringList{QStringLiteral("None")});
    settings.setCompanionHiddenOverride(false);
    // Hiding did not erase the stored companion: as soon as the override lifts the hiding, Luna is
    // selected again.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Luna")});
    QTest::mouseClick(picker.card(std::nullopt), Qt::LeftButton, {}, QPoint(52, 40));
    EXPECT_EQ(settings.companionHiddenOverride(), std::nullopt);
    EXPECT_EQ(selected(), QStringList{QStringLiteral("None")});
}

TEST_F(StyleAndCompanionChoiceTest, CardsAreFocusableSelectableButtonsWithTheSelectedOneOutlined)
{
    CompanionChoicePicker picker(*fixture.settings);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    CompanionChoiceCard* luna = picker.card(GlimmCharacter::luna);
    CompanionChoiceCard* none = picker.card(std::nullopt);
    for (const CompanionChoiceCard* card : picker.cards()) {
        SCOPED_TRACE(card->title().toStdString());
        EXPECT_EQ(card->width(), 104);
        EXPECT_EQ(card->preview()->size(), QSize(88, 78));
        EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
        // The const_cast is needed because cards() is read through const pointers while Qt's query
        // takes a plain QObject pointer.
        QAccessibleInterface* element =
            QAccessible::queryAccessibleInterface(const_cast<CompanionChoiceCard*>(card));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->text(QAccessible::Name), card->title());
        EXPECT_EQ(element->state().selected, card == luna);
    }
    EXPECT_TRUE(qobject_cast<GlimmView*>(luna->preview()) != nullptr);
    // The picture beside the "None" title is kept from screen readers, which get the button's name
    // from the title.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(none->preview())->state().invisible);

    // Face: a 2 px accent border and an 8 % accent wash only when selected.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QColor paper = Palette::paper().resolve(dark);
        const QColor accent = Palette::accent().resolve(dark);
        const QImage chosen = test::painted(*luna, dark);
        const QImage other = test::painted(*none, dark);
        // Halfway down the left edge, away from the corners. Pixels 0 and 1 are the border, pixel
        // 4 lies inside it.
        const int middle = chosen.height() / 2;
        EXPECT_TRUE(test::opaqueNear(chosen.pixel(0, middle), accent, 2));
        EXPECT_TRUE(test::opaqueNear(chosen.pixel(1, middle), accent, 2));
        // Eight parts accent over ninety-two parts paper: a channel of 250 in the paper and 50 in
        // the accent gives 230 + 4 = 234. The last argument is the tolerance.
        EXPECT_TRUE(test::opaqueNear(chosen.pixel(4, middle), test::over(paper, accent, 0.08), 2));
        EXPECT_TRUE(test::opaqueNear(other.pixel(0, middle), Palette::rule().resolve(dark), 2));
        // Paper already at the second pixel: the unselected border is 1 px wide, the selected one
        // 2 px.
        EXPECT_TRUE(test::opaqueNear(other.pixel(1, middle), paper, 2));
        EXPECT_TRUE(test::opaqueNear(other.pixel(4, middle), paper, 2));
    }

    // Return on the focused card chooses it, like a click.
    none->setFocus();
    QTest::keyClick(none, Qt::Key_Return);
    EXPECT_TRUE(fixture.settings->storedCompanionHidden());
    EXPECT_TRUE(none->isSelected());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(none)->state().selected);
}

TEST_F(StyleAndCompanionChoiceTest, TheNoCompanionStarsAreGoldAndFadeWithTheirSize)
{
    NoCompanionIcon icon;
    // The size of the card's preview. The pixel positions below hold for this size only.
    icon.resize(88, 78);
    const QImage image = test::painted(icon, false);
    const QColor gold = Palette::gold().resolve(false);
    // The large star left of and below the middle, opaque; the medium one up
    // right at 85 %, the small one down right at 70 %.
    EXPECT_TRUE(test::opaqueNear(image.pixel(39, 44), gold, 2));
    // 0.85 × 255 is 216.75 and 0.70 × 255 is 178.5; a pixel's alpha is a whole number, so both
    // checks leave room for rounding.
    EXPECT_NEAR(qAlpha(image.pixel(56, 29)), 0.85 * 255, 3);
    EXPECT_NEAR(qAlpha(image.pixel(59, 52)), 0.70 * 255, 3);
    // Column 44 and row 39 are the middle of the icon, so this is 20 px above it, between the
    // stars. It is fully transparent, as is the corner: the icon paints no background.
    EXPECT_EQ(qAlpha(image.pixel(44, 39 - 20)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

} // namespace jg
