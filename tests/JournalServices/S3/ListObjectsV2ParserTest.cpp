/*
 * Checks how a bucket listing in XML is turned into a page of objects with a truncation flag and a
 * continuation token. Small builders wrap fields in Contents and then in the listing root, and
 * parse() either returns a page or throws one fixed error. The first tests fix how each field is
 * read, including odd and missing values. The later ones use entity expansion, very deep nesting
 * and external references to check that parsing stays bounded and opens no named file.
 */
#include "JournalServices/S3/ListObjectsV2Parser.h"

#include "JournalCore/Support/JournalError.h"
#include "support/QtPrinters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <sys/inotify.h>
#include <unistd.h>

using namespace jg;

namespace jg {
// Placed in jg so that GoogleTest finds it for the page type. Absent fields print as "-", which
// keeps a missing tag apart from an empty one.
static void PrintTo(const ListObjectsV2Page& page, std::ostream* out)
{
    for (const RemoteObject& listed : page.objects) {
        *out << "[\"" << listed.key.toStdString() << "\" " << listed.byteSize << ' '
             << (listed.modifiedAt ? listed.modifiedAt->toString(Qt::ISODateWithMs).toStdString() : "-")
             << ' ' << (listed.etag ? listed.etag->toStdString() : "-") << "] ";
    }
    *out << "truncated " << page.truncated << " token "
         << (page.nextContinuationToken ? page.nextContinuationToken->toStdString() : "-");
}
} // namespace jg

namespace {

// A listing body without an XML declaration, so that tests may put a
// document type declaration in front of it.
QByteArray listing(const QByteArray& inner)
{
    // The default namespace covers the elements inside as well, so bodies built here also test
    // names that carry a namespace.
    return "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">\n<Name>bucket</Name>\n" +
           inner + "\n</ListBucketResult>\n";
}

QByteArray contents(const QByteArray& fields)
{
    return "<Contents>" + fields + "</Contents>";
}

// The defaults are what the parser must report for an element that is not there: size 0, no time
// and no tag.
RemoteObject object(const QString& key, qint64 size = 0, std::optional<QDateTime> modifiedAt = std::nullopt,
                    std::optional<QString> etag = std::nullopt)
{
    return RemoteObject{key, size, modifiedAt, etag};
}

// The description of the error parse() throws, or "no error".
QString failureOf(const QByteArray& body)
{
    // A body that is wrongly accepted gives "no error", so the comparison shows it as a plain
    // mismatch.
    try {
        ListObjectsV2Parser::parse(body);
    } catch (const JournalError& error) {
        return error.errorDescription();
    }
    return QStringLiteral("no error");
}

// One text for each kind of refusal, including the prefix that errorDescription() puts before the
// message.
const QString unreadable = QStringLiteral("Unexpected response: Unreadable bucket listing");

} // namespace

TEST(ListObjectsV2ParserTest, ReadsPagesAsTheFieldTableSays)
{
    // The 250 milliseconds match the ".250Z" of the first case, so a parser that drops fractions
    // fails.
    const QDateTime modified(QDate(2025, 1, 2), QTime(10, 30, 0, 250), Qt::UTC);
    struct PageCase {
        const char* name;
        QByteArray body;
        ListObjectsV2Page page;
    };
    // Some rules traced: 9223372036854775808 is one more than a qint64 can hold, so that size
    // becomes 0 and does not wrap to a negative number. &quot; is decoded before the quotes of a
    // tag are removed, while the inner quote of x"y stays. Only the word "true", in any case,
    // marks a page as truncated, so "1" does not. An object is kept when it has a Key element,
    // even one made of blanks.
    const PageCase cases[] = {
        {"a whole object under the S3 namespace",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
             listing(
                 contents(
                     "<Key>entries/a/entry.json</Key><LastModified>2025-01-02T10:30:00.250Z</LastModified>"
                     "<ETag>&quot;abc&quot;</ETag><Size>12</Size><StorageClass>STANDARD</StorageClass>") +
                 "<IsTruncated>false</IsTruncated>"),
         {{object("entries/a/entry.json", 12, modified, "abc")}, false, std::nullopt}},
        {"a prefixed root and elements",
         "<s3:ListBucketResult "
         "xmlns:s3=\"http://s3.amazonaws.com/doc/2006-03-01/\"><s3:Contents><s3:Key>k</s3:Key>"
         "<s3:Size>3</s3:Size></s3:Contents></s3:ListBucketResult>",
         {{object("k", 3)}, false, std::nullopt}},
        {"a root without a namespace",
         "<ListBucketResult><Contents><Key>k</Key></Contents></ListBucketResult>",
         {{object("k")}, false, std::nullopt}},
        {"keys keep their blanks and decode entities",
         listing(contents("<Key> a&amp;b </Key>") + contents("<Key>  </Key>")),
         {{object(" a&b "), object("  ")}, false, std::nullopt}},
        {"sizes: blanks trimmed, anything else 0",
         listing(contents("<Key>a</Key><Size>12 </Size>") + contents("<Key>b</Key><Size>x</Size>") +
                 contents("<Key>c</Key><Size></Size>") +
                 contents("<Key>d</Key><Size>9223372036854775808</Size>") +
                 contents("<Key>e</Key><Size>9223372036854775807</Size>") +
                 contents("<Key>f</Key><Size>1 2</Size>")),
         {{object("a", 12), object("b"), object("c"), object("d"), object("e", 9223372036854775807LL),
           object("f")},
          false,
          std::nullopt}},
        {"times with and without fractions, unreadable ones absent",
         listing(contents("<Key>a</Key><LastModified> 2025-01-02T10:30:00Z </LastModified>") +
                 contents("<Key>b</Key><LastModified>yesterday</LastModified>")),
         {{object("a", 0, QDateTime(QDate(2025, 1, 2), QTime(10, 30), Qt::UTC)), object("b")},
          false,
          std::nullopt}},
        {"entity tags lose their quotes, an empty one is absent",
         listing(contents("<Key>a</Key><ETag>\"abc\"</ETag>") + contents("<Key>b</Key><ETag>\"\"</ETag>") +
                 contents("<Key>c</Key><ETag> x\"y </ETag>")),
         {{object("a", 0, std::nullopt, "abc"), object("b"), object("c", 0, std::nullopt, "x\"y")},
          false,
          std::nullopt}},
        {"two keys leave the last; no key drops the object; nothing leaks between objects",
         listing(contents("<Key>first</Key><Key>second</Key><Size>5</Size><ETag>t</ETag>") +
                 contents("<Size>7</Size>") + contents("<Key>third</Key>")),
         {{object("second", 5, std::nullopt, "t"), object("third")}, false, std::nullopt}},
        {"CDATA is not collected",
         listing(contents("<Key>a<![CDATA[hidden]]>b</Key>")),
         {{object("ab")}, false, std::nullopt}},
        {"True is truncated and the token is read without objects",
         listing("<IsTruncated>True</IsTruncated><NextContinuationToken> tok/en== </NextContinuationToken>"),
         {{}, true, QStringLiteral("tok/en==")}},
        {"1 is not truncated and a blank token is absent",
         listing("<IsTruncated>1</IsTruncated><NextContinuationToken> \n </NextContinuationToken>"),
         {{}, false, std::nullopt}},
        {"fields outside their element have no effect",
         listing(
             "<Key>stray</Key><Size>4</Size>" +
             contents(
                 "<Key>k</Key><IsTruncated>true</IsTruncated><NextContinuationToken>x</NextContinuationToken>"
                 "<Owner><ID>o</ID></Owner>")),
         {{object("k")}, false, std::nullopt}},
    };
    for (const PageCase& page : cases) {
        // Adds the case name to failures in this round of the loop, since the table has no other
        // label.
        SCOPED_TRACE(page.name);
        // Caught here so that one refused body is reported and the remaining cases still run.
        try {
            EXPECT_EQ(ListObjectsV2Parser::parse(page.body), page.page);
        } catch (const JournalError& error) {
            ADD_FAILURE() << error.errorDescription().toStdString();
        }
    }
}

TEST(ListObjectsV2ParserTest, BodiesThatAreNoListingAreUnreadable)
{
    // The second body is well-formed XML, so it must be refused for its root element. The last one
    // has an undeclared entity in a stray Key that would have no effect, yet the whole body still
    // fails.
    const QByteArray bodies[] = {
        "",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code><Message>Access "
        "Denied</Message>"
        "</Error>",
        "not xml at all",
        "<ListBucketResult><Contents><Key>k</Key></Contents>",
        "<ListBucketResult><Contents><Key>k</Key></ListBucketResult>",
        "<ListBucketResult><Key>a&zz;</Key></ListBucketResult>",
    };
    for (const QByteArray& body : bodies) {
        EXPECT_EQ(failureOf(body), unreadable) << body.toStdString();
    }
}

TEST(ListObjectsV2ParserTest, HostileDocumentsAreReadOrRefusedWithinBounds)
{
    // A billion expansions of a tiny entity.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        // Each level names the one below ten times: l1 is ten "lol", l2 a hundred, and l9 a
        // thousand million, from a few hundred bytes of declarations.
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                  QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">";
    }
    // A document type must stand before the root element, which is why listing() writes no XML
    // declaration of its own.
    laughs += "]>" + listing(contents("<Key>&l9;</Key>"));
    EXPECT_EQ(failureOf(laughs), unreadable);

    // One large entity repeated stays under a per-entity limit and would still
    // make gigabytes of a small body.
    const QByteArray repeated = "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>" +
                                listing(contents("<Key>" + QByteArray("&e;").repeated(20000) + "</Key>"));
    // 20,000 uses of 4,000 characters would make 80 million characters from a body of about 64 KB,
    // so the total has to be limited, not just the size of one entity.
    EXPECT_EQ(failureOf(repeated), unreadable);

    // A document type that declares no entities changes nothing.
    EXPECT_EQ(ListObjectsV2Parser::parse("<!DOCTYPE ListBucketResult>" + listing(contents("<Key>k</Key>"))),
              (ListObjectsV2Page{{object("k")}, false, std::nullopt}));

    // A document nested 100,000 levels deep is read when it is whole.
    const int depth = 100000;
    // One function call per level could use up the stack at this depth. The object that follows
    // also shows that the parser finds its way back to the level of the root's children.
    const QByteArray deep = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    EXPECT_EQ(ListObjectsV2Parser::parse(listing(deep + contents("<Key>k</Key>"))),
              (ListObjectsV2Page{{object("k")}, false, std::nullopt}));
    // Here the end tags are missing, so reaching the end of the input at depth must be an error
    // and not a short page.
    EXPECT_EQ(failureOf(listing(QByteArray("<a>").repeated(depth))), unreadable);
    // Cutting 25 bytes removes the root's end tag and breaks off inside </Contents>. The key was
    // already complete, but a partial listing must not pass for a whole one.
    EXPECT_EQ(failureOf(listing(contents("<Key>k</Key>")).chopped(25)), unreadable);
}

TEST(ListObjectsV2ParserTest, AnExternalEntityNeverOpensTheFileItNames)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        // The inner block closes the file before the watch is set up, so the content is written
        // out and the test's own open is not counted.
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SECRET-CONTENT");
    }
    // The kernel queues an event for every open of the watched file, so an
    // empty queue after the parse proves that nothing opened it.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The descriptor does not block, so the read at the end returns at once when nothing has
    // happened.
    ASSERT_GE(watcher, 0);
    // Reads are watched as well as opens. The watch has to be in place before the first parse, or
    // an earlier open would go unnoticed.
    ASSERT_GE(inotify_add_watch(watcher, QFile::encodeName(secret).constData(), IN_OPEN | IN_ACCESS), 0);

    const QByteArray url = "file://" + QFile::encodeName(secret);
    // Three ways to name the file: a general entity used in a key, an external document type, and
    // a parameter entity expanded inside the internal one.
    const QByteArray bodies[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]>" +
            listing(contents("<Key>a&x;b</Key>")),
        "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + url + "\">" + listing(contents("<Key>a&x;b</Key>")),
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]>" +
            listing(contents("<Key>ab</Key>")),
    };
    for (const QByteArray& body : bodies) {
        // Reading the body without the entity and refusing it are both accepted. What must hold is
        // that no file content reaches a key and that a refusal uses the usual message.
        try {
            const ListObjectsV2Page page = ListObjectsV2Parser::parse(body);
            for (const RemoteObject& listed : page.objects) {
                EXPECT_FALSE(listed.key.contains(QStringLiteral("SECRET"))) << body.toStdString();
            }
        } catch (const JournalError& error) {
            EXPECT_EQ(error.errorDescription(), unreadable);
        }
    }
    char events[4096];
    // With an empty queue the read fails and returns -1; a queued event would give a positive byte
    // count. It has to come after all three parses to cover each of them.
    EXPECT_LT(::read(watcher, events, sizeof events), 0) << "the named file was opened";
    ::close(watcher);
}
