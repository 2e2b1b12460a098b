// The model's reply turned into the answer the user reads: citations
// renumbered by first citation, invalid ones dropped with their spaces, an
// outer code fence removed and spacing tidied.
#include "JournalCore/Ask/AskAnswer.h"

#include "JournalCore/Ask/AskContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// Checks how AskAnswer::parse rewrites citations, against a context of six numbered sources. One
// helper turns a source number into an entry ID, and both the context and the expected citation
// lists are built from it, so a table row can name its sources by the numbers its reply uses. The
// first test runs every row through one shared context; the second builds its own, in which two
// sources share a number.
QString idOf(int number)
{
    // Both %1 markers take the same number: 4 gives 2024-03-04_080000_src4.
    return QStringLiteral("2024-03-0%1_080000_src%1").arg(number);
}

// Six sources numbered 1 to 6.
AskContext sixSources()
{
    AskContext context;
    for (int number = 1; number <= 6; ++number) {
        AskSource source;
        source.number = number;
        source.entryID = idOf(number);
        context.sources.append(source);
    }
    return context;
}

// The order of the numbers matters: it is compared with the order in which the reply first cites
// the sources.
QStringList ids(std::initializer_list<int> numbers)
{
    QStringList list;
    for (const int number : numbers) {
        list.append(idOf(number));
    }
    return list;
}

} // namespace

TEST(AskAnswerTest, CitationsAreRenumberedByFirstCitationAndInvalidOnesDropped)
{
    // A number repeated inside one bracket is written once, so [#3, #5; 3] gives [1, 2], while
    // neighbouring brackets are joined with their repeats: [#2][#2] gives [1, 1]. A dropped
    // citation between two valid ones keeps them apart, so [#1][#9][#2] gives [1] [2].
    const struct {
        const char* reply;
        const char* text;
        QStringList cited;
    } cases[] = {
        {"You saw her on Monday [#4] and again on Friday [#2].",
         "You saw her on Monday [1] and again on Friday [2].", ids({4, 2})},
        {"It rained twice[#3][#5].", "It rained twice [1, 2].", ids({3, 5})},
        {"Twice [#3, #5; 3].", "Twice [1, 2].", ids({3, 5})},
        {"Nothing about that here [#9].", "Nothing about that here.", {}},
        {"Later [#2] [#2]", "Later [1] [1]", ids({2})},
        {"Later [#2][#2]", "Later [1, 1]", ids({2})},
        {"Lunch [#2], tea [#4]; and lunch again [#2] .", "Lunch [1], tea [2]; and lunch again [1].",
         ids({2, 4})},
        {"```markdown\nIt was sunny [#1].\n```", "It was sunny [1].", ids({1})},
        {"```\n[#6]\n```", "[1]", ids({6})},
        {"Before\n```\ncode [#1]\n```\nafter", "Before\n```\ncode [1]\n```\nafter", ids({1})},
        {"([#1])", "([1])", ids({1})},
        {"word[#1]", "word [1]", ids({1})},
        {"[#1] came first", "[1] came first", ids({1})},
        {"See [3] and [#] and [#x].", "See [3] and [#] and [#x].", {}},
        {"[#3, 5]", "[1, 2]", ids({3, 5})},
        {"[ # 3 ]", "[1]", ids({3})},
        {"Rain [#\n2\n]", "Rain [1]", ids({2})},
        {"[#1][#9][#2]", "[1] [2]", ids({1, 2})},
        {"A walk [#9] . Then [#1][#9] rest", "A walk. Then [1] rest", ids({1})},
        {"One [#9]\nTwo \t\nThree", "One\nTwo\nThree", {}},
        {"  [#9] [#0]\n[#7, 8] ", "", {}},
        {"[#99999999999999999999]", "", {}},
        {"Hi [#1, 99999999999999999999; 2]", "Hi [1, 2]", ids({1, 2})},
        {"Hi [#\u0663]", "Hi", {}},
        {"Why ?Really !", "Why?Really!", {}},
    };
    const AskContext context = sixSources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const AskAnswer answer = AskAnswer::parse(QString::fromUtf8(c.reply), context);
        EXPECT_EQ(answer.text, QString::fromUtf8(c.text));
        EXPECT_EQ(answer.citedEntryIDs, c.cited);
        // Used entries are all the sources of the context, cited or not, so this holds even for
        // rows that cite nothing.
        EXPECT_EQ(answer.usedEntryIDs, context.entryIDs());
    }
}

TEST(AskAnswerTest, ANumberIsTheFirstSourceCarryingItAndPositionsCountUtf16Units)
{
    AskContext context = sixSources();
    // Index 4 held source 5, so no source carries number 5 any more and the final [#5] of the
    // reply must be dropped.
    context.sources[4].number = 2; // a second source numbered 2 is never cited
    // Each emoji takes two UTF-16 units, so an edit position counted in characters would land too
    // early and damage the text around the citations.
    const AskAnswer answer =
        AskAnswer::parse(QStringLiteral("\U0001F600 Happy[#2] \U0001F600[#2][#5]."), context);
    EXPECT_EQ(answer.text, QStringLiteral("\U0001F600 Happy [1] \U0001F600 [1]."));
    EXPECT_EQ(answer.citedEntryIDs, ids({2}));
}

} // namespace jg
