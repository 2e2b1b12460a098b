#include "JournalCore/Entries/ISO8601.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QTimeZone>
#include <thread>
#include <vector>

namespace jg {
namespace {

QDateTime utc(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

QDateTime parsedUtc(const char* text)
{
    const auto instant = ISO8601::fastDate(QString::fromLatin1(text));
    EXPECT_TRUE(instant.has_value()) << text;
    return instant.value_or(QDateTime());
}

} // namespace

TEST(ISO8601Test, FastPathCoversExactlyTheYears1900To9999)
{
    const qint64 first = -2'208'988'800'000; // 1900-01-01T00:00:00.000Z
    const qint64 last = 253'402'300'799'999; // 9999-12-31T23:59:59.999Z

    EXPECT_EQ(ISO8601::fastString(utc(first)), QStringLiteral("1900-01-01T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::fastString(utc(last)), QStringLiteral("9999-12-31T23:59:59.999Z"));
    EXPECT_FALSE(ISO8601::fastString(utc(first - 1)).has_value());
    EXPECT_FALSE(ISO8601::fastString(utc(last + 1)).has_value());

    // Beyond the ends the formatter writes the same layout, still UTC with milliseconds.
    EXPECT_EQ(ISO8601::string(utc(first - 1)), QStringLiteral("1899-12-31T23:59:59.999Z"));
    EXPECT_EQ(ISO8601::string(utc(last + 1)), QStringLiteral("10000-01-01T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::date(QStringLiteral("1899-12-31T23:59:59.999Z")), utc(first - 1));
}

TEST(ISO8601Test, InstantsBefore1970FloorToTheEarlierMillisecond)
{
    EXPECT_EQ(ISO8601::string(utc(-1)), QStringLiteral("1969-12-31T23:59:59.999Z"));
    EXPECT_EQ(ISO8601::string(utc(-86'400'000)), QStringLiteral("1969-12-31T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::string(utc(0)), QStringLiteral("1970-01-01T00:00:00.000Z"));
}

TEST(ISO8601Test, FractionalSecondsRoundToTheNearestMillisecondHalvesUp)
{
    // Binary-exact fractions, so the table tests the rounding and not the float.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.00075, "1970-01-01T00:00:00.001Z"},  {0.00025, "1970-01-01T00:00:00.000Z"},
        {0.0005, "1970-01-01T00:00:00.001Z"},   {-0.00025, "1970-01-01T00:00:00.000Z"},
        {-0.00075, "1969-12-31T23:59:59.999Z"}, {1709648553.9375, "2024-03-05T14:22:33.938Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ISO8601::fastString(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    EXPECT_FALSE(ISO8601::fastString(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(ISO8601::fastString(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(ISO8601::fastString(1e300).has_value());
}

TEST(ISO8601Test, FastPathReadsItsFourLayoutsAndHonoursOffsets)
{
    const QDateTime noon = parsedUtc("2024-02-29T12:00:00Z");
    EXPECT_EQ(noon, QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(parsedUtc("2024-02-29T12:00:00.250Z"), noon.addMSecs(250));
    EXPECT_EQ(parsedUtc("2024-02-29T14:00:00+02:00"), noon);
    EXPECT_EQ(parsedUtc("2024-02-29T10:00:00.000-02:00"), noon);
    EXPECT_EQ(parsedUtc("2000-02-29T00:00:00Z"), QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(parsedUtc("2024-01-01T00:30:00+23:59"), QDateTime(QDate(2023, 12, 31), QTime(0, 31), Qt::UTC));
    EXPECT_EQ(ISO8601::fastDate(QByteArrayView("2024-02-29T12:00:00Z")), noon);
}

TEST(ISO8601Test, FastPathRejectsEverythingElseAndTheFormatterDecides)
{
    // Each text is refused by the fast path. The fallback reads RFC 3339
    // (any number of fraction digits, lower-case "z") and ISO offsets without
    // a colon, but never an impossible date or time, and nothing without a zone.
    const struct {
        const char* text;
        const char* readByFallback; // as written back, or nullptr
    } cases[] = {
        {"2023-02-29T12:00:00Z", nullptr},      // not a leap year
        {"1900-02-29T12:00:00Z", nullptr},      // divisible by 100, not by 400
        {"2024-04-31T12:00:00Z", nullptr},      // April has 30 days
        {"2024-01-01T24:00:00Z", nullptr},      // hour 24
        {"2024-01-01T12:00:60Z", nullptr},      // leap second
        {"2024-01-01 12:00:00Z", nullptr},      // space for "T"
        {"2024-01-01t12:00:00Z", nullptr},      // lower-case "t"
        {"2024-01-01T12:00:00+24:00", nullptr}, // offset hours
        {"2024-01-01T12:00:00", nullptr},       // no zone
        {"2024-01-01T12:00:00.123", nullptr},   // fraction but no zone
        {"2024-01-01", nullptr},
        {"", nullptr},
        {"2024-01-01T12:00:00ZZ", nullptr},
        {"２０２４-01-01T12:00:00Z", nullptr}, // full-width digits
        {"2024-01-01T12:00:00.Z", nullptr},    // a dot without digits
        {"2024-01-01T12:00.5:00Z", nullptr},   // a fraction of the minutes
        {"2024-01-01T12:00:00.5.5Z", nullptr},
        {"2024-01-01T12:00:00.5x+02:00", nullptr},
        {"2024-01-01T12:00:00.5Z", "2024-01-01T12:00:00.500Z"},
        {"2024-01-01T12:00:00.123456Z", "2024-01-01T12:00:00.123Z"},
        {"2024-01-01T12:00:00z", "2024-01-01T12:00:00.000Z"},
        {"2024-01-01T12:00:00+0200", "2024-01-01T10:00:00.000Z"},
        {"2024-01-01T12:00:00+02", "2024-01-01T10:00:00.000Z"},
        {"1899-12-31T23:59:59Z", "1899-12-31T23:59:59.000Z"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_FALSE(ISO8601::fastDate(text).has_value()) << c.text;
        const auto instant = ISO8601::date(text);
        const QString written = instant ? ISO8601::string(*instant) : QString();
        EXPECT_EQ(written, QString::fromLatin1(c.readByFallback)) << c.text;
    }
}

TEST(ISO8601Test, FallbackReadsRFC3339WithAndWithoutFraction)
{
    EXPECT_EQ(ISO8601::formatterDate(QStringLiteral("2024-02-29T14:00:00.250+02:00")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(ISO8601::formatterDate(QStringLiteral("2024-02-29T12:00:00Z")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(ISO8601::date(QStringLiteral("0800-06-01T00:00:00Z")),
              QDateTime::fromMSecsSinceEpoch(-36'908'524'800'000, Qt::UTC));
    EXPECT_FALSE(ISO8601::formatterDate(QStringLiteral("next Tuesday")).has_value());
}

TEST(ISO8601Test, FractionsOfAnyLengthRoundToTheMillisecond)
{
    // Past nine digits the platform parser reads a wrong instant, and from 35
    // it divides by zero; the fraction must be read whatever its length.
    // Nines carry across the second, the day and the year.
    const QDateTime lastSecondOf2024(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC);
    for (int length = 0; length <= 40; ++length) {
        const auto dated = [&](char digit, const char* zone) {
            QString text = QStringLiteral("2024-12-31T23:59:59");
            if (length > 0) {
                text += u'.' + QString(length, QChar::fromLatin1(digit));
            }
            return ISO8601::date(text + QString::fromLatin1(zone));
        };
        const auto roundedFraction = [&](int digit) {
            int milliseconds = 0;
            for (int i = 0; i < 3; ++i) {
                milliseconds = milliseconds * 10 + (i < length ? digit : 0);
            }
            return milliseconds + (length > 3 && digit >= 5 ? 1 : 0);
        };
        SCOPED_TRACE(length);
        EXPECT_EQ(dated('0', "Z"), lastSecondOf2024);
        EXPECT_EQ(dated('5', "Z"), lastSecondOf2024.addMSecs(roundedFraction(5)));
        EXPECT_EQ(dated('9', "Z"), lastSecondOf2024.addMSecs(roundedFraction(9)));
        EXPECT_EQ(dated('4', "+01:00"), lastSecondOf2024.addMSecs(roundedFraction(4) - 3'600'000));
    }
    EXPECT_EQ(ISO8601::date(QStringLiteral("2024-12-31T23:59:59.9999Z")),
              QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(ISO8601::string(*ISO8601::date(QStringLiteral("9999-12-31T23:59:59.99951Z"))),
              QStringLiteral("10000-01-01T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::string(
                  *ISO8601::date(QStringLiteral("1899-12-31T23:59:59.12345678901234567890123456789+00:00"))),
              QStringLiteral("1899-12-31T23:59:59.123Z"));
}

TEST(ISO8601Test, YearsBeforeOneKeepTheirEraOnARoundTrip)
{
    // ISO 8601 numbers years astronomically: 0000 is 1 BC, -0001 is 2 BC.
    const qint64 startOfYearZero = -62'167'219'200'000;
    const struct {
        qint64 milliseconds;
        const char* text;
    } cases[] = {
        {startOfYearZero + 31'622'400'000, "0001-01-01T00:00:00.000Z"},
        {startOfYearZero + 31'622'400'000 - 1, "0000-12-31T23:59:59.999Z"},
        {startOfYearZero, "0000-01-01T00:00:00.000Z"},
        {startOfYearZero - 1, "-0001-12-31T23:59:59.999Z"},
        {startOfYearZero - 31'536'000'000 + 250, "-0001-01-01T00:00:00.250Z"},
        {-377'736'739'200'000, "-10000-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ISO8601::string(utc(c.milliseconds)), QString::fromLatin1(c.text));
        EXPECT_EQ(ISO8601::date(QString::fromLatin1(c.text)), utc(c.milliseconds)) << c.text;
    }
    EXPECT_EQ(ISO8601::date(QStringLiteral("-0001-12-31T23:59:59.9999Z")), utc(startOfYearZero));
}

TEST(ISO8601Test, FastTextsAgreeWithTheFormatterAcrossTheRange)
{
    // Walks the whole fast range in uneven steps; each text must read back to
    // its instant through both parsers, which checks the calendar arithmetic
    // against the platform's.
    const qint64 first = -2'208'988'800'000;
    const qint64 last = 253'402'300'799'999;
    const qint64 step = (last - first) / 997 + 12'345;
    for (qint64 milliseconds = first; milliseconds <= last; milliseconds += step) {
        const QString text = ISO8601::string(utc(milliseconds));
        ASSERT_EQ(text.size(), 24) << text.toStdString();
        EXPECT_EQ(ISO8601::fastDate(text), utc(milliseconds)) << text.toStdString();
        EXPECT_EQ(ISO8601::formatterDate(text), utc(milliseconds)) << text.toStdString();
    }
}

TEST(ISO8601Test, InvalidInstantWritesNothingButAnyValidOneAText)
{
    EXPECT_EQ(ISO8601::string(QDateTime()), QString());
    EXPECT_FALSE(ISO8601::fastString(QDateTime()).has_value());
    // A local-time QDateTime is written as the same instant in UTC.
    const QDateTime instant = utc(1'709'648'553'900);
    EXPECT_EQ(ISO8601::string(instant.toTimeZone(QTimeZone("Asia/Jakarta"))),
              QStringLiteral("2024-03-05T14:22:33.900Z"));
}

TEST(ISO8601Test, ParsingFromManyThreadsAtOnceGivesTheRightInstants)
{
    // Half the texts take the fast path and half the locked fallback.
    const QString fast = QStringLiteral("2024-02-29T12:00:00.250Z");
    const QString fallback = QStringLiteral("1850-07-01T08:30:00.125+01:00");
    const QDateTime fastInstant = QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250), Qt::UTC);
    const QDateTime fallbackInstant = QDateTime(QDate(1850, 7, 1), QTime(7, 30, 0, 125), Qt::UTC);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (ISO8601::date(fast) != fastInstant || ISO8601::date(fallback) != fallbackInstant ||
                    ISO8601::string(fallbackInstant) != QStringLiteral("1850-07-01T07:30:00.125Z")) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace jg
