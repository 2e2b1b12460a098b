// The ids sync targets are kept under: distinct for distinct settings, and
// never carrying the credentials of an endpoint.
#include "JournalCore/Sync/SyncTargetID.h"

#include <gtest/gtest.h>

namespace jg {

TEST(SyncTargetIDTest, NamesEachTargetByItsSettings)
{
    const auto s3 = [](const char* endpoint, const char* prefix) {
        return SyncTargetID::s3(S3Config{QUrl(QString::fromUtf8(endpoint)), QStringLiteral("journal"),
                                         QStringLiteral("auto"), QString::fromUtf8(prefix), true});
    };
    const struct {
        QString id;
        const char* expected;
    } cases[] = {
        {SyncTargetID::folder(QStringLiteral("/home/anna/Sync")), "folder:/home/anna/Sync"},
        {SyncTargetID::cloud(QStringLiteral("acc-1")), "cloud:acc-1"},
        {s3("https://r2.example.com", "notes"), "s3:https://r2.example.com/journal/notes"},
        {s3("https://r2.example.com", "/notes"), "s3:https://r2.example.com/journal//notes"},
        {s3("https://r2.example.com/", ""), "s3:https://r2.example.com//journal/"},
        {s3("https://key:secret@r2.example.com:8443/base", "notes"),
         "s3:https://r2.example.com:8443/base/journal/notes"},
        {s3("https://key@r2.example.com", "notes"), "s3:https://r2.example.com/journal/notes"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.id, QString::fromUtf8(row.expected));
    }
}

} // namespace jg
