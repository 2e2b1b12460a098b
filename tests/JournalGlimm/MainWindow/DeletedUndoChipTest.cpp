/*
 * Checks the chip offered after a delete: its countdown, its Undo button and its measurements. The
 * chip reads the undo record from the model and the time from the fixture's fake clock, so the
 * tests move the clock and ask for the text again, with no real waiting.
 */
#include "JournalGlimm/MainWindow/DeletedUndoChip.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Typography.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QTest>

namespace jg {

namespace {

class DeletedUndoChipTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override { model = fixture.make(); }

    // The expiry is counted from the fake clock's present time, so each call offers the full
    // period again.
    void offerUndo()
    {
        model->setDeleteUndo(DeleteUndo{QStringLiteral("20250314-090000-abcd"), QStringLiteral("Walk"),
                                        fixture.clock->now().addSecs(DeleteUndo::undoSeconds)});
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(DeletedUndoChipTest, TheCountdownRoundsUpToWholeSecondsAndStopsAtZero)
{
    offerUndo();
    int undos = 0;
    DeletedUndoChip chip(*model, [&] { ++undos; });
    // Each advance adds to the ones before: after 5.5 seconds 4.5 remain and show as 5s, and at 13
    // seconds, past the expiry, the text is still 0s.
    const struct {
        double advance;
        const char* shown;
    } steps[] = {
        {0, "10s"}, {0.001, "10s"}, {0.999, "9s"}, {4.5, "5s"}, {4.5, "0s"}, {0, "0s"}, {3, "0s"},
    };
    double elapsed = 0;
    for (const auto& step : steps) {
        fixture.clock->advance(step.advance);
        elapsed += step.advance;
        EXPECT_EQ(chip.countdown(), step.shown) << elapsed << " s after the delete";
    }

    // A second delete restarts it from its own expiry; clearing the record
    // (the chip is leaving) keeps the last one.
    offerUndo();
    EXPECT_EQ(chip.countdown(), "10s");
    fixture.clock->advance(2.5);
    model->setDeleteUndo(std::nullopt);
    // 7.5 seconds remained when the record was cleared, which rounds up to 8.
    EXPECT_EQ(chip.countdown(), "8s");
    EXPECT_EQ(undos, 0);
}

TEST_F(DeletedUndoChipTest, UndoIsAButtonThatNamesItsShortcutOnlyInTheHelpText)
{
    offerUndo();
    int undos = 0;
    DeletedUndoChip chip(*model, [&] { ++undos; });
    chip.resize(chip.sizeHint());
    chip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chip));
    QAbstractButton* undo = chip.undoButton();
    EXPECT_EQ(undo->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(undo->accessibleName(), "Undo");
    EXPECT_EQ(chip.accessibleName(), "Entry deleted");
    EXPECT_TRUE(chip.cardRect().contains(QRectF(undo->geometry())));
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(undos, 1);
}

TEST_F(DeletedUndoChipTest, TheChipIsA34PixelPaperCapsuleThatKeepsItsWidthWhileCounting)
{
    const DeletedUndoChip::Layout parts = DeletedUndoChip::layout();
    EXPECT_EQ(parts.card.height(), 34);
    // 17 is half the card's height of 34, as the round ends of a capsule need.
    EXPECT_EQ(DeletedUndoChip::cardLook(), (PaperCard::Look{17, true, PaperElevation::page}));
    EXPECT_EQ(parts.symbol.left(), 16);
    EXPECT_EQ(parts.deleted.left() - parts.symbol.right(), 10);
    EXPECT_EQ(parts.undo.left() - parts.separator.right(), 10);
    EXPECT_EQ(parts.card.right() - parts.countdown.right(), 16);
    // Room for the longest text, 10s, is kept from the start, so the card need not shrink when the
    // count drops to one digit.
    EXPECT_GE(parts.countdown.width(),
              std::ceil(QFontMetricsF(Typography::small()).horizontalAdvance(QStringLiteral("10s"))));
}

} // namespace jg
