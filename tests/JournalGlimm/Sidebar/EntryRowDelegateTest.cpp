/*
 * Checks the geometry and content that EntryRowDelegate works out for sidebar rows, without
 * painting anything. The helpers build an entry's item and flatten its fact parts into short
 * strings, so a whole fact line can be compared at once. The tests then read the results of the
 * static functions rowLayout, rowHeight and monthLayout for a row 280 px wide. Positions are
 * written as sums of paddings and gaps, so a changed inset shows up in the sum that contains it.
 */
#include "JournalGlimm/Sidebar/EntryRowDelegate.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace jg {

namespace {

using Part = EntryRowDelegate::FactPart;
using Tone = Part::Tone;

// An entry without an origin gets no origin symbol at the end of its fact line.
SidebarListItem entryItem(const RowModel& row, std::optional<EntryOrigin> origin = std::nullopt)
{
    SidebarListItem item;
    item.kind = SidebarListItem::Kind::entry;
    item.row = row;
    item.origin = origin;
    return item;
}

// A voice entry with all the usual facts filled in; tests change or reset single fields of the
// copy they get. The mood and the search snippet are left unset, so the dot follows the stage.
RowModel row(PipelineStage stage, std::optional<QString> status = std::nullopt)
{
    RowModel made;
    made.id = QStringLiteral("2025-03-01_110000_s0001");
    made.title = QStringLiteral("Morning pages");
    made.time = QStringLiteral("11:00");
    made.length = QStringLiteral("1:40");
    made.stage = stage;
    made.status = std::move(status);
    return made;
}

// The fact line as "text" for texts, "[symbol]" for symbols, and the tone of
// coloured parts: "Failed/record".
QStringList facts(const EntryRowDelegate::RowLayout& layout)
{
    QStringList parts;
    for (const Part& part : layout.factParts) {
        QString shown = part.kind == Part::Kind::symbol ? u'[' + part.content + u']' : part.content;
        // Other tones add no suffix, so a plain string in an expectation also says that the part
        // has neither of these two colours.
        if (part.tone == Tone::accent) {
            shown += QStringLiteral("/accent");
        } else if (part.tone == Tone::record) {
            shown += QStringLiteral("/record");
        }
        parts.append(shown);
    }
    return parts;
}

using EntryRowDelegateTest = test::EnglishInterfaceTest;

} // namespace

TEST_F(EntryRowDelegateTest, TheFactLineShowsOnlyThePartsThatApplyWithStatusesInTheirColours)
{
    RowModel typed = row(PipelineStage::done);
    typed.isTyped = true;
    typed.length = QStringLiteral("9 words");
    RowModel untimed = row(PipelineStage::done);
    // Without a time the line starts at the length, and the dot that would separate the two goes
    // as well.
    untimed.time.reset();
    // The order matters: the checks after the loop pick the typed, synced and other-computer cases
    // by their indexes 1, 5 and 6.
    const struct {
        const char* name;
        SidebarListItem item;
        QStringList facts;
        EntryRowDelegate::DotKind dot;
    } cases[] = {
        {"finished voice entry",
         entryItem(row(PipelineStage::done)),
         {"11:00", "·", "1:40"},
         EntryRowDelegate::DotKind::faint},
        {"typed entry",
         entryItem(typed),
         {"11:00", "·", "[pencil]", "9 words"},
         EntryRowDelegate::DotKind::faint},
        {"time that would repeat the title", entryItem(untimed), {"1:40"}, EntryRowDelegate::DotKind::faint},
        {"transcribing",
         entryItem(row(PipelineStage::transcribing, QStringLiteral("Transcribing…"))),
         {"11:00", "·", "1:40", "·", "Transcribing…/accent"},
         EntryRowDelegate::DotKind::pulsing},
        {"failed",
         entryItem(row(PipelineStage::failed, QStringLiteral("Failed"))),
         {"11:00", "·", "1:40", "·", "Failed/record"},
         EntryRowDelegate::DotKind::failed},
        {"synced",
         entryItem(row(PipelineStage::done), EntryOrigin::synced),
         {"11:00", "·", "1:40", "[icloud]"},
         EntryRowDelegate::DotKind::faint},
        {"from another computer",
         entryItem(row(PipelineStage::done), EntryOrigin::otherMac),
         {"11:00", "·", "1:40", "[laptopcomputer]"},
         EntryRowDelegate::DotKind::faint},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The last argument is the width of the title's text; 0 keeps it on one line, as the title
        // plays no part here.
        const auto layout = EntryRowDelegate::rowLayout(testCase.item, QRectF(0, 0, 280, 60), 0);
        EXPECT_EQ(facts(layout), testCase.facts);
        EXPECT_EQ(layout.dotKind, testCase.dot);
    }

    // Symbols say what they stand for when hovered; the origin's sits 2 px
    // further from the length than the usual spacing.
    const auto synced = EntryRowDelegate::rowLayout(cases[5].item, QRectF(0, 0, 280, 60), 0);
    EXPECT_EQ(synced.factParts.last().toolTip, QStringLiteral("synced"));
    // Parts 0 to 2 are the time, the separator and the length, so this measures the gap from the
    // length to the symbol: 6 px.
    EXPECT_EQ(synced.factParts.last().rect.left() - synced.factParts.at(2).rect.right(), 4 + 2);
    const auto other = EntryRowDelegate::rowLayout(cases[6].item, QRectF(0, 0, 280, 60), 0);
    EXPECT_EQ(other.factParts.last().toolTip, QStringLiteral("from another computer"));
    // Here index 2 is the pencil, which comes before the word count.
    const auto written = EntryRowDelegate::rowLayout(cases[1].item, QRectF(0, 0, 280, 60), 0);
    EXPECT_EQ(written.factParts.at(2).toolTip, QStringLiteral("Written"));
}

TEST_F(EntryRowDelegateTest, ACardKeepsItsPaddingAndALongTitleTakesASecondLineAndNoMore)
{
    RowModel searched = row(PipelineStage::done);
    searched.moodKey = QStringLiteral("happy");
    searched.snippet = QStringLiteral("…walk along the river.");
    const SidebarListItem item = entryItem(searched);
    const QRectF line(0, 100, 280, 80);
    // What 280 px leave for the title: 12 and 8 go to the insets on both sides of the card, 12 and
    // 10 to its left and right padding, 10 to the dot and 9 to the gap after it. That makes 219.
    const double roomForTitle = 280 - 2 * 6 - 4 - 4 - 12 - 10 - 10 - 9;

    const auto oneLine = EntryRowDelegate::rowLayout(item, line, roomForTitle);
    // The card is inset by 10 px at the sides and 3 px above and below: 280 - 20 = 260 wide, 80 -
    // 6 = 74 high, starting at 100 + 3.
    EXPECT_EQ(oneLine.card, QRectF(10, 103, 260, 74));
    EXPECT_EQ(oneLine.title.topLeft(), QPointF(10 + 12 + 10 + 9, 103 + 7));
    EXPECT_EQ(oneLine.title.width(), roomForTitle);
    EXPECT_EQ(oneLine.titleLineCount, 1);
    // The entry is done, which gave a faint dot in the test above; its mood takes over the dot
    // here.
    EXPECT_EQ(oneLine.dotKind, EntryRowDelegate::DotKind::mood);
    EXPECT_EQ(oneLine.dot.size(), QSizeF(10, 10));
    EXPECT_EQ(oneLine.facts.top(), oneLine.title.bottom() + 3);
    ASSERT_TRUE(oneLine.snippet);
    EXPECT_EQ(oneLine.snippet->top(), oneLine.facts.bottom() + 3);
    EXPECT_EQ(oneLine.selectionBar, QRectF(10, 103, 3, 74));

    // A title of exactly 219 px still fits on one line; a single pixel more breaks it onto a
    // second, and the row grows by just that line.
    const auto twoLines = EntryRowDelegate::rowLayout(item, line, roomForTitle + 1);
    EXPECT_EQ(twoLines.titleLineCount, 2);
    EXPECT_EQ(twoLines.title.height(), 2 * oneLine.title.height());
    EXPECT_EQ(EntryRowDelegate::rowHeight(item, 280, roomForTitle + 1) -
                  EntryRowDelegate::rowHeight(item, 280, roomForTitle),
              oneLine.title.height());
    // The height is what the layout takes, insets included.
    EXPECT_EQ(EntryRowDelegate::rowHeight(item, 280, roomForTitle), oneLine.snippet->bottom() + 7 + 3 - 100);

    RowModel plain = searched;
    plain.snippet.reset();
    EXPECT_LT(EntryRowDelegate::rowHeight(entryItem(plain), 280, 0),
              EntryRowDelegate::rowHeight(item, 280, 0))
        << "without a search there is no third line";
}

TEST_F(EntryRowDelegateTest, AMonthHeaderIsUpperCasedWithItsCountAndAChevronTurnedDownWhenOpen)
{
    SidebarListItem month;
    month.kind = SidebarListItem::Kind::month;
    month.title = QStringLiteral("March 2025");
    month.count = 12;
    const auto closed = EntryRowDelegate::monthLayout(month, QRectF(0, 0, 280, 30));
    EXPECT_EQ(closed.title, QStringLiteral("MARCH 2025"));
    EXPECT_EQ(closed.count, QStringLiteral("12"));
    EXPECT_EQ(closed.chevronAngle, 0);
    // The chevron ends at 268, two steps of 6 px in from the edge, and the count ends another 6 px
    // to its left.
    EXPECT_EQ(closed.chevron.right(), 280 - 6 - 6);
    EXPECT_EQ(closed.countRect.right(), closed.chevron.left() - 6);
    // Only the expanded flag changes, so the quarter turn comes from it alone.
    month.expanded = true;
    EXPECT_EQ(EntryRowDelegate::monthLayout(month, QRectF(0, 0, 280, 30)).chevronAngle, 90);
}

} // namespace jg
