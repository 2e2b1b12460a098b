// The Home page's weekly reflection strip in each of its states, drawn
// offscreen on a real model.
#include "JournalGlimm/Reflections/WeekReflectionCard.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/Typography.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

namespace jg {

namespace {

using Card = ReflectionsController::HomeCard;
using test::ModelFixture;

// Only the id and the text are filled in, so whatever else a Reflection holds keeps its default
// and the tests differ by text alone.
Reflection sampleReflection(const QString& text)
{
    Reflection reflection;
    reflection.id = QStringLiteral("2025-W10");
    reflection.text = text;
    return reflection;
}

// Each test calls shown() with one of the controller's card states and reads the result back
// through the card's own accessors and layout rectangles, not from pixels.
class WeekReflectionCardTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        model = fixture.make();
        // A fatal failure here makes GoogleTest skip the test body, so no card is built on a model
        // that has not finished loading.
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    }

    // The card in a host of `width`, shown and laid out.
    WeekReflectionCard& shown(const Card& card, int width = 460)
    {
        // Assigning a new host deletes the previous one together with its card, so a reference
        // from an earlier call dangles from here on.
        host = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(host.get());
        row->setContentsMargins(0, 0, 0, 0);
        auto* made = new WeekReflectionCard(model->reflections(), model->settings(), model->clock(), card);
        // addWidget() hands the card to the host widget, which deletes it; that is why the plain
        // new needs no matching delete.
        row->addWidget(made);
        host->resize(width, 60);
        host->show();
        // This has to be EXPECT: the ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return *made;
    }

    // Members are destroyed in reverse order: the host and its card go first, then the model the
    // card was built from, then the fixture that made the model. Keep this order.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> host;
};

// Both passes use the same text, so the badge is the only difference. The row is walked from the
// leading edge: symbol, title, badge if present, text, each one spacing after its neighbour.
TEST_F(WeekReflectionCardTest, TheNewBadgeShowsOnlyForANewReflectionBetweenTheTitleAndTheExcerpt)
{
    for (const bool isNew : {false, true}) {
        SCOPED_TRACE(isNew ? "new" : "opened");
        WeekReflectionCard& card =
            shown(ReflectionsController::StoredCard{sampleReflection(QStringLiteral("A calm week.")), isNew});
        const WeekReflectionCard::Layout layout = card.layout();
        EXPECT_EQ(card.title(), QStringLiteral("Your week"));
        EXPECT_EQ(card.text(), QStringLiteral("A calm week."));
        EXPECT_EQ(card.showsBadge(), isNew);
        EXPECT_EQ(layout.symbol.left(), WeekReflectionCard::sideInset);
        // right() is the last pixel inside a rectangle, hence the + 1. A symbol with left 10 and
        // width 20 has right() 29, and the gap starts at 30.
        EXPECT_EQ(layout.title.left(), layout.symbol.right() + 1 + WeekReflectionCard::spacing);
        if (isNew) {
            EXPECT_EQ(layout.badge.left(), layout.title.right() + 1 + WeekReflectionCard::spacing);
            EXPECT_EQ(layout.text.left(), layout.badge.right() + 1 + WeekReflectionCard::spacing);
            EXPECT_EQ(layout.badge.height(), WeekReflectionCard::badgeHeight);
            // The badge needs its inset on both sides plus at least 10 pixels for the word; a
            // lower bound leaves room for fonts of different widths.
            EXPECT_GE(layout.badge.width(), 2 * WeekReflectionCard::badgeInset + 10);
        } else {
            EXPECT_TRUE(layout.badge.isEmpty());
            EXPECT_EQ(layout.text.left(), layout.title.right() + 1 + WeekReflectionCard::spacing);
        }
        EXPECT_EQ(card.button()->text(), QStringLiteral("Read"));

        // One group whose texts and button are reached one by one.
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&card);
        ASSERT_NE(row, nullptr);
        QStringList names;
        for (int index = 0; index < row->childCount(); ++index) {
            names.append(row->child(index)->text(QAccessible::Name));
        }
        // Children without a name are dropped, so an unnamed one does not break the comparison,
        // while the order and number of the named ones still count.
        names.removeAll(QString());
        QStringList expected{QStringLiteral("Your week"), QStringLiteral("A calm week."),
                             QStringLiteral("Read")};
        if (isNew) {
            // Index 1 lies between title and excerpt, giving "Your week", "New", "A calm week.",
            // "Read".
            expected.insert(1, QStringLiteral("New"));
        }
        EXPECT_EQ(names, expected);
    }
}

TEST_F(WeekReflectionCardTest, ALongExcerptIsCutOnOneLineAndReadKeepsTheTrailingEdge)
{
    // The sentence with its trailing space is 29 characters; 11 copies make 319, cut to exactly
    // 300.
    const QString excerpt = QStringLiteral("A long week of small things. ").repeated(11).left(300);
    WeekReflectionCard& card = shown(ReflectionsController::StoredCard{sampleReflection(excerpt), true}, 900);
    EXPECT_EQ(card.width(), WeekReflectionCard::widest) << "never wider in a wide host";
    EXPECT_EQ(card.height(), WeekReflectionCard::rowHeight);
    const WeekReflectionCard::Layout layout = card.layout();
    EXPECT_TRUE(card.shownText().endsWith(u'…'));
    EXPECT_LT(card.shownText().size(), excerpt.size());
    EXPECT_FALSE(card.shownText().contains(u'\n'));
    EXPECT_LE(layout.text.height(), WeekReflectionCard::rowHeight);
    EXPECT_EQ(layout.button.right() + 1, card.width() - WeekReflectionCard::sideInset);
    // A lower bound, because text cut to whole characters may end short of the room it was given.
    EXPECT_GE(layout.button.left(), layout.text.right() + WeekReflectionCard::spacing);
    // Measured with the title's size and weight; another font would give a width that says nothing
    // about squeezing.
    const QFontMetrics title(Typography::systemFont(WeekReflectionCard::titleSize, QFont::DemiBold));
    EXPECT_GE(layout.title.width(), title.horizontalAdvance(QStringLiteral("Your week")))
        << "the title is never squeezed";
}

TEST_F(WeekReflectionCardTest, AnOfferCountsLastWeeksEntriesBesideTheWriteButton)
{
    // At the default host width of 460 the sentence fits, so shownText() must equal text(), unlike
    // the long excerpt above.
    WeekReflectionCard& card = shown(ReflectionsController::Offer{QStringLiteral("2025-W10"), 2});
    EXPECT_EQ(card.text(), QStringLiteral("Last week: 2 entries"));
    EXPECT_EQ(card.shownText(), card.text());
    EXPECT_TRUE(card.title().isEmpty());
    EXPECT_FALSE(card.showsBadge());
    EXPECT_EQ(card.button()->text(), QStringLiteral("Write my weekly reflection"));
    EXPECT_EQ(card.layout().button.right() + 1, card.width() - WeekReflectionCard::sideInset);
}

TEST_F(WeekReflectionCardTest, WritingShowsTheCompanionOrTheSpinnerAndSwitchesAtOnce)
{
    AppSettings& settings = model->settings();
    // Both overrides are set before the card is built, so it starts out with the companion and not
    // the spinner.
    settings.setCompanionHiddenOverride(false);
    settings.setDecorationOverride(DecorationLevel::playful);
    WeekReflectionCard& card = shown(ReflectionsController::Writing{});
    EXPECT_EQ(card.text(), QStringLiteral("Writing your weekly reflection…"));
    EXPECT_EQ(card.button(), nullptr);

    // The expected character and decoration are read from the settings at each call, so the same
    // check serves the playful and the calm level. It dereferences visibleCompanion(), so call it
    // only while a companion is visible.
    const auto showsCompanion = [&] {
        ASSERT_NE(card.companion(), nullptr);
        EXPECT_EQ(card.spinner(), nullptr);
        EXPECT_EQ(card.companion()->size(), QSize(28, 30));
        const GlimmView::Inputs& inputs = card.companion()->inputs();
        EXPECT_EQ(inputs.state, GlimmState::writing);
        EXPECT_EQ(inputs.scale, 0.45);
        EXPECT_EQ(inputs.frameInterval, 1.0 / 15);
        EXPECT_EQ(inputs.writingDrift, 8);
        EXPECT_EQ(inputs.anchor, QPointF(0.5, 0.5));
        EXPECT_TRUE(inputs.compact);
        EXPECT_EQ(inputs.character, *settings.visibleCompanion());
        EXPECT_EQ(inputs.decoration, settings.decorationInEffect());
        EXPECT_EQ(card.layout().indicator.left(), WeekReflectionCard::sideInset);
    };
    // The counterpart: exactly one of the two indicators may exist at a time.
    const auto showsSpinner = [&] {
        EXPECT_EQ(card.companion(), nullptr);
        ASSERT_NE(card.spinner(), nullptr);
        EXPECT_TRUE(card.spinner()->isVisible());
    };

    showsCompanion();
    // No events are processed between a setter and its check, so the same card must swap its
    // indicator within the setter call; a deferred update would fail here.
    settings.setDecorationOverride(DecorationLevel::minimal);
    showsSpinner();
    settings.setDecorationOverride(DecorationLevel::calm);
    showsCompanion();
    // The level is still calm, which has just shown the companion, so hiding it is the only cause
    // of the spinner here.
    settings.setCompanionHiddenOverride(true);
    showsSpinner();
}

} // namespace

} // namespace jg
