/*
 * Pins down the text shown for durations, days, months, clock times and untitled entries, by
 * comparing exact strings in English, Indonesian and a few other locales. Instants are built by
 * at() from a wall-clock time and a zone, while the code under test is handed its own zone, which
 * decides the date, year and hour that appear in the text. The larger tests walk a table and print
 * the failing row's input. The last tests build entries through entryWith(), whose fixed creation
 * time becomes the title once title and words are both blank.
 */
#include "JournalCore/Entries/Formatting.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QRegularExpression>

namespace jg {

namespace {

// The named zones are looked up in the time-zone database, and QTimeZone is invalid for an ID it
// cannot find, so the expectations below depend on that data being present.
const QTimeZone jakartaZone("Asia/Jakarta"); // UTC+7 all year
const QTimeZone berlinZone("Europe/Berlin"); // clocks go forward on 31 March 2024
const QTimeZone utcZone = QTimeZone::utc();

// The numbers are the wall clock of the zone, with seconds at zero. The same numbers in two zones
// are therefore different instants: 10:00 on 5 March is 03:00 UTC when built with jakartaZone and
// 10:00 UTC with utcZone.
QDateTime at(int year, int month, int day, int hour, int minute, const QTimeZone& zone)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), zone);
}

} // namespace

// Rounding has to come before the split into hours and minutes: 3599.5 becomes 3600 and prints
// "1:00:00", where splitting first could give "59:60". Hours are not wrapped into days or padded,
// so 36123 = 10 * 3600 + 2 * 60 + 3 gives "10:02:03". Negative, infinite and NaN input all print
// as "0:00".
TEST(FormattingTest, DurationsRoundToWholeSecondsAndGainHoursFromOneHourOn)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "0:00"},           {0.5, "0:01"}, // half away from zero
        {7, "0:07"},           {59.4, "0:59"},
        {59.5, "1:00"},        {65, "1:05"},
        {3599, "59:59"},       {3599.4, "59:59"},
        {3599.5, "1:00:00"},   {36123, "10:02:03"},
        {360000, "100:00:00"}, {1e12, "277777777:46:40"},
        {-0.4, "0:00"},        {-0.5, "0:00"},
        {-3, "0:00"},          {-infinity, "0:00"},
        {infinity, "0:00"},    {std::nan(""), "0:00"},
    };
    for (const auto& testCase : cases) {
        // The input is streamed into the message because the assertion's own text shows just the
        // two strings, and several rows share the expected "0:00".
        EXPECT_EQ(DurationFormat::shortText(testCase.seconds), QString::fromLatin1(testCase.expected))
            << testCase.seconds;
    }
}

// The largest double is about 1.8e308 seconds, far beyond a 64-bit integer, so a conversion to an
// integer type would overflow. The digits are not compared, only the shape of the text.
TEST(FormattingTest, LargestFiniteDurationStillPrintsHoursMinutesAndSeconds)
{
    const QString text = DurationFormat::shortText(std::numeric_limits<double>::max());
    // The anchors make the whole text match: hours of two or more digits without a leading zero,
    // then minutes and seconds from 00 to 59. A sign, an exponent or "inf" would fail.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]+:[0-5][0-9]:[0-5][0-9]$").match(text).hasMatch())
        << text.toStdString();
}

// The language part alone decides, in either case and with "_" or "-" before the region. "in" is
// the older code for "id".
TEST(FormattingTest, OnlyIdentifiersOfTheIndonesianLanguageCountAsIndonesian)
{
    for (const char* identifier : {"id", "ID", "in", "id_ID", "id-ID", "in_ID", "IN-id"}) {
        EXPECT_TRUE(DayLabel::isIndonesian(QString::fromLatin1(identifier))) << identifier;
    }
    // These come close without qualifying: "en_ID" and "ms_ID" have ID only as the region, and
    // "idx", "ind" and "indonesian" merely start with the right letters, so a plain prefix test
    // would be wrong.
    for (const char* identifier :
         {"en_ID", "en-ID", "ms_ID", "idx", "ind", "indonesian", "", "en_US", "de_DE"}) {
        EXPECT_FALSE(DayLabel::isIndonesian(QString::fromLatin1(identifier))) << identifier;
    }
}

// The year appears only when it differs from the reference's year: 1 January 2024 is "Mon 1 Jan",
// while 31 December 2023, one day earlier, carries 2023. Dates after the reference follow the same
// rule, and there is no word for tomorrow. Indonesian also differs in layout, with a comma after
// the weekday.
TEST(FormattingTest, DayLabelsNameTodayYesterdayAndOtherDaysInBothLanguages)
{
    const QDateTime reference = at(2024, 3, 5, 10, 0, jakartaZone);
    const struct {
        QDateTime date;
        const char* english;
        const char* indonesian;
    } cases[] = {
        {at(2024, 3, 5, 0, 5, jakartaZone), "Today", "Hari ini"},
        {at(2024, 3, 5, 23, 59, jakartaZone), "Today", "Hari ini"}, // later the same day
        {at(2024, 3, 4, 23, 59, jakartaZone), "Yesterday", "Kemarin"},
        {at(2024, 3, 3, 12, 0, jakartaZone), "Sun 3 Mar", "Minggu, 3 Mar"},
        {at(2024, 3, 6, 12, 0, jakartaZone), "Wed 6 Mar", "Rabu, 6 Mar"}, // tomorrow is just a day
        {at(2024, 1, 1, 0, 0, jakartaZone), "Mon 1 Jan", "Senin, 1 Jan"},
        {at(2023, 12, 31, 23, 0, jakartaZone), "Sun 31 Dec 2023", "Minggu, 31 Des 2023"},
        {at(2025, 8, 17, 9, 0, jakartaZone), "Sun 17 Aug 2025", "Minggu, 17 Agu 2025"},
    };
    for (const auto& testCase : cases) {
        // Used just for the failure message, so that a failing row can be told from the others.
        const QString when = testCase.date.toString(Qt::ISODate);
        EXPECT_EQ(DayLabel::label(testCase.date, reference, jakartaZone, "en_US"),
                  QString::fromUtf8(testCase.english))
            << when.toStdString();
        EXPECT_EQ(DayLabel::label(testCase.date, reference, jakartaZone, "id_ID"),
                  QString::fromUtf8(testCase.indonesian))
            << when.toStdString();
    }
}

// Label language and isIndonesian() have to agree, so this repeats a few identifiers from that
// test through label(). With "en_ID" the region is Indonesia but the words stay English.
TEST(FormattingTest, DayLabelLanguageFollowsTheIdentifierRule)
{
    const QDateTime reference = at(2024, 3, 5, 10, 0, jakartaZone);
    const QDateTime yesterday = at(2024, 3, 4, 10, 0, jakartaZone);
    EXPECT_EQ(DayLabel::label(yesterday, reference, jakartaZone, "in"), "Kemarin");
    EXPECT_EQ(DayLabel::label(yesterday, reference, jakartaZone, "id-ID"), "Kemarin");
    EXPECT_EQ(DayLabel::label(yesterday, reference, jakartaZone, "id"), "Kemarin");
    EXPECT_EQ(DayLabel::label(yesterday, reference, jakartaZone, "en_ID"), "Yesterday");
    // The legacy code still reaches Indonesian names for the weekday.
    EXPECT_EQ(DayLabel::label(at(2024, 3, 1, 10, 0, jakartaZone), reference, jakartaZone, "in"),
              "Jumat, 1 Mar");
}

// The label depends on the number of calendar dates between the two instants, not on elapsed
// hours. From 00:20 on 4 March to 00:10 on 5 March is 23 h 50 min and gives "Yesterday"; from
// 23:59 on 30 March to 00:30 on 1 April in Berlin is only 23 h 31 min, because an hour is skipped,
// yet it is two dates back and gives the full label.
TEST(FormattingTest, DaysChangeAtTheCalendarsMidnightNotAfterTwentyFourHours)
{
    const struct {
        QDateTime date;
        QDateTime reference;
        // A reference, bound to one of the zone constants at the top, which outlive the table.
        const QTimeZone& zone;
        const char* expected;
    } cases[] = {
        // Twenty minutes before a reference just after midnight is yesterday.
        {at(2024, 3, 4, 23, 50, jakartaZone), at(2024, 3, 5, 0, 10, jakartaZone), jakartaZone, "Yesterday"},
        // Almost a whole day earlier is still yesterday.
        {at(2024, 3, 4, 0, 20, jakartaZone), at(2024, 3, 5, 0, 10, jakartaZone), jakartaZone, "Yesterday"},
        // Just over a day earlier is two days ago.
        {at(2024, 3, 3, 23, 50, jakartaZone), at(2024, 3, 5, 0, 10, jakartaZone), jakartaZone, "Sun 3 Mar"},
        // Nearly a day apart on the same date is today.
        {at(2024, 3, 5, 0, 10, jakartaZone), at(2024, 3, 5, 23, 50, jakartaZone), jakartaZone, "Today"},
        // Across the new year.
        {at(2023, 12, 31, 23, 0, jakartaZone), at(2024, 1, 1, 0, 30, jakartaZone), jakartaZone, "Yesterday"},
        {at(2023, 12, 30, 23, 0, jakartaZone), at(2024, 1, 1, 0, 30, jakartaZone), jakartaZone,
         "Sat 30 Dec 2023"},
        // The spring-forward day has 23 hours: midnight to midnight is still yesterday.
        {at(2024, 3, 31, 0, 30, berlinZone), at(2024, 4, 1, 0, 30, berlinZone), berlinZone, "Yesterday"},
        {at(2024, 3, 30, 23, 59, berlinZone), at(2024, 4, 1, 0, 30, berlinZone), berlinZone, "Sat 30 Mar"},
        // The autumn day has 25 hours: 24 hours after its start is still that day.
        {at(2024, 10, 27, 0, 30, berlinZone), at(2024, 10, 27, 23, 30, berlinZone), berlinZone, "Today"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DayLabel::label(testCase.date, testCase.reference, testCase.zone, "en_US"),
                  QString::fromLatin1(testCase.expected))
            << testCase.date.toString(Qt::ISODate).toStdString();
    }
}

// Both instants must be converted to the given zone before their dates and years are compared.
// Reading either one in the zone it was built with would give the UTC answer for Jakarta too.
TEST(FormattingTest, DayAndYearAreJudgedInTheCalendarsTimeZone)
{
    // 20:00 UTC on 31 December is 03:00 on 1 January in Jakarta.
    const QDateTime lateOnNewYearsEve = at(2023, 12, 31, 20, 0, utcZone);
    // This is 17:00 on 5 March in Jakarta, the same date as in UTC, so the two results below
    // differ only through the conversion of the other instant.
    const QDateTime reference = at(2024, 3, 5, 10, 0, utcZone);
    EXPECT_EQ(DayLabel::label(lateOnNewYearsEve, reference, jakartaZone, "en_US"), "Mon 1 Jan");
    EXPECT_EQ(DayLabel::label(lateOnNewYearsEve, reference, utcZone, "en_US"), "Sun 31 Dec 2023");

    // The same two instants are one day in UTC and two days in Jakarta.
    const QDateTime evening = at(2024, 3, 4, 16, 0, utcZone);      // 23:00 in Jakarta
    // In UTC the pair falls on 4 and 5 March, hence "Kemarin". In Jakarta it falls on 4 and 6
    // March, hence the full label, although the instants are just 25 h 30 min apart.
    const QDateTime nextEvening = at(2024, 3, 5, 17, 30, utcZone); // 00:30 on 6 March in Jakarta
    EXPECT_EQ(DayLabel::label(evening, nextEvening, utcZone, "id_ID"), "Kemarin");
    EXPECT_EQ(DayLabel::label(evening, nextEvening, jakartaZone, "id_ID"), "Senin, 4 Mar");
}

// Month and year are taken after conversion to the zone: 20:00 UTC on 29 February is 03:00 on 1
// March in Jakarta, and 18:00 UTC on 31 December is already 01:00 in the next year. In Russian a
// month inside a date takes another form, "марта", which would be wrong in a title.
TEST(FormattingTest, MonthTitlesUseTheStandAloneMonthNameAndTheYear)
{
    const struct {
        QDateTime date;
        const QTimeZone& zone;
        const char* locale;
        const char* expected;
    } cases[] = {
        {at(2024, 3, 5, 10, 0, jakartaZone), jakartaZone, "en_US", "March 2024"},
        {at(2024, 3, 5, 10, 0, jakartaZone), jakartaZone, "id_ID", "Maret 2024"},
        {at(2024, 8, 17, 10, 0, jakartaZone), jakartaZone, "in", "Agustus 2024"},
        // Russian shows the difference between stand-alone and in-date forms.
        {at(2024, 3, 5, 10, 0, jakartaZone), jakartaZone, "ru_RU", "март 2024"},
        // The month and the year change at the calendar's midnight.
        {at(2024, 2, 29, 20, 0, utcZone), jakartaZone, "id_ID", "Maret 2024"},
        {at(2024, 2, 29, 20, 0, utcZone), utcZone, "id_ID", "Februari 2024"},
        {at(2023, 12, 31, 18, 0, utcZone), jakartaZone, "en_US", "January 2024"},
        {at(2023, 12, 31, 18, 0, utcZone), utcZone, "en_US", "December 2023"},
    };
    for (const auto& testCase : cases) {
        // The expected text is read as UTF-8 because of the Cyrillic row; fromLatin1 would turn
        // its bytes into separate characters.
        EXPECT_EQ(MonthLabel::label(testCase.date, testCase.zone, QString::fromLatin1(testCase.locale)),
                  QString::fromUtf8(testCase.expected))
            << testCase.locale << " " << testCase.date.toString(Qt::ISODate).toStdString();
    }
}

// The three instants cover a morning hour, an hour past noon and the hour after midnight, which is
// 12 on a 12-hour clock and 00 on a 24-hour one. The region matters as well as the language: en_US
// and en_GB give different cycles.
TEST(FormattingTest, ClockTimeFollowsTheLocalesOwnHourCycle)
{
    const QDateTime morning = at(2024, 3, 5, 2, 5, utcZone);         // 09:05 in Jakarta
    const QDateTime evening = at(2024, 3, 5, 14, 5, utcZone);        // 21:05 in Jakarta
    const QDateTime afterMidnight = at(2024, 3, 4, 17, 30, utcZone); // 00:30 in Jakarta
    const struct {
        const char* locale;
        const char* morning;
        const char* evening;
        const char* afterMidnight;
    } cases[] = {
        {"en_US", "9:05 AM", "9:05 PM", "12:30 AM"}, {"id_ID", "09:05", "21:05", "00:30"},
        {"in", "09:05", "21:05", "00:30"},           {"en_GB", "09:05", "21:05", "00:30"},
        {"de_DE", "09:05", "21:05", "00:30"}, // its hour format carries a quoted "Uhr"
    };
    for (const auto& testCase : cases) {
        const QString locale = QString::fromLatin1(testCase.locale);
        // The expected "9:05 AM" has an ordinary space. Newer locale data puts a narrow no-break
        // space there, which would not compare equal.
        EXPECT_EQ(ClockTime::string(morning, locale, jakartaZone), QString::fromLatin1(testCase.morning))
            << testCase.locale;
        EXPECT_EQ(ClockTime::string(evening, locale, jakartaZone), QString::fromLatin1(testCase.evening))
            << testCase.locale;
        EXPECT_EQ(ClockTime::string(afterMidnight, locale, jakartaZone),
                  QString::fromLatin1(testCase.afterMidnight))
            << testCase.locale;
    }
}

TEST(FormattingTest, ClockTimeReadsTheWallClockOfTheGivenZone)
{
    const QDateTime instant = at(2024, 3, 5, 2, 5, utcZone);
    EXPECT_EQ(ClockTime::string(instant, "id_ID", utcZone), "02:05");
    // Offsets are given in seconds. Five hours before 02:05 is 21:05 on the previous day, and the
    // text shows the time without a hint of the date change.
    EXPECT_EQ(ClockTime::string(instant, "id_ID", QTimeZone(-5 * 3600)), "21:05");
    // The offset of 5 h 45 min checks that minutes are shifted too: 02:05 becomes 07:50.
    EXPECT_EQ(ClockTime::string(instant, "en_US", QTimeZone(5 * 3600 + 45 * 60)), "7:50 AM");
    // Summer time in Berlin is two hours ahead of UTC.
    EXPECT_EQ(ClockTime::string(at(2024, 7, 1, 7, 0, utcZone), "de_DE", berlinZone), "09:00");
}

// A default-constructed QDateTime is invalid. For day labels it is enough that either the date or
// the reference is invalid. QString() compares equal to an empty string, so these checks do not
// tell a null result from an empty one.
TEST(FormattingTest, InvalidDatesFormatAsEmptyText)
{
    const QDateTime invalid;
    const QDateTime reference = at(2024, 3, 5, 10, 0, jakartaZone);
    EXPECT_EQ(DayLabel::label(invalid, reference, jakartaZone, "en_US"), QString());
    EXPECT_EQ(DayLabel::label(reference, invalid, jakartaZone, "en_US"), QString());
    EXPECT_EQ(MonthLabel::label(invalid, jakartaZone, "en_US"), QString());
    EXPECT_EQ(ClockTime::string(invalid, "en_US", jakartaZone), QString());
}

namespace {

// The creation time is fixed at 02:05 UTC, which is 09:05 in Jakarta; the title tests below rely
// on both readings. A tidy text of nullopt means there is none, while a blank one is present but
// has no words.
Entry entryWith(const QString& title, const QString& raw, const std::optional<QString>& tidy)
{
    Entry entry;
    entry.id = "2024-03-05_090500_abcde";
    entry.createdAt = at(2024, 3, 5, 2, 5, utcZone);
    entry.updatedAt = entry.createdAt;
    entry.title = title;
    entry.transcript.raw = raw;
    entry.transcript.tidy = tidy;
    return entry;
}

} // namespace

// Words are separated by runs of whitespace and joined again with single spaces, so the
// indentation and triple space vanish and the count stops at "six". With words available, the
// locale makes no difference.
TEST(FormattingTest, FallbackTitleTakesTheFirstSixWordsOfTheDisplayText)
{
    const Entry spaced = entryWith("", "  One two three   four five six seven\nEight", std::nullopt);
    EXPECT_EQ(EntryID::fallbackTitle(spaced, "en_US", jakartaZone), "One two three four five six");
    EXPECT_EQ(EntryID::fallbackTitle(spaced, "id_ID", jakartaZone), "One two three four five six");

    // A tidy text of whitespace alone must not hide the raw words.
    const Entry blankTidy = entryWith("", "Pagi ini hujan", QString(" \n "));
    EXPECT_EQ(EntryID::fallbackTitle(blankTidy, "id_ID", jakartaZone), "Pagi ini hujan");

    // When both texts have words the tidy one wins, and its punctuation is kept.
    const Entry tidied = entryWith("", "raw words", QString("Tidy words."));
    EXPECT_EQ(EntryID::fallbackTitle(tidied, "en_US", jakartaZone), "Tidy words.");
}

// The time of day is the last resort, reached when tidy and raw text both lack words. It follows
// the locale's hour cycle and the zone passed in.
TEST(FormattingTest, EntryWithoutTitleOrWordsShowsItsTimeOfDayInTheLocale)
{
    const Entry empty = entryWith("", "", std::nullopt);
    EXPECT_EQ(EntryID::fallbackTitle(empty, "en_US", jakartaZone), "9:05 AM");
    EXPECT_EQ(EntryID::fallbackTitle(empty, "id_ID", jakartaZone), "09:05");

    // Title, raw and tidy text are present here but hold whitespace alone, so displayTitle() has
    // to pass over all three before it uses the creation time.
    const Entry blank = entryWith("  ", " \n\t ", QString(" "));
    EXPECT_EQ(displayTitle(blank, "en_US", jakartaZone), "9:05 AM");
    EXPECT_EQ(displayTitle(blank, "id_ID", utcZone), "02:05");

    // Without a zone the system's current one is used.
    EXPECT_EQ(displayTitle(blank, "id_ID"),
              ClockTime::string(blank.createdAt, "id_ID", QTimeZone::systemTimeZone()));
}

// The order is title, then words, then time. A title is trimmed at both ends before the check, so
// " \n " counts as missing.
TEST(FormattingTest, DisplayTitlePrefersTheTrimmedTitle)
{
    EXPECT_EQ(displayTitle(entryWith("  Morning walk\n", "words here", std::nullopt), "id_ID", jakartaZone),
              "Morning walk");
    EXPECT_EQ(displayTitle(entryWith(" \n ", "words here", std::nullopt), "id_ID", jakartaZone),
              "words here");
}

} // namespace jg
