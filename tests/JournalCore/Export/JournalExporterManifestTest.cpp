/*
 * Checks the JSON form of JournalExporter::Manifest in both directions. One fixed sample is
 * encoded and its text inspected, then decoded and compared with the sample. The other tests
 * decode copies of it with a single member replaced, added or left out, so a failure can be traced
 * to that member.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/JournalExporter.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace jg {
namespace {

JournalExporter::Manifest sampleManifest()
{
    return JournalExporter::Manifest{
        QDateTime(QDate(2025, 3, 3), QTime(14, 5, 6, 789), QTimeZone::utc()),
        ExportLayout::perMonth,
        {QStringLiteral("2025-03.md"), QStringLiteral("README.md"), QStringLiteral("audio")}};
}

QByteArray withMember(const char* key, const char* json)
{
    QJsonObject object = sampleManifest().toJson();
    if (json == nullptr) {
        object.remove(QString::fromLatin1(key));
    } else {
        // QJsonDocument takes only an array or object at the top level, so a bare value is parsed
        // inside brackets and taken out again: "2" becomes [2], whose first item is the number 2.
        object.insert(QString::fromLatin1(key),
                      QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first());
    }
    return QJsonDocument(object).toJson();
}

TEST(JournalExporterManifestTest, IsWrittenWithSortedKeysAndReadsBackEqual)
{
    const QByteArray written = JSONCoding::encoder().encode(sampleManifest().toJson());
    const qsizetype exportedAt = written.indexOf("\"exportedAt\": \"2025-03-03T14:05:06.789Z\"");
    const qsizetype items = written.indexOf("\"items\": [");
    const qsizetype layout = written.indexOf("\"layout\": \"perMonth\"");
    // indexOf gives -1 for absent text, so a missing member breaks this chain just as a wrong
    // order does.
    EXPECT_TRUE(exportedAt >= 0 && exportedAt < items && items < layout) << written.constData();

    EXPECT_EQ(JSONCoding::decode<JournalExporter::Manifest>(written), sampleManifest());
    // Other writers may leave out the fraction of a second.
    const QByteArray whole = withMember("exportedAt", "\"2025-03-03T14:05:06Z\"");
    EXPECT_EQ(JSONCoding::decode<JournalExporter::Manifest>(whole).exportedAt,
              QDateTime(QDate(2025, 3, 3), QTime(14, 5, 6), QTimeZone::utc()));
}

TEST(JournalExporterManifestTest, OtherMembersAreIgnored)
{
    EXPECT_EQ(JSONCoding::decode<JournalExporter::Manifest>(withMember("version", "2")), sampleManifest());
}

TEST(JournalExporterManifestTest, MissingOrMistypedMembersFailToDecode)
{
    using Code = JSONCodingError::Code;
    // An absent member, a null, a wrong JSON type and a string that cannot be interpreted each
    // have their own code. Letter case counts: perentry is a string but not a layout.
    const struct {
        const char* key;
        const char* json; // null: the member is left out
        Code code;
    } cases[] = {
        {"items", nullptr, Code::keyNotFound},
        {"layout", nullptr, Code::keyNotFound},
        {"exportedAt", nullptr, Code::keyNotFound},
        {"items", "null", Code::valueNotFound},
        {"items", "\"README.md\"", Code::typeMismatch},
        {"items", "[\"README.md\", 3]", Code::typeMismatch},
        {"layout", "1", Code::typeMismatch},
        {"layout", "\"perentry\"", Code::dataCorrupted},
        {"exportedAt", "\"yesterday\"", Code::dataCorrupted},
        {"exportedAt", "1741010706", Code::typeMismatch},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.key) + " = " + (row.json ? row.json : "missing"));
        try {
            JSONCoding::decode<JournalExporter::Manifest>(withMember(row.key, row.json));
            ADD_FAILURE() << "decoded";
        } catch (const JSONCodingError& error) {
            EXPECT_EQ(error.code(), row.code) << error.what();
            // Only the start is compared, since the path may go on into the member, for example to
            // the second item of the array.
            EXPECT_TRUE(error.codingPath().startsWith(QString::fromLatin1(row.key)));
        }
    }
}

} // namespace
} // namespace jg
