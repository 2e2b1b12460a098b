#include "JournalGlimm/Mascot/CompanionPicker.h"

#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"

#include <QAccessible>
#include <QTest>

namespace jg {

namespace {

constexpr int patience = 10000; // ms, for a loaded machine

class CompanionPickerTest : public test::EnglishInterfaceTest {
protected:
    // The picker over a setting held here; counts every write.
    std::unique_ptr<CompanionPicker> makePicker()
    {
        auto picker =
            std::make_unique<CompanionPicker>(CompanionPicker::Selection{[this] { return m_companion; },
                                                                         [this](GlimmCharacter chosen) {
                                                                             m_companion = chosen;
                                                                             ++m_writes;
                                                                         }});
        picker->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(picker.get(), patience));
        return picker;
    }

    static QList<bool> selected(const CompanionPicker& picker)
    {
        QList<bool> flags;
        for (const CompanionCard* card : picker.cards()) {
            flags.append(card->isSelected());
        }
        return flags;
    }

    GlimmCharacter m_companion = GlimmCharacter::luna;
    int m_writes = 0;
};

} // namespace

TEST_F(CompanionPickerTest, ClickingACardWritesItsCompanionAndClickingTheChosenOneKeepsIt)
{
    const auto picker = makePicker();
    ASSERT_EQ(picker->cards().size(), 2);
    EXPECT_EQ(picker->cards().at(0)->character(), GlimmCharacter::luna);
    EXPECT_EQ(picker->cards().at(1)->character(), GlimmCharacter::pip);
    EXPECT_EQ(selected(*picker), (QList<bool>{true, false}));

    QTest::mouseClick(picker->cards().at(1), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(m_companion, GlimmCharacter::pip);
    EXPECT_EQ(selected(*picker), (QList<bool>{false, true}));

    // The mascot takes no clicks: a click on it lands on the card.
    const QWidget* mascot = &picker->cards().at(1)->mascot();
    QTest::mouseClick(picker->cards().at(1), Qt::LeftButton, {}, mascot->geometry().center());
    EXPECT_EQ(m_companion, GlimmCharacter::pip);
    EXPECT_EQ(m_writes, 2);
    EXPECT_EQ(selected(*picker), (QList<bool>{false, true}));

    // A change of the setting elsewhere shows on refresh.
    m_companion = GlimmCharacter::luna;
    picker->refresh();
    EXPECT_EQ(selected(*picker), (QList<bool>{true, false}));
}

TEST_F(CompanionPickerTest, CardsAreNamedAndTheirStillMascotsDrawExactlyOneFrame)
{
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = false});
    StyleEnvironment::setSystemLook(&look);
    const auto picker = makePicker();
    QCoreApplication::processEvents();
    look.setReduceMotionOverride(true);
    look.setReduceMotionOverride(false);
    picker->showMinimized();
    picker->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get(), patience));
    QCoreApplication::processEvents();
    for (const CompanionCard* card : picker->cards()) {
        SCOPED_TRACE(card->accessibleName().toStdString());
        EXPECT_EQ(card->mascot().timeline().frameCount(), 1u);
        EXPECT_FALSE(card->mascot().timeline().isRunning());
        EXPECT_EQ(card->mascot().inputs().character, card->character());
        EXPECT_EQ(card->sizeHint().width(), 104);
    }
    EXPECT_EQ(picker->cards().at(0)->accessibleName(), QStringLiteral("Luna"));
    EXPECT_EQ(picker->cards().at(1)->accessibleName(), QStringLiteral("Pip"));
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(picker->cards().at(0));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(picker->cards().at(1))->state().checked);
    StyleEnvironment::setSystemLook(nullptr);
}

} // namespace jg
