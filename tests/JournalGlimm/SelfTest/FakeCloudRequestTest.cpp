/*
 * Tests how the fake server reads HTTP requests and frames replies, working on byte buffers
 * without a socket. A parse is given everything received so far and returns one of three readings:
 * incomplete waits for more bytes, complete carries a request, and refused gives the connection
 * up. Most tests run a table of inputs through that one call, while chunk decoding, query
 * splitting and reply framing are also checked directly.
 */
#include "JournalGlimm/SelfTest/FakeCloudRequest.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using Reading = FakeCloudRequest::Reading;

// Small enough that a test can pass the limit by one byte; the bounds further down are computed
// from it.
constexpr qint64 uploadLimit = 1000;

FakeCloudRequest::Parse parsed(const QByteArray& buffer)
{
    return FakeCloudRequest::parse(buffer, uploadLimit);
}

TEST(FakeCloudRequestTest, AHeadSplitOverReadsIsAnsweredOnlyOnceTheBodyIsThere)
{
    const QByteArray whole = "PUT /api/v1/cloud/objects/entries%2Fa HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello";
    // Each proper prefix is tried, from an empty buffer up to one that ends in "hell", a single
    // byte short of the promised five.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        EXPECT_EQ(parsed(whole.first(cut)).reading, Reading::incomplete) << cut;
    }
    // Bytes beyond the announced length are left out of the body and do not spoil the request.
    const FakeCloudRequest::Parse complete = parsed(whole + "ignored after the body");
    ASSERT_EQ(complete.reading, Reading::complete);
    EXPECT_EQ(complete.request->method, "PUT");
    // The target keeps its percent escapes; decoding is not the parser's work.
    EXPECT_EQ(complete.request->target, "/api/v1/cloud/objects/entries%2Fa");
    // Header names are stored in lower case, so lookups must use "host" although "Host" was sent.
    EXPECT_EQ(complete.request->headers.value("host"), "127.0.0.1");
    EXPECT_EQ(complete.request->body, "hello");
}

TEST(FakeCloudRequestTest, HeadersAreReadInAnyLetterCaseWithBlanksAround)
{
    // The six bytes "abcdef" follow each head, so the body shows which length was understood: 3
    // yields "abc" and an unusable value yields nothing. Blanks before the colon and a leading
    // plus sign are accepted.
    const struct {
        QByteArray header;
        QByteArray body;
    } cases[] = {
        {"CONTENT-LENGTH: 3", "abc"},
        {"content-length:3", "abc"},
        {"Content-Length: \t 3 \t", "abc"},
        {" Content-Length : +3", "abc"},
        // Not a number: no body, and the request is handled at once.
        {"Content-Length: many", ""},
        {"Content-Length: 12abc", ""},
        {"Content-Length: 1 2", ""},
        {"Content-Length: +", ""},
        {"Content-Length:", ""},
        // A number of any count of digits that fits.
        {"Content-Length: 0000000000000000000000003", "abc"},
        {"X-Other: 3", ""},
        // A later header of the same name wins.
        {"Content-Length: 1\r\nContent-Length: 3", "abc"},
    };
    for (const auto& item : cases) {
        const FakeCloudRequest::Parse result = parsed("GET /x HTTP/1.1\r\n" + item.header + "\r\n\r\nabcdef");
        ASSERT_EQ(result.reading, Reading::complete) << item.header.toStdString();
        EXPECT_EQ(result.request->body, item.body) << item.header.toStdString();
    }
}

TEST(FakeCloudRequestTest, ARequestLineNeedsAMethodAndATarget)
{
    // Several blanks between method and target count as one, and the HTTP version may be missing.
    const FakeCloudRequest::Parse noVersion = parsed("GET  /api/v1/cloud/usage\r\n\r\n");
    ASSERT_EQ(noVersion.reading, Reading::complete);
    EXPECT_EQ(noVersion.request->target, "/api/v1/cloud/usage");
    // Without a target the head is complete but the reading stays incomplete; it is not refused.
    EXPECT_EQ(parsed("GET\r\nContent-Length: 0\r\n\r\n").reading, Reading::incomplete);
    EXPECT_EQ(parsed("\r\n\r\n").reading, Reading::incomplete);
}

TEST(FakeCloudRequestTest, ChunkedBodiesDecodeAndWinOverAContentLength)
{
    // Sizes are hexadecimal in either letter case, so "A" and "a" both mean ten bytes, and
    // anything after a semicolon is ignored. The size 7fffffffffffffff is the largest signed
    // 64-bit number, so adding it to an offset would overflow.
    const struct {
        QByteArray encoding;
        QByteArray body;
        Reading reading;
        QByteArray decoded;
    } cases[] = {
        {"chunked", "5;name=value\r\nhello\r\n0\r\n\r\n", Reading::complete, "hello"},
        {"chunked", "5;ext\r\nhello\r\n0\r\n", Reading::complete, "hello"}, // no final blank line
        {"gzip, Chunked", "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n", Reading::complete,
         "0123456789abcdefghij"},
        {"chunked", "5\r\nhello\r\n", Reading::incomplete, ""}, // the last chunk has not come
        {"chunked", "5\r\nhel", Reading::incomplete, ""},
        {"chunked", "zz\r\nhello\r\n0\r\n\r\n", Reading::incomplete, ""},           // unreadable size
        {"chunked", "-5\r\nhello\r\n0\r\n\r\n", Reading::incomplete, ""},           // negative
        {"chunked", "7fffffffffffffff\r\nhello\r\n0\r\n", Reading::incomplete, ""}, // absurd
        {"chunked", ";x\r\nhello\r\n0\r\n", Reading::incomplete, ""},               // no size at all
    };
    for (const auto& item : cases) {
        // A Content-Length of 2 goes along with each case. If it won over the chunked encoding,
        // "hello" would be cut to "he".
        const FakeCloudRequest::Parse result =
            parsed("PUT /x HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: " + item.encoding +
                   "\r\n\r\n" + item.body);
        ASSERT_EQ(result.reading, item.reading) << item.body.toStdString();
        if (result.request) {
            EXPECT_EQ(result.request->body, item.decoded) << item.body.toStdString();
        }
    }
    // The two bytes after a chunk's data are stepped over without a check: "XY" stands where a
    // line break belongs, and the following 0 still ends the body.
    EXPECT_EQ(FakeCloudRequest::decodeChunked("3\r\nabcXY0\r\n"), QByteArray("abc"));
}

TEST(FakeCloudRequestTest, LengthsThatCannotBeTrustedCloseTheConnection)
{
    // Lengths between the upload limit and this sum are still read, so that the server can reply
    // to an upload that is too large instead of dropping it.
    const qint64 largest = uploadLimit + FakeCloudRequest::headLimit;
    // A minus sign is refused even before a zero, and so is a number too long for 64 bits. The
    // accepted lengths read as incomplete because only "ab" follows the head.
    const struct {
        QByteArray contentLength;
        Reading reading;
    } cases[] = {
        {"-1", Reading::refused},
        {"-0", Reading::refused},
        {"99999999999999999999999", Reading::refused},
        {QByteArray::number(largest + 1), Reading::refused},
        {QByteArray::number(largest), Reading::incomplete}, // room for a "too large" answer
        {QByteArray::number(uploadLimit + 1), Reading::incomplete},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(parsed("PUT /x HTTP/1.1\r\nContent-Length: " + item.contentLength + "\r\n\r\nab").reading,
                  item.reading)
            << item.contentLength.toStdString();
    }
    // The request line and header name come on top of the filler, so this buffer is longer than
    // headLimit by their 27 bytes.
    const QByteArray endlessHead =
        "GET /x HTTP/1.1\r\nX-Filler: " + QByteArray(FakeCloudRequest::headLimit, 'a');
    // Exactly headLimit bytes without a blank line may still grow into a request. Beyond that the
    // head is refused, even if its end arrives in the same buffer.
    EXPECT_EQ(parsed(endlessHead.first(FakeCloudRequest::headLimit)).reading, Reading::incomplete);
    EXPECT_EQ(parsed(endlessHead).reading, Reading::refused);
    EXPECT_EQ(parsed(endlessHead + "\r\n\r\n").reading, Reading::refused);
    // Whatever the framing, nothing is held past the limit.
    const QByteArray chunked = "PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The digits never finish a chunk size line, so the decoder alone would wait for ever; the cap
    // on the whole buffer ends it.
    EXPECT_EQ(parsed(chunked + QByteArray(FakeCloudRequest::bufferLimit(uploadLimit), '1')).reading,
              Reading::refused);
}

TEST(FakeCloudRequestTest, QueriesDecodeStrictlyAndKeepWhatDoesNotDecode)
{
    // Pairs split at the first equals sign, so "x=a=b" gives "a=b". A plus sign becomes a blank in
    // values but not in names, an empty pair is dropped, and the last of two equal names wins. In
    // "%C3%28" the first byte opens a two-byte sequence that the second does not continue.
    const struct {
        QString query;
        QHash<QString, QString> pairs;
    } cases[] = {
        {"prefix=entries%2F&cursor=25", {{"prefix", "entries/"}, {"cursor", "25"}}},
        {"a+b=c+d", {{"a+b", "c d"}}},
        {"v=%zz", {{"v", "%zz"}}},
        {"v=%C3%28", {{"v", "%C3%28"}}}, // not UTF-8
        {"v=a+%zz", {{"v", "a+%zz"}}},   // kept as sent, "+" included
        {"v=%C3%A9", {{"v", QString::fromUtf8("\xc3\xa9")}}},
        {"%zz=1", {{"%zz", "1"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"flag&&x=a=b", {{"flag", ""}, {"x", "a=b"}}},
        {"v=%4", {{"v", "%4"}}},
        {"", {}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(FakeCloudRequest::parseQuery(item.query), item.pairs) << item.query.toStdString();
    }
}

TEST(FakeCloudRequestTest, RepliesAreFramedWithTheStorageHeaderOnSuccessOnly)
{
    // The whole reply is compared byte for byte, so header order matters: extra headers come after
    // the storage figure.
    EXPECT_EQ(FakeCloudRequest::response(200, "{}", "application/json", {{"ETag", "\"e\""}}, 42),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
              "Connection: close\r\nX-GL-Storage-Used: 42\r\nETag: \"e\"\r\n\r\n{}");
    // An empty content type leaves out its header line, while the length of 0 is still sent.
    EXPECT_EQ(
        FakeCloudRequest::response(204, "", "", {}, 7),
        "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\nX-GL-Storage-Used: 7\r\n\r\n");
    // The figure 7 is passed here too but does not appear, and the reason phrase is a plain
    // "Error".
    EXPECT_EQ(
        FakeCloudRequest::response(404, "x", "text/plain", {}, 7),
        "HTTP/1.1 404 Error\r\nContent-Type: text/plain\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx");
}

} // namespace

} // namespace jg
