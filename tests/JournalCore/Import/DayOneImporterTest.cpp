/*
 * Tests DayOneImporter from its single-field readers up to whole exports. The first tests call the
 * static readers for dates, numbers, photo order, text, transcripts and the place line with tables
 * of cases. The next ones lay out export folders with ExportTree, call read() and compare the
 * items and problems or the ImportError it throws. A further group writes odd, cut and mutated
 * JSON and checks read() against wholeDocumentRead, which parses the same file with QJsonDocument;
 * difference() names the first mismatch. The final test covers the limit on entries.
 */
#include "JournalCore/Import/DayOneImporter.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Import/ImportText.h"
#include "support/CaughtError.h"
#include "support/DayOneSamples.h"
#include "support/ExportTree.h"
#include "support/ImportPrinters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSet>
#include <random>
#include <unistd.h>

namespace jg {

namespace {

using Kind = ImportProblem::Kind;
using test::ExportTree;

// Takes the value without a check, so the text has to be a date that ISO8601 can read.
QDateTime utc(const char* iso)
{
    return ISO8601::date(QString::fromUtf8(iso)).value();
}

// Text that does not parse gives an empty object and no error, so a slip in a literal here would
// look like the case "{}".
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Keeps a location or weather that is absent (null) apart from one that is present but empty
// ("{}"); the place line tests use both.
std::optional<QJsonObject> maybeObject(const char* json)
{
    return json ? std::optional<QJsonObject>(object(json)) : std::nullopt;
}

// The error `read` throws, or a failure when it returns.
ImportError readError(const QString& path)
{
    // Only ImportError is caught. Any other exception leaves the helper and fails the test by
    // itself.
    try {
        DayOneImporter::read(path);
    } catch (const ImportError& error) {
        return error;
    }
    // ADD_FAILURE records the failure and goes on, which a function with a return value needs,
    // since the fatal ASSERT macros return nothing. The error returned after it only satisfies the
    // signature; the test has already failed by then.
    ADD_FAILURE() << "read did not throw for " << path.toStdString();
    return ImportError::notFound(path);
}

// For labels of entries without a zone of their own: their day depends on the zone of the machine
// running the test, so it cannot be a literal.
QString zoneDay(const QDateTime& date, const QTimeZone& zone)
{
    return ImportText::day(date, zone);
}

// Compares field by field, so a failure names the field and its two values, and the trace adds the
// key of the item. A new field of ImportItem needs a line here, or this helper will not notice a
// difference in it.
void expectSameItem(const ImportItem& actual, const ImportItem& expected)
{
    SCOPED_TRACE(expected.key.toStdString());
    EXPECT_EQ(actual.key, expected.key);
    EXPECT_EQ(actual.label, expected.label);
    EXPECT_EQ(actual.createdAt, expected.createdAt);
    // Zones are compared by id and not as objects, as difference() does further down.
    EXPECT_EQ(actual.timeZone.id(), expected.timeZone.id());
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.body, expected.body);
    EXPECT_EQ(actual.tags, expected.tags);
    EXPECT_EQ(actual.photos, expected.photos);
    EXPECT_EQ(actual.audio, expected.audio);
    EXPECT_EQ(actual.audioDuration, expected.audioDuration);
    EXPECT_EQ(actual.transcription, expected.transcription);
    EXPECT_EQ(actual.problems, expected.problems);
}

void expectSameItems(const QList<ImportItem>& actual, const QList<ImportItem>& expected)
{
    // A fatal failure leaves only this helper, not the test that called it. It has to come before
    // the loop, which uses one index for both lists.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        expectSameItem(actual[i], expected[i]);
    }
}

// MARK: - Field readers

TEST(DayOneImporterTest, ParseDateReadsISOWithAZoneAndThreeLayoutsAsUTC)
{
    // Text without a zone is taken as UTC, and an offset is converted: 23:30 at +05:30 is 18:00
    // UTC, and 23:30 at -03:30 is 03:00 of the next day. Digits past the milliseconds are cut, so
    // .123456 gives .123. Outer spaces and tabs are ignored, but other text after the date makes
    // it no date. 2023 is no leap year, hence no 29 February.
    const struct {
        const char* text;
        const char* date; // null: no date
    } cases[] = {
        {"2023-03-05T23:30:00Z", "2023-03-05T23:30:00.000Z"},
        {"2023-03-05 23:30:00", "2023-03-05T23:30:00.000Z"},
        {"2023-03-05T23:30:00", "2023-03-05T23:30:00.000Z"},
        {"2023-03-05T23:30:00.250", "2023-03-05T23:30:00.250Z"},
        {" \t2023-03-05T23:30:00Z\t ", "2023-03-05T23:30:00.000Z"},
        {" 2023-03-05T23:30:00.123+05:30 ", "2023-03-05T18:00:00.123Z"},
        {"2023-03-05T23:30:00.123456-03:30", "2023-03-06T03:00:00.123Z"},
        // Days and hours that do not exist, and anything left over.
        {"2023-02-29T10:00:00Z", nullptr},
        {"2023-02-29 10:00:00", nullptr},
        {"2023-03-05T24:00:00", nullptr},
        {"2023-03-05 23:30:00 local", nullptr},
        {"2023-03-05", nullptr},
        {"05/03/2023", nullptr},
        {"15 March 2023", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::parseDate(QString::fromUtf8(c.text)),
                  c.date ? std::optional<QDateTime>(utc(c.date)) : std::nullopt)
            << c.text;
    }
}

TEST(DayOneImporterTest, NumberReadsJSONNumbersAndWholeDecimalTextsOnly)
{
    // A text counts only if the whole of it is a finite number with a decimal point, so outer
    // spaces, a trailing letter, "NaN" and "1e400", which is too large for a double, give nothing.
    // A boolean is not read as 0 or 1. Null and undefined are different QJsonValue types, so each
    // has its row.
    const struct {
        QJsonValue value;
        std::optional<double> number;
    } cases[] = {
        {1.5, 1.5},
        {QStringLiteral("1.5"), 1.5},
        {QStringLiteral("-0.4"), -0.4},
        {QStringLiteral("1e3"), 1000.0},
        {QStringLiteral(" 1.5"), std::nullopt},
        {QStringLiteral("1.5 "), std::nullopt},
        {QStringLiteral("1.5a"), std::nullopt},
        // Never the user's locale.
        {QStringLiteral("1,5"), std::nullopt},
        {QStringLiteral("NaN"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
        {QStringLiteral("1e400"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {true, std::nullopt},
        {QJsonValue(), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonArray{1}, std::nullopt},
        {QJsonObject{{"value", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::number(c.value), c.number) << c.value.toVariant().toString().toStdString();
    }
}

TEST(DayOneImporterTest, OrderPutsPhotosFoundInTheTextBeforePhotosPlacedByNumber)
{
    // P2 starts at index 4 and P1 at index 12. Those positions are the sort keys expected below,
    // which is why P1 gets 12 although its "orderInEntry" is 0.
    const QString text = QStringLiteral("see P2 then P1");
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    // A photo not found in the text gets 1,000,000,000 plus its number cut toward zero: 3.9 gives
    // 1,000,000,003 and -3.9 gives 999,999,997. Without a usable number it gets the largest qint64
    // and sorts last. An empty identifier must not be searched for, since it would be found at
    // index 0 of any text. For the row near the top of the range, 9223372036000000000 plus the
    // base is more than 9223372036854775807, so it has to sort last and not overflow.
    const struct {
        const char* photo;
        qint64 key;
    } cases[] = {
        {R"({"identifier": "P1", "orderInEntry": 0})", 12},
        {R"({"identifier": "P2"})", 4},
        {R"({"identifier": "Q", "orderInEntry": 3.9})", 1'000'000'003},
        {R"({"identifier": "Q", "orderInEntry": -3.9})", 999'999'997},
        {R"({"orderInEntry": "7"})", 1'000'000'007},
        {R"({"identifier": "", "orderInEntry": 2})", 1'000'000'002},
        {R"({"identifier": 5, "orderInEntry": 2})", 1'000'000'002},
        {R"({"orderInEntry": "NaN"})", last},
        {R"({"orderInEntry": 1e300})", last},
        // Fits 64 bits, but not once placed after the photos in the text.
        {R"({"orderInEntry": 9223372036000000000})", last},
        {R"({"orderInEntry": true})", last},
        {R"({})", last},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::order(object(c.photo), text), c.key) << c.photo;
    }
}

TEST(DayOneImporterTest, CleanTextDropsMomentsAndEscapesThenTidies)
{
    // An embedded photo disappears with its label, while a link to a moment keeps its label.
    // Removal does not close the gap, so "Look  here" keeps both spaces; only the ends of the
    // whole text are trimmed. Windows line ends become plain ones, and three line breaks in a row
    // shrink to two. In the last link the bare address is removed up to the closing parenthesis,
    // which leaves "()" behind.
    const struct {
        const char16_t* text;
        const char16_t* cleaned;
    } cases[] = {
        {u"Stop\\. Go\\!", u"Stop. Go!"},
        {u"line\r\nnext\r\n\r\n\r\nlast", u"line\nnext\n\nlast"},
        {u"Look ![a photo](dayone-moment://ABC) here", u"Look  here"},
        {u"See [the view](dayone-moment://ABC).", u"See the view."},
        {u"<dayone-moment://ABC> and dayone-moment:/DEF end", u"and  end"},
        // A backslash before a letter stays; two backslashes are one.
        {u"C:\\\\temp \\n \\#tag \\~", u"C:\\temp \\n #tag ~"},
        // \s is Unicode's: a no-break space ends a bare moment address.
        {u"<dayone-moment://x\u00A0y>", u"y>"},
        // Links across lines are not moments.
        {u"[a\nb](dayone-moment://x)", u"[a\nb]()"},
        {u"  plain  ", u"plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::cleanText(QString::fromUtf16(c.text)), QString::fromUtf16(c.cleaned))
            << QString::fromUtf16(c.text).toStdString();
    }
}

// Unclosed moment embeds make the patterns backtrack from every start over
// the rest of the text; such a step gives up and leaves the text as it was.
TEST(DayOneImporterTest, CleanTextGivesUpOnARunawayPatternAndKeepsTheText)
{
    // The text is 360,000 characters long and has no white space or closing parenthesis after the
    // first address, so nothing ends that address before the end. The "\\." in front is still
    // turned into ".", which shows that the other steps run after one gives up.
    const QString unclosed = QStringLiteral("![](dayone-moment:").repeated(20'000);
    // The bare-address pattern then takes everything from the first address
    // on, as it would without the embeds.
    EXPECT_EQ(DayOneImporter::cleanText(QStringLiteral("Kept\\. ") + unclosed), QStringLiteral("Kept. ![]("));
}

TEST(DayOneImporterTest, TranscriptTextIsTheFirstNonBlankOfTwoKeysAsStored)
{
    // Either key may hold a string or an object with "text". The first key wins unless it is blank
    // or of another type, and then the second is tried. The text comes back untrimmed, as " Hi \n"
    // shows; blankness only decides which key is used.
    const struct {
        const char* recording;
        std::optional<QString> transcript;
    } cases[] = {
        {R"({"transcription": "   ", "transcript": {"text": "Hello"}})", QStringLiteral("Hello")},
        {R"({"transcription": " Hi \n"})", QStringLiteral(" Hi \n")},
        {R"({"transcription": {"text": "A"}, "transcript": "B"})", QStringLiteral("A")},
        {R"({"transcription": {"text": " "}, "transcript": "B"})", QStringLiteral("B")},
        {R"({"transcription": 5, "transcript": {"text": 7}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::transcriptText(object(c.recording)), c.transcript) << c.recording;
    }
}

TEST(DayOneImporterTest, PlaceLineJoinsTwoPlacesAndTheRoundedTemperature)
{
    // At most two places are named, and a repeated one counts once: Home, Home and Indonesia give
    // "Home, Indonesia". Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, and -0.4
    // gives 0 without a minus sign. The sun appears only when there is no place. A temperature of
    // 1e308 or "warm" is left out, and with no place either there is no line.
    const struct {
        const char* location;
        const char* weather;
        std::optional<QString> line;
    } cases[] = {
        {R"({"placeName": "Home Cafe", "localityName": "Bandung", "country": "Indonesia"})",
         R"({"temperatureCelsius": 27.6})", QStringLiteral("📍 Home Cafe, Bandung · 28 °C")},
        {R"({"placeName": "Home", "localityName": "Home", "country": "Indonesia"})", nullptr,
         QStringLiteral("📍 Home, Indonesia")},
        {R"({"placeName": 5, "administrativeArea": " West Java\n"})", R"({"temperatureCelsius": 1e308})",
         QStringLiteral("📍 West Java")},
        {nullptr, R"({"temperatureCelsius": "-0.4"})", QStringLiteral("🌤 0 °C")},
        {nullptr, R"({"temperatureCelsius": -2.5})", QStringLiteral("🌤 -3 °C")},
        {R"({})", R"({"temperatureCelsius": 2.5})", QStringLiteral("🌤 3 °C")},
        {R"({"placeName": " "})", R"({"temperatureCelsius": "warm"})", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOneImporter::placeLine(maybeObject(c.location), maybeObject(c.weather)), c.line)
            << (c.location ? c.location : "-") << " " << (c.weather ? c.weather : "-");
    }
}

// MARK: - A whole export

TEST(DayOneImporterTest, ReadsARealisticExportIntoItemsAndProblems)
{
    const test::RealisticDayOneExport exported;
    const ImportContents contents = DayOneImporter::read(exported.root());

    // A1 was written at 23:30 UTC on 5 March, which is 06:30 on 6 March in Jakarta, so its label
    // has the later day. A2 has the same instant in St John's, where it is 20:00 on 5 March, and
    // keeps the earlier one.
    const QTimeZone jakarta("Asia/Jakarta");
    const QTimeZone system = QTimeZone::systemTimeZone();
    const QDateTime twoTakes = utc("2023-03-05T18:00:00.123Z");
    const QDateTime clips = utc("2023-03-06T08:00:00Z");
    // This entry has no zone. 18:00 UTC on 5 March is already 6 March in zones from +06:00 on, so
    // the day is worked out for the zone of the machine.
    const QString takesLabel = zoneDay(twoTakes, system) + QStringLiteral(" Two takes");
    const QString morning = QStringLiteral("2023-03-06 Morning pages");
    const QString clipsLabel = QStringLiteral("2023-03-06 Clips from the day");
    const QString noteLabel = QStringLiteral("2023-03-07 Note");

    // Fields not named here are expected to have their defaults. The third entry has no uuid, so
    // its key is a hash of the date as stored, spaces included, a line break, the text, and then
    // the media ids, each after a zero character. A8 has lost its recording: its transcript moves
    // into the body, ahead of the text, and transcription stays absent, while the duration is kept
    // and the missing file reported.
    const QList<ImportItem> expected{
        {
            .key = "dayone:A1",
            .label = morning,
            .createdAt = utc("2023-03-05T23:30:00Z"),
            .timeZone = jakarta,
            .title = "Morning pages",
            .body =
                "Coffee at the *corner* cafe.\n\nSee the view and  later!\n\n📍 Home Cafe, Bandung · 28 °C",
            .tags = {"coffee", "starred"},
            // By place in the text, then by "orderInEntry".
            .photos = {{"P1", exported.path("photos/aaa.jpeg")},
                       {"P2", exported.path("photos/BBB.jpg")},
                       {"P9", std::nullopt},
                       {"P8", std::nullopt},
                       {"P7", std::nullopt}},
            .problems = {{Kind::missingPhoto, morning, "P9"},
                         {Kind::missingPhoto, morning, "P8"},
                         {Kind::missingPhoto, morning, "P7"}},
        },
        {
            .key = "dayone:A2",
            .label = "2023-03-05 A bold first line",
            .createdAt = utc("2023-03-05T23:30:00Z"),
            .timeZone = QTimeZone("America/St_Johns"),
            .title = "A bold first line",
            .body = "**A bold first line**\nand the rest of it\n\n🌤 0 °C",
            .audio = ImportMedia{"R1", exported.path("audios/r1md5.m4a")},
            .audioDuration = 61.5,
            .transcription = "Spoken words",
        },
        {
            .key = "dayone:" +
                   ImportText::fnv1a(QStringLiteral(" 2023-03-05T23:30:00.123+05:30 \nTwo takes\nof one "
                                                    "song") +
                                     QChar(u'\0') + "gone" + QChar(u'\0') + "R3MD5"),
            .label = takesLabel,
            .createdAt = twoTakes,
            .timeZone = system,
            .title = "Two takes",
            .body = "Two takes\nof one song",
            // The first recording whose file exists, with its own fields.
            .audio = ImportMedia{"R3", exported.path("audios/r3md5.m4a")},
            .audioDuration = 12.5,
            .transcription = "Second take",
            .problems = {{Kind::extraAudio, takesLabel, "1"}},
        },
        {
            .key = "dayone:A7",
            .label = clipsLabel,
            .createdAt = clips,
            .timeZone = jakarta,
            .body = "Clips from the day",
            .problems = {ImportProblem::unsupported(2, "PDF", clipsLabel),
                         ImportProblem::unsupported(2, "video", clipsLabel)},
        },
        {
            .key = "dayone:A8",
            .label = noteLabel,
            .createdAt = utc("2023-03-07T12:00:00Z"),
            .timeZone = jakarta,
            .body = "transcript\n\nNote",
            .audioDuration = 30,
            .problems = {{Kind::missingAudio, noteLabel, "R4"}},
        },
        {
            .key = "dayone:T2",
            .label = "2023-04-01",
            .createdAt = utc("2023-04-01T09:15:00Z"),
            .timeZone = jakarta,
            .body = "📍 Bandung Station, Indonesia",
        },
        {
            .key = "dayone:T4",
            .label = "2023-04-03 Platform video",
            .createdAt = utc("2023-04-03T09:00:00Z"),
            .timeZone = jakarta,
            .body = "Platform video",
            .problems = {ImportProblem::unsupported(1, "file", "2023-04-03 Platform video")},
        },
    };
    expectSameItems(contents.items, expected);
    // Entries that gave no item are reported on the contents, since there is no item to hold the
    // problem. One without a date is named by its file and its place in it, counted from 1, and an
    // empty one by its day.
    EXPECT_EQ(contents.problems, (QList<ImportProblem>{
                                     {Kind::unreadableEntry, "Journal #4", "no creationDate"},
                                     {Kind::unreadableEntry, "Journal #5", "no creationDate"},
                                     {Kind::unreadableEntry, "Journal #6", "no creationDate"},
                                     {Kind::emptyEntry, "2023-04-02", ""},
                                 }));

    // A second read has to give equal contents, so neither the order of items nor their keys may
    // depend on anything but the export.
    EXPECT_EQ(DayOneImporter::read(exported.root()), contents);
}

// MARK: - The export as a whole

TEST(DayOneImporterTest, ReadsFoldersAndJSONFilesAndNothingElse)
{
    const ExportTree tree;
    // The same valid entry goes into both files, so the different outcomes below come from the
    // file name alone: ".txt" is refused, and ".JSON" is accepted in upper case.
    const QByteArray oneEntry =
        R"({"entries": [{"uuid": "u", "creationDate": "2023-03-05T23:30:00Z", "text": "Hi"}]})";
    tree.file(QStringLiteral("notes.txt"), oneEntry);
    tree.file(QStringLiteral("EXPORT.JSON"), oneEntry);
    // Neither file in this folder has an "entries" array, as an object under that key does not
    // count. The folder "empty" has one file with an array, though an empty one, and that is the
    // whole difference between an error and empty contents.
    tree.file(QStringLiteral("none/a.json"), R"({"other": []})");
    tree.file(QStringLiteral("none/b.json"), R"({"entries": {}})");
    tree.file(QStringLiteral("empty/a.json"), R"({"other": []})");
    tree.file(QStringLiteral("empty/b.json"), R"({"entries": []})");

    const ImportError unsupported = readError(tree.path(QStringLiteral("notes.txt")));
    EXPECT_EQ(unsupported, ImportError::unsupportedFile(QStringLiteral("notes.txt")));
    EXPECT_EQ(unsupported.errorDescription(), "Not an export this importer can read: notes.txt");

    const ImportContents upperCase = DayOneImporter::read(tree.path(QStringLiteral("EXPORT.JSON")));
    ASSERT_EQ(upperCase.items.size(), 1);
    EXPECT_EQ(upperCase.items[0].key, "dayone:u");

    // A path that is not there and not ".json" is no export either.
    EXPECT_EQ(readError(tree.path(QStringLiteral("missing"))), ImportError::unsupportedFile("missing"));
    // Both give the same error: a folder without any usable file, and a path that ends in ".json"
    // but does not exist. Without that ending, the missing path above was an unsupported file.
    for (const char* path : {"none", "missing.json"}) {
        const ImportError none = readError(tree.path(QString::fromUtf8(path)));
        EXPECT_EQ(none, ImportError::noEntries(ImportFormat::dayOne)) << path;
        EXPECT_EQ(none.errorDescription(),
                  "No Day One entries found. Choose the JSON export (a .zip or .json "
                  "file) from Day One \u25B8 Export.");
    }
    EXPECT_EQ(DayOneImporter::read(tree.path(QStringLiteral("empty"))), ImportContents{});
}

TEST(DayOneImporterTest, KeepsTheFirstEntryOfAKeyAndHashesBlankUuidsTheSameEverywhere)
{
    // The uuid is trimmed before it becomes the key, so " same\t" repeats "same" and the second
    // entry is dropped without a problem. One of spaces only counts as no uuid, and the key is
    // then a hash of date and text.
    const QByteArray journal = R"({"entries": [
  {"uuid": "same", "creationDate": "2023-03-05T23:30:00Z", "text": "First"},
  {"uuid": " same\t", "creationDate": "2023-03-06T23:30:00Z", "text": "Second"},
  {"uuid": "  ", "creationDate": "2023-03-07T10:00:00Z", "text": "No uuid"}
]})";
    const ExportTree one;
    one.file(QStringLiteral("Journal.json"), journal);
    const ExportTree other;
    // The same file lies two folders deeper here. Equal contents show that the hashed key does not
    // take in the path, so an export unpacked elsewhere gives the same keys.
    other.file(QStringLiteral("deep/er/Journal.json"), journal);

    const ImportContents first = DayOneImporter::read(one.path());
    const ImportContents second = DayOneImporter::read(other.path());
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0].body, "First");
    EXPECT_EQ(first.items[1].key,
              "dayone:" + ImportText::fnv1a(QStringLiteral("2023-03-07T10:00:00Z\nNo uuid")));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(first.problems.isEmpty());
}

// Entries without a uuid were once told apart by their date and text alone,
// so two photo-only entries of one second became one and the other was
// silently never imported.
TEST(DayOneImporterTest, EntriesWithoutUuidThatDifferOnlyInTheirMediaKeepBothItems)
{
    const ExportTree tree;
    // The first two entries differ only in their photo. The next three share date and text and
    // differ in having a photo, a recording or nothing, and the sixth repeats the fifth. Six
    // entries therefore give five items.
    tree.file(QStringLiteral("Journal.json"), R"({"entries": [
  {"creationDate": "2023-03-05T23:30:00Z", "photos": [{"identifier": "I1", "md5": "m1", "type": "jpeg"}]},
  {"creationDate": "2023-03-05T23:30:00Z", "photos": [{"identifier": "I2", "md5": "m2", "type": "jpeg"}]},
  {"creationDate": "2023-03-05T23:30:00Z", "text": "Same words", "photos": [{"identifier": "I3", "type": "jpeg"}]},
  {"creationDate": "2023-03-05T23:30:00Z", "text": "Same words", "audios": [{"md5": "m4", "format": "m4a"}]},
  {"creationDate": "2023-03-05T23:30:00Z", "text": "Same words"},
  {"creationDate": "2023-03-05T23:30:00Z", "text": "Same words"}
]})");
    // I3 has no md5, so its file is named after the identifier. The files put a photos folder
    // beside the journal, which makes the media get looked up one by one.
    for (const char* name : {"m1.jpeg", "m2.jpeg", "I3.jpeg"}) {
        tree.file(QStringLiteral("photos/") + QString::fromUtf8(name));
    }
    tree.file(QStringLiteral("audios/m4.m4a"));

    const ImportContents contents = DayOneImporter::read(tree.path());
    QStringList references;
    for (const ImportItem& item : contents.items) {
        // For the item without media, value(0) gives a default ImportMedia, whose empty reference
        // is the last one expected below. The recording has no identifier, so its md5 serves as
        // the reference.
        references.append(item.audio ? item.audio->reference : item.photos.value(0).reference);
    }
    EXPECT_EQ(references, (QStringList{"I1", "I2", "I3", "m4", ""}));
    // An entry without media keeps its key, so an earlier import still
    // recognises it; a true repeat of it is still one item.
    EXPECT_EQ(contents.items.last().key,
              "dayone:" + ImportText::fnv1a(QStringLiteral("2023-03-05T23:30:00Z\nSame words")));
}

TEST(DayOneImporterTest, AnExportWithoutMediaFoldersSummarisesItsMediaOncePerFile)
{
    const ExportTree tree;
    // Across both entries there are three photos, one recording, and one video and one PDF that
    // count together as two other files. These are the numbers in the single problem expected
    // below.
    tree.file(QStringLiteral("Journal.json"), R"({"entries": [
  {"uuid": "a", "creationDate": "2023-03-05T23:30:00Z", "text": "Walk",
   "photos": [{"md5": "p1", "type": "jpeg"}, {"md5": "p2", "type": "jpeg"}], "videos": [{}]},
  {"uuid": "b", "creationDate": "2023-03-06T23:30:00Z", "text": "Said",
   "photos": [{"md5": "p3", "type": "png"}], "pdfs": [{}],
   "audios": [{"md5": "r1", "format": "m4a", "duration": 4, "transcript": {"text": " Spoken first \n"}}]}
]})");
    // A file named like a media folder is none.
    tree.file(QStringLiteral("photos"));

    const ImportContents contents = DayOneImporter::read(tree.path(QStringLiteral("Journal.json")));
    ASSERT_EQ(contents.items.size(), 2);
    for (const ImportItem& item : contents.items) {
        EXPECT_TRUE(item.photos.isEmpty());
        EXPECT_FALSE(item.audio);
        EXPECT_TRUE(item.problems.isEmpty());
    }
    // With no media folder there is no recording to carry the transcript, so its text is trimmed
    // and put before the entry's own, and transcription stays empty. The words are kept even
    // though the sound is not.
    EXPECT_EQ(contents.items[1].body, "Spoken first\n\nSaid");
    EXPECT_EQ(contents.items[1].transcription, std::nullopt);
    EXPECT_EQ(contents.problems,
              (QList<ImportProblem>{{Kind::noMedia, "Journal", "3 photos, 1 recording, 2 other files"}}));

    // Any one of the five folders makes a media root: the media are then
    // looked up and reported one by one.
    tree.folder(QStringLiteral("pdfAttachments"));
    const ImportContents withRoot = DayOneImporter::read(tree.path(QStringLiteral("Journal.json")));
    EXPECT_TRUE(withRoot.problems.isEmpty());
    ASSERT_EQ(withRoot.items.size(), 2);
    // The missing photos p1 and p2 and the unsupported video now belong to the item, and the
    // summary for the whole file is gone.
    EXPECT_EQ(withRoot.items[0].problems.size(), 3);
}

// MARK: - Bad input

TEST(DayOneImporterTest, SkipsFilesThatAreNotAnEntriesObjectAndReadsOddValuesStrictly)
{
    // This file comes first in every case and has to survive whatever its neighbour holds, so a
    // bad file is skipped alone and does not end the import.
    const QByteArray good =
        R"({"entries": [{"uuid": "good", "creationDate": "2023-03-05T23:30:00Z", "text": "Good"}]})";
    // One entry that is not an object discards its whole file, with the good entry beside it.
    // Wrong types inside an entry only lose that field: "starred": 1 is not true, and a list of
    // tags or photos with one wrong element is dropped as a whole. Tags that are read become lower
    // case, and a starred entry gets the tag "starred".
    const struct {
        const char* name;
        QByteArray json;
        // The second item's body, or null when the file is skipped.
        const char* body;
        QStringList tags = {};
    } cases[] = {
        {"truncated", R"({"entries": [{"uuid": "x", "creationDate": "2023-03-05T23:30:00Z")", nullptr},
        {"top-level array", R"([{"entries": []}])", nullptr},
        {"entries of strings", R"({"entries": ["a", "b"]})", nullptr},
        {"one entry not an object",
         R"({"entries": [{"uuid": "x", "creationDate": "2023-03-05T23:30:00Z"}, 5]})", nullptr},
        {"deep nesting", "{\"entries\": " + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}",
         nullptr},
        {"not UTF-8",
         "{\"entries\": [{\"uuid\": \"x\", \"creationDate\": \"2023-03-05T23:30:00Z\", \"text\": \"\xff\"}]}",
         nullptr},
        {"huge temperature",
         R"({"entries": [{"uuid": "x", "creationDate": "2023-03-05T23:30:00Z",
             "location": {"placeName": "Home"}, "weather": {"temperatureCelsius": 1e308}}]})",
         "📍 Home"},
        {"values of the wrong type",
         R"({"entries": [{"uuid": "x", "creationDate": "2023-03-05T23:30:00Z", "text": "Typed", "starred": 1,
             "tags": ["kept?", 1], "timeZone": 7, "location": "Home", "weather": [20],
             "photos": [{"md5": "a"}, "b"], "audios": {"md5": "c"}, "videos": "three"}]})",
         "Typed"},
        {"tags as strings",
         R"({"entries": [{"uuid": "x", "creationDate": "2023-03-05T23:30:00Z", "text": "Tagged", "starred": true,
             "tags": ["Kept"]}]})",
         "Tagged",
         {"kept", "starred"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportTree tree;
        tree.file(QStringLiteral("a.json"), good);
        tree.file(QStringLiteral("b.json"), c.json);
        // This folder makes the export a media root. Had the photo with md5 "a" been read from the
        // mixed list, its missing file would be reported, and the check for no problems would
        // fail.
        tree.folder(QStringLiteral("photos"));
        const ImportContents contents = DayOneImporter::read(tree.path());
        EXPECT_TRUE(contents.problems.isEmpty());
        // Fatal, because the second item is indexed below. A null body in the table means that the
        // file was skipped and only the good entry is left.
        ASSERT_EQ(contents.items.size(), c.body ? 2 : 1);
        EXPECT_EQ(contents.items[0].body, "Good");
        if (c.body) {
            EXPECT_EQ(contents.items[1].body, QString::fromUtf8(c.body));
            EXPECT_EQ(contents.items[1].tags, c.tags);
            EXPECT_TRUE(contents.items[1].photos.isEmpty());
            EXPECT_EQ(contents.items[1].timeZone, QTimeZone::systemTimeZone());
        }
    }
}

TEST(DayOneImporterTest, EntriesWithOddDatesAndOrdersAreReadAsTheirFieldsSay)
{
    const ExportTree tree;
    // A date stored as a number is treated like one that is absent. In the third entry P3 is found
    // at index 0 and P1 at index 8, so their own numbers 5 and 0 are not used. P2 is not in the
    // text and follows by its number, and P0 has no usable number and comes last.
    tree.file(QStringLiteral("Journal.json"), R"({"entries": [
  {"uuid": "a", "creationDate": 20230305, "text": "Number date"},
  {"uuid": "b", "text": "No date"},
  {"uuid": "c", "creationDate": "2023-03-05T23:30:00Z", "text": "P3 then P1",
   "photos": [{"identifier": "P0", "md5": "p0", "type": "jpeg", "orderInEntry": "NaN"},
              {"identifier": "P1", "md5": "p1", "type": "jpeg", "orderInEntry": 0},
              {"identifier": "P2", "md5": "p2", "type": "jpeg", "orderInEntry": "1"},
              {"identifier": "P3", "md5": "p3", "type": "jpeg", "orderInEntry": 5}]}
]})");
    for (const char* name : {"p0.jpeg", "p1.jpeg", "p2.jpeg", "p3.jpeg"}) {
        tree.file(QStringLiteral("photos/") + QString::fromUtf8(name));
    }
    const ImportContents contents = DayOneImporter::read(tree.path());
    EXPECT_EQ(contents.problems,
              (QList<ImportProblem>{{Kind::unreadableEntry, "Journal #1", "no creationDate"},
                                    {Kind::unreadableEntry, "Journal #2", "no creationDate"}}));
    ASSERT_EQ(contents.items.size(), 1);
    QStringList order;
    for (const ImportMedia& photo : contents.items[0].photos) {
        order.append(photo.reference);
    }
    EXPECT_EQ(order, (QStringList{"P3", "P1", "P2", "P0"}));
}

// A zone id names a file of the system's zone folder: one that climbs out of
// it could read any file, or wait forever on a pipe of the export.
TEST(DayOneImporterTest, TimeZonesAreZoneIdsNeverPaths)
{
    const ExportTree tree;
    tree.fifo(QStringLiteral("pipe"));
    // Surplus ".." steps stop at the root, so this path leads from the zone folder to the pipe.
    // Opening a pipe to read waits until something writes to it, and nothing does, so a reader
    // that followed the id would hang the test.
    const QString climb = QStringLiteral("../../../../../../../..") + tree.path(QStringLiteral("pipe"));
    const QString zones[] = {climb,
                             QStringLiteral("../../../../../../../../etc/localtime"),
                             tree.path(QStringLiteral("pipe")),
                             QStringLiteral("Asia/../Asia/Jakarta"),
                             QStringLiteral("Asia//Jakarta"),
                             QStringLiteral("Mars/Olympus"),
                             QStringLiteral("America/St_Johns")};
    // The zone text doubles as the uuid. That keeps the seven keys different, so no entry is
    // dropped as a repeat and the items stay in step with the zones.
    QJsonArray entries;
    for (const QString& zone : zones) {
        entries.append(QJsonObject{
            {"uuid", zone}, {"creationDate", "2023-03-05T23:30:00Z"}, {"timeZone", zone}, {"text", "Hi"}});
    }
    tree.file(QStringLiteral("Journal.json"), QJsonDocument(QJsonObject{{"entries", entries}}).toJson());

    const ImportContents contents = DayOneImporter::read(tree.path(QStringLiteral("Journal.json")));
    ASSERT_EQ(contents.items.size(), std::size(zones));
    // Stops before the last zone, the one real id, which is checked on its own below. A refused
    // zone falls back to the system's and leaves the instant of the entry as it was.
    for (qsizetype i = 0; i + 1 < contents.items.size(); ++i) {
        EXPECT_EQ(contents.items[i].timeZone, QTimeZone::systemTimeZone()) << zones[i].toStdString();
        EXPECT_EQ(contents.items[i].createdAt, utc("2023-03-05T23:30:00Z"));
    }
    EXPECT_EQ(contents.items.last().timeZone.id(), "America/St_Johns");
}

TEST(DayOneImporterTest, RefusesAnOversizedJSONFileAndNeverWaitsOnAPipe)
{
    const ExportTree tree;
    tree.file(QStringLiteral("big/Journal.json"));
    // Sparse: the size is there without the bytes.
    ASSERT_EQ(::truncate(QFile::encodeName(tree.path(QStringLiteral("big/Journal.json"))).constData(),
                         DayOneImporter::maxJSONFileBytes + 1),
              0);
    // The file is one byte over the limit. Unlike malformed JSON, which is skipped, a file this
    // large ends the import with an error that names it.
    const ImportError tooLarge = readError(tree.path(QStringLiteral("big")));
    EXPECT_EQ(tooLarge.code(), ImportError::Code::unreadable);
    EXPECT_EQ(tooLarge.errorDescription(), "The export could not be read: Journal.json is larger than 1 GB");

    tree.folder(QStringLiteral("pipe"));
    tree.fifo(QStringLiteral("pipe/Journal.json"));
    // The pipe is passed over as if it held no entries. If it were opened for reading, this line
    // would not return.
    EXPECT_EQ(readError(tree.path(QStringLiteral("pipe/Journal.json"))),
              ImportError::noEntries(ImportFormat::dayOne));
}

// MARK: - Reading a file an entry at a time

// What reading one JSON file gave when the general JSON reader built a
// document of the whole file: its entries parsed together, the first of a key
// kept. Absent when the file is skipped.
std::optional<ImportContents> wholeDocumentRead(const QString& file, const std::optional<QString>& mediaRoot,
                                                const QString& exportRoot)
{
    QFile json(file);
    if (!json.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    // value() gives an undefined QJsonValue when the key is absent, and that is no array either,
    // so a missing key and a wrong type both skip the file.
    const QJsonValue entries = document.object().value(QLatin1StringView("entries"));
    if (!entries.isArray()) {
        return std::nullopt;
    }
    QList<QJsonObject> objects;
    // The first entry that is not an object gives up the whole file, including the entries already
    // collected.
    for (const QJsonValue entry : entries.toArray()) {
        if (!entry.isObject()) {
            return std::nullopt;
        }
        objects.append(entry.toObject());
    }
    // The file name without its ending goes along for the labels of problems, as in "Journal #4".
    ImportContents contents =
        DayOneImporter::parse(objects, QFileInfo(file).completeBaseName(), mediaRoot, exportRoot);
    QSet<QString> keys;
    // The predicate adds to the set while the list is walked from front to back, so the first item
    // of a key stays and later ones are removed.
    contents.items.removeIf([&keys](const ImportItem& item) {
        const bool seen = keys.contains(item.key);
        keys.insert(item.key);
        return seen;
    });
    return contents;
}

// The file read as the reader reads it now; absent when it was skipped.
std::optional<ImportContents> readAsImported(const QString& file)
{
    try {
        return DayOneImporter::read(file);
    } catch (const ImportError& error) {
        // A lone file that was skipped shows up as an export without entries. Any other
        // ImportError fails the test here, although the function still returns as for a skipped
        // file.
        EXPECT_EQ(error, ImportError::noEntries(ImportFormat::dayOne));
    }
    return std::nullopt;
}

// Empty when both agree, else what differs first.
std::string difference(const std::optional<ImportContents>& actual,
                       const std::optional<ImportContents>& expected)
{
    // From here on either both results are present or both are absent, so testing one of them
    // below is enough.
    if (actual.has_value() != expected.has_value()) {
        return actual ? "only the whole-document read skipped the file"
                      : "only the entry reader skipped the file";
    }
    if (!actual) {
        return {};
    }
    if (actual->items.size() != expected->items.size()) {
        return "different numbers of items";
    }
    for (qsizetype i = 0; i < actual->items.size(); ++i) {
        // A copy, as its zone is overwritten before the comparison. That way == can be used on
        // whole items, and a field added to ImportItem is compared without a change here, provided
        // its == covers it.
        ImportItem a = actual->items[i];
        const ImportItem& b = expected->items[i];
        // Zones compare by id: the system's zone may be built twice.
        if (a.timeZone.id() == b.timeZone.id()) {
            a.timeZone = b.timeZone;
        }
        if (!(a == b)) {
            return "item " + std::to_string(i) + " (" + b.key.toStdString() + ") differs";
        }
    }
    return actual->problems == expected->problems ? std::string() : "different problems";
}

TEST(DayOneImporterTest, ReadsTheRealisticExportAsTheWholeDocumentReaderDid)
{
    const test::RealisticDayOneExport exported;
    ImportContents expected;
    QSet<QString> keys;
    // Each file with its media folders beside it.
    const std::pair<const char*, QString> files[] = {{"Journal.json", exported.root()},
                                                     {"Travel/Travel.json", exported.path("Travel")}};
    for (const auto& [file, mediaRoot] : files) {
        const std::optional<ImportContents> contents =
            wholeDocumentRead(exported.path(file), mediaRoot, exported.root());
        ASSERT_TRUE(contents) << file;
        for (const ImportItem& item : contents->items) {
            // wholeDocumentRead removes repeats within one file only. Between files it has to be
            // done here, as read() does it for the whole export.
            if (!keys.contains(item.key)) {
                keys.insert(item.key);
                expected.items.append(item);
            }
        }
        expected.problems += contents->problems;
    }
    // Seven is also the number of items spelled out in the test of the realistic export. It keeps
    // two equally short results from passing as agreement.
    ASSERT_EQ(expected.items.size(), 7);
    EXPECT_EQ(difference(DayOneImporter::read(exported.root()), expected), "");
}

// Each document is a Journal.json with a media folder beside it; the entry
// reader must take and skip exactly the files the whole-document read did,
// and read the same items and problems from them.
TEST(DayOneImporterTest, OddAndMalformedFilesReadAsTheWholeDocumentReaderReadThem)
{
    const QByteArray entry = R"({"uuid": "u", "creationDate": "2023-03-05T23:30:00Z", "text": "Hi"})";
    const auto entries = [&entry](const QByteArray& extra) {
        return "{\"entries\": [" + entry + extra + "]}";
    };
    // The pair goes after the usual keys of the entry. A "text" or "uuid" in it is therefore the
    // later of two, and that is the one that counts.
    const auto withKey = [](const QByteArray& pair) {
        return R"({"entries": [{"uuid": "u", "creationDate": "2023-03-05T23:30:00Z", "text": "Hi", )" + pair +
               "}]}";
    };
    // Inside an entry's unknown key a value is three levels down.
    const auto nested = [&withKey](int levels) {
        return withKey("\"deep\": " + QByteArray(levels - 3, '[') + QByteArray(levels - 3, ']'));
    };
    const QByteArray documents[] = {
        // The shape of the file.
        "",
        "   ",
        "null",
        "[]",
        "{}",
        R"({"entries": {}})",
        R"({"entries": []})",
        R"({"entries": [5]})",
        entries(", 5"),
        entries(", []"),
        entries(", {}"),
        "\xEF\xBB\xBF" + entries(""),
        " \r\n\t" + entries("") + " \n",
        entries("") + " x",
        entries("") + QByteArray(1, '\0'),
        entries("") + entries(""),
        // The last of repeated keys counts, at every level.
        R"({"entries": [], "entries": )" + entries("") + "}",
        R"({"entries": )" + entries("") + R"(, "entries": 5})",
        R"({"entries": )" + entries("") + R"(, "entries": [1]})",
        withKey(R"("text": "Second", "uuid": "v", "uuid": 7)"),
        withKey(
            R"("photos": [{"md5": "a", "type": "jpeg"}], "photos": [{"md5": "b", "md5": "c", "type": "png"}])"),
        withKey(R"("location": {"placeName": "A", "placeName": "B"}, "weather": {"temperatureCelsius": 1,
                   "temperatureCelsius": "2.5"})"),
        withKey(R"("videos": [1, 2], "videos": {}, "pdfs": [[], {}, null], "pdfs": [1])"),
        // Keys written with escapes are the same keys.
        R"({"entr\u0069es": [{"\u0075uid": "u", "creationDate": "2023-03-05T23:30:00Z", "te\u0078t": "Hi"}]})",
        withKey(R"("t\u0061gs": ["A", "b"], "st\u0061rred": true)"),
        withKey(R"("photos": [{"md5": "aaa", "type": "jpeg", "orderInEntry": 2},
                   {"md5": "bbb", "type": "jpeg", "orderInEntry": 1, "identifier": "Hi"}])"),
        // Values of other types than the reader expects.
        withKey(R"("tags": ["a", 1], "starred": "true", "timeZone": ["Asia/Jakarta"], "location": [],
                   "weather": "warm", "photos": [{"md5": "a"}, "b"], "audios": {"md5": "c"},
                   "videos": "three", "pdfAttachments": null)"),
        withKey(R"("photos": [{"identifier": 5, "md5": ["a"], "type": null, "orderInEntry": "2x"}],
                   "audios": [{"md5": "r", "format": 4, "duration": "1e3", "transcription": ["x"],
                   "transcript": {"text": 5}}])"),
        withKey(R"("audios": [{"md5": "r", "duration": -0, "transcription": {"text": "  "},
                   "transcript": {"text": "Said", "text": "Said twice"}}])"),
        withKey(R"("location": {"placeName": {"name": "Home"}, "country": "Indonesia"},
                   "weather": {"temperatureCelsius": {"value": 20}})"),
        // Numbers as the general reader takes them.
        withKey(R"("weather": {"temperatureCelsius": 1e308}, "audios": [{"md5": "r", "duration": 1.})"),
        withKey(
            R"("weather": {"temperatureCelsius": -.5}, "photos": [{"md5": "p", "orderInEntry": 9223372036854775807}])"),
        withKey(R"("weather": {"temperatureCelsius": 1e400})"),
        withKey(R"("weather": {"temperatureCelsius": 01})"),
        withKey(R"("photos": [{"md5": "p", "orderInEntry": 12345678901234567890}])"),
        // Texts as the general reader takes them.
        withKey(R"("text": "\x \/ \u00e9 \ud83d\ude00 \ud800")"),
        R"({"entries": [{"uuid": "u", "creationDate": "2023-03-05T23:30:00Z", "text": "a\tb\u0000c\\d"}]})",
        withKey("\"junk\": \"\xFF\""),
        withKey("\"junk\": \"\xC3\xA9\""),
        withKey("\"\xC3\xA9\": 1"),
        withKey(R"("junk": "unterminated)"),
        withKey(R"("junk": "\u12")"),
        // Nesting up to the general reader's limit, and past it.
        nested(1024),
        nested(1025),
        nested(100'000),
    };
    test::RealisticDayOneExport exported;
    const QString file = exported.path("Journal.json");
    for (const QByteArray& document : documents) {
        // Overwrites the journal of the sample export in place and leaves its media folders and
        // other files alone. It has to be the file that both readers open through `file`, or they
        // would compare the unchanged sample each time.
        exported.tree().file(QStringLiteral("export/Journal.json"), document);
        // Both sides read the one file with the folder around it as media root. An empty string
        // means that they agreed, be it on the same contents or on skipping the file.
        EXPECT_EQ(difference(readAsImported(file), wholeDocumentRead(file, exported.root(), exported.root())),
                  "")
            << document.left(300).toStdString();
    }
}

// The realistic file cut short at every length, and mutated at random: the
// two readers take or skip the same files and read them alike.
TEST(DayOneImporterTest, CutAndMutatedFilesReadAsTheWholeDocumentReaderReadThem)
{
    test::RealisticDayOneExport exported;
    const QString file = exported.path("Journal.json");
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Read before the first rewrite, because expectAlike writes its documents over this very file.
    const QByteArray json = original.readAll();
    original.close();

    const auto expectAlike = [&](const QByteArray& document) {
        exported.tree().file(QStringLiteral("export/Journal.json"), document);
        EXPECT_EQ(difference(readAsImported(file), wholeDocumentRead(file, exported.root(), exported.root())),
                  "")
            << document.toStdString();
    };
    // Takes the lengths 0, 7, 14 and so on below the full size, so the first document is empty.
    for (qsizetype length = 0; length < json.size(); length += 7) {
        expectAlike(json.left(length));
    }
    // The standard fixes the output of mt19937 for a seed, so each run makes the same 400
    // mutations and a failure can be repeated. Taking remainders keeps it so, whereas the standard
    // distributions may differ between libraries.
    std::mt19937 random(20240310);
    // Made of the characters that matter to a JSON reader: brackets, quotes, separators, the
    // backslash, parts of numbers and letters of true, false and null. The last three bytes are a
    // two-byte UTF-8 letter, which is torn apart when one byte is picked, and one that is not
    // valid in UTF-8.
    const QByteArray alphabet = "{}[]\",:\\ 0123456789.eE+-tfnul\xC3\xA9\xFF";
    for (int round = 0; round < 400; ++round) {
        QByteArray mutated = json;
        // One to three edits per round, with the number drawn once before the loop starts.
        for (int edit = 0, edits = 1 + int(random() % 3); edit < edits; ++edit) {
            // The size is asked for again at each edit, because removing or inserting a byte
            // changes it. The remainder needs a size above zero, which the sample has even after
            // three removals.
            const qsizetype at = qsizetype(random() % quint32(mutated.size()));
            const char byte = alphabet[qsizetype(random() % quint32(alphabet.size()))];
            switch (random() % 3) {
            case 0:
                mutated.remove(at, 1);
                break;
            case 1:
                mutated.insert(at, byte);
                break;
            default:
                mutated[at] = byte;
                break;
            }
        }
        expectAlike(mutated);
    }
}

// MARK: - Limits

// A small archive can hold a JSON file of millions of tiny entries: each
// costs far more memory as an item than its bytes in the file, so an export
// of more entries than the limit is refused before any is kept.
TEST(DayOneImporterTest, RefusesAnExportOfMoreEntriesThanTheLimit)
{
    // Numbers the uuids upward from `from`, so entries within one file are never repeats of each
    // other.
    const auto tinyEntries = [](int count, int from) {
        QByteArray json = R"({"entries": [)";
        for (int i = 0; i < count; ++i) {
            json += (i ? "," : "") + QByteArray(R"({"uuid":")") + QByteArray::number(from + i) +
                    R"(","creationDate":"2023-03-05T23:30:00Z","text":"x"})";
        }
        return json + "]}";
    };
    ImportArchive::Limits limits;
    limits.maxEntries = 1000;

    const ExportTree tree;
    tree.file(QStringLiteral("one/Journal.json"), tinyEntries(1000, 0));
    // Exactly 1000 entries are still accepted; the refusal starts at 1001.
    EXPECT_EQ(DayOneImporter::read(tree.path(QStringLiteral("one")), limits).items.size(), 1000);

    // Counted over every file of the export, whatever they hold.
    tree.file(QStringLiteral("two/a/Journal.json"), tinyEntries(600, 0));
    // 600 and 401 entries make 1001, though neither file is over the limit alone. Both number
    // their uuids from 0, so only 600 items would be left once repeats are dropped: the limit
    // counts entries as read and not the items kept.
    tree.file(QStringLiteral("two/b/Journal.json"), tinyEntries(401, 0));
    tree.file(QStringLiteral("bomb/Journal.json"), tinyEntries(1001, 0));
    for (const QString folder : {"two", "bomb"}) {
        // Stays empty when read() returns without throwing, so a missing refusal fails the
        // comparison below.
        QString refusal;
        try {
            DayOneImporter::read(tree.path(folder), limits);
        } catch (const ImportError& error) {
            refusal = error.errorDescription();
        }
        EXPECT_EQ(refusal, "The export could not be read: it holds more than 1000 entries")
            << folder.toStdString();
    }
}

} // namespace

} // namespace jg
