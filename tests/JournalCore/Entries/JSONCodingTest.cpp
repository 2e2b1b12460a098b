/*
 * Checks the JSON layer in both directions: the encoder and decoder turn objects into bytes and
 * back, while JSONObjectReader and JSONObjectWriter handle typed fields inside an object. Bad data
 * surfaces as a JSONCodingError, and the tests compare its code, its dotted path and in places its
 * full message. codeOf() serves the tests that need the code alone; those that look at the path or
 * message catch the error themselves and record a failure if nothing was thrown.
 */
#include "JournalCore/Entries/JSONCoding.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace jg {
namespace {

QDateTime utcAt(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Runs the action and hands back the code of the JSONCodingError it throws. An exception of
// another type is not caught here and leaves the function.
JSONCodingError::Code codeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const JSONCodingError& error) {
        return error.code();
    }
    // The return value below is only there because one is needed. This recorded failure is what
    // fails the test, even where the caller expects invalidValue.
    ADD_FAILURE() << "no JSONCodingError was thrown";
    return JSONCodingError::Code::invalidValue;
}

} // namespace

// The keys are inserted out of order so that the sorted output means something.
TEST(JSONCodingTest, EncoderSortsKeysIndentsAndLeavesSlashesPlain)
{
    QJsonObject nested;
    nested.insert(QStringLiteral("z"), 1);
    nested.insert(QStringLiteral("a"), QStringLiteral("audio/mp4"));
    QJsonObject object;
    object.insert(QStringLiteral("path"), QStringLiteral("a/b/c"));
    object.insert(QStringLiteral("nested"), nested);
    object.insert(QStringLiteral("count"), 2);

    const QByteArray written = JSONCoding::sharedEncoder().encode(object);
    // The comparison is byte for byte, so the four-space indent, the unescaped slashes and the
    // final newline are all part of the format.
    EXPECT_EQ(written, QByteArray("{\n"
                                  "    \"count\": 2,\n"
                                  "    \"nested\": {\n"
                                  "        \"a\": \"audio/mp4\",\n"
                                  "        \"z\": 1\n"
                                  "    },\n"
                                  "    \"path\": \"a/b/c\"\n"
                                  "}\n"));
    // A newly made encoder must write the same bytes as the shared one.
    EXPECT_EQ(JSONCoding::encoder().encode(object), written);
    EXPECT_EQ(JSONCoding::decoder().decodeObject(written), object);
}

// JSON has no notation for NaN or infinity, and Qt's own writer puts null in their place, which
// would lose the value silently. The refusal must therefore reach values nested in arrays and
// objects.
TEST(JSONCodingTest, NonFiniteNumbersAreRefusedWhereverTheyHide)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    QJsonObject inner;
    inner.insert(QStringLiteral("duration"), infinity);
    QJsonArray list;
    list.append(1.5);
    // The object lands at index 1, after 1.5 at index 0, which is why the path below reads
    // "items.1.duration".
    list.append(inner);
    QJsonObject object;
    object.insert(QStringLiteral("items"), list);
    try {
        JSONCoding::sharedEncoder().encode(object);
        ADD_FAILURE() << "infinity was written";
    } catch (const JSONCodingError& error) {
        EXPECT_EQ(error.code(), JSONCodingError::Code::invalidValue);
        EXPECT_EQ(error.codeName(), QStringLiteral("invalidValue"));
        EXPECT_EQ(error.codingPath(), QStringLiteral("items.1.duration"));
    }

    QJsonArray top;
    top.append(-infinity);
    EXPECT_EQ(codeOf([&] { JSONCoding::sharedEncoder().encode(top); }), JSONCodingError::Code::invalidValue);
    EXPECT_EQ(codeOf([&] { JSONCoding::numberValue(nan, QStringLiteral("x")); }),
              JSONCodingError::Code::invalidValue);
    // The writer refuses the number when it is set, before any encoding takes place.
    JSONObjectWriter writer;
    EXPECT_EQ(codeOf([&] { writer.setDouble(QStringLiteral("duration"), nan); }),
              JSONCodingError::Code::invalidValue);
}

// Two kinds of failure are kept apart: bytes that are not a complete JSON document, empty input
// included, are dataCorrupted, while a well-formed document with the wrong container at the top is
// a typeMismatch.
TEST(JSONCodingTest, DecoderRefusesBrokenBytesAndTheWrongTopLevel)
{
    const auto& decoder = JSONCoding::sharedDecoder();
    EXPECT_EQ(codeOf([&] { decoder.decodeObject("{\"a\": 1"); }), JSONCodingError::Code::dataCorrupted);
    EXPECT_EQ(codeOf([&] { decoder.decodeObject(""); }), JSONCodingError::Code::dataCorrupted);
    EXPECT_EQ(codeOf([&] { decoder.decodeObject("[1, 2]"); }), JSONCodingError::Code::typeMismatch);
    EXPECT_EQ(codeOf([&] { decoder.decodeArray("{}"); }), JSONCodingError::Code::typeMismatch);
    EXPECT_EQ(decoder.decodeArray("[1, 2]").size(), 2);
}

TEST(JSONCodingTest, DecoderKeepsALeadingUFEFFOfAStringAndPlacesErrorsInTheBytesGiven)
{
    const auto& decoder = JSONCoding::sharedDecoder();
    // These three bytes are U+FEFF in UTF-8. At the start of the document they are a byte order
    // mark and are skipped; inside a string they are content. QString::fromUtf8 drops a leading
    // one, so strings and keys that begin with it need care.
    const QByteArray mark = "\xEF\xBB\xBF";
    const QJsonObject object =
        decoder.decodeObject(mark + "{\"a\": \"" + mark + "x\", \"b\": [\"" + mark + mark + "\", \"y\\\"" +
                             mark + "\"], \"" + mark + "k\": 1}");
    const QChar feff(0xFEFF);
    EXPECT_EQ(object.value("a").toString(), feff + QStringLiteral("x"));
    // The first element keeps both of its marks. In the second the mark follows an escaped quote,
    // which does not open a new string.
    EXPECT_EQ(object.value("b").toArray(), QJsonArray({QString(2, feff), QStringLiteral("y\"") + feff}));
    EXPECT_EQ(object.value(feff + QStringLiteral("k")).toInt(), 1);
    EXPECT_EQ(decoder.decodeObject(JSONCoding::sharedEncoder().encode(object)), object);

    // A broken document is placed where it breaks, as one with another
    // three-byte character in place of each mark would be.
    const auto description = [&decoder](const QByteArray& json) {
        try {
            decoder.decodeObject(json);
        } catch (const JSONCodingError& error) {
            return error.description();
        }
        return QString();
    };
    // The euro sign also takes three bytes, so swapping it for the mark leaves later byte offsets
    // unchanged and the two messages can be compared directly.
    const QByteArray euro = "\xE2\x82\xAC";
    // "@" stands for the character to insert. The first document lacks a comma between its
    // members, and the second closes an object with a square bracket.
    for (const QByteArray& broken :
         {QByteArray("{\"a\": \"@x\" \"b\": 1}"), QByteArray("{\"a\": [\"@\", \"@@\"], \"b\": \"@\" ]")}) {
        const QString expected = description(QByteArray(broken).replace("@", euro));
        // Without this check two documents that both decoded would have equal, empty descriptions
        // and the comparison below would prove nothing.
        EXPECT_FALSE(expected.isEmpty()) << broken.constData();
        EXPECT_EQ(description(QByteArray(broken).replace("@", mark)), expected) << broken.constData();
    }
}

// For the optional readers a missing key and a null are the same, and has() is false for null as
// well. The required readers tell them apart: keyNotFound for the missing key, valueNotFound for
// null.
TEST(JSONCodingTest, ReaderTreatsMissingAndNullAsAbsentAndChecksTypes)
{
    const QJsonObject object = JSONCoding::sharedDecoder().decodeObject(R"({
        "text": "x", "nothing": null, "count": 3, "whole": 2.0, "fraction": 2.5,
        "flag": true, "list": ["a", 1], "when": "2024-02-29T12:00:00Z", "badWhen": "yesterday",
        "numberWhen": 1709648553, "huge": 1e30
    })");
    const JSONObjectReader reader(object, QStringLiteral("root"));

    EXPECT_FALSE(reader.optionalString(QStringLiteral("missing")).has_value());
    EXPECT_FALSE(reader.optionalString(QStringLiteral("nothing")).has_value());
    EXPECT_FALSE(reader.optionalDate(QStringLiteral("nothing")).has_value());
    EXPECT_FALSE(reader.has(QStringLiteral("nothing")));
    EXPECT_EQ(reader.optionalString(QStringLiteral("text")), QStringLiteral("x"));
    EXPECT_EQ(reader.requiredInt(QStringLiteral("count")), 3);
    // A number written with a fraction of zero still counts as an integer.
    EXPECT_EQ(reader.requiredInt(QStringLiteral("whole")), 2);
    EXPECT_EQ(reader.requiredDouble(QStringLiteral("count")), 3.0);
    EXPECT_TRUE(reader.requiredBool(QStringLiteral("flag")));
    EXPECT_EQ(reader.requiredDate(QStringLiteral("when")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));

    // The reads are stored as functions and run later by codeOf(). Note the split for numbers:
    // text where a number belongs is a typeMismatch, but 2.5 or 1e30 read as an integer is
    // dataCorrupted, because the type is right and the value does not fit. 1e30 is far above the
    // 64-bit limit of about 9.2e18.
    const struct {
        std::function<void()> read;
        JSONCodingError::Code code;
    } failures[] = {
        {[&] { reader.requiredString(QStringLiteral("missing")); }, JSONCodingError::Code::keyNotFound},
        {[&] { reader.requiredString(QStringLiteral("nothing")); }, JSONCodingError::Code::valueNotFound},
        {[&] { reader.requiredString(QStringLiteral("count")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.optionalString(QStringLiteral("flag")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.requiredBool(QStringLiteral("text")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.requiredInt(QStringLiteral("fraction")); }, JSONCodingError::Code::dataCorrupted},
        {[&] { reader.requiredInt(QStringLiteral("huge")); }, JSONCodingError::Code::dataCorrupted},
        {[&] { reader.requiredStringList(QStringLiteral("list")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.requiredObject(QStringLiteral("list")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.requiredDate(QStringLiteral("numberWhen")); }, JSONCodingError::Code::typeMismatch},
        {[&] { reader.requiredDate(QStringLiteral("badWhen")); }, JSONCodingError::Code::dataCorrupted},
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        EXPECT_EQ(codeOf(failures[i].read), failures[i].code) << "case " << i;
    }
}

// To the decoder the date is an ordinary string, so decoding succeeds and month 13 is noticed only
// by requiredDate(). what() joins the code name, the path and the description.
TEST(JSONCodingTest, ErrorsNameThePathAndTheBadDateText)
{
    const QJsonObject object =
        JSONCoding::sharedDecoder().decodeObject(R"({"when": "2024-13-01T00:00:00Z"})");
    try {
        JSONObjectReader(object, QStringLiteral("pipeline")).requiredDate(QStringLiteral("when"));
        ADD_FAILURE() << "an impossible date was read";
    } catch (const JSONCodingError& error) {
        EXPECT_EQ(error.code(), JSONCodingError::Code::dataCorrupted);
        EXPECT_EQ(error.codingPath(), QStringLiteral("pipeline.when"));
        EXPECT_EQ(error.description(), QStringLiteral("Invalid ISO-8601 date: 2024-13-01T00:00:00Z"));
        EXPECT_STREQ(error.what(),
                     "dataCorrupted at pipeline.when: Invalid ISO-8601 date: 2024-13-01T00:00:00Z");
    }
}

// A reader puts its own path before the key with a dot, and a bad list element adds its index: in
// ["a", 1] the number sits at index 1, giving "root.inner.list.1".
TEST(JSONCodingTest, EveryFailureNamesTheDottedPathOfItsValue)
{
    const QJsonObject object = JSONCoding::sharedDecoder().decodeObject(R"({
        "text": "x", "count": 3, "fraction": 2.5, "list": ["a", 1], "badWhen": "yesterday", "numberWhen": 5
    })");
    const JSONObjectReader nested(object, QStringLiteral("root.inner"));
    // Built without a path, so the reported path must be the bare key, with no leading dot.
    const JSONObjectReader top(object);

    const struct {
        std::function<void()> read;
        const char* path;
    } cases[] = {
        {[&] { nested.requiredString(QStringLiteral("missing")); }, "root.inner.missing"},
        {[&] { nested.optionalString(QStringLiteral("count")); }, "root.inner.count"},
        {[&] { nested.requiredInt(QStringLiteral("fraction")); }, "root.inner.fraction"},
        {[&] { nested.optionalDouble(QStringLiteral("text")); }, "root.inner.text"},
        {[&] { nested.requiredBool(QStringLiteral("count")); }, "root.inner.count"},
        {[&] { nested.requiredDate(QStringLiteral("badWhen")); }, "root.inner.badWhen"},
        {[&] { nested.optionalDate(QStringLiteral("numberWhen")); }, "root.inner.numberWhen"},
        {[&] { nested.requiredObject(QStringLiteral("list")); }, "root.inner.list"},
        {[&] { nested.optionalArray(QStringLiteral("text")); }, "root.inner.text"},
        {[&] { nested.requiredStringList(QStringLiteral("list")); }, "root.inner.list.1"},
        {[&] { nested.optionalStringList(QStringLiteral("list")); }, "root.inner.list.1"},
        {[&] { top.requiredStringList(QStringLiteral("list")); }, "list.1"},
        {[&] { top.requiredInt(QStringLiteral("text")); }, "text"},
        {[&] { JSONCoding::dateFromValue(QJsonValue(5), QStringLiteral("a.b")); }, "a.b"},
        {[&] { JSONCoding::dateFromValue(QJsonValue(5)); }, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        try {
            cases[i].read();
            ADD_FAILURE() << "case " << i << " read a bad value";
        } catch (const JSONCodingError& error) {
            EXPECT_EQ(error.codingPath(), QString::fromLatin1(cases[i].path)) << "case " << i;
        }
    }

    // No failure is recorded here for a read that succeeds, since the table above already covers
    // the same call.
    try {
        nested.requiredStringList(QStringLiteral("list"));
    } catch (const JSONCodingError& error) {
        EXPECT_STREQ(error.what(), "typeMismatch at root.inner.list.1: Expected a string but found a number");
    }
}

// Only an empty optional leaves its key out. A null QString inside an optional is a present value
// and is written as an empty string, not as JSON null.
TEST(JSONCodingTest, WriterLeavesAbsentOptionalsOutInsteadOfWritingNull)
{
    JSONObjectWriter writer;
    writer.setIfPresent(QStringLiteral("a"), std::optional<QString>());
    writer.setIfPresent(QStringLiteral("b"), std::optional<qint64>());
    writer.setDateIfPresent(QStringLiteral("c"), std::nullopt);
    writer.setIfPresent(QStringLiteral("d"), std::optional<QString>(QString()));
    // One millisecond after the epoch, the smallest step the written text can show.
    writer.setDate(QStringLiteral("e"), utcAt(1));
    EXPECT_EQ(writer.object().keys(), (QStringList{QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(writer.object().value(QStringLiteral("d")), QJsonValue(QString()));
    EXPECT_EQ(writer.object().value(QStringLiteral("e")).toString(),
              QStringLiteral("1970-01-01T00:00:00.001Z"));
}

} // namespace jg
