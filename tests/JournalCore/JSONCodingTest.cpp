/*
 * Checks how instants turn into ISO-8601 text and back, and how JSON is encoded, decoded and read
 * with typed errors. The date tests call the fast path and the formatter separately as well as
 * through string() and date(), which fall back to the formatter when the fast path declines. The
 * JSON tests feed decoded objects to JSONObjectReader and compare the code, dotted path and
 * message of the JSONCodingError thrown. Small helpers at the top build UTC instants and turn a
 * thrown error into a comparable code.
 */
#include "JournalCore/JSONCoding.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QTimeZone>
#include <thread>
#include <vector>

namespace jg {
namespace {

QDateTime utc(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Calls fastDate directly, so a text that only the fallback could read fails here. EXPECT_TRUE
// does not stop the test; the invalid QDateTime returned afterwards then fails the caller's
// comparison too.
QDateTime parsedUtc(const char* text)
{
    const auto instant = ISO8601::fastDate(QString::fromLatin1(text));
    EXPECT_TRUE(instant.has_value()) << text;
    return instant.value_or(QDateTime());
}

// Catches JSONCodingError only, so an exception of another type leaves the helper and fails the
// test. When nothing is thrown the returned code is just a filler: a caller expecting invalidValue
// would see its comparison hold, but ADD_FAILURE has already failed the test.
JSONCodingError::Code codeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const JSONCodingError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no JSONCodingError was thrown";
    return JSONCodingError::Code::invalidValue;
}

} // namespace

TEST(ISO8601Test, FastPathCoversExactlyTheYears1900To9999)
{
    const qint64 first = -2'208'988'800'000; // 1900-01-01T00:00:00.000Z
    const qint64 last = 253'402'300'799'999; // 9999-12-31T23:59:59.999Z

    EXPECT_EQ(ISO8601::fastString(utc(first)), QStringLiteral("1900-01-01T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::fastString(utc(last)), QStringLiteral("9999-12-31T23:59:59.999Z"));
    // One millisecond outside either end must give no value instead of a wrong text, because the
    // empty optional is what tells string() to use the formatter.
    EXPECT_FALSE(ISO8601::fastString(utc(first - 1)).has_value());
    EXPECT_FALSE(ISO8601::fastString(utc(last + 1)).has_value());

    // Beyond the ends the formatter writes the same layout, still UTC with milliseconds.
    EXPECT_EQ(ISO8601::string(utc(first - 1)), QStringLiteral("1899-12-31T23:59:59.999Z"));
    // The year grows to five digits here, so the text has 25 characters where the fast layout has
    // 24.
    EXPECT_EQ(ISO8601::string(utc(last + 1)), QStringLiteral("10000-01-01T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::date(QStringLiteral("1899-12-31T23:59:59.999Z")), utc(first - 1));
}

TEST(ISO8601Test, InstantsBefore1970FloorToTheEarlierMillisecond)
{
    // Division that truncates toward zero would place -1 ms in day 0 with a negative time of day.
    // Flooring gives day -1 and a remainder of 86,399,999 ms, which is 23:59:59.999.
    EXPECT_EQ(ISO8601::string(utc(-1)), QStringLiteral("1969-12-31T23:59:59.999Z"));
    // An exact multiple of a day must not be floored one day too far: -86,400,000 ms is day -1
    // with remainder 0, so the result is midnight on 31 December and not on the 30th.
    EXPECT_EQ(ISO8601::string(utc(-86'400'000)), QStringLiteral("1969-12-31T00:00:00.000Z"));
    EXPECT_EQ(ISO8601::string(utc(0)), QStringLiteral("1970-01-01T00:00:00.000Z"));
}

TEST(ISO8601Test, FractionalSecondsRoundToTheNearestMillisecondHalvesUp)
{
    // Binary-exact fractions, so the table tests the rounding and not the float.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.00075, "1970-01-01T00:00:00.001Z"},  {0.00025, "1970-01-01T00:00:00.000Z"},
        {0.0005, "1970-01-01T00:00:00.001Z"},   {-0.00025, "1970-01-01T00:00:00.000Z"},
        {-0.00075, "1969-12-31T23:59:59.999Z"}, {1709648553.9375, "2024-03-05T14:22:33.938Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ISO8601::fastString(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    // Converting NaN, infinity or a double beyond the integer range to an integer is undefined in
    // C++, so these must be turned away before the conversion. 1e300 is finite, so a finiteness
    // test alone would let it through.
    EXPECT_FALSE(ISO8601::fastString(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(ISO8601::fastString(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(ISO8601::fastString(1e300).has_value());
}

TEST(ISO8601Test, FastPathReadsItsFourLayoutsAndHonoursOffsets)
{
    const QDateTime noon = parsedUtc("2024-02-29T12:00:00Z");
    EXPECT_EQ(noon, QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(parsedUtc("2024-02-29T12:00:00.250Z"), noon.addMSecs(250));
    // A positive offset means local time is ahead of UTC, so it is subtracted: 14:00 at +02:00 is
    // 12:00 UTC. The next case has the opposite sign, and mixing the two up would move the result
    // by four hours.
    EXPECT_EQ(parsedUtc("2024-02-29T14:00:00+02:00"), noon);
    EXPECT_EQ(parsedUtc("2024-02-29T10:00:00.000-02:00"), noon);
    // 2000 is divisible by 400 and so keeps its 29 February, unlike 1900.
    EXPECT_EQ(parsedUtc("2000-02-29T00:00:00Z"), QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC));
    // Applying the largest accepted offset has to carry across day, month and year: 00:30 minus
    // 23:59 is 00:31 on the previous day, 31 December 2023.
    EXPECT_EQ(parsedUtc("2024-01-01T00:30:00+23:59"), QDateTime(QDate(2023, 12, 31), QTime(0, 31), Qt::UTC));
    EXPECT_EQ(ISO8601::fastDate(QByteArrayView("2024-02-29T12:00:00Z")), noon);
}

TEST(ISO8601Test, FastPathRejectsEverythingElseAndTheFormatterDecides)
{
    // Each text is refused by the fast path. The fallback reads RFC 3339
    // (any number of fraction digits, lower-case "z") and ISO offsets without
    // a colon, but never an impossible date or time, and nothing without a zone.
    const struct {
        const char* text;
        const char* readByFallback; // as written back, or nullptr
    } cases[] = {
        {"2023-02-29T12:00:00Z", nullptr},      // not a leap year
        {"1900-02-29T12:00:00Z", nullptr},      // divisible by 100, not by 400
        {"2024-04-31T12:00:00Z", nullptr},      // April has 30 days
        {"2024-01-01T24:00:00Z", nullptr},      // hour 24
        {"2024-01-01T12:00:60Z", nullptr},      // leap second
        {"2024-01-01 12:00:00Z", nullptr},      // space for "T"
        {"2024-01-01t12:00:00Z", nullptr},      // lower-case "t"
        {"2024-01-01T12:00:00+24:00", nullptr}, // offset hours
        {"2024-01-01T12:00:00", nullptr},       // no zone
        {"2024-01-01T12:00:00.123", nullptr},   // fraction but no zone
        {"2024-01-01", nullptr},
        {"", nullptr},
        {"2024-01-01T12:00:00ZZ", nullptr},
        {"２０２４-01-01T12:00:00Z", nullptr}, // full-width digits
        {"2024-01-01T12:00:00.5Z", "2024-01-01T12:00:00.500Z"},
        {"2024-01-01T12:00:00.123456Z", "2024-01-01T12:00:00.123Z"},
        {"2024-01-01T12:00:00z", "2024-01-01T12:00:00.000Z"},
        {"2024-01-01T12:00:00+0200", "2024-01-01T10:00:00.000Z"},
        {"2024-01-01T12:00:00+02", "2024-01-01T10:00:00.000Z"},
        {"1899-12-31T23:59:59Z", "1899-12-31T23:59:59.000Z"},
    };
    for (const auto& c : cases) {
        // The table holds full-width digits, which Latin-1 cannot represent, so the text is
        // decoded as UTF-8. They count as digits in Unicode, so a parser relying on QChar::isDigit
        // would accept them.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_FALSE(ISO8601::fastDate(text).has_value()) << c.text;
        const auto instant = ISO8601::date(text);
        // An unread text leaves a null QString, which equals what fromLatin1 makes of nullptr. If
        // a text that should be refused were read after all, its written form would be non-empty
        // and the comparison would fail.
        const QString written = instant ? ISO8601::string(*instant) : QString();
        EXPECT_EQ(written, QString::fromLatin1(c.readByFallback)) << c.text;
    }
}

TEST(ISO8601Test, FallbackReadsRFC3339WithAndWithoutFraction)
{
    EXPECT_EQ(ISO8601::formatterDate(QStringLiteral("2024-02-29T14:00:00.250+02:00")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(ISO8601::formatterDate(QStringLiteral("2024-02-29T12:00:00Z")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    // The expected number is 427,182 days before 1970, times 86,400,000 ms, counted in the
    // proleptic Gregorian calendar. A parser that switched to Julian dates for early years would
    // be off by several days.
    EXPECT_EQ(ISO8601::date(QStringLiteral("0800-06-01T00:00:00Z")),
              QDateTime::fromMSecsSinceEpoch(-36'908'524'800'000, Qt::UTC));
    EXPECT_FALSE(ISO8601::formatterDate(QStringLiteral("next Tuesday")).has_value());
}

TEST(ISO8601Test, FastTextsAgreeWithTheFormatterAcrossTheRange)
{
    // Walks the whole fast range in uneven steps; each text must read back to
    // its instant through both parsers, which checks the calendar arithmetic
    // against the platform's.
    const qint64 first = -2'208'988'800'000;
    const qint64 last = 253'402'300'799'999;
    // The step comes to 256,380,443,237 ms, about 8.1 years, so the loop visits 997 instants. The
    // added 12,345 ms keeps the step from being a whole number of seconds, so the time of day and
    // the milliseconds change along with the date. The loop stops short of the last instant, which
    // the range test above covers.
    const qint64 step = (last - first) / 997 + 12'345;
    for (qint64 milliseconds = first; milliseconds <= last; milliseconds += step) {
        const QString text = ISO8601::string(utc(milliseconds));
        // 24 characters are ten for the date, one for "T", twelve for the time with milliseconds
        // and one for "Z". A wrong length ends the test at once, since the same defect would
        // otherwise be reported again for many later instants.
        ASSERT_EQ(text.size(), 24) << text.toStdString();
        EXPECT_EQ(ISO8601::fastDate(text), utc(milliseconds)) << text.toStdString();
        EXPECT_EQ(ISO8601::formatterDate(text), utc(milliseconds)) << text.toStdString();
    }
}

TEST(ISO8601Test, InvalidInstantWritesNothingButAnyValidOneAText)
{
    // The two functions report an invalid instant differently: string() returns an empty QString,
    // while fastString() returns an empty optional.
    EXPECT_EQ(ISO8601::string(QDateTime()), QString());
    EXPECT_FALSE(ISO8601::fastString(QDateTime()).has_value());
    // A local-time QDateTime is written as the same instant in UTC.
    const QDateTime instant = utc(1'709'648'553'900);
    // Jakarta is at UTC+7, so the local clock shows 21:22:33.900 while the text must say
    // 14:22:33.900Z. The zone is looked up by name, so the machine needs time zone data that
    // contains it.
    EXPECT_EQ(ISO8601::string(instant.toTimeZone(QTimeZone("Asia/Jakarta"))),
              QStringLiteral("2024-03-05T14:22:33.900Z"));
}

TEST(ISO8601Test, ParsingFromManyThreadsAtOnceGivesTheRightInstants)
{
    // Half the texts take the fast path and half the locked fallback.
    const QString fast = QStringLiteral("2024-02-29T12:00:00.250Z");
    // The year 1850 lies before the fast range, which forces the fallback. The offset of one hour
    // turns 08:30 into 07:30 UTC.
    const QString fallback = QStringLiteral("1850-07-01T08:30:00.125+01:00");
    const QDateTime fastInstant = QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250), Qt::UTC);
    const QDateTime fallbackInstant = QDateTime(QDate(1850, 7, 1), QTime(7, 30, 0, 125), Qt::UTC);
    // The workers only count mismatches, and the assertion runs on the main thread after the
    // joins. The counter must be atomic because four threads may increase it at once.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures the locals by reference, so the threads have to be joined before
        // this function returns.
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // date() returns an optional, and an empty one differs from any instant, so a
                // failed parse counts as wrong just like a wrong result. Writing fallbackInstant
                // also leaves the fast path, so formatting and parsing compete for the formatter.
                if (ISO8601::date(fast) != fastInstant || ISO8601::date(fallback) != fallbackInstant ||
                    ISO8601::string(fallbackInstant) != QStringLiteral("1850-07-01T07:30:00.125Z")) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(JSONCodingTest, EncoderSortsKeysIndentsAndLeavesSlashesPlain)
{
    // Keys go in out of order at both levels, so the expected text shows that sorting also reaches
    // nested objects.
    QJsonObject nested;
    nested.insert(QStringLiteral("z"), 1);
    nested.insert(QStringLiteral("a"), QStringLiteral("audio/mp4"));
    QJsonObject object;
    object.insert(QStringLiteral("path"), QStringLiteral("a/b/c"));
    object.insert(QStringLiteral("nested"), nested);
    object.insert(QStringLiteral("count"), 2);

    const QByteArray written = JSONCoding::sharedEncoder().encode(object);
    // The comparison is byte for byte: four spaces per level, one space after the colon, no
    // escaped slashes and a final newline. A change to any of these alters the written form of
    // existing data.
    EXPECT_EQ(written, QByteArray("{\n"
                                  "    \"count\": 2,\n"
                                  "    \"nested\": {\n"
                                  "        \"a\": \"audio/mp4\",\n"
                                  "        \"z\": 1\n"
                                  "    },\n"
                                  "    \"path\": \"a/b/c\"\n"
                                  "}\n"));
    EXPECT_EQ(JSONCoding::encoder().encode(object), written);
    EXPECT_EQ(JSONCoding::decoder().decodeObject(written), object);
}

TEST(JSONCodingTest, NonFiniteNumbersAreRefusedWhereverTheyHide)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    // Infinity sits in an object inside an array inside an object, so the check must descend
    // through both container kinds. Qt's own JSON writer turns non-finite numbers into null, so
    // without the check the value would be lost silently.
    QJsonObject inner;
    inner.insert(QStringLiteral("duration"), infinity);
    QJsonArray list;
    list.append(1.5);
    list.append(inner);
    QJsonObject object;
    object.insert(QStringLiteral("items"), list);
    try {
        JSONCoding::sharedEncoder().encode(object);
        ADD_FAILURE() << "infinity was written";
    } catch (const JSONCodingError& error) {
        EXPECT_EQ(error.code(), JSONCodingError::Code::invalidValue);
        EXPECT_EQ(error.codeName(), QStringLiteral("invalidValue"));
        // Array positions appear in the path as zero-based numbers: 1.5 is element 0, so the
        // object holding the duration is element 1.
        EXPECT_EQ(error.codingPath(), QStringLiteral("items.1.duration"));
    }

    QJsonArray top;
    top.append(-infinity);
    EXPECT_EQ(codeOf([&] { JSONCoding::sharedEncoder().encode(top); }), JSONCodingError::Code::invalidValue);
    EXPECT_EQ(codeOf([&] { JSONCoding::numberValue(nan, QStringLiteral("x")); }),
              JSONCodingError::Code::invalidValue);
    JSONObjectWriter writer;
    // The writer refuses the number when it is set, before any encoding takes place.
    EXPECT_EQ(codeOf([&] { writer.setDouble(QStringLiteral("duration"), nan); }),
              JSONCodingError::Code::invalidValue);
}

TEST(JSONCodingTest, DecoderRefusesBrokenBytesAndTheWrongTopLevel)
{
    const auto& decoder = JSONCoding::sharedDecoder();
    // Bytes that do not parse, including empty input, are dataCorrupted. Well-formed JSON whose
    // top level is the wrong container is typeMismatch, so callers can tell damage from an
    // unexpected shape.
    EXPECT_EQ(codeOf([&] { decoder.decodeObject("{\"a\": 1"); }), JSONCodingError::Code::dataCorrupted);
    EXPECT_EQ(codeOf([&] { decoder.decodeObject(""); }), JSONCodingError::Code::dataCorrupted);
    EXPECT_EQ(codeOf([&] { decoder.decodeObject("[1, 2]"); }), JSONCodingError::Code::typeMismatch);
    EXPECT_EQ(codeOf([&] { decoder.decodeArray("{}"); }), JSONCodingError::Code::typeMismatch);
    EXPECT_EQ(decoder.decodeArray("[1, 2]").size(), 2);
}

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
    // has() is false for a key that is present with null, so it cannot be used to tell null from a
    // missing key. The required readers do make that difference, as the first two failures below
    // show.
    EXPECT_FALSE(reader.has(QStringLiteral("nothing")));
    EXPECT_EQ(reader.optionalString(QStringLiteral("text")), QStringLiteral("x"));
    EXPECT_EQ(reader.requiredInt(QStringLiteral("count")), 3);
    // JSON has a single number type, so 2.0 is accepted as an integer because its value is whole;
    // 2.5 is refused below.
    EXPECT_EQ(reader.requiredInt(QStringLiteral("whole")), 2);
    EXPECT_EQ(reader.requiredDouble(QStringLiteral("count")), 3.0);
    EXPECT_TRUE(reader.requiredBool(QStringLiteral("flag")));
    EXPECT_EQ(reader.requiredDate(QStringLiteral("when")),
              QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));

    // A value of the wrong JSON type is typeMismatch, even for the optional readers, which forgive
    // only absence. A value of the right type with unusable content is dataCorrupted: 2.5 and 1e30
    // are numbers but fit no integer, and "yesterday" is a string but no date.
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
        // what() joins the code name, the path and the description into one line, so a log entry
        // that prints only what() still shows where the value was and what it contained.
        EXPECT_STREQ(error.what(),
                     "dataCorrupted at pipeline.when: Invalid ISO-8601 date: 2024-13-01T00:00:00Z");
    }
}

TEST(JSONCodingTest, EveryFailureNamesTheDottedPathOfItsValue)
{
    const QJsonObject object = JSONCoding::sharedDecoder().decodeObject(R"({
        "text": "x", "count": 3, "fraction": 2.5, "list": ["a", 1], "badWhen": "yesterday", "numberWhen": 5
    })");
    const JSONObjectReader nested(object, QStringLiteral("root.inner"));
    // Without a starting path the key stands alone, so the result must be "list.1" with no leading
    // dot.
    const JSONObjectReader top(object);

    // For string lists the path goes one step deeper than the key: "a" at index 0 is accepted and
    // the number at index 1 fails, which gives "list.1". The last row passes no path at all and
    // must report an empty one.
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

    // No failure is recorded here when nothing is thrown, because the table above already requires
    // this same call to throw. This block adds only the wording, which names both the expected and
    // the found type.
    try {
        nested.requiredStringList(QStringLiteral("list"));
    } catch (const JSONCodingError& error) {
        EXPECT_STREQ(error.what(), "typeMismatch at root.inner.list.1: Expected a string but found a number");
    }
}

TEST(JSONCodingTest, WriterLeavesAbsentOptionalsOutInsteadOfWritingNull)
{
    JSONObjectWriter writer;
    writer.setIfPresent(QStringLiteral("a"), std::optional<QString>());
    writer.setIfPresent(QStringLiteral("b"), std::optional<qint64>());
    writer.setDateIfPresent(QStringLiteral("c"), std::nullopt);
    // The optional decides whether a key is written, not its content: an optional holding a null
    // QString counts as present and is stored as an empty string, not as JSON null.
    writer.setIfPresent(QStringLiteral("d"), std::optional<QString>(QString()));
    writer.setDate(QStringLiteral("e"), utc(1));
    EXPECT_EQ(writer.object().keys(), (QStringList{QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(writer.object().value(QStringLiteral("d")), QJsonValue(QString()));
    EXPECT_EQ(writer.object().value(QStringLiteral("e")).toString(),
              QStringLiteral("1970-01-01T00:00:00.001Z"));
}

} // namespace jg
