// The user message of an Ask request: its fixed shape, the range and source
// blocks, dates in the context's zone and in English, and the sentence that
// picks the answer's language.
#include "JournalCore/Ask/AskPrompt.h"

#include "JournalCore/Ask/AskContext.h"
#include "JournalCore/Ask/AskLanguage.h"
#include "JournalCore/Ask/PromptDate.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace jg {

namespace {

// Checks the text that an AskContext turns into for the model, and the pieces it is made from. One
// sample context, with two sources and a date range, is compared as a whole message; other tests
// take a fresh copy and change a few fields to reach the empty and odd cases. Date writing, the
// choice of the answer's language and the fixed templates are then tested directly, without a
// context. Sample times are given as Berlin wall time but stored in UTC, so a message shows the
// right hours only if it converts them to the context's zone.
const QTimeZone berlin("Europe/Berlin");

// For example, 08:15 on 5 March becomes 07:15 UTC, and the prompt must print 08:15 again.
QDateTime inBerlin(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), berlin).toUTC();
}

AskContext lastWeekContext()
{
    // This source has neither mood nor tags, which the message shows as "none".
    AskSource run;
    run.number = 1;
    run.entryID = QStringLiteral("2024-03-05_081500_ab3cd");
    run.createdAt = inBerlin(3, 5, 8, 15);
    // Each line break becomes one space and the last is trimmed. The carriage return already has a
    // space after it, hence the two spaces in "run by  the river".
    run.title = QStringLiteral("Morning\nrun by\r the river\n");
    run.passage = QStringLiteral("Ran to the bridge and back.");

    // The passage is left unset, so the message says "(no text)" for this source.
    AskSource walk;
    walk.number = 2;
    walk.entryID = QStringLiteral("2024-03-09_174000_xk4mp");
    walk.createdAt = inBerlin(3, 9, 17, 40);
    walk.title = QStringLiteral("Walk");
    walk.mood = QStringLiteral("calm");
    walk.tags = {QStringLiteral("walk"), QStringLiteral("family")};

    AskContext context;
    context.question = QStringLiteral("  when did I last go for a run?\n");
    context.sources = {run, walk};
    // The range ends at the first moment of Monday 11 March, which is not part of it, so the
    // prompt names Sunday 10 March as the last day.
    context.range = AskDateRange{{inBerlin(3, 4, 0), inBerlin(3, 11, 0)}, QStringLiteral("last week")};
    context.totalEntries = 42;
    context.matchedKeywords = true;
    context.now = inBerlin(3, 13, 15);
    context.timeZone = berlin;
    return context;
}

} // namespace

TEST(AskPromptTest, TheUserMessageOfALastWeekQuestionReadsExactly)
{
    const QString expected =
        QStringLiteral("Today is Wed 13 Mar 2024.\n"
                       "The question is about last week: Mon 4 Mar 2024 to Sun 10 Mar 2024.\n"
                       "Journal entries (2 of 42, most relevant first):\n"
                       "\n"
                       "[#1] Tue 5 Mar 2024 08:15 \u00B7 Morning run by  the river\n"
                       "id: 2024-03-05_081500_ab3cd\n"
                       "mood: none \u00B7 tags: none\n"
                       "Ran to the bridge and back.\n"
                       "\n"
                       "[#2] Sat 9 Mar 2024 17:40 \u00B7 Walk\n"
                       "id: 2024-03-09_174000_xk4mp\n"
                       "mood: calm \u00B7 tags: walk, family\n"
                       "(no text)\n"
                       "\n"
                       "The question is in English. Answer in English.\n"
                       "Question: when did I last go for a run?");
    EXPECT_EQ(lastWeekContext().promptText(std::nullopt), expected);
}

TEST(AskPromptTest, WithoutSourcesOrRangeTheMessageKeepsItsShape)
{
    AskContext context = lastWeekContext();
    context.sources.clear();
    context.range.reset();
    // Without a range its line disappears altogether, while an empty source list leaves "(no
    // entries)" in its place.
    const QStringList lines = context.promptText(QStringLiteral("id")).split(u'\n');
    // Stops the test here if lines are missing, as the checks below index into the list.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Today is Wed 13 Mar 2024.");
    EXPECT_EQ(lines[1], "Journal entries (0 of 42, most relevant first):");
    EXPECT_EQ(lines[3], "(no entries)");
    EXPECT_EQ(lines[6], "Question: when did I last go for a run?");
}

TEST(AskPromptTest, ValuesAreFilledInOrderWithoutEscapingAndBlankPassagesStay)
{
    AskContext context = lastWeekContext();
    // The title goes in before the tags are filled, so a placeholder written in it is replaced
    // too: with no tags, "About {{tags}}" turns into "About none".
    context.sources[0].title = QStringLiteral("About {{tags}}");
    // A mood that is set but empty prints as nothing, unlike an unset one, which prints "none".
    context.sources[0].mood = QString();
    // Only an empty passage is replaced by "(no text)"; one of mere spaces is kept as it is.
    context.sources[0].passage = QStringLiteral("   ");
    const QString text = context.promptText(std::nullopt);
    EXPECT_TRUE(text.contains(QStringLiteral("\u00B7 About none\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("mood:  \u00B7 tags: none\n   \n"))) << text.toStdString();
}

TEST(AskPromptTest, DatesAreWrittenInTheGivenZoneWithEnglishNamesWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default, which is put back at the end
    // because it is shared by the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("id_ID")));
    // Auckland is 13 hours ahead on this date, so 20:30 on Sunday is 09:30 on Monday there: the
    // weekday and the day change with the zone.
    const QDateTime instant(QDate(2024, 3, 10), QTime(20, 30), QTimeZone::utc());
    const QTimeZone auckland("Pacific/Auckland");
    EXPECT_EQ(PromptDate::day(instant, QTimeZone::utc()), "Sun 10 Mar 2024");
    EXPECT_EQ(PromptDate::day(instant, auckland), "Mon 11 Mar 2024");
    EXPECT_EQ(PromptDate::dateTime(instant, auckland), "Mon 11 Mar 2024 09:30");
    EXPECT_EQ(PromptDate::dateTime(instant, QTimeZone::utc()), "Sun 10 Mar 2024 20:30");
    QLocale::setDefault(saved);
}

TEST(AskPromptTest, TheAnswerLanguageFollowsTheQuestionThenTheHint)
{
    const QString usuallyIndonesian =
        QStringLiteral("Answer in the language of the question (the author usually speaks Indonesian).");
    const QString plain = QStringLiteral("Answer in the language of the question.");
    // The guess looks at the question alone; the hint matters only when there is no guess. "aku
    // the" has one word of each language and so gives none, while a single Indonesian word does
    // not outweigh an English question. The hint is read by its language part in any case, so
    // "ID_id" works like "id", and "fr" leaves the plain sentence.
    const struct {
        const char* question;
        std::optional<QString> hint;
        std::optional<QString> guess;
        QString instruction;
    } cases[] = {
        {"kapan terakhir aku ke pantai", QStringLiteral("en"), QStringLiteral("id"),
         QStringLiteral("The question is in Indonesian. Answer in Indonesian.")},
        {"when did I last go to the beach", QStringLiteral("id"), QStringLiteral("en"),
         QStringLiteral("The question is in English. Answer in English.")},
        {"WHEN did I... kapan?!", std::nullopt, QStringLiteral("en"),
         QStringLiteral("The question is in English. Answer in English.")},
        {"Budi", QStringLiteral("id"), std::nullopt, usuallyIndonesian},
        {"Budi", QStringLiteral("ID_id"), std::nullopt, usuallyIndonesian},
        {"Budi", QStringLiteral("fr"), std::nullopt, plain},
        {"Budi", std::nullopt, std::nullopt, plain},
        {"aku the", std::nullopt, std::nullopt, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(AskLanguage::guess(QString::fromUtf8(c.question)), c.guess);
        EXPECT_EQ(AskLanguage::instruction(QString::fromUtf8(c.question), c.hint), c.instruction);
    }
}

TEST(AskPromptTest, TheFixedTextsHaveTheirLinesAndNoFinalLineFeed)
{
    // Line feeds are counted, not lines: with none at the end, 7 of them make eight lines.
    EXPECT_EQ(AskPrompt::system().count(u'\n'), 7);
    EXPECT_EQ(AskPrompt::userTemplate().count(u'\n'), 6);
    EXPECT_EQ(AskPrompt::sourceTemplate().count(u'\n'), 3);
    // Pointers avoid copying the texts; taking these addresses works because the functions return
    // references.
    for (const QString* text :
         {&AskPrompt::system(), &AskPrompt::userTemplate(), &AskPrompt::sourceTemplate()}) {
        EXPECT_FALSE(text->endsWith(u'\n'));
    }
    EXPECT_TRUE(AskPrompt::system().startsWith(
        QLatin1String("You answer questions about the author's own journal.")));
    EXPECT_TRUE(AskPrompt::system().endsWith(QLatin1String("Plain text only.")));
}

} // namespace jg
