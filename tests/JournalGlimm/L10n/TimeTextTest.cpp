/*
 * Runs the ways of writing a duration or a date through tables of input and expected text.
 * Durations arrive as seconds in a double, so negative, infinite, NaN and huge values belong to
 * the tables beside the ordinary ones. Dates start from fixed UTC instants and are mostly given
 * their locale and time zone outright, which keeps the expected text independent of the machine's
 * settings. The shared formatters come last and are checked against the interface locale instead.
 */
#include "JournalGlimm/L10n/TimeText.h"

#include "JournalGlimm/L10n/L10n.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>
#include <limits>

namespace jg {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

class TimeTextTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(TimeTextTest, TheClockCountsWholeSecondsWithHoursFromOneHourOn)
{
    // The fraction is cut, not rounded: 59.9 stays at 00:59, and 3661.5 is 3600 + 60 + 1 with the
    // half dropped, so 1:01:01. Values that are negative or not finite read as zero.
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {61, "01:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661.5, "1:01:01"},
        {36000, "10:00:00"},
        {-5, "00:00"},
        {-0.5, "00:00"},
        {infinity, "00:00"},
        {-infinity, "00:00"},
        {std::nan(""), "00:00"},
        // Huge finite values from a damaged entry stop at 100,000 hours.
        {1e300, "100000:00:00"},
        {-1e300, "00:00"},
        {std::numeric_limits<double>::max(), "100000:00:00"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TimeText::clock(testCase.seconds), testCase.expected) << testCase.seconds;
    }
}

TEST_F(TimeTextTest, TalkTimeIsWholeMinutesThenHoursAndMinutes)
{
    // Seconds round to the nearest minute before hours are split off: 89 gives 1, 90 gives 2, and
    // 3570 is 59.5 minutes, which rounds to 60 and so reads 1 h 00 m. Any talk at all counts as a
    // minute, so 10 seconds is 1 min while 0 stays 0 min.
    const struct {
        double seconds;
        const char* expected;
    } cases[] = {
        {10, "1 min"},      {89, "1 min"},       {90, "2 min"},           {3569, "59 min"},
        {3570, "1 h 00 m"}, {3600, "1 h 00 m"},  {5430, "1 h 31 m"},      {0, "0 min"},
        {-60, "0 min"},     {infinity, "0 min"}, {std::nan(""), "0 min"}, {1e300, "100000 h 00 m"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TimeText::talkTime(testCase.seconds), testCase.expected) << testCase.seconds;
    }
}

TEST_F(TimeTextTest, ASpokenDurationWritesUnitsOutAndDropsOnlyLeadingZeros)
{
    // Once a larger unit is present the smaller ones stay even at zero: 3603 is 3600 + 3 and keeps
    // its 0 minutes, and 60 keeps its 0 seconds. Zero itself still needs a unit and reads 0
    // seconds.
    const struct {
        double seconds;
        const char* locale;
        const char* expected;
    } cases[] = {
        {125, "en_US", "2 minutes, 5 seconds"},
        {5, "en_US", "5 seconds"},
        {0, "en_US", "0 seconds"},
        {60, "en_US", "1 minute, 0 seconds"},
        {3599.9, "en_US", "59 minutes, 59 seconds"},
        {3603, "en_US", "1 hour, 0 minutes, 3 seconds"},
        {7322, "en_US", "2 hours, 2 minutes, 2 seconds"},
        {-30, "en_US", "0 seconds"},
        {std::nan(""), "en_US", "0 seconds"},
        {125, "id_ID", "2 menit, 5 detik"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TimeText::spokenDuration(testCase.seconds, testCase.locale), testCase.expected)
            << testCase.seconds << " " << testCase.locale;
    }
    // Left out, the locale is that of the interface.
    EXPECT_EQ(TimeText::spokenDuration(125), TimeText::spokenDuration(125, L10n::localeId()));
}

TEST_F(TimeTextTest, AFullDateIsTheLocalesDayThenADotThenTheTime)
{
    const QDateTime date(QDate(2024, 3, 4), QTime(15, 5), QTimeZone::utc()); // a Monday
    const QTimeZone jakarta("Asia/Jakarta");                                 // 22:05 there
    // The Indonesian time has a colon here, although dateAndTime below writes the same locale with
    // a dot.
    const struct {
        const char* locale;
        const char* weekday;
        const char* month;
        const char* time;
    } cases[] = {
        {"en_GB", "Monday", "March", "22:05"},
        {"en_US", "Monday", "March", "10:05\u202fPM"},
        {"id_ID", "Senin", "Maret", "22:05"},
    };
    for (const auto& testCase : cases) {
        const QString text = TimeText::fullDate(date, testCase.locale, jakarta);
        SCOPED_TRACE(text.toStdString());
        const QStringList parts = text.split(QStringLiteral(" \u00B7 "));
        // Stops the test before first() and last() are read from a text that did not split in two.
        ASSERT_EQ(parts.size(), 2);
        const QString day = parts.first();
        EXPECT_TRUE(day.startsWith(testCase.weekday));
        EXPECT_TRUE(day.contains(testCase.month));
        EXPECT_TRUE(day.contains(QStringLiteral("4")));
        EXPECT_TRUE(day.endsWith(QStringLiteral("2024")));
        // Both sides have the narrow no-break space turned into a plain one, so either kind before
        // PM passes.
        EXPECT_EQ(QString(parts.last()).replace(QChar(0x202F), QLatin1Char(' ')),
                  QString::fromUtf8(testCase.time).replace(QChar(0x202F), QLatin1Char(' ')));
    }
    // British and Indonesian put the day before the month, American after.
    const auto dayBeforeMonth = [&](const char* locale, const char* month) {
        // The first 4 in the text is the day, since the year with its own 4 comes last.
        const QString text = TimeText::fullDate(date, locale, jakarta);
        return text.indexOf(QLatin1Char('4')) < text.indexOf(QLatin1String(month));
    };
    EXPECT_TRUE(dayBeforeMonth("en_GB", "March"));
    EXPECT_TRUE(dayBeforeMonth("id_ID", "Maret"));
    EXPECT_FALSE(dayBeforeMonth("en_US", "March"));
}

TEST_F(TimeTextTest, ADateAndTimeIsTheAbbreviatedDateAndTheShortTimeOfTheLocale)
{
    // Written out as ICU gives them: American English puts a narrow no-break
    // space before the day period, Indonesian separates hours and minutes
    // with a dot.
    const QDateTime date(QDate(2024, 1, 2), QTime(15, 4), QTimeZone::utc());
    const struct {
        const char* locale;
        const char16_t* expected;
    } cases[] = {
        {"en_US", u"Jan 2, 2024, 3:04\u202fPM"},
        {"en_GB", u"2 Jan 2024, 15:04"},
        {"id_ID", u"2 Jan 2024, 15.04"},
    };
    for (const auto& testCase : cases) {
        // The expected text is UTF-16 ending in a zero, so fromUtf16 needs no length.
        EXPECT_EQ(TimeText::dateAndTime(date, testCase.locale, QTimeZone::utc()),
                  QString::fromUtf16(testCase.expected))
            << testCase.locale;
    }
    // The wall clock of the zone given: 22:04 in Jakarta.
    EXPECT_EQ(TimeText::dateAndTime(date, QStringLiteral("en_GB"), QTimeZone("Asia/Jakarta")),
              QStringLiteral("2 Jan 2024, 22:04"));
}

TEST_F(TimeTextTest, TheSharedFormattersUseTheInterfaceLocale)
{
    EXPECT_EQ(TimeText::weekdayFormatter().pattern(), "EEEE");
    EXPECT_EQ(TimeText::weekdayFormatter().localeId(), L10n::localeId());
    // Twelve-hour and 24-hour patterns are both accepted, so the test does not depend on which of
    // the two is in use.
    EXPECT_TRUE(TimeText::timeFormatter().pattern() == "h:mm a" ||
                TimeText::timeFormatter().pattern() == "HH:mm");
    const QDateTime date(QDate(2024, 3, 4), QTime(15, 5), QTimeZone::utc());
    const QString monthYear = TimeText::monthYearFormatter().format(date, QTimeZone::utc());
    EXPECT_TRUE(monthYear.contains(QStringLiteral("March")) && monthYear.contains(QStringLiteral("2024")))
        << monthYear.toStdString();
}

} // namespace jg
