// Date phrases of questions: which period they name in the user's zone, how
// they are labelled for the prompt, and which words they take away.
#include "JournalCore/Ask/AskDates.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// Checks AskDates::parse by stating, for each question, the days, the label and the leftover words
// it should give. A table of phrase cases runs through one shared check, which turns the expected
// days into instants with the same calendar that the parser is given. The clock is a fixed
// argument in every test, so relative phrases have one right answer. Further tests cover a day
// without a midnight and input of odd content or great length.
struct PhraseCase {
    QString question;
    // Local dates of the period; none when the question names no period.
    std::optional<std::pair<QDate, QDate>> days;
    // Compared only when the question names a period.
    QString label;
    // The words left once the phrase is taken out, in lower case and without the punctuation
    // around them: "Minggu kemarin aku ke mana?" leaves "aku ke mana".
    QString remainder;
};

// The end is the day after the last one included, so a single day such as 13 March is from(13
// March, 14 March).
std::optional<std::pair<QDate, QDate>> from(QDate start, QDate end)
{
    return std::pair{start, end};
}

// The remainder is checked for every case, also when no period is found, since the question's
// words must then all stay.
void expectParsed(const PhraseCase& c, const QDateTime& now, const CalendarContext& calendar)
{
    SCOPED_TRACE(c.question.toStdString());
    const AskDates::Parsed parsed = AskDates::parse(c.question, now, calendar);
    EXPECT_EQ(parsed.remainder, c.remainder);
    // A mismatch leaves this helper before either optional is read below; the caller's loop still
    // goes on to the next case.
    ASSERT_EQ(parsed.range.has_value(), c.days.has_value());
    if (c.days) {
        EXPECT_EQ(parsed.range->interval.start, calendar.startOfDay(c.days->first));
        EXPECT_EQ(parsed.range->interval.end, calendar.startOfDay(c.days->second));
        EXPECT_EQ(parsed.range->label, c.label);
    }
}

} // namespace

TEST(AskDatesTest, FindsTheFirstPhraseOnAWednesdayInBerlin)
{
    const QTimeZone berlin("Europe/Berlin");
    // A Wednesday in the middle of both week and month, so that "this", "last" and "past" periods
    // all differ.
    const QDateTime now(QDate(2024, 3, 13), QTime(15, 0), berlin);
    const auto day = [](int year, int month, int d) {
        return QDate(year, month, d);
    };
    const auto lastWeek = from(day(2024, 3, 4), day(2024, 3, 11));
    // The seven days include today: 7 to 13 March, ending where 14 March starts.
    const auto past7 = from(day(2024, 3, 7), day(2024, 3, 14));
    const auto today = from(day(2024, 3, 13), day(2024, 3, 14));
    const auto yesterday = from(day(2024, 3, 12), day(2024, 3, 13));
    const PhraseCase cases[] = {
        {"what did I do last week", lastWeek, "last week", "what did i do"},
        {"Minggu kemarin aku ke mana?", lastWeek, "last week", "aku ke mana"},
        {"Last week?", lastWeek, "last week", ""},
        {"last, week", lastWeek, "last week", ""},
        {"previous week", lastWeek, "last week", ""},
        {"this week", from(day(2024, 3, 11), day(2024, 3, 18)), "this week", ""},
        {"pekan ini", from(day(2024, 3, 11), day(2024, 3, 18)), "this week", ""},
        {"past week", past7, "the past 7 days", ""},
        {"last 7 days", past7, "the past 7 days", ""},
        {"7 hari terakhir", past7, "the past 7 days", ""},
        {"last 1 day", today, "the past 1 days", ""},
        {"past month", from(day(2024, 2, 13), day(2024, 3, 14)), "the past 30 days", ""},
        {"last month", from(day(2024, 2, 1), day(2024, 3, 1)), "last month", ""},
        {"bulan kemarin", from(day(2024, 2, 1), day(2024, 3, 1)), "last month", ""},
        {"this month", from(day(2024, 3, 1), day(2024, 4, 1)), "this month", ""},
        {"last year", from(day(2023, 1, 1), day(2024, 1, 1)), "last year", ""},
        {"tahun ini", from(day(2024, 1, 1), day(2025, 1, 1)), "this year", ""},
        {"today", today, "today", ""},
        {"hari ini", today, "today", ""},
        {"yesterday", yesterday, "yesterday", ""},
        {"kemarin", yesterday, "yesterday", ""},
        {"yesterday and today", yesterday, "yesterday", "and today"},
        {"trip in december", from(day(2023, 12, 1), day(2024, 1, 1)), "December 2023", "trip in"},
        {"how was march", from(day(2024, 3, 1), day(2024, 4, 1)), "March 2024", "how was"},
        {"march 2022 was busy", from(day(2022, 3, 1), day(2022, 4, 1)), "March 2022", "was busy"},
        {"what happened in may", from(day(2023, 5, 1), day(2023, 6, 1)), "May 2023", "what happened in"},
        {"mei 2023", from(day(2023, 5, 1), day(2023, 6, 1)), "May 2023", ""},
        {"trip in jan 2024", from(day(2024, 1, 1), day(2024, 2, 1)), "January 2024", "trip in"},
        {"in 2023", from(day(2023, 1, 1), day(2024, 1, 1)), "2023", "in"},
        {"may I ask", std::nullopt, "", "may i ask"},
        {"march on", std::nullopt, "", "march on"},
        {"jan 2024", std::nullopt, "", "jan 2024"},
        {"2023 was good", std::nullopt, "", "2023 was good"},
        {"in 1850", std::nullopt, "", "in 1850"},
        {"previous year", std::nullopt, "", "previous year"},
        {"last 400 days", std::nullopt, "", "last 400 days"},
        {"last 367 days", std::nullopt, "", "last 367 days"},
        {"last 2 weeks", std::nullopt, "", "last 2 weeks"},
        {"last 99999999999999999999 days", std::nullopt, "", "last 99999999999999999999 days"},
        {u"last \u0667 days"_qs, std::nullopt, "", u"last \u0667 days"_qs},
        {"", std::nullopt, "", ""},
    };
    // Weeks are ISO weeks whichever weekday the user's calendar starts on.
    for (const Qt::DayOfWeek first : {Qt::Monday, Qt::Sunday}) {
        SCOPED_TRACE(first == Qt::Monday ? "weeks from Monday" : "weeks from Sunday");
        for (const PhraseCase& c : cases) {
            expectParsed(c, now, CalendarContext{berlin, first});
        }
    }
}

// Brazil skipped the midnight that began Sunday 4 November 2018: that day,
// and the week before, start at the first moment that existed.
TEST(AskDatesTest, DaysStartWhereTheirFirstMomentExists)
{
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // With weeks from Sunday, 4 November would open the current week; the last check below still
    // expects it to close the previous one.
    const CalendarContext calendar{saoPaulo, Qt::Sunday};
    const QDateTime now(QDate(2018, 11, 5), QTime(10, 0), saoPaulo);
    const AskDates::Parsed yesterday = AskDates::parse("yesterday", now, calendar);
    ASSERT_TRUE(yesterday.range);
    // Clocks went from 00:00 straight to 01:00, so this day starts at 01:00 and lasts 23 hours.
    EXPECT_EQ(yesterday.range->interval.start, QDateTime(QDate(2018, 11, 4), QTime(1, 0), saoPaulo));
    EXPECT_EQ(yesterday.range->interval.end, QDateTime(QDate(2018, 11, 5), QTime(0, 0), saoPaulo));

    expectParsed({"last week", from(QDate(2018, 10, 29), QDate(2018, 11, 5)), "last week", ""}, now,
                 calendar);
}

// Free text of any size and content gives a parse, never a failure.
TEST(AskDatesTest, OddQuestionsParseWithoutFailing)
{
    const CalendarContext calendar{QTimeZone("Europe/Berlin"), Qt::Monday};
    const QDateTime now(QDate(2024, 3, 13), QTime(15, 0), calendar.timeZone);
    // Holds a null character between "in" and the year, a lone surrogate, an emoji and a number of
    // forty digits. The _qs literal knows its own length, so the text does not end at the null
    // character.
    QString odd = u"in \0 2023 "_qs + QChar(0xD800) + u" 🎉 "_qs + QString(40, u'9') + u" hari terakhir"_qs;
    EXPECT_EQ(AskDates::parse(odd, now, calendar).range->label, "2023");
    // Forty digits fit no integer type, so the number must be refused rather than wrap round to
    // some small count of days.
    EXPECT_FALSE(AskDates::parse(QString(40, u'9') + " hari terakhir", now, calendar).range);
    // Over a million characters, with the only phrase at the very end, so the whole text has to be
    // searched.
    const QString huge = QString("lorem ipsum ").repeated(90'000) + "last week";
    EXPECT_EQ(AskDates::parse(huge, now, calendar).range->label, "last week");
    // Position 5 lies past the single word given; the match must come back empty instead of
    // reading beyond the list.
    EXPECT_FALSE(AskDates::match({"last"}, 5, now, calendar));
}

} // namespace jg
