/*
 * Checks the record of stored and included bytes that cloud answers keep up to date. One test
 * feeds single answers with varied x-gl-storage-used headers into a fresh record; the other
 * follows one record through set, record and reset, where the used and included figures change
 * separately.
 */
#include "JournalServices/Cloud/CloudStorageUsage.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

const QDateTime noon(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

HTTPResponse answerWith(const std::optional<QByteArray>& header)
{
    HTTPResponse response;
    response.statusCode = 200;
    if (header) {
        response.headers.append({"x-gl-storage-used", *header});
    }
    return response;
}

TEST(CloudStorageUsageTest, TheHeaderIsTakenOnlyWhenItIsAWholeNonNegativeNumber)
{
    // Blanks around the number and a plus sign are accepted. The run of twenty nines is past the
    // largest qint64, 9223372036854775807, and is dropped, not clamped.
    const struct {
        std::optional<QByteArray> header;
        std::optional<qint64> recorded;
    } cases[] = {
        {" 12345 ", 12345},
        {"\t7\t", 7},
        {"+7", 7},
        {"0", 0},
        {"-5", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& item : cases) {
        // A new record for each row, so a refused header shows as no value and not as the row
        // before.
        CloudStorageUsage usage;
        usage.record(answerWith(item.header), noon);
        const auto used = usage.bytesUsed();
        EXPECT_EQ(used ? std::optional<qint64>(used->first) : std::nullopt, item.recorded)
            << item.header.value_or("<none>").toStdString();
        if (used) {
            EXPECT_EQ(used->second, noon);
        }
    }
}

TEST(CloudStorageUsageTest, SetRecordAndResetKeepTheIncludedBytesApart)
{
    CloudStorageUsage usage;
    EXPECT_EQ(usage.bytesUsed(), std::nullopt);
    EXPECT_EQ(usage.bytesIncluded(), 21'474'836'480);

    usage.set(10, 1000, noon);
    // The header carries only the used bytes, so the included 1000 must outlast it.
    usage.record(answerWith("20"), noon.addSecs(5));
    EXPECT_EQ(usage.bytesUsed(), std::pair(qint64(20), noon.addSecs(5)));
    EXPECT_EQ(usage.bytesIncluded(), 1000);

    // No value clears the used bytes but leaves the included ones standing; only reset brings back
    // the default.
    usage.set(std::nullopt, std::nullopt, noon);
    EXPECT_EQ(usage.bytesUsed(), std::nullopt);
    EXPECT_EQ(usage.bytesIncluded(), 1000);

    usage.reset();
    EXPECT_EQ(usage.bytesIncluded(), CloudStorageUsage::defaultBytesIncluded);
    EXPECT_EQ(CloudStorageUsage::shared(), CloudStorageUsage::shared());
}

} // namespace

} // namespace jg
