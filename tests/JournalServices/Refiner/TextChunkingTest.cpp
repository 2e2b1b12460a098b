/*
 * Checks how a long text is planned, cut and packed into parts for separate requests. partPlan()
 * turns a length into a part count and a size cap, and chunks() cuts at paragraphs first, then at
 * sentences, then at words, and inside a word only as a last resort. tailContext() takes the end
 * of one part to introduce the next. Sizes are user-perceived characters throughout, so the
 * helpers build texts of known length and the expectations follow by arithmetic.
 */
#include "JournalServices/Refiner/TextChunking.h"

#include "JournalCore/Support/TextUnits.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace jg;

namespace {

// Counts as the chunker's limits do; QString::size() would count UTF-16 units and give four for
// one emoji with a skin tone.
qsizetype characters(const QString& text)
{
    return TextUnits::characterCount(text);
}

// Lower-case words of the given lengths separated by single spaces.
QString words(qsizetype count, qsizetype letters = 4)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i) {
        // The letter changes from word to word and repeats after 26, so a lost or moved word shows
        // up. The joined length is count * (letters + 1) - 1: 400 words of four letters give 1999.
        list.append(QString(letters, QChar(u'a' + static_cast<char16_t>(i % 26))));
    }
    return list.join(u' ');
}

// A sentence of exactly `length` characters: a capitalised numbered start,
// filler letters and a final full stop.
QString sentence(int number, qsizetype length)
{
    // Two digits keep the start at four characters for numbers below 100, so the lengths stay
    // equal.
    QString text = QStringLiteral("S%1 ").arg(number, 2, 10, QLatin1Char('0'));
    while (text.size() < length - 1) {
        // Every sixth position gets a blank, which gives the sentence places where words could be
        // cut.
        text += text.size() % 6 == 5 ? u' ' : u'x';
    }
    // Without this, a length such as 13 would leave a blank before the full stop, and the stop
    // would stand as a word of its own.
    if (text.endsWith(u' ')) {
        text.back() = u'x';
    }
    return text + u'.';
}

QStringList sentences(int count, qsizetype length)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list.append(sentence(i, length));
    }
    return list;
}

} // namespace

namespace jg::TextChunker {
// It has to live in the namespace of PartPlan, or GoogleTest would not find it and would print raw
// bytes.
static void PrintTo(const PartPlan& plan, std::ostream* out)
{
    *out << "(" << plan.count << ", " << plan.cap << ")";
}
} // namespace jg::TextChunker

namespace {

// The expected value is {part count, characters per part}.
struct PlanCase {
    qsizetype length;
    qsizetype maxChars;
    qsizetype concurrency;
    TextChunker::PartPlan expected;
};

void PrintTo(const PlanCase& value, std::ostream* out)
{
    *out << value.length << " chars, max " << value.maxChars << ", " << value.concurrency << " at once";
}

class PartPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PartPlanTest, FillsWholeBatchesOfConcurrentRequestsWhereItCan)
{
    const PlanCase& plan = GetParam();
    EXPECT_EQ(TextChunker::partPlan(plan.length, plan.maxChars, plan.concurrency), plan.expected);
}

// Traced: 13000 at 3000 needs 5 parts, one more than a batch of 4. A cap a quarter wider, 3750,
// lets 4 parts hold up to 15000, so the plan is {4, 3750}. 16000 needs 6 parts and does not fit in
// 4 widened ones, so the count goes up to 8 at the normal cap.
INSTANTIATE_TEST_SUITE_P(Plans, PartPlanTest,
                         ::testing::Values(
                             // The refiner's defaults.
                             PlanCase{10000, 3000, 4, {4, 3000}}, PlanCase{13000, 3000, 4, {4, 3750}},
                             PlanCase{16000, 3000, 4, {8, 3000}}, PlanCase{2500, 3000, 4, {1, 3000}},
                             // Widening holds up to four parts of 3750; one character more takes a
                             // whole second batch.
                             PlanCase{15000, 3000, 4, {4, 3750}}, PlanCase{15001, 3000, 4, {8, 3000}},
                             // Fewer parts than one batch, or a whole number of batches, stay as they are.
                             PlanCase{9000, 3000, 4, {3, 3000}}, PlanCase{24000, 3000, 4, {8, 3000}},
                             PlanCase{24001, 3000, 4, {8, 3750}}, PlanCase{30001, 3000, 4, {12, 3000}},
                             // Without concurrency the count is never moved.
                             PlanCase{13000, 3000, 0, {5, 3000}}, PlanCase{13000, 3000, 1, {5, 3000}},
                             // Nothing to cut.
                             PlanCase{0, 3000, 4, {1, 3000}}, PlanCase{3000, 3000, 4, {1, 3000}}));

TEST(TextChunkerTest, BlankTextHasNoPartsAndAFittingTextIsItsOnlyPart)
{
    // Blank text gives an empty list, not one empty part, so a caller has to handle having no
    // parts.
    EXPECT_TRUE(TextChunker::chunks(QStringLiteral(" \n\n\t \n"), 10).isEmpty());
    EXPECT_TRUE(TextChunker::chunks(QString(), 10).isEmpty());

    const QString fitting = QStringLiteral("Ten chars.");
    EXPECT_EQ(TextChunker::chunks(QStringLiteral("\n  ") + fitting + QStringLiteral("  \n\n"), 10),
              QStringList{fitting});
    // The asked-for count does not split a text that already fits once its outer blanks are
    // trimmed.
    EXPECT_EQ(TextChunker::chunks(QStringLiteral("\n  ") + fitting + QStringLiteral("  \n\n"), 10, 4),
              QStringList{fitting});
}

TEST(TextChunkerTest, ParagraphsThatFitAreNeverCutEvenWhenMorePartsAreAskedFor)
{
    const QString first = words(400);                           // 1999 characters
    const QString second = words(400, 3) + QStringLiteral("z"); // 1600
    // 1999 + 2 + 1600 is 3601 characters, too long for one part. Each paragraph fits on its own,
    // so two parts come back although four were asked for.
    const QStringList parts = TextChunker::chunks(first + QStringLiteral("\n\n") + second, 3000, 4);
    EXPECT_EQ(parts, (QStringList{first, second}));
}

TEST(TextChunkerTest, BalancesSentencesOfOneLongParagraphOverTheGreedyNumberOfParts)
{
    const QStringList all = sentences(70, 100);
    const QString paragraph = all.join(u' ');
    // Seventy sentences of 100 characters plus 69 blanks. The sizes below rest on this sum.
    ASSERT_EQ(characters(paragraph), 7069);

    // Asking for one part cannot undo the limit, so it gives the same result as not asking.
    for (const std::optional<qsizetype> asked : {std::optional<qsizetype>(), std::optional<qsizetype>(1)}) {
        const QStringList parts = TextChunker::chunks(paragraph, 3000, asked);
        ASSERT_EQ(parts.size(), 3);
        // Greedy filling would take 29 sentences (2928 characters), 29 and 12. The same three
        // parts are evened out to 24, 24 and 22.
        EXPECT_EQ(parts[0], all.mid(0, 24).join(u' '));
        EXPECT_EQ(parts[1], all.mid(24, 24).join(u' '));
        EXPECT_EQ(parts[2], all.mid(48).join(u' '));
        EXPECT_EQ(characters(parts[0]), 2423);
        EXPECT_EQ(characters(parts[1]), 2423);
        EXPECT_EQ(characters(parts[2]), 2221);
    }
}

TEST(TextChunkerTest, AskedForPartsSpreadParagraphsEvenlyWithoutCuttingThem)
{
    QStringList paragraphs;
    for (int i = 0; i < 6; ++i) {
        // 180 words give 899 characters, and the digit fills the last place while making each
        // paragraph different.
        paragraphs.append(words(180, 4).left(899) + QString::number(i)); // 900 characters
    }
    const QString text = paragraphs.join(QStringLiteral("\n\n"));

    // Greedy packing holds three paragraphs a part; four parts asked for give
    // the most even split the paragraphs allow.
    EXPECT_EQ(TextChunker::chunks(text, 3000).size(), 2);
    const QStringList parts = TextChunker::chunks(text, 3000, 4);
    // Three paragraphs take 2704 characters, hence two greedy parts. Here pairs of 1802 come back:
    // with six paragraphs in four parts one part would still hold two, so a fourth part could not
    // make the longest one shorter.
    ASSERT_EQ(parts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i], paragraphs[2 * i] + QStringLiteral("\n\n") + paragraphs[2 * i + 1]);
    }
}

TEST(TextChunkerTest, JoinsParagraphsWithABlankLineAndSentencesWithASpace)
{
    const QString text =
        QStringLiteral("One.\n\n\n\nTwo.\n\nA long first sentence here.   Then another one follows.");
    // The last paragraph has 53 characters and must be cut. Its first sentence joins the two short
    // paragraphs for 4 + 2 + 4 + 2 + 27 = 39 characters, just under the limit.
    EXPECT_EQ(TextChunker::chunks(text, 40),
              (QStringList{QStringLiteral("One.\n\nTwo.\n\nA long first sentence here."),
                           QStringLiteral("Then another one follows.")}));
}

TEST(TextChunkerTest, CutsAParagraphWithoutSentenceEndsBetweenWords)
{
    // Double blanks, a tab and no-break spaces all separate words, and each run becomes one blank
    // in the result.
    const QString text =
        QStringLiteral("alpha  beta\tgamma delta\u00A0\u00A0epsilon zeta eta theta iota kappa");
    const QStringList parts = TextChunker::chunks(text, 20);
    ASSERT_FALSE(parts.isEmpty());
    // Joining the parts again shows that no word was lost, split or reordered; where exactly the
    // cuts fall is left open.
    EXPECT_EQ(parts.join(u' '), QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa"));
    for (const QString& part : parts) {
        EXPECT_LE(characters(part), 20) << part.toStdString();
        EXPECT_FALSE(part.startsWith(u' ') || part.endsWith(u' '));
    }
}

TEST(TextChunkerTest, CutsAWordLongerThanAPartIntoFullPiecesAndARest)
{
    const QString word(7000, u'w');
    const QStringList parts = TextChunker::chunks(word, 3000);
    // Pieces of one long word are filled to the limit, not balanced as sentences are.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(characters(parts[0]), 3000);
    EXPECT_EQ(characters(parts[1]), 3000);
    EXPECT_EQ(characters(parts[2]), 1000);

    // The rest "gh" stays a piece of its own, and the word after it starts a new one.
    EXPECT_EQ(TextChunker::wordPieces(QStringLiteral("ab abcdefgh cd ef"), 3),
              (QStringList{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("def"),
                           QStringLiteral("gh"), QStringLiteral("cd"), QStringLiteral("ef")}));
    // Exactly five characters once the paragraph break has become a blank, so the limit itself
    // still fits.
    EXPECT_EQ(TextChunker::wordPieces(QStringLiteral("a b\n\nc"), 5), QStringList{QStringLiteral("a b c")});
}

TEST(TextChunkerTest, CountsAndCutsUserPerceivedCharacters)
{
    // A thumbs-up with a skin tone is one character of four UTF-16 units.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    QString emojiWord;
    for (int i = 0; i < 10; ++i) {
        emojiWord += thumb;
    }
    EXPECT_EQ(TextChunker::chunks(emojiWord, 10), QStringList{emojiWord});
    // Ten characters at four a part leave 4, 4 and 2; cutting by UTF-16 units would put one thumb
    // in each part.
    EXPECT_EQ(TextChunker::chunks(emojiWord, 4),
              (QStringList{thumb.repeated(4), thumb.repeated(4), thumb.repeated(2)}));

    const QString accented = QStringLiteral("e\u0301").repeated(5); // five decomposed é
    EXPECT_EQ(TextChunker::chunks(accented, 5), QStringList{accented});
    // Five characters in ten units fit a tail of five, so the text comes back whole and without an
    // ellipsis.
    EXPECT_EQ(TextChunker::tailContext(accented, 5), accented);
}

TEST(TextChunkerTest, TailContextStartsAtAWholeWordAfterAnEllipsis)
{
    const QString part = words(200); // 999 characters, words of four letters
    const QString tail = TextChunker::tailContext(part, 300);
    ASSERT_TRUE(tail.startsWith(QStringLiteral("…")));
    // Drops the ellipsis, which is one UTF-16 unit.
    const QString context = tail.sliced(1);
    ASSERT_TRUE(part.endsWith(context));
    EXPECT_LE(characters(context), 300);
    // The character just before the context must be a blank. The last 300 of the 999 characters
    // begin on one, so the context is 299 long.
    EXPECT_TRUE(part[part.size() - context.size() - 1].isSpace()) << "context starts inside a word";
    EXPECT_FALSE(context.front().isSpace());
    EXPECT_GT(characters(context), 290);

    // A part within the limit is returned unchanged, outer blanks included.
    const QString shortPart = QStringLiteral(" ") + words(40) + QStringLiteral(" ");
    EXPECT_EQ(TextChunker::tailContext(shortPart, 300), shortPart);

    // Without whitespace among the last characters they are kept whole.
    const QString oneWord(500, u'x');
    EXPECT_EQ(TextChunker::tailContext(oneWord, 300), QStringLiteral("…") + QString(300, u'x'));
}

} // namespace
