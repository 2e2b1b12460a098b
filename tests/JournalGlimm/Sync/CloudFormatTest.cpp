/*
 * Pins down the wording and numbers CloudFormat produces for cloud storage: byte counts, the used
 * line, the sync status line and the usage fraction. Table-driven tests feed one input per row and
 * compare the whole string, so a change in spacing, rounding or separators fails. Locale and
 * current time are passed in as arguments where they matter, which keeps the expected strings
 * fixed on any machine.
 */
#include "JournalGlimm/Sync/CloudFormat.h"

#include "support/EnglishInterface.h"

#include <cmath>
#include <limits>

namespace jg {

namespace {

class CloudFormatTest : public test::EnglishInterfaceTest {};

TEST_F(CloudFormatTest, ByteCountsStepBy1024WithOneFractionDigitBelowAHundred)
{
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = kilobyte * 1024;
    constexpr qint64 gigabyte = megabyte * 1024;
    constexpr qint64 terabyte = gigabyte * 1024;
    // The unit follows from the raw count, before rounding: 1,048,535 / 1024 is about 1023.96, so
    // it stays in KB and rounds to 1,024 instead of becoming 1 MB. A zero fraction is dropped, and
    // counts below zero read as 0 KB. The largest qint64, just under 2^63, divided by 2^40 gives
    // 8,388,608 TB.
    const struct {
        qint64 count;
        const char* localeId;
        const char* expected;
    } cases[] = {
        {0, "en_US", "0 KB"},
        {-5, "en_US", "0 KB"},
        {std::numeric_limits<qint64>::min(), "en_US", "0 KB"},
        {512, "en_US", "0.5 KB"},
        {1'536, "en_US", "1.5 KB"},
        {153'600, "en_US", "150 KB"},
        // Just under a megabyte: still kilobytes, rounded up, grouped.
        {1'048'535, "en_US", "1,024 KB"},
        {megabyte, "en_US", "1 MB"},
        {gigabyte, "en_US", "1 GB"},
        {2'199'023'255'552, "en_US", "2 TB"},
        // There is nothing above terabytes.
        {1024 * terabyte, "en_US", "1,024 TB"},
        {std::numeric_limits<qint64>::max(), "en_US", "8,388,608 TB"},
        // Ties go to the even digit: 0.25 and 102.5 are exact in binary.
        {256, "en_US", "0.2 KB"},
        {768, "en_US", "0.8 KB"},
        {104'960, "en_US", "102 KB"},
        {105'984, "en_US", "104 KB"},
        // The locale's separators; the units stay as they are.
        {1'536, "id_ID", "1,5 KB"},
        {1'048'535, "id_ID", "1.024 KB"},
        {3 * gigabyte / 2, "id_ID", "1,5 GB"},
    };
    for (const auto& testCase : cases) {
        // Both traces are needed to identify a failing row, because 1,536 and 1,048,535 appear
        // under two locales.
        SCOPED_TRACE(testCase.count);
        SCOPED_TRACE(testCase.localeId);
        EXPECT_EQ(CloudFormat::bytes(testCase.count, QString::fromLatin1(testCase.localeId)),
                  QString::fromUtf8(testCase.expected));
    }
}

TEST_F(CloudFormatTest, TheUsedLineNamesBothCounts)
{
    // The LL suffix makes the product 64-bit; 20 GB would overflow a 32-bit int.
    EXPECT_EQ(CloudFormat::usedLine({1'536, 20LL * 1024 * 1024 * 1024}),
              QStringLiteral("1.5 KB of 20 GB used"));
}

TEST_F(CloudFormatTest, TheStatusLineSaysWhenTheLastSyncWas)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);
    const QString email = QStringLiteral("ana@example.com");
    const QString head = QStringLiteral("Signed in as ana@example.com · Encrypted · ");
    // 59 and 60 seconds sit on either side of the switch from "just now" to minutes. A sync time
    // three hours ahead of now also reads "just now", not a negative age.
    const struct {
        const char* name;
        std::optional<QDateTime> lastSync;
        QString expected;
    } cases[] = {
        {"never synced", std::nullopt, head + QStringLiteral("Not synced yet")},
        {"59 s ago", now.addSecs(-59), head + QStringLiteral("Last sync just now")},
        {"60 s ago", now.addSecs(-60), head + QStringLiteral("Last sync 1 minute ago")},
        {"in the future", now.addSecs(3 * 3600), head + QStringLiteral("Last sync just now")},
        {"days ago", now.addDays(-2), head + QStringLiteral("Last sync 2 days ago")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(CloudFormat::statusLine(email, testCase.lastSync, now), testCase.expected);
    }
}

TEST_F(CloudFormatTest, TheUsageFractionIsTheShareUpToFull)
{
    constexpr qint64 tenGigabytes = 10LL * 1024 * 1024 * 1024;
    EXPECT_EQ(CloudFormat::usageFraction(std::nullopt), 0);
    // A limit of zero or less gives 0, so it must be caught before the division.
    EXPECT_EQ(CloudFormat::usageFraction(CloudController::Usage{500, 0}), 0);
    EXPECT_EQ(CloudFormat::usageFraction(CloudController::Usage{500, -1}), 0);
    EXPECT_DOUBLE_EQ(CloudFormat::usageFraction(CloudController::Usage{3, 10}), 0.3);
    // Twice the limit would be 2.0; the result is capped at 1.
    EXPECT_EQ(CloudFormat::usageFraction(CloudController::Usage{tenGigabytes * 2, tenGigabytes}), 1);
    EXPECT_LT(CloudFormat::usageFraction(CloudController::Usage{-5, 10}), 0);
    // 10 bytes of 10 GB is about 9.3e-10. Integer division would turn it into 0, so this holds the
    // calculation to floating point.
    const double tiny = CloudFormat::usageFraction(CloudController::Usage{10, tenGigabytes});
    EXPECT_GT(tiny, 0);
    EXPECT_LT(tiny, 1e-8);
}

} // namespace

} // namespace jg
