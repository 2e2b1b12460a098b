#include "JournalGlimm/Style/FlowLayout.h"

#include <gtest/gtest.h>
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
        EXPECT_EQ(FlowLayout::extent(rows, testCase.width, 6), testCase.extent);
    }
}

TEST(FlowLayoutTest, WithoutAnOfferedWidthItWrapsAt600AndEmptyMeasuresNothing)
{
    QWidget container;
    auto* flow = new FlowLayout(6, &container);
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
    EXPECT_EQ(flow->heightForWidth(400), 0);

    for (int index = 0; index < 5; ++index) {
        flow->addWidget(new Block({150, 20}, &container));
    }
    // 150 + 6 + 150 + 6 + 150 = 462; a fourth would end at 618.
    EXPECT_EQ(flow->sizeHint(), QSize(462, 46));
    EXPECT_EQ(flow->heightForWidth(1000), 20);
    EXPECT_EQ(flow->heightForWidth(150), 5 * 20 + 4 * 6);
}

TEST(FlowLayoutTest, PlacesItemsAtTheirOwnSizeTopAlignedAndSkipsHiddenOnes)
{
    QWidget container;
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
    hidden->hide();

    flow->setGeometry(QRect(10, 20, 250, 200));
    EXPECT_EQ(first->geometry(), QRect(10, 20, 100, 10));
    EXPECT_EQ(tall->geometry(), QRect(116, 20, 100, 30));
    // Not shrunk to the 250 pixels offered: it runs past the edge, alone.
    EXPECT_EQ(wide->geometry(), QRect(10, 20 + 30 + 8, 400, 24));
    EXPECT_EQ(last->geometry(), QRect(10, 58 + 24 + 8, 80, 12));
    EXPECT_EQ(flow->heightForWidth(250), 30 + 8 + 24 + 8 + 12);
}

} // namespace jg
