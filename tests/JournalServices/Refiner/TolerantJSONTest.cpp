/*
 * Checks how untidy model replies become usable values. parseJSONObject() strips fences and
 * surrounding sentences, escapes raw control characters inside strings, and throws when no object
 * can be read. The normalising functions then clean single fields, and metadata() combines them
 * into one record in which just the title is required. Bad optional fields are dropped without an
 * error, so the tests separate "absent" from "empty" with care.
 */
#include "JournalServices/Refiner/TolerantJSON.h"

#include "JournalCore/Support/JournalError.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace jg;

namespace {

// Qt returns an empty object for text it cannot parse, so a typing error in an expected JSON text
// turns into {} instead of a parse failure.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Runs the action and returns the message of the JournalError it must throw, after checking its
// kind. Other exception types pass through and fail the test in GoogleTest.
QString invalidResponseText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::invalidResponse);
        return error.text();
    }
    // Reached only when the action returned normally; the empty text then fails the caller's
    // comparison as well.
    ADD_FAILURE() << "no error thrown";
    return {};
}

struct SalvageCase {
    const char* name;
    QString reply;
    const char* expected; // compact JSON of the object
};

// The short name stands for the case in reports, since the replies hold line breaks and fences.
void PrintTo(const SalvageCase& value, std::ostream* out)
{
    *out << value.name;
}

class ParseJSONObjectTest : public ::testing::TestWithParam<SalvageCase> {};

TEST_P(ParseJSONObjectTest, SalvagesTheObjectOfAnUntidyReply)
{
    const QJsonObject parsed = TolerantJSON::parseJSONObject(GetParam().reply);
    // Objects are compared, not texts, so blanks and line feeds between the members make no
    // difference.
    EXPECT_EQ(parsed, object(GetParam().expected))
        << QJsonDocument(parsed).toJson(QJsonDocument::Compact).toStdString();
}

// JSON forbids raw control characters inside strings, so the later cases need them escaped before
// Qt can parse the text. The "Result:" case needs both repairs, as the sentence has to be cut away
// and the character escaped. In the escaped-quote case the string must still count as open after
// \" or the line break would be missed.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseJSONObjectTest,
    ::testing::Values(
        SalvageCase{"bare", "  {\"tidy\": \"Halo.\"}\n", R"({"tidy":"Halo."})"},
        SalvageCase{"fenced with a language tag", "```json\n{\"title\": \"Pagi\"}\n```",
                    R"({"title":"Pagi"})"},
        SalvageCase{"fenced without a tag", "\n```\n{\"a\": 1}\n```\n", R"({"a":1})"},
        SalvageCase{"fence without a line feed", "```{\"a\": 1}```", R"({"a":1})"},
        SalvageCase{"sentences around the object",
                    "Here is the JSON you asked for: {\"title\": \"Lunch\"} Hope it helps!",
                    R"({"title":"Lunch"})"},
        SalvageCase{"chatty fence", "```json\nSure! {\"a\": [1, 2]} Done.\n```", R"({"a":[1,2]})"},
        SalvageCase{"raw line break and tab in a string", "{\"tidy\": \"Line one.\nLine\ttwo.\r\"}",
                    "{\"tidy\":\"Line one.\\nLine\\ttwo.\\r\"}"},
        SalvageCase{"raw control character around a sentence", "Result: {\"tidy\": \"a\u0001b\"} ok",
                    "{\"tidy\":\"a\\u0001b\"}"},
        SalvageCase{"escaped quote before a raw line break", "{\"tidy\": \"say \\\"hi\\\"\nnow\"}",
                    "{\"tidy\":\"say \\\"hi\\\"\\nnow\"}"}));

TEST(TolerantJSONTest, RepliesWithoutAnObjectFail)
{
    // Repair has limits: an array is not searched for an object inside it, and trailing commas and
    // single quotes are not corrected. "} {" has both braces, but in the wrong order.
    for (const QString& reply :
         {QStringLiteral("[\"a\", 1]"), QStringLiteral("[{\"a\": 1}, {\"b\": 2}]"), QStringLiteral("null"),
          QStringLiteral(""), QStringLiteral("```json\n```"), QStringLiteral("I cannot help with that."),
          QStringLiteral("{\"a\": 1,}"), QStringLiteral("} {"), QStringLiteral("{'a': 'single quotes'}")}) {
        EXPECT_EQ(invalidResponseText([&] { TolerantJSON::parseJSONObject(reply); }),
                  "DeepSeek did not return a JSON object")
            << reply.toStdString();
    }
}

TEST(TolerantJSONTest, RawLineBreakInTidyComesBackAsALineBreak)
{
    const QString reply = "{\"tidy\": \"Para one.\n\nPara two.\"}";
    const QJsonObject parsed = TolerantJSON::parseJSONObject(reply);
    // The break is escaped for the parser and decoded by it again, so the text ends up as the
    // model meant it, without a visible backslash.
    EXPECT_EQ(TolerantJSON::string(parsed.value("tidy")), "Para one.\n\nPara two.");
}

TEST(TolerantJSONTest, EscapesControlCharactersOnlyInsideStrings)
{
    // Tab, line feed and carriage return get their short escapes, other control characters four
    // hexadecimal digits. In the case with two strings, the line feed between them stays raw while
    // the one after y becomes \n.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"{\"a\": \"x\ty\nz\r\"}", "{\"a\": \"x\\ty\\nz\\r\"}"},
        {QStringLiteral("\"\u0001\u001f\""), "\"\\u0001\\u001f\""},
        // An escaped quote does not end the string; a line break after it is still inside.
        {"\"a\\\"\nb\"", "\"a\\\"\\nb\""},
        // Outside strings nothing changes, control characters included.
        {"{\n\t\"a\":\n1}", "{\n\t\"a\":\n1}"},
        {"\"x\"\n\"y\n\"", "\"x\"\n\"y\\n\""},
        {QStringLiteral("\"caf\u00e9 \U0001F600\n\""), QStringLiteral("\"caf\u00e9 \U0001F600\\n\"")},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(TolerantJSON::escapingControlCharactersInStrings(input), expected);
    }
}

TEST(TolerantJSONTest, JsonObjectIsStrict)
{
    EXPECT_EQ(TolerantJSON::jsonObject(" {\"a\": true} "), object(R"({"a":true})"));
    // Failure is an empty optional here, not an exception. Text after the object, a second object
    // and a comment are all refused; blanks around the object are accepted.
    for (const char* text : {"[1]", "3", "\"s\"", "{\"a\": 1} trailing", "{\"a\": 1} {}", "{/*c*/}", ""}) {
        EXPECT_EQ(TolerantJSON::jsonObject(text), std::nullopt) << text;
    }
}

TEST(TolerantJSONTest, StringReadsOnlyStringValuesTrimmed)
{
    const QJsonObject values = object(R"({"s": "  hi \n", "blank": "  ", "n": 3, "b": true, "z": null,
                                          "a": ["x"], "o": {"x": 1}})");
    EXPECT_EQ(TolerantJSON::string(values.value("s")), "hi");
    // A blank string is still a string and gives an empty text, whereas a wrong type or a missing
    // key gives nothing. Numbers and booleans are not converted.
    EXPECT_EQ(TolerantJSON::string(values.value("blank")), "");
    for (const char* key : {"n", "b", "z", "a", "o", "missing"}) {
        EXPECT_EQ(TolerantJSON::string(values.value(key)), std::nullopt) << key;
    }
}

TEST(TolerantJSONTest, NormalizesTitles)
{
    // Quotes go first, then full stops, then the text is held to eight words. So "Waiting..."
    // loses all its stops, the Indonesian sentence ends at its eighth word "dekat", and question
    // and exclamation marks stay. White space between the words that are kept is not changed.
    const std::pair<QString, QString> cases[] = {
        {"\"Morning walk by the river.\"", "Morning walk by the river"},
        {QStringLiteral("\u201CMorning walk by the river.\u201D"), "Morning walk by the river"},
        {QStringLiteral("  \u00AB`'Pagi'`\u00BB "), "Pagi"},
        {"Hari ini aku jalan pagi ke taman dekat rumah bersama anjing kecilku tadi.",
         "Hari ini aku jalan pagi ke taman dekat"},
        {"Eight  words\tkeep   their inner white space here",
         "Eight  words\tkeep   their inner white space here"},
        {"Waiting...", "Waiting"},
        {QStringLiteral("\u671D\u306E\u6563\u6B69\u3002"), QStringLiteral("\u671D\u306E\u6563\u6B69")},
        {"Why now?", "Why now?"},
        {"Done!", "Done!"},
        // The full stop after the closing quote stops the quote removal at that end.
        {"\"Lunch\".", "Lunch\""},
        {"\"\" . ", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(TolerantJSON::normalizedTitle(input), expected) << input.toStdString();
    }
}

TEST(TolerantJSONTest, NormalizesTags)
{
    const QJsonObject values = object(R"({
        "array": ["#Work", "work", "  Family  ", 3, "", "a", "b", "c", "d"],
        "string": "travel, #food,travel,,  ",
        "spaced": ["Road Trip", "##Deep  Work", " # ", null, {"x": 1}],
        "number": 7
    })");
    // Traced: "#Work" and "work" are one tag, 3 and the empty string are skipped, and a, b and c
    // fill the list up to five, so d is left out.
    EXPECT_EQ(TolerantJSON::normalizedTags(values.value("array")),
              (QStringList{"work", "family", "a", "b", "c"}));
    // A plain string is split at its commas and then treated like an array.
    EXPECT_EQ(TolerantJSON::normalizedTags(values.value("string")), (QStringList{"travel", "food"}));
    EXPECT_EQ(TolerantJSON::normalizedTags(values.value("spaced")), (QStringList{"road trip", "deep  work"}));
    EXPECT_EQ(TolerantJSON::normalizedTags(values.value("number")), QStringList());
    EXPECT_EQ(TolerantJSON::normalizedTags(values.value("missing")), QStringList());

    // One tag typed with a composed and a decomposed accent is taken once.
    const QJsonArray accents = {QStringLiteral("Caf\u00e9"), QStringLiteral("cafe\u0301")};
    // The two spellings differ in their code units, so a direct comparison would keep both; the
    // tag comes out in composed form.
    EXPECT_EQ(TolerantJSON::normalizedTags(accents), QStringList{QStringLiteral("caf\u00e9")});
}

TEST(TolerantJSONTest, NormalizesMoods)
{
    const QJsonObject values =
        object(R"({"sedih": "Sedih.", "null": "NULL", "none": " None! ", "unknown": "ecstatic",
                                          "quoted": "\"happy\"", "calm": " Calm. ", "blank": " .. ", "number": 4,
                                          "json null": null, "phrase": "capek tapi senang"})");
    // An unknown word such as "ecstatic" becomes neutral here, although
    // MoodVocabulary::normalize() gives nothing for it. The words "null" and "none", blank text
    // and values that are not strings mean no mood at all. Quotes and full stops are removed
    // before the lookup.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"sedih", "sad"},          {"null", std::nullopt},   {"none", std::nullopt},
        {"unknown", "neutral"},    {"quoted", "happy"},      {"calm", "calm"},
        {"blank", std::nullopt},   {"number", std::nullopt}, {"json null", std::nullopt},
        {"missing", std::nullopt}, {"phrase", "tired"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(TolerantJSON::normalizedMood(values.value(key)), expected) << key;
    }
}

TEST(TolerantJSONTest, MetadataReadsALabellingReply)
{
    const TolerantJSON::Metadata metadata = TolerantJSON::metadata(object(R"({
        "title": "\"Jalan pagi.\"", "summary": "  Hari ini aku jalan pagi.  ", "tags": ["#Pagi", "olahraga"],
        "mood": "Sedih.", "language": "ind", "extra": true
    })"));
    // Each field goes through its own cleaning: the title loses quotes and stop, tags are lowered,
    // "Sedih." becomes sad, and "ind" becomes "id". The unknown key "extra" is ignored.
    EXPECT_EQ(metadata, (TolerantJSON::Metadata{
                            "Jalan pagi", "Hari ini aku jalan pagi.", {"pagi", "olahraga"}, "sad", "id"}));
}

TEST(TolerantJSONTest, MetadataDropsBadOptionalFields)
{
    const TolerantJSON::Metadata metadata =
        TolerantJSON::metadata(object(R"({"title": "Notes", "summary": "   ", "tags": "", "mood": null,
                                          "language": "english"})"));
    // A blank summary becomes absent, not an empty text, and "english" is dropped because it is
    // not a language code.
    EXPECT_EQ(metadata, (TolerantJSON::Metadata{"Notes", std::nullopt, {}, std::nullopt, std::nullopt}));

    // Codes are trimmed and lowered and lose their region, so " en-US " gives "en"; the
    // three-letter "ind" is turned into the two-letter "id".
    const std::pair<const char*, std::optional<QString>> languages[] = {
        {R"({"title": "t", "language": "EN"})", "en"},
        {R"({"title": "t", "language": " en-US "})", "en"},
        {R"({"title": "t", "language": "ind"})", "id"},
        {R"({"title": "t", "language": "english"})", std::nullopt},
        {R"({"title": "t", "language": 12})", std::nullopt},
        {R"({"title": "t"})", std::nullopt},
    };
    for (const auto& [json, expected] : languages) {
        EXPECT_EQ(TolerantJSON::metadata(object(json)).language, expected) << json;
    }
}

TEST(TolerantJSONTest, MetadataWithoutAUsableTitleFails)
{
    // The last title is not blank as received: it loses its quotes and then its three stops, and
    // only then is empty. Usability is therefore judged after normalising.
    for (const char* json : {R"({"summary": "s"})", R"({"title": null})", R"({"title": 5})",
                             R"({"title": "  "})", R"({"title": "\"...\""})"}) {
        EXPECT_EQ(invalidResponseText([&] { TolerantJSON::metadata(object(json)); }),
                  "DeepSeek returned no title")
            << json;
    }
}

} // namespace
