/*
 * Feeds link strings to the route parser and compares each result with a whole expected route,
 * covering new entries, recording, file imports, existing entries and links that are refused with
 * a reason. Most checks sit in one table, where a case pairs a link with its route and a
 * parameterised test runs once for each. Separate tests cover what the table cannot state as fixed
 * text: the home folder of the account running the tests, a very long query, and dates read from
 * voice memo file names. The parser and the date reader are called directly, so no model or event
 * loop is needed.
 */
#include "JournalGlimm/Import/JournalThisRoute.h"

#include "JournalGlimm/Import/JournalThisController.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <QDir>
#include <QRegularExpression>
#include <unistd.h>

namespace jg {

// Found by gtest beside the type.
void PrintTo(const JournalThisRoute& route, std::ostream* out)
{
    *out << "kind " << int(route.kind) << " text \"" << route.text.left(60).toStdString() << "\" draft "
         << route.draft << " file \"" << route.file.toStdString() << '"';
}

namespace {

using Route = JournalThisRoute;

// The name does double duty: it is printed on failure and also becomes part of the gtest name, so
// it has to stay unique after the name generator has replaced its punctuation.
struct Case {
    const char* name;
    QString link;
    Route expected;
};

// Without an overload here gtest would print the struct as raw bytes; the name is enough to find
// the case in the table.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class JournalThisRouteCases : public ::testing::TestWithParam<Case> {};

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// This one reason covers two limits. The text may hold 200000 characters as a reader counts them,
// and 400000 code points. 200000 times "e" with a combining accent meets both exactly, and 200001
// plain letters break the first. One letter with 399999 accents is a single character of 400000
// code points and passes; one accent more fails. A family emoji is one character made of 5 code
// points, so 100000 of them give 500000 and are refused.
const QString tooLong = QStringLiteral("text longer than 200000 characters");

} // namespace

TEST_P(JournalThisRouteCases, ParsesAsTheGrammarSays)
{
    const Case& c = GetParam();
    const Route route = Route::parse(c.link);
    EXPECT_EQ(route, c.expected) << c.name;
    // A second parse must give an equal route, so nothing may be carried over from one call to the
    // next.
    EXPECT_EQ(Route::parse(c.link), route) << c.name << ": the same link twice";
}

// For new entries, 1, true or yes in any case makes a draft. Any other flag value falls back to
// the text: blank text gives a draft, "Hi" does not, so draft=no with blank text would not be a
// way to prevent one. An escape that is malformed, or that decodes to NUL or a lone surrogate,
// refuses the whole link with the same reason as a foreign scheme. An import needs an absolute
// local path once "~" and "file:" are resolved, and dot segments are removed before the
// comparison.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, JournalThisRouteCases,
    ::testing::Values(
        Case{"text with an escape", "journalglimm://new?text=Hi%20there", Route::newEntry("Hi there", false)},
        Case{"draft flag 1", "journalglimm://new?text=Hi&draft=1", Route::newEntry("Hi", true)},
        Case{"draft flag TrUe", "journalglimm://new?text=Hi&draft=TrUe", Route::newEntry("Hi", true)},
        Case{"draft flag YES", "journalglimm://write?text=Hi&draft=YES", Route::newEntry("Hi", true)},
        Case{"other flag values leave it to the text", "journalglimm://new?text=Hi&draft=no",
             Route::newEntry("Hi", false)},
        Case{"an empty flag leaves it to the text",
             "journalglimm://new?text=Hi&draft=", Route::newEntry("Hi", false)},
        Case{"no text", "journalglimm://new", Route::newEntry("", true)},
        Case{"empty text", "journalglimm://new?text=", Route::newEntry("", true)},
        Case{"a text name without a value", "journalglimm://new?text", Route::newEntry("", true)},
        Case{"blanks and line breaks", "journalglimm://new?text=%20%0A%09%E2%80%83",
             Route::newEntry(" \n\t\u2003", true)},
        Case{"capitals in scheme, route and parameter", "JOURNALGLIMM://NEW?TEXT=Hi",
             Route::newEntry("Hi", false)},
        Case{"values keep their case", "journalglimm://new?Text=MiXeD", Route::newEntry("MiXeD", false)},
        Case{"the route as the path without a host", "journalglimm:new?text=a", Route::newEntry("a", false)},
        Case{"the first text wins", "journalglimm://new?text=one&text=two", Route::newEntry("one", false)},
        Case{"a plus stays a plus", "journalglimm://new?text=a+b", Route::newEntry("a+b", false)},
        Case{"an escaped NUL", "journalglimm://new?text=a%00b", Route::unknown("not a journalglimm: link")},
        Case{"an escaped lone surrogate", "journalglimm://new?text=%ED%A0%80",
             Route::unknown("not a journalglimm: link")},
        Case{"a bad escape", "journalglimm://new?text=100%zz", Route::unknown("not a journalglimm: link")},
        Case{"record", "journalglimm://record", Route::record()},
        Case{"record ignores parameters", "journalglimm://record?text=x&file=/a", Route::record()},
        Case{"record with an empty host", "journalglimm:///record", Route::record()},
        Case{"import a file link", "journalglimm://import?file=file:///tmp/a%20b.m4a",
             Route::importFile("/tmp/a b.m4a")},
        Case{"import an escaped path", "journalglimm://import?file=%2Ftmp%2Fc.m4a",
             Route::importFile("/tmp/c.m4a")},
        Case{"import resolves dot segments", "journalglimm://import?file=/tmp/x/../y/./c.m4a",
             Route::importFile("/tmp/y/c.m4a")},
        Case{"import climbs no higher than the root", "journalglimm://import?file=/tmp/../../../etc/passwd",
             Route::importFile("/etc/passwd")},
        Case{"import of a file link that climbs", "journalglimm://import?file=file:///../../a.m4a",
             Route::importFile("/a.m4a")},
        Case{"import from home", "journalglimm://import?file=~/x.m4a",
             Route::importFile(QDir::homePath() + "/x.m4a")},
        Case{"import without a value",
             "journalglimm://import?file=", Route::unknown("import without a file")},
        Case{"import without file", "journalglimm://import", Route::unknown("import without a file")},
        Case{"import a relative path", "journalglimm://import?file=a.m4a",
             Route::unknown("import without a file")},
        Case{"import a web link", "journalglimm://import?file=https://example.org/a.m4a",
             Route::unknown("import without a file")},
        Case{"import from another machine", "journalglimm://import?file=file://server/a.m4a",
             Route::unknown("import without a file")},
        Case{"import from no such user", "journalglimm://import?file=~nosuchuser-jg/x.m4a",
             Route::unknown("import without a file")},
        Case{"entry as a path segment", "journalglimm://entry/2025-01-01_073000_abcde",
             Route::entry("2025-01-01_073000_abcde")},
        Case{"entry as a parameter", "journalglimm://entry?id=2025-01-01_073000_abcde",
             Route::entry("2025-01-01_073000_abcde")},
        Case{"entry after the route without host", "journalglimm:entry/2025-01-01_073000_abcde",
             Route::entry("2025-01-01_073000_abcde")},
        Case{"entry ignores further segments", "journalglimm://entry/a/b", Route::entry("a")},
        Case{"entry not loaded is still an entry", "journalglimm://entry/does-not-exist",
             Route::entry("does-not-exist")},
        Case{"entry up a folder", "journalglimm://entry/../x", Route::unknown("entry without an id")},
        Case{"entry without id", "journalglimm://entry/", Route::unknown("entry without an id")},
        Case{"entry id with a slash", "journalglimm://entry?id=a%2Fb", Route::unknown("entry without an id")},
        Case{"another route", "journalglimm://launch-missiles", Route::unknown("route 'launch-missiles'")},
        Case{"another route with text", "journalglimm://NOPE?text=x", Route::unknown("route 'nope'")},
        Case{"nothing after the slashes", "journalglimm://", Route::unknown("route ''")},
        Case{"a web link", "https://example.org/new?text=x", Route::unknown("not a journalglimm: link")},
        Case{"a mail link", "mailto:someone@example.org", Route::unknown("not a journalglimm: link")},
        Case{"no scheme", "new?text=x", Route::unknown("not a journalglimm: link")},
        Case{"exactly the limit", "journalglimm://new?text=" + repeated("e%CC%81", 200000),
             Route::newEntry(repeated(QStringLiteral("e\u0301"), 200000), false)},
        Case{"one character over", "journalglimm://new?text=" + repeated("a", 200001),
             Route::unknown(tooLong)},
        // What laying a text out costs is counted too: its code points.
        Case{"one letter with 400,000 accents", "journalglimm://new?text=e" + repeated("%CC%81", 399999),
             Route::newEntry(u'e' + repeated(QStringLiteral("\u0301"), 399999), false)},
        Case{"one letter with one accent more", "journalglimm://new?text=e" + repeated("%CC%81", 400000),
             Route::unknown(tooLong)},
        Case{"100,000 family emoji",
             "journalglimm://new?text=" +
                 repeated("%F0%9F%91%A8%E2%80%8D%F0%9F%91%A9%E2%80%8D%F0%9F%91%A7", 100000),
             Route::unknown(tooLong)}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // gtest accepts only letters, digits and underscores in these names and requires them to
        // be unique. "draft flag 1" becomes "draft_flag_1"; two names differing only in
        // punctuation would collide.
        QString name = QString::fromLatin1(param.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(JournalThisRouteTest, AHomeOfAnotherUserIsThatUsersFolder)
{
    // The account running the tests is the one user certain to be at hand, so its name stands in
    // for "another user" after the tilde.
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const QString name = QString::fromLocal8Bit(me->pw_name);
    // "a/.." cancels out, leaving the file directly in the home folder. The expected folder comes
    // from the user database, not from QDir::homePath(), which the plain "~" case uses. cleanPath
    // removes differences such as a trailing slash in the database entry.
    EXPECT_EQ(Route::fileLocation(u'~' + name + QStringLiteral("/a/../x.m4a")),
              QDir::cleanPath(QString::fromLocal8Bit(me->pw_dir) + QStringLiteral("/x.m4a")));
}

// The wanted parameter comes after 100000 others, so the parser has to get through all of them,
// and a cost that grows steeply with the number of items would show here.
TEST(JournalThisRouteTest, ManyQueryItemsAreReadWithoutTrouble)
{
    QString link = QStringLiteral("journalglimm://new?");
    for (int item = 0; item < 100000; ++item) {
        // Numbering gives x0 to x99999, so no name repeats and none matches "text".
        link += QStringLiteral("x%1=y&").arg(item);
    }
    link += QStringLiteral("text=last");
    EXPECT_EQ(Route::parse(link), Route::newEntry(QStringLiteral("last"), false));
}

TEST(JournalThisRouteTest, AVoiceMemoNameCarriesItsLocalTimeUpToAMinuteAhead)
{
    // Built without a time zone, so this is 10:15:30 in the machine's local time, which is how the
    // digits in the file name are to be read.
    const QDateTime may = QDateTime(QDate(2024, 5, 1), QTime(10, 15, 30));
    EXPECT_EQ(JournalThisController::voiceMemoNameDate(QStringLiteral("20240501 101530 Walk.m4a")),
              may.toUTC());
    // The extension and the title after the time are both optional.
    EXPECT_EQ(JournalThisController::voiceMemoNameDate(QStringLiteral("20240501 101530")), may.toUTC());

    // With the clock at 10:14:30 the name lies exactly 60 seconds in the future, the furthest that
    // is still accepted.
    const QDateTime now = may.addSecs(-60);
    EXPECT_EQ(JournalThisController::voiceMemoNameDate(QStringLiteral("20240501 101530.m4a"), now),
              may.toUTC());
    // Each name breaks one rule: a dash in place of the space, a letter among the digits, a time
    // one digit short, a thirteenth month, and a date that is not at the start.
    for (const char* name : {"20240501-101530 Walk.m4a", "2024050a 101530.m4a", "20240501 10153",
                             "20241301 101530.m4a", "Walk 20240501 101530.m4a"}) {
        EXPECT_EQ(JournalThisController::voiceMemoNameDate(QString::fromLatin1(name)), std::nullopt) << name;
    }
    // One second earlier, at 10:14:29, the name is 61 seconds ahead and gives no date.
    EXPECT_EQ(
        JournalThisController::voiceMemoNameDate(QStringLiteral("20240501 101530.m4a"), may.addSecs(-61)),
        std::nullopt);
}

} // namespace jg
