/*
 * Checks how S3Config tidies its key prefix and how it travels through JSON. One test feeds raw
 * prefixes to normalizedPrefix(); the other encodes and decodes whole configurations, then decodes
 * incomplete and malformed objects and compares the error codes.
 */
#include "JournalCore/Sync/S3Config.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

S3Config decoded(const QByteArray& json)
{
    return JSONCoding::decode<S3Config>(json);
}

TEST(S3ConfigTest, ThePrefixLosesSlashesAndBlanksAtItsEndsAndGainsOneSlash)
{
    // Blanks and slashes are stripped from the ends in any mixture, then one slash is added: "
    // /journal/ " becomes "journal/". Nothing is added when nothing remains, so "/" gives "", and
    // blanks inside survive, as in "a/ b /c/".
    const struct {
        const char* prefix;
        const char* normalized;
    } cases[] = {
        {"", ""},       {" /journal/ ", "journal/"},    {"a/b", "a/b/"},         {"/", ""},
        {" // \t", ""}, {"\t/my notes//", "my notes/"}, {"a/ b /c", "a/ b /c/"},
    };
    for (const auto& test : cases) {
        S3Config config;
        config.prefix = QString::fromUtf8(test.prefix);
        EXPECT_EQ(config.normalizedPrefix(), QString::fromUtf8(test.normalized)) << test.prefix;
    }
}

TEST(S3ConfigTest, JSONKeepsEveryFieldAndDefaultsTheOptionalOnes)
{
    // The values differ from the defaults, path style included, so a field dropped on the way
    // would show. The prefix comes back untrimmed.
    const S3Config full{QUrl(QStringLiteral("https://acct.r2.example.com/base")), QStringLiteral("journal"),
                        QStringLiteral("eu-1"), QStringLiteral(" /j/ "), false};
    EXPECT_EQ(decoded(JSONCoding::encode(full)), full);

    const S3Config defaults{QUrl(QStringLiteral("https://h.example")), QStringLiteral("b"),
                            QStringLiteral("auto"), QString(), true};
    EXPECT_EQ(decoded(R"({"endpoint": "https://h.example", "bucket": "b"})"), defaults);
    // For an optional field null means the same as a missing key; for the required endpoint below
    // it is valueNotFound instead of keyNotFound.
    EXPECT_EQ(decoded(R"({"endpoint": "https://h.example", "bucket": "b", "region": null, "prefix": null,
                          "pathStyle": null})"),
              defaults);

    const struct {
        const char* json;
        JSONCodingError::Code code;
    } failures[] = {
        {R"({"bucket": "b"})", JSONCodingError::Code::keyNotFound},
        {R"({"endpoint": "https://h.example"})", JSONCodingError::Code::keyNotFound},
        {R"({"endpoint": null, "bucket": "b"})", JSONCodingError::Code::valueNotFound},
        {R"({"endpoint": "", "bucket": "b"})", JSONCodingError::Code::dataCorrupted},
        {R"({"endpoint": "https://h example", "bucket": "b"})", JSONCodingError::Code::dataCorrupted},
        {R"({"endpoint": "https://h.example", "bucket": "b", "pathStyle": "yes"})",
         JSONCodingError::Code::typeMismatch},
    };
    for (const auto& failure : failures) {
        try {
            decoded(failure.json);
            // Reached only when decoding did not throw.
            ADD_FAILURE() << "decoded " << failure.json;
        } catch (const JSONCodingError& error) {
            EXPECT_EQ(error.code(), failure.code) << failure.json;
        }
    }
}

} // namespace
} // namespace jg
