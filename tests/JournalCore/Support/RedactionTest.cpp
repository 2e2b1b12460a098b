/*
 * Checks what Redaction hides in text and in settings. redact replaces secrets, e-mail addresses
 * and the home folder in a string by patterns and by a list of known values. sanitizedPropertyList
 * walks nested maps and lists, drops the entries whose key isSensitiveKey reports, and passes the
 * texts that remain through the same masking. The known values are one list for the process, which
 * a test that sets it has to clear again.
 */
#include "JournalCore/Support/Redaction.h"

#include "support/QtPrinters.h"

#include <cctype>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <thread>

using namespace jg;

namespace {

// A made-up home folder, so that the expected texts do not depend on the machine the tests run on.
const QString home = QStringLiteral("/home/me");

// One row for redact. The name also becomes part of the test's name, where each character that is
// not a letter or digit turns into "_", so two names must still differ after that.
struct RedactCase {
    const char* name;
    QString input;
    QString expected;
};

// GoogleTest finds this by the type of its argument and prints the row's name instead of its
// bytes.
void PrintTo(const RedactCase& c, std::ostream* os)
{
    *os << c.name;
}

class RedactionRules : public ::testing::TestWithParam<RedactCase> {};

} // namespace

TEST_P(RedactionRules, RedactsTheTextAndRedactingAgainChangesNothing)
{
    const RedactCase& c = GetParam();
    const QString once = Redaction::redact(c.input, home);
    EXPECT_EQ(once, c.expected);
    // Text may be masked more than once on its way, so what a rule leaves behind must not match a
    // rule again: "Bearer [redacted]" and "j***@example.com" have to come out unchanged.
    EXPECT_EQ(Redaction::redact(once, home), once);
}

// Readable test names: "bearer in any case" becomes bearer_in_any_case.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        // isalnum is defined only for values of unsigned char and EOF, and a plain char can be
        // negative.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The rows come in pairs around a limit. After "Bearer", xyz12345 goes and abc stays. A run of 31
// hex characters stays, and 32 letters go only if a digit is among them. One slash in 52
// characters still counts as random, three in 43 look like a path and stay. The home folder is
// replaced only where its name ends: before a slash, a bracket or a blank, but not in /home/mex,
// /home/me.old or /home/me-2. Some masks also unify what they keep: glr_ comes out as gla_, sk_ as
// sk-, and "bearer" as "Bearer".
INSTANTIATE_TEST_SUITE_P(
    Cases, RedactionRules,
    ::testing::Values(
        RedactCase{"empty", QString(), QString()},
        RedactCase{"plain prose", QStringLiteral("sync: 3 entries uploaded"),
                   QStringLiteral("sync: 3 entries uploaded")},
        RedactCase{"authorization header keeps its name",
                   QStringLiteral("Authorization: Bearer abcdef123456"),
                   QStringLiteral("Authorization: Bearer [redacted]")},
        RedactCase{"bearer in any case, short tokens stay", QStringLiteral("bearer xyz12345 and Bearer abc"),
                   QStringLiteral("Bearer [redacted] and Bearer abc")},
        RedactCase{"query string value up to the next &", QStringLiteral("GET /v1?api_key=abc123&lang=en"),
                   QStringLiteral("GET /v1?api_key=[redacted]&lang=en")},
        RedactCase{"JSON password keeps its quotes", QStringLiteral(R"({"password": "hunter22", "n": 1})"),
                   QStringLiteral(R"({"password": "[redacted]", "n": 1})")},
        RedactCase{
            "assignment names keep their case",
            QStringLiteral("X-Api-Key: k1 SECRET_ACCESS_KEY=k2 session_token='k3'"),
            QStringLiteral("X-Api-Key: [redacted] SECRET_ACCESS_KEY=[redacted] session_token='[redacted]'")},
        RedactCase{"names in capitals", QStringLiteral("PASSWORD=hunter22; TOKEN: t0k BEARER abcdefgh"),
                   QStringLiteral("PASSWORD=[redacted]; TOKEN: [redacted] Bearer [redacted]")},
        RedactCase{"account tokens", QStringLiteral("token glr_abcdefghijkl1 and gla_short"),
                   QStringLiteral("token gla_[redacted] and gla_short")},
        RedactCase{"provider keys with either separator",
                   QStringLiteral("keys sk-abcdefghijkl0 sk_ABCDEFGHIJKLMN sk-short"),
                   QStringLiteral("keys sk-[redacted] sk-[redacted] sk-short")},
        RedactCase{"e-mail keeps first character and domain",
                   QStringLiteral("from jane.doe+x@mail.example.co.uk."),
                   QStringLiteral("from j***@mail.example.co.uk.")},
        RedactCase{"home folder and its children", QStringLiteral("/home/me /home/me/notes (/home/me)"),
                   QStringLiteral("~ ~/notes (~)")},
        RedactCase{"sibling of the home folder stays",
                   QStringLiteral("/home/mex/notes /home/me.old /home/me-2"),
                   QStringLiteral("/home/mex/notes /home/me.old /home/me-2")},
        RedactCase{"40-character hex digest",
                   QStringLiteral("sha 0123456789abcdef0123456789abcdef01234567 ok"),
                   QStringLiteral("sha [redacted] ok")},
        RedactCase{"31-character hex run stays", QStringLiteral("id 0123456789abcdef0123456789abcde"),
                   QStringLiteral("id 0123456789abcdef0123456789abcde")},
        RedactCase{"32 letters without a digit stay", QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEF"),
                   QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEF")},
        RedactCase{"32 letters with one digit go", QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDE1"),
                   QStringLiteral("[redacted]")},
        RedactCase{"URL-safe random run", QStringLiteral("id=Ab_-9xYz0123456789abcdefghijklmnop=="),
                   QStringLiteral("id=[redacted]")},
        RedactCase{"path-like run without digits stays",
                   QStringLiteral("usr/share/applications/journal/glimm/resources/icons/Light"),
                   QStringLiteral("usr/share/applications/journal/glimm/resources/icons/Light")},
        RedactCase{"random run with few slashes goes",
                   QStringLiteral("blob aB3dE5gH7jK9mN1pQ3sT5vW7yZ9/bC2eF4hJ6kL8nP0rS2uV4xY6"),
                   QStringLiteral("blob [redacted]")},
        RedactCase{"random run with many slashes stays",
                   QStringLiteral("blob aB3dE5gH7j/K9mN1pQ3sT/5vW7yZ9bC2/eF4hJ6kL8n"),
                   QStringLiteral("blob aB3dE5gH7j/K9mN1pQ3sT/5vW7yZ9bC2/eF4hJ6kL8n")}),
    caseName<RedactCase>);

TEST(RedactionTest, KnownSecretsOfEightOrMoreCharactersAreReplacedLongestFirst)
{
    // "abcdefgh" is the start of "abcdefghijkl". If it were replaced first, "[redacted]ijkl" would
    // be left and give away the end of the longer secret. "shortpw" has seven characters and is
    // not masked.
    const QStringList secrets{QStringLiteral("shortpw"), QStringLiteral("abcdefgh"),
                              QStringLiteral("abcdefghijkl")};
    EXPECT_EQ(Redaction::redact(QStringLiteral("shortpw abcdefghijkl x abcdefgh y abcdefgh"), home, secrets),
              QStringLiteral("shortpw [redacted] x [redacted] y [redacted]"));
}

TEST(RedactionTest, HomePathWithTrailingSlashRedactsLikeWithout)
{
    const QString text = QStringLiteral("open /home/me/Journal and /home/me");
    // Without the slashes at the end taken off, "/home/me/" would not be found in the "/home/me"
    // that ends the text.
    EXPECT_EQ(Redaction::redact(text, QStringLiteral("/home/me/")), Redaction::redact(text, home));
    EXPECT_EQ(Redaction::redact(text, QStringLiteral("/home/me//")), QStringLiteral("open ~/Journal and ~"));
    // A root or empty home would turn every path into "~".
    EXPECT_EQ(Redaction::redact(text, QStringLiteral("/")), text);
    EXPECT_EQ(Redaction::redact(text, QString()), text);
    // The home path is literal text, not a pattern.
    EXPECT_EQ(Redaction::redact(QStringLiteral("/home/aXb/x /home/a.b/x"), QStringLiteral("/home/a.b")),
              QStringLiteral("/home/aXb/x ~/x"));
}

TEST(RedactionTest, SensitiveKeysAreFoundBySubstringOrWholeWord)
{
    struct KeyCase {
        const char* key;
        bool sensitive;
    };
    // Some words count only when they stand alone. "keyboard" and "monkey" hold "key" and "author"
    // holds "auth", yet they are kept, while "my.key", "X-Auth" and "OAuth" are sensitive. A
    // capital letter or a separator starts a new word. A name may also be flagged although it
    // sounds harmless, like "lastBookmark".
    const KeyCase cases[] = {
        {"apiKey", true},    {"api-key", true},       {"accessToken", true}, {"userEmail", true},
        {"cookieJar", true}, {"lastBookmark", true},  {"PASSWORD", true},    {"sessionID", true},
        {"X-Auth", true},    {"OAuth", true},         {"KEYS", true},        {"URLSession", true},
        {"my.key", true},    {"Authorization", true}, {"keyboard", false},   {"monkey", false},
        {"author", false},   {"theme", false},        {"ABC", false},        {"", false},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Redaction::isSensitiveKey(QString::fromLatin1(c.key)), c.sensitive) << c.key;
    }
}

TEST(RedactionTest, SanitizedPropertyListDropsSensitiveKeysAtEveryDepth)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariantMap input{
        {QStringLiteral("apiKey"), QStringLiteral("x")},
        {QStringLiteral("lastEmail"), QStringLiteral("a@b.cd")},
        {QStringLiteral("theme"), QStringLiteral("dark")},
        {QStringLiteral("folder"), QStringLiteral("/home/me/Journal")},
        {QStringLiteral("count"), 3},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("blob"), QByteArray("abc")},
        {QStringLiteral("when"), instant},
        {QStringLiteral("nested"),
         QVariantList{QVariantMap{{QStringLiteral("sessionToken"), QStringLiteral("t")},
                                  {QStringLiteral("note"), QStringLiteral("write to jane@example.com")}},
                      QStringLiteral("/home/me")}},
    };
    // apiKey, lastEmail and the nested sessionToken are gone with their values, not masked. The
    // note stays because its key is harmless, and only the address in it is masked. Bytes are
    // replaced by their length and the date becomes a text in UTC with milliseconds; the list
    // keeps its order.
    const QVariantMap expected{
        {QStringLiteral("theme"), QStringLiteral("dark")},
        {QStringLiteral("folder"), QStringLiteral("~/Journal")},
        {QStringLiteral("count"), 3},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("blob"), QStringLiteral("<data, 3 bytes>")},
        {QStringLiteral("when"), QStringLiteral("2023-11-14T22:13:20.123Z")},
        {QStringLiteral("nested"),
         QVariantList{QVariantMap{{QStringLiteral("note"), QStringLiteral("write to j***@example.com")}},
                      QStringLiteral("~")}},
    };
    const QVariant result = Redaction::sanitizedPropertyList(input, home);
    EXPECT_EQ(result, QVariant(expected));
    // QVariant can call numbers of different types equal, so the comparison above would not notice
    // an int that came back as a double. The types are therefore checked on their own.
    EXPECT_EQ(result.toMap().value(QStringLiteral("count")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(result.toMap().value(QStringLiteral("enabled")).metaType().id(), QMetaType::Bool);
}

TEST(RedactionTest, SanitizedJsonKeepsItsShape)
{
    // The JSON form follows the same rules. The API key is dropped by its name, numbers and null
    // pass through, and "missing" stays as a key whose value is null.
    const QJsonObject input{
        {QStringLiteral("deepSeekAPIKey"), QStringLiteral("sk-abcdefghijklmnop")},
        {QStringLiteral("libraryPath"), QStringLiteral("/home/me/Journal")},
        {QStringLiteral("limits"), QJsonArray{1800, 7200}},
        {QStringLiteral("missing"), QJsonValue::Null},
    };
    const QJsonObject expected{
        {QStringLiteral("libraryPath"), QStringLiteral("~/Journal")},
        {QStringLiteral("limits"), QJsonArray{1800, 7200}},
        {QStringLiteral("missing"), QJsonValue::Null},
    };
    EXPECT_EQ(Redaction::sanitizedPropertyList(QJsonValue(input), home), QJsonValue(expected));
}

TEST(RedactionTest, KnownSecretsRegistryIsReplacedWhole)
{
    Redaction::setKnownSecrets({QStringLiteral("first-secret-value")});
    // Setting the list replaces it and does not add to it: the first value is no longer known.
    // Whoever wants to keep earlier values has to pass them again.
    Redaction::setKnownSecrets({QStringLiteral("second-secret-value")});
    EXPECT_EQ(Redaction::knownSecrets(), QStringList{QStringLiteral("second-secret-value")});
    EXPECT_EQ(Redaction::redact(QStringLiteral("x second-secret-value"), home, Redaction::knownSecrets()),
              QStringLiteral("x [redacted]"));
    // This test has no fixture to clear the list. The checks above are EXPECT and not ASSERT, so
    // this line is reached even if one of them fails.
    Redaction::setKnownSecrets({});
}

TEST(RedactionTest, ConcurrentFirstUseGivesTheSameResultOnEveryThread)
{
    const QString line =
        QStringLiteral("Authorization: Bearer abcdef123456 from jane@example.com in /home/me/x");
    const QString expected = QStringLiteral("Authorization: Bearer [redacted] from j***@example.com in ~/x");
    // Sized before the threads start. Each thread writes to an element of its own, and the
    // references stay valid because the vector does not grow.
    std::vector<QString> results(8);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all of them and
        // the results can be read below without a lock.
        std::vector<std::jthread> threads;
        for (QString& result : results) {
            threads.emplace_back([&result, &line] {
                for (int i = 0; i < 50; ++i) {
                    result = Redaction::redact(line, home);
                }
            });
        }
    }
    for (const QString& result : results) {
        EXPECT_EQ(result, expected);
    }
}
