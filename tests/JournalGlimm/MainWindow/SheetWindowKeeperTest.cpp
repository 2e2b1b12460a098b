// The sheet window keeper with the Ask sheet's sizes: the first size follows
// the parent window within the minimum and the preferred size, the minimum
// holds against a resize in code, and a window is taken in charge once.
#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <QDialog>

namespace jg {

namespace {

SheetWindowKeeper askKeeper()
{
    return SheetWindowKeeper{{620, 520}, {720, 640}};
}

} // namespace

TEST(SheetWindowKeeperTest, TheFirstSizeIsTheParentLessItsMarginWithinTheMinimumAndThePreferredSize)
{
    const struct {
        std::optional<QSize> parent;
        QSize sheet;
    } cases[] = {
        {QSize(800, 600), QSize(720, 560)}, {QSize(640, 500), QSize(620, 520)},
        {std::nullopt, QSize(720, 640)},    {QSize(1600, 1000), QSize(720, 640)},
        {QSize(700, 800), QSize(640, 640)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.parent ? testCase.parent->width() : 0);
        EXPECT_EQ(askKeeper().firstSize(testCase.parent), testCase.sheet);

        // The same through a real sheet over a real window.
        std::unique_ptr<QWidget> parent;
        if (testCase.parent) {
            parent = std::make_unique<QWidget>();
            parent->resize(*testCase.parent);
        }
        QDialog sheet(parent.get());
        SheetWindowKeeper keeper = askKeeper();
        keeper.attach(&sheet);
        EXPECT_EQ(keeper.window(), &sheet);
        EXPECT_EQ(sheet.size(), testCase.sheet);
        EXPECT_TRUE(sheet.isSizeGripEnabled());
    }
}

TEST(SheetWindowKeeperTest, ASizeWithoutParentMayDifferFromThePreferredOne)
{
    const SheetWindowKeeper composer{{560, 460}, {680, 560}, QSize(620, 520)};
    EXPECT_EQ(composer.firstSize(std::nullopt), QSize(620, 520));
    EXPECT_EQ(composer.firstSize(QSize(1040, 680)), QSize(680, 560));
}

TEST(SheetWindowKeeperTest, AResizeInCodeStopsAtTheMinimumInEachDimensionAlone)
{
    QDialog sheet;
    SheetWindowKeeper keeper = askKeeper();
    keeper.attach(&sheet);
    sheet.resize(500, 700);
    EXPECT_EQ(sheet.size(), QSize(620, 700));
    sheet.resize(2000, 400);
    EXPECT_EQ(sheet.size(), QSize(2000, 520)) << "no maximum";
}

TEST(SheetWindowKeeperTest, TheSameWindowIsTakenOnceAndNoneOrAWidgetInsideAWindowChangesNothing)
{
    QWidget parent;
    parent.resize(800, 600);
    QDialog sheet(&parent);
    SheetWindowKeeper keeper = askKeeper();
    keeper.attach(&sheet);
    // The user's own size stays when the window is reported again.
    sheet.resize(900, 700);
    keeper.attach(&sheet);
    EXPECT_EQ(sheet.size(), QSize(900, 700));

    SheetWindowKeeper other = askKeeper();
    other.attach(nullptr);
    EXPECT_EQ(other.window(), nullptr);
    auto* inside = new QWidget(&parent);
    inside->resize(300, 200);
    other.attach(inside);
    EXPECT_EQ(other.window(), nullptr);
    EXPECT_EQ(inside->size(), QSize(300, 200));
    EXPECT_EQ(inside->minimumSize(), QSize(0, 0));
}

} // namespace jg
