// The weekly reflection record: its JSON form with the tolerant reading of
// optional keys, the next revision of a week, and the one-line excerpt.
#include "JournalCore/Reflections/Reflection.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>
#include <limits>
#include <QJsonDocument>

namespace jg {

namespace {

// ISODateWithMs reads the fraction and the trailing Z, so the result is a UTC instant. Text that
// doesn't parse gives an invalid QDateTime instead of an error, so a mistyped literal shows up
// only when a comparison fails.
QDateTime parsedAt(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

Reflection decoded(const QByteArray& json)
{
    return JSONCoding::decode<Reflection>(json);
}

// An empty result means the JSON was read without complaint. Only JSONCodingError is caught; an
// exception of another type passes through and fails the calling test, so the tests also pin the
// error type.
std::optional<JSONCodingError> readingError(const QByteArray& json)
{
    try {
        decoded(json);
    } catch (const JSONCodingError& error) {
        return error;
    }
    return std::nullopt;
}

Reflection sample()
{
    return Reflection(QStringLiteral("2026-W53"), QStringLiteral("2026-12-28"), QStringLiteral("2027-01-03"),
                      parsedAt("2027-01-04T09:15:00.000Z"), std::nullopt, 1, QStringLiteral("mac"),
                      QStringLiteral("en"), QStringLiteral("deepseek/deepseek-chat"),
                      {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("Text"),
                      {QStringLiteral("rest")}, QStringLiteral("Calm."), QStringLiteral("What next?"));
}

} // namespace

// Covers three ways a key can be out of the ordinary: absent (most of the optional ones), present
// but null ("client"), and not known to the record ("unknown"). None of them may fail the read. An
// absent updatedAt takes the value of createdAt instead of staying empty.
TEST(ReflectionTest, AFileWithOnlyTheRequiredKeysReadsWithEveryDefault)
{
    const Reflection reflection = decoded(R"({"id":"2026-W53","weekStart":"2026-12-28","weekEnd":"2027-01-03",
        "createdAt":"2027-01-04T09:15:00Z","client":null,"unknown":[1,2]})");
    EXPECT_EQ(reflection.schemaVersion, 1);
    EXPECT_EQ(reflection.id, QStringLiteral("2026-W53"));
    EXPECT_EQ(reflection.updatedAt, reflection.createdAt);
    // The JSON carries no milliseconds while the expected value spells out .000; QDateTime
    // compares instants, so both forms are equal.
    EXPECT_EQ(reflection.createdAt, parsedAt("2027-01-04T09:15:00.000Z"));
    EXPECT_EQ(reflection.revision, 1);
    EXPECT_EQ(reflection.client, std::nullopt);
    EXPECT_EQ(reflection.language, std::nullopt);
    EXPECT_EQ(reflection.provider, QStringLiteral("unknown"));
    EXPECT_TRUE(reflection.entryIDs.isEmpty());
    EXPECT_TRUE(reflection.text.isEmpty());
    EXPECT_TRUE(reflection.themes.isEmpty());
    EXPECT_EQ(reflection.moodSummary, std::nullopt);
    EXPECT_EQ(reflection.question, std::nullopt);
}

TEST(ReflectionTest, RevisionsBelowOneReadAndBuildAsOneAndBadValuesFail)
{
    // Left open after a comma on purpose: each use appends its own remaining keys and the closing
    // brace.
    const QByteArray head = R"({"id":"2026-W53","weekStart":"2026-12-28","weekEnd":"2027-01-03",)";
    // At least one element has to spell out std::pair, because the bare braced ones take their
    // type from it. Revisions 0 and -5 are raised to 1, while 7 passes through unchanged.
    for (const auto& [stored, expected] : {std::pair{"0", 1}, {"-5", 1}, {"7", 7}}) {
        EXPECT_EQ(decoded(head + R"("createdAt":"2027-01-04T09:15:00Z","revision":)" + stored + "}").revision,
                  expected)
            << stored;
    }
    Reflection built = sample();
    // The lower bound holds in the constructor too, not just when reading JSON: a revision of 0
    // passed here comes out as 1.
    EXPECT_EQ(Reflection(built.id, built.weekStart, built.weekEnd, built.createdAt, std::nullopt, 0,
                         std::nullopt, std::nullopt, built.provider, {}, {}, {}, std::nullopt, std::nullopt)
                  .revision,
              1);

    const struct {
        const char* name;
        QByteArray json;
        // Empty where the kind of error is enough; when set, the description must match it
        // exactly.
        std::optional<QString> message;
    } failures[] = {
        {"null id", R"({"id":null,"weekStart":"a","weekEnd":"b","createdAt":"2027-01-04T09:15:00Z"})", {}},
        {"missing createdAt", R"({"id":"2026-W53","weekStart":"a","weekEnd":"b"})", {}},
        {"themes a string", head + R"("createdAt":"2027-01-04T09:15:00Z","themes":"x"})", {}},
        {"fractional revision", head + R"("createdAt":"2027-01-04T09:15:00Z","revision":1.5})", {}},
        {"revision a string", head + R"("createdAt":"2027-01-04T09:15:00Z","revision":"2"})", {}},
        {"entry ids of numbers", head + R"("createdAt":"2027-01-04T09:15:00Z","entryIDs":[1,2]})", {}},
        {"a date in words", head + R"("createdAt":"yesterday"})",
         QStringLiteral("Invalid ISO-8601 date: yesterday")},
    };
    for (const auto& failure : failures) {
        const std::optional<JSONCodingError> error = readingError(failure.json);
        // ASSERT rather than EXPECT, since the lines below dereference the optional, which must
        // not happen when it is empty.
        ASSERT_TRUE(error) << failure.name;
        if (failure.message) {
            EXPECT_EQ(error->description(), *failure.message) << failure.name;
        }
    }
}

TEST(ReflectionTest, WritesSortedKeysWithoutNullsAndReadsBackEqual)
{
    // Strips everything optional from the record. The four optionals must then vanish from the
    // JSON, while the two emptied lists must still be written, as empty arrays.
    Reflection bare = sample();
    bare.client.reset();
    bare.language.reset();
    bare.moodSummary.reset();
    bare.question.reset();
    bare.entryIDs.clear();
    bare.themes.clear();
    const QByteArray json = JSONCoding::encode(bare);
    // This is a plain byte search over the whole document, so it sees values as well as keys. The
    // strings left in the sample must therefore not contain any of these words.
    for (const char* key : {"client", "language", "moodSummary", "question", "null"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // Stops at the opening bracket so that the check doesn't depend on how the writer lays out the
    // end of an empty array.
    EXPECT_TRUE(json.contains(R"("entryIDs": [)")) << json.toStdString();
    EXPECT_TRUE(JSONCoding::sharedDecoder().decodeObject(json).value(QStringLiteral("themes")).isArray());
    EXPECT_TRUE(json.contains(R"("provider": "deepseek/deepseek-chat")")) << "slashes unescaped";
    EXPECT_LT(json.indexOf("\"createdAt\""), json.indexOf("\"entryIDs\""));
    EXPECT_LT(json.indexOf("\"updatedAt\""), json.indexOf("\"weekEnd\""));

    for (const Reflection& reflection : {bare, sample()}) {
        EXPECT_EQ(decoded(JSONCoding::encode(reflection)), reflection);
        // Equal records must have equal hashes, or lookups in a QSet or QHash would miss a record
        // that has been through a file.
        EXPECT_EQ(qHash(decoded(JSONCoding::encode(reflection))), qHash(reflection));
    }
    // One millisecond in updatedAt alone is enough to make two records differ, so equality covers
    // the time stamps and not just the content.
    Reflection later = sample();
    later.updatedAt = later.updatedAt.addMSecs(1);
    EXPECT_NE(later, sample());
}

TEST(ReflectionTest, ReplacingKeepsTheWeeksFirstDayAndCountsRevisionsWithoutWrapping)
{
    const QDateTime now = parsedAt("2027-01-11T08:00:00.000Z");
    const Reflection fresh = sample();
    Reflection stored = sample();
    stored.createdAt = parsedAt("2027-01-04T09:15:00.000Z");
    stored.revision = 3;
    stored.text = QStringLiteral("old text");
    Reflection otherWeek = stored;
    otherWeek.id = QStringLiteral("2026-W52");

    // Two cases without a predecessor: nothing stored, and a stored record of another week. The
    // second has revision 3, yet the result starts again at 1, so the ids must match before
    // anything is carried over. Both time stamps come from now, not from the fresh record.
    for (const std::optional<Reflection>& none : {std::optional<Reflection>(), std::optional(otherWeek)}) {
        const Reflection first = fresh.replacing(none, now);
        EXPECT_EQ(first.revision, 1);
        EXPECT_EQ(first.createdAt, now);
        EXPECT_EQ(first.updatedAt, now);
    }
    // The stored record supplies the history and the fresh one the content: revision 3 becomes 4
    // and createdAt is kept, while text and themes are the new ones.
    const Reflection next = fresh.replacing(stored, now);
    EXPECT_EQ(next.revision, 4);
    EXPECT_EQ(next.createdAt, stored.createdAt);
    EXPECT_EQ(next.updatedAt, now);
    EXPECT_EQ(next.text, fresh.text);
    EXPECT_EQ(next.themes, fresh.themes);

    // Adding one to the largest qint64 would be signed overflow, which is undefined in C++, so the
    // count has to stay at the maximum.
    stored.revision = std::numeric_limits<qint64>::max();
    EXPECT_EQ(fresh.replacing(stored, now).revision, std::numeric_limits<qint64>::max());
    // The value must also survive the JSON. A double has 53 bits of precision and would round
    // 9223372036854775807 up to 2^63, so this holds only if revisions are written and read as
    // integers.
    EXPECT_EQ(decoded(JSONCoding::encode(fresh.replacing(stored, now))).revision,
              std::numeric_limits<qint64>::max());
}

// Only one leading marker goes from each line, so "- - x" keeps its second dash. Doubled ** and __
// are removed, but single * and _ stay. What remains of the lines is joined by one space, with
// CRLF, U+2028 and U+0085 separating words just as a newline does; a text of bare markers gives an
// empty excerpt.
TEST(ReflectionTest, TheExcerptDropsMarkersAndBlankLines)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("## Quiet week\n- **Busy** days\n\n> A calm __Sunday__"),
         QStringLiteral("Quiet week Busy days A calm Sunday")},
        {QStringLiteral("## Quiet week\r\n- **Busy** days\r\n\r\n> A calm __Sunday__"),
         QStringLiteral("Quiet week Busy days A calm Sunday")},
        {QStringLiteral("#\n-\n•\n"), QString()},
        {QStringLiteral("- - x"), QStringLiteral("- x")},
        {QStringLiteral("  plain words\t"), QStringLiteral("plain words")},
        {QStringLiteral("a\u2028b\u0085c *d* _e_"), QStringLiteral("a b c *d* _e_")},
    };
    for (const auto& testCase : cases) {
        Reflection reflection = sample();
        reflection.text = testCase.text;
        EXPECT_EQ(reflection.excerpt(), testCase.expected) << testCase.text.toStdString();
    }
}

} // namespace jg
