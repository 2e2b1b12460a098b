/*
 * Checks SigV4Signer in three ways: against a hand-written table of edge cases, against stored
 * signatures in a JSON fixture, and against botocore run as an independent signer. SigningRequest
 * is the common currency: fixture entries are parsed into it, RequestGenerator produces it,
 * signWithOurs feeds it to the class under test, and toJson hands the same data to the other
 * signer. Results are matched to requests by position, so list order has to survive that whole
 * path. A separate test changes the process time zone and locales through a scope guard, to show
 * that the signed time depends on the instant alone.
 */
#include "JournalServices/S3/SigV4Signer.h"

#include "support/BotocoreSigner.h"
#include "support/BuildPaths.h"
#include "support/QtPrinters.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <string>

using namespace jg;

namespace {

// Hashes the UTF-8 bytes of the text and gives lower-case hex, the form that the payload hash and
// the last line of the string to sign are compared in.
QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The headers a signed request carries after the passed ones.
SigV4Signer::Headers signerHeaders(const QString& time, const QString& payloadHash,
                                   const QString& authorization)
{
    // The order counts, because the edge table compares complete header lists, not sets.
    return {{QStringLiteral("x-amz-date"), time},
            {QStringLiteral("x-amz-content-sha256"), payloadHash},
            {QStringLiteral("Authorization"), authorization}};
}

// Finds the header by its exact spelling and returns the first match. Without one the result is a
// null string, which differs from any non-empty expected header.
QString authorizationOf(const SigV4Signer::Signed& signedRequest)
{
    for (const auto& [name, value] : signedRequest.headers) {
        if (name == QLatin1StringView("Authorization")) {
            return value;
        }
    }
    return {};
}

// ---- Requests as the fixture and the independent signer describe them ----

struct SigningRequest {
    // Used for test messages only; toJson leaves it out. The order of the fields matters, since
    // requestFromJson fills this struct by position.
    QString name;
    QString method;
    // Already percent-encoded, while the query names and values below are raw and get encoded
    // during signing.
    QString encodedPath;
    SigV4Signer::QueryItems query;
    SigV4Signer::Headers headers;
    QString payloadHash;
    QString accessKey;
    QString secretKey;
    QString region;
    QString service;
    QString time; // yyyyMMddTHHmmssZ
};

// Writes pairs as two-element arrays instead of an object, because an object would lose the order
// and merge repeated names. For example a=2 followed by a=1 becomes [["a","2"],["a","1"]].
QJsonArray pairsToJson(const QList<QPair<QString, QString>>& pairs)
{
    QJsonArray array;
    for (const auto& [name, value] : pairs) {
        array.append(QJsonArray{name, value});
    }
    return array;
}

// The reverse of pairsToJson. A value that is not an array gives an empty list, and a missing name
// or value in a pair gives an empty string, so malformed fixture data raises no error here.
QList<QPair<QString, QString>> pairsFromJson(const QJsonValue& value)
{
    QList<QPair<QString, QString>> pairs;
    for (const QJsonValue& pair : value.toArray()) {
        pairs.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    }
    return pairs;
}

// These keys are also the ones requestFromJson reads, so a renamed key has to change in both
// functions and in the fixture.
QJsonObject toJson(const SigningRequest& request)
{
    return {{"method", request.method},
            {"encodedPath", request.encodedPath},
            {"query", pairsToJson(request.query)},
            {"headers", pairsToJson(request.headers)},
            {"payloadHash", request.payloadHash},
            {"accessKey", request.accessKey},
            {"secretKey", request.secretKey},
            {"region", request.region},
            {"service", request.service},
            {"time", request.time}};
}

SigningRequest requestFromJson(const QJsonObject& object)
{
    // Positional initialisation: the sequence must follow the field order of SigningRequest.
    // Nearly all fields are strings, so the compiler would accept two swapped entries. A key
    // absent from the object reads as an empty string.
    return {
        object["name"].toString(),      object["method"].toString(),      object["encodedPath"].toString(),
        pairsFromJson(object["query"]), pairsFromJson(object["headers"]), object["payloadHash"].toString(),
        object["accessKey"].toString(), object["secretKey"].toString(),   object["region"].toString(),
        object["service"].toString(),   object["time"].toString()};
}

SigV4Signer::Signed signWithOurs(const SigningRequest& request)
{
    // The Z is quoted in the format and so is matched as a plain letter, which leaves the parsed
    // value in local time.
    QDateTime instant = QDateTime::fromString(request.time, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Relabels the parsed clock fields as UTC without shifting them: 20240102T030405Z stays
    // 03:04:05. Converting with toUTC() instead would move the time by the offset of the machine's
    // zone.
    instant.setTimeSpec(Qt::UTC);
    // A non-fatal check, since the fatal ASSERT macros cannot be used in a function that returns a
    // value. Signing still goes ahead after a failure.
    EXPECT_TRUE(instant.isValid()) << request.time.toStdString();
    return SigV4Signer(request.accessKey, request.secretKey, request.region, request.service)
        .sign(request.method, request.encodedPath, request.query, request.headers, request.payloadHash,
              instant);
}

// A request together with the signature stored for it, which serves as the known answer.
struct FixtureCase {
    SigningRequest request;
    QString signature;
};

// Reads the cases in file order. Callers index into the result, so the order must stay the same
// between calls.
QList<FixtureCase> fixtureCases()
{
    QFile file(jg::test::BuildPaths::fixture(u"s3/sigv4-cases.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Marks the running test as failed but does not end it; the caller carries on with an
        // empty list.
        ADD_FAILURE() << "cannot read the signing fixture";
        return {};
    }
    QList<FixtureCase> cases;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll())["cases"].toArray()) {
        // The signature sits in the same JSON object as the request fields, so the one value is
        // read twice.
        cases.append({requestFromJson(value.toObject()), value["signature"].toString()});
    }
    return cases;
}

// Runs the independent signer; nothing (and the reason in `skipReason`) when
// it cannot run on this machine.
std::optional<QJsonArray> signWithBotocore(const QList<SigningRequest>& requests, QString& skipReason)
{
    // Keeps the order of the requests, because the caller pairs answer i with request i.
    QJsonArray input;
    for (const SigningRequest& request : requests) {
        input.append(toJson(request));
    }
    return test::BotocoreSigner::sign(input, skipReason);
}

// ---- A generated table of requests ----

class RequestGenerator {
public:
    // The same seed gives the same table on each run, so a failing request can be reproduced by
    // its index.
    explicit RequestGenerator(quint32 seed) : m_random(seed) {}

    // Builds one request from the shared random stream. Adding, removing or moving a draw changes
    // what later draws return, and with them the rest of the table for the same seed. The index
    // goes into the name only and does not affect the draws.
    SigningRequest next(int index)
    {
        SigningRequest request;
        request.name = QStringLiteral("generated %1").arg(index);
        // The mixed-case spellings exercise the upper-casing of the method.
        request.method = pick({"GET", "PUT", "DELETE", "HEAD", "get", "Post"});
        // The slash in front keeps the path non-empty even when the text has length 0. Slashes
        // drawn inside the text stay as separators, while its other reserved characters are
        // encoded.
        request.encodedPath = u'/' + SigV4Signer::uriEncode(text(0, 24), true);
        // The upper bound is exclusive, so there are 0 to 3 pairs. Names are drawn with
        // repetition, which lets equal names occur and tests the ordering by value.
        const int pairs = int(m_random.bounded(4));
        for (int i = 0; i < pairs; ++i) {
            request.query.append(
                {pick({"prefix", "list-type", "continuation-token", "max-keys", "Prefix", "a b", "é"}),
                 text(0, 12)});
        }
        const QString hostName = pick({"host", "Host", "HOST"});
        // The host header is added unconditionally, in one of three spellings, one of its values
        // carrying a port.
        request.headers.append({hostName, pick({"bucket.example.com", "127.0.0.1:9000", "r2.example.net"})});
        QStringList extraNames{"X-Amz-Meta-Note", "Content-Type", "Range", "x-custom", "My-Header"};
        const int extras = int(m_random.bounded(3));
        for (int i = 0; i < extras; ++i) {
            // takeAt removes the chosen name from the list, so an extra header cannot appear twice
            // in one request. The braces evaluate left to right, which fixes the order of the two
            // draws.
            request.headers.append(
                {extraNames.takeAt(int(m_random.bounded(extraNames.size()))), headerValue()});
        }
        // About half of the requests use the hash of an empty payload, the others 32 random bytes
        // as 64 hex digits. No body is needed, because signing takes only the hash.
        request.payloadHash = m_random.bounded(2) == 0 ? QString(SigV4Signer::emptyPayloadHash)
                                                       : QString::fromLatin1(randomBytes(32).toHex());
        request.accessKey = QString::fromLatin1(randomBytes(10).toHex().toUpper());
        // 30 bytes encode to exactly 40 base64 characters without padding; the key can contain +
        // and /.
        request.secretKey = QString::fromLatin1(randomBytes(30).toBase64());
        request.region = pick({"us-east-1", "auto", "eu-central-1"});
        request.service = QStringLiteral("s3");
        const QDateTime instant =
            QDateTime::fromSecsSinceEpoch(qint64(m_random.bounded(946684800u, 2114380800u)), Qt::UTC);
        request.time = instant.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        return request;
    }

private:
    QString pick(std::initializer_list<const char*> choices)
    {
        // Decodes as UTF-8 because one of the query names is not ASCII. The bound is exclusive, so
        // the last index drawn is size - 1.
        return QString::fromUtf8(*(choices.begin() + m_random.bounded(int(choices.size()))));
    }

    // Keys and values with blanks, "~", "/", reserved characters and
    // non-ASCII letters, an emoji among them.
    QString text(int minimum, int maximum)
    {
        // Splitting at blanks cannot yield a blank itself, hence the extra entry at the end.
        // Entries are whole strings, so the emoji, two UTF-16 units, is never cut in half.
        static const QStringList alphabet =
            QString::fromUtf8("a b c Z 0 9 ~ / - _ . é ü 日 😀 + = & % ? # ' ( ! * , ; : @ $").split(u' ') +
            QStringList{QStringLiteral(" ")};
        QString result;
        // Adding 1 makes the maximum reachable: text(0, 12) draws from 13 possible lengths. The
        // length counts alphabet entries, not UTF-16 units.
        const int length = minimum + int(m_random.bounded(maximum - minimum + 1));
        for (int i = 0; i < length; ++i) {
            result += alphabet.at(int(m_random.bounded(alphabet.size())));
        }
        return result;
    }

    // Runs of blanks at either end and inside; never a tab, which the two
    // signers treat differently on purpose.
    QString headerValue()
    {
        static const QStringList pieces{QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("value"),
                                        QStringLiteral("a"), QStringLiteral("é"),   QStringLiteral("\"q\""),
                                        QStringLiteral("=")};
        QString result;
        // Between 0 and 5 pieces, so empty values and values made of blanks alone also occur.
        const int length = int(m_random.bounded(6));
        for (int i = 0; i < length; ++i) {
            result += pieces.at(int(m_random.bounded(pieces.size())));
        }
        return result;
    }

    QByteArray randomBytes(int count)
    {
        // The buffer starts with undefined content, which is fine because the loop writes each
        // byte before anything reads it.
        QByteArray bytes(count, Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = char(m_random.bounded(256));
        }
        return bytes;
    }

    // The single source of randomness for the helpers above; sharing it is what makes the table
    // depend on the seed and the order of calls.
    QRandomGenerator m_random;
};

// Sets TZ and the locales for the life of the guard.
class ForeignZoneAndLocale {
public:
    // The old zone and Qt locale are saved in the initialiser list, before the body replaces them.
    ForeignZoneAndLocale(const char* zone, const QLocale& locale)
        : m_zone(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ")), m_locale(QLocale())
    {
        qputenv("TZ", zone);
        // Makes the C library pick up the new TZ value; the destructor needs the same call after
        // it restores the variable.
        tzset();
        QLocale::setDefault(locale);
        // A null locale only queries the current setting. The result is copied into a std::string
        // because a later setlocale call may overwrite the returned buffer.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        // Missing on machines without the Indonesian locale generated; the
        // Qt default above is what a formatter would follow.
        std::setlocale(LC_ALL, "id_ID.UTF-8");
    }
    ~ForeignZoneAndLocale()
    {
        // An unset TZ and an empty one both read back as an empty array, yet they can mean
        // different zones. The flag lets the guard put back the right state.
        if (m_hadZone) {
            qputenv("TZ", m_zone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
        QLocale::setDefault(m_locale);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }

private:
    QByteArray m_zone;
    bool m_hadZone;
    QLocale m_locale;
    std::string m_cLocale;
};

} // namespace

TEST(SigV4SignerTest, SigningFollowsTheEdgeTable)
{
    const QString hash = QString(SigV4Signer::emptyPayloadHash);
    // Ties the constant to a freshly computed SHA-256 of the empty string, as the expected values
    // below are built on it.
    ASSERT_EQ(hash, sha256Hex(QString()));
    const QString time = QStringLiteral("20240102T030405Z");
    const QString dateLine = QStringLiteral("x-amz-date:") + time + u'\n';
    const QString hashLine = QStringLiteral("x-amz-content-sha256:") + hash + u'\n';
    const QString host = QStringLiteral("bucket.example.com");

    struct EdgeCase {
        const char* name;
        QString method;
        QString encodedPath;
        SigV4Signer::QueryItems query;
        SigV4Signer::Headers headers;
        // Expected: the canonical request's path, query, header block and
        // signed headers, and the passed headers handed back.
        QString path;
        QString canonicalQuery;
        // Holds complete lines, each with its own line feed, sorted by lower-case header name.
        QString headerBlock;
        QString signedHeaders;
        // The host header is missing here even though it is signed, and so are any passed date and
        // payload hash headers.
        SigV4Signer::Headers returned;
    };
    const QString onlyHost = QStringLiteral("host;x-amz-content-sha256;x-amz-date");
    const QString hostLine = QStringLiteral("host:") + host + u'\n';
    // Sorting goes by byte value, so in the third case the pairs b=1, B=2, a=2, a=1 become
    // B=2&a=1&a=2&b=1: B (0x42) comes before a (0x61), and the two a entries are ordered by value.
    // The same ordering puts content-type before host and x-blank before x-runs in the header
    // blocks.
    const EdgeCase cases[] = {
        {"an empty path is signed as / and a lone host gives three header lines",
         "GET",
         "",
         {},
         {{"Host", host}},
         "/",
         "",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
        {"an empty value keeps its =",
         "GET",
         "/b",
         {{"list-type", "2"}, {"prefix", ""}},
         {{"host", host}},
         "/b",
         "list-type=2&prefix=",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
        {"upper-case names sort first and equal names by value",
         "GET",
         "/b",
         {{"b", "1"}, {"B", "2"}, {"a", "2"}, {"a", "1"}},
         {{"host", host}},
         "/b",
         "B=2&a=1&a=2&b=1",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
        {"query names and values are encoded, slashes too",
         "GET",
         "/b",
         {{"a b/c~", "é"}},
         {{"host", host}},
         "/b",
         "a%20b%2Fc~=%C3%A9",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
        {"runs of blanks collapse, blank values sign empty, values come back as passed",
         "PUT",
         "/b/k",
         {},
         {{"host", host}, {"X-Runs", "  a   b  "}, {"X-Blank", "   "}},
         "/b/k",
         "",
         hostLine + hashLine + dateLine + "x-blank:\nx-runs:a b\n",
         "host;x-amz-content-sha256;x-amz-date;x-blank;x-runs",
         {{"X-Runs", "  a   b  "}, {"X-Blank", "   "}}},
        {"tabs inside a value stay, tabs and no-break spaces at its ends go",
         "GET",
         "/b",
         {},
         {{"host", host}, {"X-Tab", "\ta\tb \u00a0"}, {"X-Nbsp", "a \u00a0  b"}},
         "/b",
         "",
         hostLine + hashLine + dateLine + "x-nbsp:a \u00a0 b\nx-tab:a\tb\n",
         "host;x-amz-content-sha256;x-amz-date;x-nbsp;x-tab",
         {{"X-Tab", "\ta\tb \u00a0"}, {"X-Nbsp", "a \u00a0  b"}}},
        {"a capitalised host is signed as host and left out of the headers",
         "GET",
         "/b",
         {},
         {{"HoSt", host}, {"Content-Type", "text/plain"}},
         "/b",
         "",
         "content-type:text/plain\n" + hostLine + hashLine + dateLine,
         "content-type;host;x-amz-content-sha256;x-amz-date",
         {{"Content-Type", "text/plain"}}},
        {"passed date and payload headers are replaced by the signer's",
         "GET",
         "/b",
         {},
         {{"host", host},
          {"x-amz-date", "19990101T000000Z"},
          {"x-amz-content-sha256", "deadbeef"},
          {"X-Amz-Date", "stale"}},
         "/b",
         "",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
        {"the method is upper-cased",
         "delete",
         "/b/k",
         {},
         {{"host", host}},
         "/b/k",
         "",
         hostLine + hashLine + dateLine,
         onlyHost,
         {}},
    };

    // Must be the same instant as the time string above, 2024-01-02 03:04:05 UTC, as the expected
    // date lines and scope are written from that string.
    const QDateTime signingInstant(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const SigV4Signer signer(QStringLiteral("AKEXAMPLE"), QStringLiteral("secret"),
                             QStringLiteral("us-east-1"), QStringLiteral("s3"));
    const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]{64}$"));
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.name);
        const SigV4Signer::Signed result =
            signer.sign(edge.method, edge.encodedPath, edge.query, edge.headers, hash, signingInstant);
        // The header block already ends in a line feed, so the one added after it produces the
        // empty line that separates the headers from the list of signed names.
        const QString canonical = edge.method.toUpper() + u'\n' + edge.path + u'\n' + edge.canonicalQuery +
                                  u'\n' + edge.headerBlock + u'\n' + edge.signedHeaders + u'\n' + hash;
        EXPECT_EQ(result.canonicalRequest, canonical);
        // The last line hashes the expected canonical request, not the returned one, so the two
        // expectations stay independent of the signer's own output.
        EXPECT_EQ(result.stringToSign, QStringLiteral("AWS4-HMAC-SHA256\n") + time +
                                           QStringLiteral("\n20240102/us-east-1/s3/aws4_request\n") +
                                           sha256Hex(canonical));
        // Only the shape is checked here: 64 lower-case hex digits. The signature values are
        // compared in the fixture and botocore tests.
        EXPECT_TRUE(lowerHex.match(result.signature).hasMatch()) << result.signature.toStdString();
        const QString authorization =
            QStringLiteral("AWS4-HMAC-SHA256 Credential=AKEXAMPLE/20240102/us-east-1/s3/"
                           "aws4_request, SignedHeaders=") +
            edge.signedHeaders + QStringLiteral(", Signature=") + result.signature;
        // Passed headers come first, in their original order and spelling, then the three that the
        // signer adds.
        EXPECT_EQ(result.headers, edge.returned + signerHeaders(time, hash, authorization));
    }
}

TEST(SigV4SignerTest, PercentEncodingKeepsOnlyUnreservedBytesAndOptionallySlashes)
{
    struct EncodingCase {
        QString text;
        bool keepSlash;
        QString encoded;
    };
    const QString unreserved =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~");
    // Encoding works on UTF-8 bytes: é gives two escapes and the emoji four, with upper-case hex
    // digits. The same text with both flag values shows that only the slash is affected.
    const EncodingCase cases[] = {
        {QStringLiteral("a b/c~"), true, QStringLiteral("a%20b/c~")},
        {QStringLiteral("a b/c~"), false, QStringLiteral("a%20b%2Fc~")},
        {QStringLiteral("é"), true, QStringLiteral("%C3%A9")},
        {QStringLiteral("😀"), false, QStringLiteral("%F0%9F%98%80")},
        {QStringLiteral("=&+%?#"), true, QStringLiteral("%3D%26%2B%25%3F%23")},
        {unreserved, false, unreserved},
        {QString(), false, QString()},
    };
    for (const EncodingCase& encoding : cases) {
        EXPECT_EQ(SigV4Signer::uriEncode(encoding.text, encoding.keepSlash), encoding.encoded)
            << encoding.text.toStdString() << " keepSlash " << encoding.keepSlash;
    }
}

TEST(SigV4SignerTest, RequestTimeDependsOnlyOnTheInstant)
{
    const SigV4Signer signer(QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("auto"),
                             QStringLiteral("s3"));
    const auto sign = [&](const QDateTime& date) {
        return signer.sign(QStringLiteral("GET"), QStringLiteral("/b"), {{QStringLiteral("list-type"), "2"}},
                           {{QStringLiteral("host"), QStringLiteral("h")}},
                           QString(SigV4Signer::emptyPayloadHash), date);
    };
    // Noon UTC on New Year's Eve is already the new year in UTC+14.
    const QDateTime instant(QDate(2024, 12, 31), QTime(12, 30), Qt::UTC);
    // Taken before the foreign zone is set, so that later results are compared with one made under
    // the machine's own settings.
    const SigV4Signer::Signed baseline = sign(instant);
    // Pins the baseline to literal values first; otherwise results that were all equally wrong
    // would still compare equal.
    ASSERT_TRUE(
        baseline.headers.contains({QStringLiteral("x-amz-date"), QStringLiteral("20241231T123000Z")}));
    ASSERT_TRUE(baseline.stringToSign.contains(QStringLiteral("\n20241231/auto/s3/aws4_request\n")));

    // Stays in force to the end of the test, so the comparisons below run under it. The destructor
    // also restores the settings when an ASSERT returns early.
    ForeignZoneAndLocale foreign("Pacific/Kiritimati", QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // 12:30 UTC plus 14 hours is 02:30 on 1 January. If the zone had not taken effect, the checks
    // below could pass without ever meeting a different local date.
    ASSERT_EQ(instant.toLocalTime().date(), QDate(2025, 1, 1)) << "the foreign zone is not in force";
    EXPECT_EQ(sign(instant), baseline);
    // The same instant with another local date must still be signed with 20241231, which requires
    // a conversion to UTC before formatting.
    EXPECT_EQ(sign(instant.toLocalTime()), baseline);
    EXPECT_EQ(sign(instant.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Jakarta")))), baseline);
    EXPECT_EQ(sign(instant), sign(instant));
}

TEST(SigV4SignerTest, KnownAnswersOfTheFixtureMatch)
{
    const QList<FixtureCase> cases = fixtureCases();
    // An unreadable or empty fixture gives no cases, and the loop would then pass without checking
    // anything.
    ASSERT_GE(cases.size(), 3);
    for (const FixtureCase& known : cases) {
        EXPECT_EQ(signWithOurs(known.request).signature, known.signature) << known.request.name.toStdString();
    }
}

TEST(SigV4SignerTest, AgreesWithBotocoreOnAGeneratedTableAndTheFixture)
{
    QList<SigningRequest> requests;
    for (const FixtureCase& known : fixtureCases()) {
        requests.append(known.request);
    }
    // The fixture requests come first in the list, so an index below this count also identifies
    // the matching fixture case.
    const qsizetype fixtureCount = requests.size();
    RequestGenerator generator(49);
    for (int i = 0; i < 300; ++i) {
        requests.append(generator.next(i));
    }

    QString skipReason;
    const std::optional<QJsonArray> theirs = signWithBotocore(requests, skipReason);
    // No result with a reason means the other signer cannot run here and the test is skipped. No
    // result without a reason falls through to the assertion below and fails.
    if (!theirs && !skipReason.isEmpty()) {
        GTEST_SKIP() << skipReason.toStdString();
    }
    ASSERT_TRUE(theirs);
    // Must hold before the loop, which pairs the two lists by index.
    ASSERT_EQ(theirs->size(), requests.size());
    const QList<FixtureCase> known = fixtureCases();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].name.toStdString());
        const QJsonObject their = theirs->at(i).toObject();
        const SigV4Signer::Signed ours = signWithOurs(requests[i]);
        // Compared ahead of the authorization because a difference here shows which part of the
        // request was built differently, while a signature only shows that something was.
        EXPECT_EQ(ours.canonicalRequest, their["canonicalRequest"].toString());
        EXPECT_EQ(authorizationOf(ours), their["authorization"].toString());
        if (i < fixtureCount) {
            // Checks the stored answers themselves against botocore, independently of our signer.
            EXPECT_EQ(their["signature"].toString(), known[i].signature) << "the fixture's stored signature";
        }
    }
}
