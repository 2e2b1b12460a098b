/*
 * Checks percent encoding and decoding through UTF-8. Both can refuse: encoded gives nullopt for
 * text that has no UTF-8 form, decoded for an escape that is incomplete or bytes that are not
 * UTF-8.
 */
#include "JournalCore/Support/PercentEncoding.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

TEST(PercentEncodingTest, KeepsUnreservedAndChosenCharactersAndEncodesUtf8Bytes)
{
    // Letters, digits and -._~ stay as they are; the second column names further characters to
    // keep, so "/" stays in a path and becomes %2F otherwise. Other characters give one escape per
    // UTF-8 byte: two for ü, three for €, four for the emoji.
    const struct {
        QString text;
        const char* kept;
        const char* expected;
    } cases[] = {
        {QStringLiteral("aZ09-._~"), "", "aZ09-._~"},
        {QStringLiteral("a b/c;d"), "", "a%20b%2Fc%3Bd"},
        {QStringLiteral("a b/c;d=(e)@f:g"), PercentEncoding::pathCharacters, "a%20b/c;d=(e)@f:g"},
        {QStringLiteral("?#[]%\"<>\\^`{|}"), PercentEncoding::pathCharacters,
         "%3F%23%5B%5D%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {QStringLiteral("\u00FC\u20AC\U0001F600"), "", "%C3%BC%E2%82%AC%F0%9F%98%80"},
        {QString(), "", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(PercentEncoding::encoded(row.text, row.kept), QString::fromLatin1(row.expected))
            << row.expected;
    }
}

TEST(PercentEncodingTest, RefusesTextWithoutAUtf8Form)
{
    // Half of a surrogate pair, followed by a letter instead of its other half. The text is
    // refused as a whole, not encoded with a replacement character.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    EXPECT_EQ(PercentEncoding::encoded(lone, PercentEncoding::pathCharacters), std::nullopt);
    EXPECT_EQ(PercentEncoding::encoded(QString(QChar(0xDC00)), ""), std::nullopt);
}

TEST(PercentEncodingTest, DecodesUtf8BytesAndRefusesBrokenEscapes)
{
    const struct {
        const char* text;
        const char* decoded; // null: refused
    } cases[] = {
        {"plain name.jpg", "plain name.jpg"},
        {"a%20b%2Fc", "a b/c"},
        {"caf%C3%A9%2f", "caf\u00E9/"},
        {"..%2F..%2Fetc%2Fpasswd", "../../etc/passwd"},
        {"100%", nullptr},
        {"%4", nullptr},
        {"%zz", nullptr},
        {"%FF", nullptr},
    };
    for (const auto& row : cases) {
        // A null pointer has to be turned into nullopt here: fromUtf8 would make an empty text of
        // it, which is a valid result.
        const std::optional<QString> expected =
            row.decoded ? std::optional<QString>(QString::fromUtf8(row.decoded)) : std::nullopt;
        EXPECT_EQ(PercentEncoding::decoded(QString::fromUtf8(row.text)), expected) << row.text;
    }
}

} // namespace
} // namespace jg
