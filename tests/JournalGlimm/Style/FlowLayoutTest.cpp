/*
 * Checks a layout that sets items in rows and wraps them at a width. Its static functions work in
 * steps that can be tested with plain numbers: arrange() groups sizes into rows, place() turns the
 * rows into offsets and extent() gives the overall size. Other tests put real widgets in a
 * container and check the same arithmetic through sizeHint(), heightForWidth() and setGeometry().
 */
#include "JournalGlimm/Style/FlowLayout.h"

#include <gtest/gtest.h>
#include <optional>
#include <QWidget>

namespace jg {

namespace {

using Rows = QList<FlowLayout::Row>;

// A widget that asks for exactly one size.
class Block : public QWidget {
public:
    Block(QSize size, QWidget* parent) : QWidget(parent), m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

} // namespace

TEST(FlowLayoutTest, RowsBreakOnlyWhenTheNextItemWouldEndBeyondTheWidth)
{
    // An expected row lists its item indices, its width and its height. Two items of 150 need 150
    // + 6 + 150 = 306, so 306 holds both and 305 does not.
    const struct {
        const char* name;
        QList<QSize> sizes;
        int width;
        Rows rows;
        QSize extent;
    } cases[] = {
        {"nothing", {}, 300, {}, {0, 0}},
        {"exactly filling the row stays on it", {{150, 20}, {150, 20}}, 306, {{{0, 1}, 306, 20}}, {306, 20}},
        {"one pixel short wraps", {{150, 20}, {150, 20}}, 305, {{{0}, 150, 20}, {{1}, 150, 20}}, {150, 46}},
        {"rows are as tall as their tallest item",
         {{100, 10}, {100, 30}, {100, 24}},
         210,
         {{{0, 1}, 206, 30}, {{2}, 100, 24}},
         {206, 60}},
        {"a too-wide item stands alone and the width is capped",
         {{100, 20}, {700, 24}, {100, 20}},
         300,
         {{{0}, 100, 20}, {{1}, 700, 24}, {{2}, 100, 20}},
         {300, 76}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Rows rows = FlowLayout::arrange(testCase.sizes, testCase.width, 6);
        EXPECT_EQ(rows, testCase.rows);
        // The extent takes the widest row, capped at the width, and the row heights with 6 between
        // them: 20 + 6 + 24 + 6 + 20 = 76 in the last case.
        EXPECT_EQ(FlowLayout::extent(rows, testCase.width, 6), testCase.extent);
    }
}

TEST(FlowLayoutTest, WithoutAnOfferedWidthItWrapsAt600AndEmptyMeasuresNothing)
{
    QWidget container;
    // The container owns the layout and the blocks as their parent, so nothing is deleted here.
    auto* flow = new FlowLayout(6, &container);
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
    EXPECT_EQ(flow->heightForWidth(400), 0);

    for (int index = 0; index < 5; ++index) {
        flow->addWidget(new Block({150, 20}, &container));
    }
    // 150 + 6 + 150 + 6 + 150 = 462; a fourth would end at 618.
    EXPECT_EQ(flow->sizeHint(), QSize(462, 46));
    EXPECT_EQ(flow->heightForWidth(1000), 20);
    // The width equals one block, so the five stand in five rows: 124.
    EXPECT_EQ(flow->heightForWidth(150), 5 * 20 + 4 * 6);
}

TEST(FlowLayoutTest, PlacesItemsAtTheirOwnSizeTopAlignedAndSkipsHiddenOnes)
{
    QWidget container;
    // 6 between items, 8 between rows; with different values a mix-up of the two shows in the
    // positions.
    auto* flow = new FlowLayout(6, 8, &container);
    auto* first = new Block({100, 10}, &container);
    auto* hidden = new Block({50, 50}, &container);
    auto* tall = new Block({100, 30}, &container);
    auto* wide = new Block({400, 24}, &container);
    auto* last = new Block({80, 12}, &container);
    for (QWidget* block :
         {static_cast<QWidget*>(first), static_cast<QWidget*>(hidden), static_cast<QWidget*>(tall),
          static_cast<QWidget*>(wide), static_cast<QWidget*>(last)}) {
        flow->addWidget(block);
    }
    // The container is never shown, so none of the blocks is visible; only the explicit hide sets
    // this one apart. Were it counted, the tall block would end at 262 and wrap.
    hidden->hide();

    flow->setGeometry(QRect(10, 20, 250, 200));
    // Top aligned at 20 in a row 30 high; centring would put it at 30.
    EXPECT_EQ(first->geometry(), QRect(10, 20, 100, 10));
    EXPECT_EQ(tall->geometry(), QRect(116, 20, 100, 30));
    // Not shrunk to the 250 pixels offered: it runs past the edge, alone.
    EXPECT_EQ(wide->geometry(), QRect(10, 20 + 30 + 8, 400, 24));
    EXPECT_EQ(last->geometry(), QRect(10, 58 + 24 + 8, 80, 12));
    EXPECT_EQ(flow->heightForWidth(250), 30 + 8 + 24 + 8 + 12);
}

TEST(FlowLayoutTest, CentredRowsReportTheOfferedWidthAndOpenWidthIsOneRow)
{
    using Offsets = QList<QPoint>;
    // Centring applies to the height of a row, not to its width: rows still start at x = 0. An
    // item moves down by half the spare height, rounded down: 13 in a row of 22 gives 4.
    constexpr auto centred = FlowLayout::RowAlignment::centred;
    constexpr auto offered = FlowLayout::Sizing::offered;
    const struct {
        const char* name;
        QList<QSize> sizes;
        std::optional<int> width;
        Rows rows;
        Offsets offsets;
        QSize extent;
    } cases[] = {
        {"no items: the offered width by no height", {}, 300, {}, {}, {300, 0}},
        {"no items and no width", {}, std::nullopt, {}, {}, {0, 0}},
        {"no width limit: one row as wide as its items",
         {{100, 10}, {400, 20}, {300, 10}},
         std::nullopt,
         {{{0, 1, 2}, 812, 20}},
         {{0, 5}, {106, 0}, {512, 5}},
         {812, 20}},
        {"an exact fit stays on the row",
         {{100, 20}, {94, 20}},
         200,
         {{{0, 1}, 200, 20}},
         {{0, 0}, {106, 0}},
         {200, 20}},
        {"an oversize item stands alone at its full width",
         {{50, 20}, {260, 22}, {50, 20}},
         200,
         {{{0}, 50, 20}, {{1}, 260, 22}, {{2}, 50, 20}},
         {{0, 0}, {0, 26}, {0, 54}},
         {200, 74}},
        {"spacing only between items and between rows",
         {{90, 10}, {90, 10}, {90, 10}},
         200,
         {{{0, 1}, 186, 10}, {{2}, 90, 10}},
         {{0, 0}, {96, 0}, {0, 16}},
         {200, 26}},
        {"mixed heights sit centred on their row",
         {{40, 8}, {40, 22}, {40, 13}, {150, 4}},
         200,
         {{{0, 1, 2}, 132, 22}, {{3}, 150, 4}},
         {{0, 7}, {46, 0}, {92, 4}, {0, 28}},
         {200, 32}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Rows rows = FlowLayout::arrange(testCase.sizes, testCase.width, 6);
        EXPECT_EQ(rows, testCase.rows);
        EXPECT_EQ(FlowLayout::place(rows, testCase.sizes, 6, 6, centred), testCase.offsets);
        // Offered sizing reports the given width as it is, even when a row is 260 wide in 200 or
        // there are no items; without a width the items' own 812 counts.
        EXPECT_EQ(FlowLayout::extent(rows, testCase.width, 6, offered), testCase.extent);
    }
}

TEST(FlowLayoutTest, ACentredLayoutMeasuresOneRowWithoutAWidthAndCentresWhatItPlaces)
{
    QWidget container;
    auto* flow =
        new FlowLayout(14, 6, {FlowLayout::RowAlignment::centred, FlowLayout::Sizing::offered}, &container);
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
    auto* dot = new Block({8, 8}, &container);
    auto* word = new Block({300, 16}, &container);
    auto* other = new Block({300, 16}, &container);
    flow->addWidget(dot);
    flow->addWidget(word);
    flow->addWidget(other);
    // Beyond the 600 that the top-aligned use wraps at: still one row.
    EXPECT_EQ(flow->sizeHint(), QSize(8 + 14 + 300 + 14 + 300, 16));
    // 8 + 14 + 300 = 322 fits in 400, but the next block would end at 636, so it starts a second
    // row.
    EXPECT_EQ(flow->heightForWidth(400), 16 + 6 + 16);

    flow->setGeometry(QRect(10, 20, 400, 100));
    // 20 + (16 - 8) / 2 = 24; the 100 pixels of height offered do not spread or lower the rows.
    EXPECT_EQ(dot->geometry(), QRect(10, 24, 8, 8));
    EXPECT_EQ(word->geometry(), QRect(32, 20, 300, 16));
    EXPECT_EQ(other->geometry(), QRect(10, 42, 300, 16));
}

} // namespace jg
