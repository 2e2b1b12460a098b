// The shared list and text helpers of retrieval: even spreads that always
// keep both ends, and cuts that end near a word and never split a character.
#include "JournalCore/Ask/AskRetriever.h"

#include "JournalCore/Support/TextUnits.h"

#include <gtest/gtest.h>
#include <numeric>

namespace jg {

namespace {

QList<int> positions(int count)
{
    QList<int> list(count);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

QList<int> allBut(int count, QList<int> left)
{
    QList<int> list;
    for (int i = 0; i < count; ++i) {
        if (!left.contains(i)) {
            list.append(i);
        }
    }
    return list;
}

} // namespace

TEST(AskRetrieverTest, SpreadKeepsBothEndsAndRoundsHalfStepsAwayFromZero)
{
    const struct {
        int count;
        qsizetype limit;
        QList<int> expected;
    } cases[] = {
        {4, 12, positions(4)},
        {12, 12, positions(12)},
        // 12 over 11 steps: 6 × 12/11 = 6.5454… gives 7, so 6 is the one left out.
        {13, 12, allBut(13, {6})},
        // 12 × 25/24 = 12.5 goes up to 13: banker's rounding would keep 12 and drop 13.
        {26, 25, allBut(26, {12})},
        {30, 25, allBut(30, {3, 9, 14, 20, 26})},
        {3, 2, {0, 2}},
        {5, 1, {0}},
        {5, 0, {}},
        {5, -3, {}},
        {0, 25, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " items, limit " << c.limit);
        EXPECT_EQ(AskRetriever::spread(positions(c.count), c.limit), c.expected);
    }
}

TEST(AskRetrieverTest, TruncateCutsNearAWordAndEndsInAnEllipsis)
{
    const struct {
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {"Wonderful day at sea", 12, u"Wonderful\u2026"_qs},
        {"Hello wonderful world", 12, u"Hello wonde\u2026"_qs},
        {"abcdefghijklmnop", 5, u"abcd\u2026"_qs},
        {"  short  ", 10, "short"},
        {"abc", 1, "a"},
        {"abc", 0, ""},
        {"\n exactly ten \t", 11, "exactly ten"},
        // The cut is trimmed before the ellipsis goes on.
        {"one two   three four", 10, u"one two\u2026"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AskRetriever::truncate(c.text, c.limit), c.expected);
    }
}

// A thumbs-up with a skin tone is four code units and an e with a combining
// acute two: a cut by code units would split them.
TEST(AskRetrieverTest, TruncateCountsAndCutsWholeCharacters)
{
    const QString unit = u"a\U0001F44D\U0001F3FDe\u0301"_qs; // three characters
    const QString exact = unit.repeated(400);
    ASSERT_EQ(TextUnits::characterCount(exact), 1200);
    EXPECT_EQ(AskRetriever::truncate(exact, 1200), exact);

    for (const QString& text : {unit.repeated(500), (unit + u' ').repeated(375)}) {
        const QString cut = AskRetriever::truncate(text, 1200);
        EXPECT_LE(TextUnits::characterCount(cut), 1200);
        ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
        const QString kept = cut.chopped(1);
        EXPECT_GT(TextUnits::characterCount(kept), 600);
        EXPECT_TRUE(text.startsWith(kept));
        EXPECT_TRUE(TextUnits::isCharacterBoundary(text, kept.size()));
    }
}

} // namespace jg
