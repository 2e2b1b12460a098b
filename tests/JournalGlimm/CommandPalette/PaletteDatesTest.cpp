/*
 * Typed words and whole phrases go to the palette's date reader, and what comes back is compared
 * with tables of expected days and months. The word tests exercise splitting, years, day numbers
 * and names one at a time; the phrase tests then run the whole reader through a small helper.
 * Unless a test passes its own clock, the reader is told it is noon on one fixed Wednesday in
 * London, so relative words such as "yesterday" have one right answer. Expected matches are built
 * from the start of a day or month in London, except where a clock change makes the UTC instant
 * worth spelling out.
 */
#include "JournalGlimm/CommandPalette/PaletteDates.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using PaletteDates::Match;
using PaletteDates::NameHit;
using PaletteDates::NameMatch;

// Must stay above the calendar and the fixed clock below, which copy it as they are initialised in
// the order written.
const QTimeZone datesLondon("Europe/London");
const CalendarContext datesLondonCalendar{datesLondon, Qt::Monday};
// Wednesday 21 October 2026, noon in London (summer time).
const QDateTime wednesday(QDate(2026, 10, 21), QTime(12, 0), datesLondon);

// Midnight as London's clocks show it, not as UTC does: 21 October 2026 comes out as 23:00 UTC on
// the 20th, because summer time is still running.
QDateTime datesLondonDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), datesLondon);
}

// The defaults let a table row give nothing but its query. A test about another day or zone passes
// both clock and calendar, and the two should name the same zone.
QList<Match> parsed(const char* query, const QDateTime& now = wednesday,
                    const CalendarContext& calendar = datesLondonCalendar)
{
    return PaletteDates::parse(QString::fromUtf8(query), now, calendar);
}

// A strong match comes from words spelled out enough to be sure of: "monday" is strong, while
// "mon" and "mond" give the same day weakly.
Match day(int year, int month, int date, bool strong)
{
    return Match::day(datesLondonDay(year, month, date), strong);
}

// A month is carried as the start of its first day, so October 2026 is midnight on 1 October in
// London.
Match month(int year, int number, bool strong)
{
    return Match::month(datesLondonDay(year, number, 1), strong);
}

} // namespace

TEST(PaletteDatesTest, WordsAreFoldedSplitAndStrippedOfTrailingFullStops)
{
    // Commas, slashes and white space split words, while an apostrophe or backquote vanishes
    // without splitting, so "Jum'at" stays one word. A piece that is nothing but a full stop
    // leaves no empty word behind, as ",,/ ., Senin" shows.
    const std::pair<const char*, QStringList> cases[] = {
        {"Sat, 1/6", {"sat", "1", "6"}},
        {"  \t\n ", {}},
        {"Jum'at, 5.", {"jumat", "5"}},
        {"jum\u2019at `5`", {"jumat", "5"}},
        {"june 2024.", {"june", "2024"}},
        {"Jan. 3rd..", {"jan", "3rd"}},
        {",,/ ., Senin", {"senin"}},
        {"ÁGUSTUS", {"agustus"}},
        // Width folds away, so a full-width year typed in a phrase is a year.
        {"\uFF12\uFF10\uFF12\uFF14", {"2024"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PaletteDates::words(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(PaletteDatesTest, YearsAreFourASCIIDigitsFrom1900To2200)
{
    // The check is on the exact characters, so a sign, a space or a fifth digit refuses the word
    // even where a number parser would accept it. Full-width digits are refused here although
    // words() turns the same text into "2024": folding has to come first.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"2024", 2024},
        {"1900", 1900},
        {"2200", 2200},
        {"1899", std::nullopt},
        {"2201", std::nullopt},
        {"02024", std::nullopt},
        {"2024.", std::nullopt},
        {"+202", std::nullopt},
        {" 202", std::nullopt},
        {"", std::nullopt},
        {"\uFF12\uFF10\uFF12\uFF14", std::nullopt},
        {"\u0663\u0660\u0662\u0664", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(PaletteDates::year(QString::fromUtf8(word)), expected) << word;
    }
    // The year of "june 2024." survives its full stop.
    EXPECT_EQ(PaletteDates::year(PaletteDates::words("june 2024.").last()), 2024);
}

TEST(PaletteDatesTest, DayNumbersAreOneOrTwoDigitsWithAnOptionalEnding)
{
    // The ending need not suit its number, so "2st" is 2, but it must close the word, so "1st2" is
    // nothing. Values run from 1 to 31 without regard to a month; the phrase reader is what turns
    // down "31 feb".
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"5th", 5},
        {"05", 5},
        {"1st", 1},
        {"01", 1},
        {"22nd", 22},
        {"31", 31},
        {"2st", 2},
        {"3rd", 3},
        {"1st2", std::nullopt},
        {"st", std::nullopt},
        {"th", std::nullopt},
        {"0", std::nullopt},
        {"32", std::nullopt},
        {"100", std::nullopt},
        {"first", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"\u0663", std::nullopt},
        {"\uFF15", std::nullopt},
        {"5\u0301", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(PaletteDates::dayNumber(QString::fromUtf8(word)), expected) << word;
    }
}

TEST(PaletteDatesTest, NamesMatchFullNamesAndAbbreviationsBeforePrefixes)
{
    // Months count from 1 for January, with English and Indonesian names side by side. Two letters
    // are too few even when one month alone fits, as "ap" shows; "apri" is long enough to pass as
    // a prefix. "nope" reads as November through "nopember", which has the same spelling variation
    // as "pebruari".
    const std::pair<const char*, std::optional<NameHit>> months[] = {
        {"ma", std::nullopt},
        {"may", NameHit{5, NameMatch::full}},
        {"juni", NameHit{6, NameMatch::full}},
        {"ju", std::nullopt},
        {"jul", NameHit{7, NameMatch::abbreviation}},
        {"mar", NameHit{3, NameMatch::abbreviation}},
        {"apri", NameHit{4, NameMatch::prefix}},
        {"mei", NameHit{5, NameMatch::full}},
        {"agust", NameHit{8, NameMatch::prefix}},
        {"ap", std::nullopt},
        {"sept", NameHit{9, NameMatch::abbreviation}},
        {"pebruari", NameHit{2, NameMatch::full}},
        {"agt", NameHit{8, NameMatch::abbreviation}},
        {"nope", NameHit{11, NameMatch::prefix}},
        {"maret.", std::nullopt},
    };
    for (const auto& [word, expected] : months) {
        EXPECT_EQ(PaletteDates::name(QString::fromUtf8(word), PaletteDates::months()), expected) << word;
    }
    // Weekdays count from 1 for Sunday to 7 for Saturday, so "sen" for Monday is 2. This differs
    // from Qt's own numbering, where Monday is 1.
    const std::pair<const char*, std::optional<NameHit>> weekdays[] = {
        {"sen", NameHit{2, NameMatch::abbreviation}},
        {"jumat", NameHit{6, NameMatch::full}},
        {"ahad", NameHit{1, NameMatch::full}},
        {"satu", NameHit{7, NameMatch::prefix}},
        {"may", std::nullopt},
    };
    for (const auto& [word, expected] : weekdays) {
        EXPECT_EQ(PaletteDates::name(QString::fromUtf8(word), PaletteDates::weekdays()), expected) << word;
    }
}

TEST(PaletteDatesTest, HostileWordsReadAsNothingWithoutFailing)
{
    // Each word breaks one assumption a reader might make: a length that overflows an int, a NUL
    // after a digit, surrogates without their partners, an invisible direction mark before "5th",
    // and marks stacked between a digit and its ending.
    const QString hostile[] = {
        QString(10'000, u'1'),
        QStringLiteral("1") + QChar(u'\0'),
        QString(QChar(0xD800)) + QChar(0xD800),
        QStringLiteral("5") + QChar(0xDC00),
        QString::fromUtf8("\u202E5th"),
        QString::fromUtf8("3\u0301\u0301rd"),
    };
    for (const QString& word : hostile) {
        EXPECT_EQ(PaletteDates::dayNumber(word), std::nullopt);
        EXPECT_EQ(PaletteDates::year(word), std::nullopt);
        EXPECT_EQ(PaletteDates::name(word, PaletteDates::months()), std::nullopt);
        // Splitting may well return words for these inputs, so the check is limited to not
        // throwing. The cast drops the result on purpose.
        EXPECT_NO_THROW((void)PaletteDates::words(word));
    }
    // Three words are expected: the one with 12, the one with oct, and the lone surrogate. The
    // direction marks do not split anything, and the 10,000 slashes are separators that add no
    // empty words.
    const QString phrase = QString::fromUtf8("\u202E12 oct\u202C ") + QChar(0xD800) + QString(10'000, u'/');
    EXPECT_EQ(PaletteDates::words(phrase).size(), 3);
}

TEST(PaletteDatesTest, PhrasesReadAsTheDaysAndMonthsTheyName)
{
    // Without a year, a date is the latest one not after today: "25 dec" is in 2025 and "november"
    // is November 2025, while "wednesday" is today itself. A stated year may lie ahead, as in "25
    // dec 2027". A short month name beside a day number is still strong ("12 oct"), but an
    // unfinished one is not ("12 octo"). Impossible dates, a skip word alone and phrases of five
    // words give an empty list rather than a nearest guess.
    const std::pair<const char*, QList<Match>> cases[] = {
        {"today", {day(2026, 10, 21, true)}},
        {"hari ini", {day(2026, 10, 21, true)}},
        {"Hari  Ini", {day(2026, 10, 21, true)}},
        {"yesterday", {day(2026, 10, 20, true)}},
        {"kemarin", {day(2026, 10, 20, true)}},
        {"yest", {day(2026, 10, 20, false)}},
        {"hari", {day(2026, 10, 21, false)}},
        {"to", {}},
        {"monday", {day(2026, 10, 19, true)}},
        {"senin", {day(2026, 10, 19, true)}},
        {"wednesday", {day(2026, 10, 21, true)}},
        {"mon", {day(2026, 10, 19, false)}},
        {"mond", {day(2026, 10, 19, false)}},
        {"last mon", {day(2026, 10, 19, true)}},
        {"last senin", {day(2026, 10, 19, true)}},
        {"selasa", {day(2026, 10, 20, true)}},
        {"12 oct", {day(2026, 10, 12, true)}},
        {"oct 12", {day(2026, 10, 12, true)}},
        {"12th oct", {day(2026, 10, 12, true)}},
        {"12 octo", {day(2026, 10, 12, false)}},
        {"25 dec", {day(2025, 12, 25, true)}},
        {"25 dec 2027", {day(2027, 12, 25, true)}},
        {"31 feb", {}},
        {"29 feb 2028", {day(2028, 2, 29, true)}},
        {"selasa, 20 oktober 2026", {day(2026, 10, 20, true)}},
        {"Selasa, 20 Oktober", {day(2026, 10, 20, true)}},
        {"20 oktober 2026", {day(2026, 10, 20, true)}},
        {"october", {month(2026, 10, true)}},
        {"oktober 2026", {month(2026, 10, true)}},
        {"2026 oktober", {month(2026, 10, true)}},
        {"november", {month(2025, 11, true)}},
        {"nov", {month(2025, 11, false)}},
        {"oct 2026", {month(2026, 10, true)}},
        {"2026-10-12", {day(2026, 10, 12, true)}},
        {"2026-1-2", {day(2026, 1, 2, true)}},
        {"2027-01", {month(2027, 1, true)}},
        {"2026-13", {}},
        {"2026-02-30", {}},
        {"2026--12", {}},
        {"2026-10-12-1", {}},
        {"one two three four five", {}},
        {"12 oct 2026 x y", {}},
        {"last", {}},
        {"lalu", {}},
        {"", {}},
        {"garden", {}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(parsed(query), expected) << query;
    }
}

// A skip word means the weekday before today: "last friday" typed on a
// Friday is the Friday a week earlier, not today.
TEST(PaletteDatesTest, ASkipWordLooksBackOneToSevenDays)
{
    const QDateTime friday(QDate(2026, 10, 23), QTime(9, 0), datesLondon);
    // From Friday the 23rd the rows reach both ends of the range: "last thursday" is one day back,
    // the 22nd, and "last friday" is seven, the 16th. "last fri" is strong because the skip word
    // makes up for the abbreviation.
    const std::pair<const char*, QList<Match>> cases[] = {
        {"friday", {day(2026, 10, 23, true)}},        {"jumat", {day(2026, 10, 23, true)}},
        {"last friday", {day(2026, 10, 16, true)}},   {"jumat lalu", {day(2026, 10, 16, true)}},
        {"last fri", {day(2026, 10, 16, true)}},      {"last thursday", {day(2026, 10, 22, true)}},
        {"last saturday", {day(2026, 10, 17, true)}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(parsed(query, friday), expected) << query;
    }
}

TEST(PaletteDatesTest, DaysBeginWhenTheirClocksDo)
{
    // British summer time ends at 02:00 on Sunday 25 October 2026: that day
    // still begins at midnight summer time and lasts 25 hours.
    const QDateTime monday(QDate(2026, 10, 26), QTime(12, 0), datesLondon);
    // 23:00 UTC on the 24th is midnight summer time on the 25th. Taking 24 hours from Monday's
    // midnight would give 00:00 UTC on the 25th, an hour after Sunday began, so the reader has to
    // step by calendar day.
    const QDateTime sundayStart(QDate(2026, 10, 24), QTime(23, 0), QTimeZone::utc());
    EXPECT_EQ(parsed("yesterday", monday), QList<Match>{Match::day(sundayStart, true)});
    EXPECT_EQ(parsed("sunday", monday), QList<Match>{Match::day(sundayStart, true)});
    // Monday is already on winter time, so its midnight is the same in London and UTC. These
    // expected values are in UTC and others are in London time, so matches have to be equal by
    // instant.
    EXPECT_EQ(parsed("today", monday),
              QList<Match>{Match::day(QDateTime(QDate(2026, 10, 26), QTime(0, 0), QTimeZone::utc()), true)});

    // Santiago skips from midnight to 01:00 on Sunday 6 September 2026: the
    // day begins at 01:00.
    const QTimeZone santiago("America/Santiago");
    const CalendarContext santiagoCalendar{santiago, Qt::Monday};
    const QDateTime after(QDate(2026, 9, 7), QTime(12, 0), santiago);
    // Summer time in Santiago is three hours behind UTC, so the day's first moment, 01:00, is
    // 04:00 UTC. Midnight on that date does not exist there.
    const QDateTime skipped(QDate(2026, 9, 6), QTime(4, 0), QTimeZone::utc());
    // The same missing midnight is reached by three routes: counting back from today, an ISO date,
    // and a day with a month name.
    EXPECT_EQ(parsed("yesterday", after, santiagoCalendar), QList<Match>{Match::day(skipped, true)});
    EXPECT_EQ(parsed("2026-09-06", after, santiagoCalendar), QList<Match>{Match::day(skipped, true)});
    EXPECT_EQ(parsed("6 sep", after, santiagoCalendar), QList<Match>{Match::day(skipped, true)});
}

TEST(PaletteDatesTest, HostileQueriesReadAsNothingWithoutFailing)
{
    // Grows to 4,000 words, each pair of them a good date by itself, so reading just the start
    // would wrongly find 12 October.
    QString pasted;
    for (int n = 0; n < 2'000; ++n) {
        pasted += QStringLiteral("12 oct ");
    }
    const QString hostile[] = {
        pasted,
        QString(10'000, u'-'),
        QStringLiteral("2026-10-") + QChar(u'\0'),
        QString(QChar(0xD800)) + QStringLiteral(" oct"),
        QString::fromUtf8("\u202E12 oct"),
    };
    for (const QString& query : hostile) {
        EXPECT_NO_THROW((void)PaletteDates::parse(query, wednesday, datesLondonCalendar));
    }
    // The pasted text is the one query here whose result is pinned down; for the others it is
    // enough that parsing returns.
    EXPECT_TRUE(PaletteDates::parse(pasted, wednesday, datesLondonCalendar).isEmpty());
}

} // namespace jg
