/*
 * Holds the fast reader of stored entries against a plain reference reader: for the same bytes
 * both must give equal entries or matching errors. Most tests build a document, often by splicing
 * a value into a minimal entry, and pass it to one comparison that returns an empty text on
 * agreement. The documents range from chosen edge cases through stored files and systematic
 * changes of each key to random damage. Further tests look at what agreement cannot show: reading
 * into a used entry, sharing of recurring short values, and long texts held compressed.
 */
#include "JournalCore/Entries/EntryJSONReader.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "support/BuildPaths.h"
#include "support/ReferenceEntryReader.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

namespace jg {
namespace {

// What a read gave: the entry, or the error's code, path and description.
struct Outcome {
    // Set when the read returned, in which case the error stays empty.
    std::optional<Entry> entry;
    std::optional<JSONCodingError> error;
};

// Catches the reader's own error type alone; any other exception passes through and fails the
// test, since a reader must not end that way.
template <class Read> Outcome outcomeOf(Read read)
{
    Outcome outcome;
    try {
        outcome.entry = read();
    } catch (const JSONCodingError& error) {
        outcome.error = error;
    }
    return outcome;
}

// Empty when both readers agree, else what differs. Syntax errors are only
// compared by code: the two word them differently.
std::string difference(const QByteArray& json)
{
    // Both readers get the same bytes, and an error is kept as a value so that two failures can be
    // compared like two entries.
    const Outcome fast = outcomeOf([&] { return EntryJSONReader::read(json); });
    const Outcome reference = outcomeOf([&] { return test::ReferenceEntryReader::read(json); });
    if (fast.entry && reference.entry) {
        if (*fast.entry != *reference.entry) {
            return "different entries";
        }
        // Equality takes -0 for 0; the stored form must not.
        if (std::signbit(fast.entry->duration) != std::signbit(reference.entry->duration)) {
            return "different signs of the duration";
        }
        return {};
    }
    if (fast.error && reference.error) {
        const JSONCodingError& a = *fast.error;
        const JSONCodingError& b = *reference.error;
        // A syntax error shows as corrupted data at the empty path, outside any key. Errors inside
        // a key have a path, and for those the description has to match too.
        const bool syntax = b.code() == JSONCodingError::Code::dataCorrupted && b.codingPath().isEmpty();
        if (a.code() != b.code() || a.codingPath() != b.codingPath() ||
            (!syntax && a.description() != b.description())) {
            return std::string("fast: ") + a.what() + " / reference: " + b.what();
        }
        return {};
    }
    // One reader accepted what the other refused; the message carries the error of the one that
    // failed.
    return fast.entry ? std::string("only the reference failed: ") + reference.error->what()
                      : std::string("only the fast reader failed: ") + fast.error->what();
}

// Nul bytes, control characters and broken UTF-8 come out as percent codes, so a failing document
// can be read in the log and rebuilt from it.
QString printable(const QByteArray& json)
{
    return QString::fromLatin1(json.toPercentEncoding(" {}[]\":,.-+_"));
}

// Has no optional keys. The helpers below find their places by exact spelling, so the title,
// duration, tags and transcript have to stay written without spaces and occur once.
const char* const minimalEntry = R"({"schemaVersion":1,"id":"2024-03-05_142233_abcde",
"createdAt":"2024-03-05T14:22:33.000Z","updatedAt":"2024-03-05T14:22:33.000Z","revision":0,
"deleted":false,"title":"T","duration":1.5,"transcript":{"raw":"R"},"tags":[],
"pipeline":{"stage":"done","attempts":0,"updatedAt":"2024-03-05T14:22:33.000Z"}})";

// The minimal entry with `slot` replaced by `value`: the title's value, an
// unknown key's value, or the duration's.
QByteArray withValue(const char* slot, const QByteArray& value)
{
    // A replace that finds nothing changes nothing and reports nothing: after a change to the
    // minimal entry, check that the three fragments still match, or the tests run on an unaltered
    // document.
    QByteArray json(minimalEntry);
    if (qstrcmp(slot, "title") == 0) {
        json.replace("\"title\":\"T\"", "\"title\":" + value);
    } else if (qstrcmp(slot, "unknown") == 0) {
        // The value is spliced in as it is and may therefore bring further keys along:
        // 1,"title":"second" closes the extra value and adds a second title behind it.
        json.replace("\"tags\":[]", "\"tags\":[],\"extra\":" + value);
    } else {
        json.replace("\"duration\":1.5", "\"duration\":" + value);
    }
    return json;
}

// Lists within lists, depth levels of them, with an empty one innermost.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Fills the optional fields as well, and has quotes, a line break, a tab, a backslash and text
// beyond ASCII, so that writing it needs escapes. Several tests rely on its details: the two
// photos, the second tag and the failed stage.
Entry sampleEntry()
{
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'709'648'553'900, Qt::UTC);
    AttachmentInfo photo{"photo-1.jpg", "photo", 2048, "ab12", 640, 480, created.addSecs(60), "image/jpeg"};
    // Failed while refining, so both the stage and the failed stage are present.
    PipelineState pipeline{PipelineStage::failed, PipelineStage::refining, 2, "Unexpected response: x",
                           created.addSecs(90)};
    Entry entry(entrySchemaVersion, "2024-03-05_142233_abcde", created, created.addSecs(30), 7, false,
                QString::fromUtf8("Pagi di sungai \xF0\x9F\x8C\x8A"), EntrySource::voice, "JournalGlimm/1.0",
                94.25, "id", AudioInfo{"audio.m4a", 1234, "deadbeef"}, {photo, photo},
                Transcript{QString::fromUtf8("Kami berjalan ke kafé \"Sederhana\"\n\tlalu pulang.\\"),
                           QString::fromUtf8("Tidy \xE2\x80\x94 text"), "elevenlabs"},
                "A summary", {"one", QString::fromUtf8("d\xC3\xBA")}, "calm", pipeline);
    entry.ancestry = {"6@1709648583000", "4@1709648560000"};
    return entry;
}

// MARK: - Agreement on chosen cases

TEST(EntryJSONReaderTest, ReadsWhatTheGeneralReaderAcceptsAndRefusesWhatItRefuses)
{
    const struct {
        // The place in the minimal entry that the value goes to, as withValue names it.
        const char* slot;
        // The numbers sit at the edges of a double: 2e-324 is below half of the smallest one and
        // rounds to 0, 1.7976931348623159e308 is just above the largest, and 9007199254740993 is
        // 2^53 + 1, which has no exact form. In the texts, a literal is split where a letter such
        // as "a" follows a hex escape, as C++ would read it as another digit of that escape.
        QByteArray value;
    } cases[] = {
        // Texts: control characters as they are, unknown escapes for their
        // own byte, lone surrogates kept, a byte order mark inside a text.
        {"title", "\"a\tb\x01\""},
        {"title", QByteArray("\"a\0b\"", 5)},
        {"title", "\"\\x\\U0041\\/\\b\\f\\n\\r\\t\\\"\\\\\""},
        {"title", "\"\\ud800\""},
        {"title", "\"\\udc00x\\ud83d\\ude00\""},
        {"title", "\"\\u00E9\\u00e9\""},
        {"title", "\"\\u00e\""},
        {"title", "\"\\u00g0\""},
        {"title", "\"\\\xC3"
                  "a\""},
        {"title", "\"\\\xC3\xA9\""},
        {"title", "\"\xEF\xBB\xBF"
                  "a\""},
        {"title", "\"\xEF\xBF\xBE\xEF\xB7\x90\xF4\x8F\xBF\xBF\""},
        {"title", "\"\xC0\xAF\""},
        {"title", "\"\xED\xA0\x80\""},
        {"title", "\"\xF4\x90\x80\x80\""},
        {"title", "\"\xE2\x82\""},
        {"title", "\"\x80\""},
        {"title", "\"\xC3\xA9 then \\n\""},
        {"title", "\"unterminated"},
        {"title", "\"\\"},
        // A text of another type, and texts in an unknown key.
        {"title", "5"},
        {"title", "null"},
        {"unknown", "\"\xFF\""},
        {"unknown", "\"\\ud800\\q\""},
        {"unknown", "{\"\xC3\xA9\":[1,{\"a\":null}]}"},
        {"unknown", "{\"\xFF\":1}"},
        // Numbers as the general reader takes them.
        {"duration", "1."},
        {"duration", ".5"},
        {"duration", "-.5"},
        {"duration", "1.e5"},
        {"duration", "-0"},
        {"duration", "-0.0"},
        {"duration", "-0e3"},
        {"duration", "-5e-324"},
        {"duration", "2e-324"},
        {"duration", "1e-400"},
        {"duration", "1e400"},
        {"duration", "-1e400"},
        {"duration", "1.7976931348623159e308"},
        {"duration", "9223372036854775808"},
        {"duration", "-9223372036854775809"},
        {"duration", "9007199254740993"},
        {"duration", "0.1000000000000000055511151231257827021181583404541015625"},
        {"duration", "01"},
        {"duration", "-"},
        {"duration", "."},
        {"duration", "+1"},
        {"duration", "1e"},
        {"duration", "1e+"},
        {"duration", "NaN"},
        {"duration", "Infinity"},
        {"duration", "1e5.5"},
        // Literals and structure.
        {"duration", "tru"},
        {"duration", "truex"},
        {"duration", "true"},
        {"unknown", "[1,]"},
        {"unknown", "[,1]"},
        {"unknown", "{\"a\":1,}"},
        {"unknown", "{\"a\" 1}"},
        {"unknown", "{'a':1}"},
        {"unknown", "1 2"},
        {"unknown", "\f1"},
        {"unknown", "nested"},
    };
    for (const auto& testCase : cases) {
        // The word nested in the table stands for 1023 brackets; with the entry around them that
        // makes 1024 levels.
        const QByteArray value = testCase.value == "nested" ? nested(1023) : testCase.value;
        const QByteArray json = withValue(testCase.slot, value);
        // The table has no expected results: the reference reader decides what is right, value by
        // value.
        EXPECT_EQ(difference(json), "") << qPrintable(printable(json));
    }
}

// Texts that become something else as they are read (instants, stages, the
// source, shared short values) are taken from the document's bytes when they
// have no escapes, and from the decoded text when they have.
TEST(EntryJSONReaderTest, TextsReadInPlaceOrThroughEscapesAgree)
{
    const struct {
        // Some of these keys are in the minimal entry already, so the value repeats them; others,
        // such as the mood, are new to it.
        const char* key;
        QByteArray value;
    } cases[] = {
        {"createdAt", "\"2024-03-05T14:22:33Z\""},
        {"createdAt", "\"2024-03-05T14:22:33.5Z\""},
        {"createdAt", "\"2024-03-05T14:22:33.000+07:00\""},
        {"createdAt", "\"2024\\u002d03-05T14:22:33.000Z\""},
        {"createdAt", "\"1899-12-31T23:59:59.000Z\""},
        {"createdAt", "\"2024-02-30T00:00:00.000Z\""},
        {"createdAt", "\"\xEF\xBC\x92\x30\x32\x34-03-05T14:22:33.000Z\""},
        {"createdAt", "\"\""},
        {"createdAt", "\"2024-03-05T14:22:33.000Z\\u0000\""},
        {"createdAt", "20240305"},
        {"pipeline", "{\"stage\":\"d\\u006fne\",\"attempts\":0,\"updatedAt\":\"2024-03-05T14:22:33.000Z\"}"},
        {"pipeline", "{\"stage\":\"Done\",\"attempts\":0,\"updatedAt\":\"2024-03-05T14:22:33.000Z\"}"},
        {"pipeline", "{\"stage\":\"failed\",\"failedStage\":\"refin\xC3\xADng\",\"attempts\":1,"
                     "\"updatedAt\":\"2024-03-05T14:22:33.000Z\"}"},
        {"pipeline", "{\"stage\":\"done\",\"attempts\":0,\"updatedAt\":\"2024-03-05T14:22:33\\u002e000Z\"}"},
        {"source", "\"te\\u0078t\""},
        {"source", "\"text\""},
        {"source", "\"v\xC3\xB6ice\""},
        {"source", "\"\""},
        {"tags", "[\"\\ud800\",\"\\udc00\",\"\\ud800\"]"},
        {"tags", "[\"\xF0\x9F\x8C\x8A\",\"\\ud83c\\udf0a\",\"\xF0\x9F\x8C\x8A\"]"},
        {"tags", "[\"caf\xC3\xA9\",\"cafe\\u0301\",\"caf\\u00e9\"]"},
        {"tags", "[\"a\",\"a\",\"\",\"" + QByteArray(70, 'x') + "\",\"" + QByteArray(70, 'x') + "\"]"},
        {"tags", "[\"a\",1]"},
        {"mood", "\"c\\u0061lm\""},
        {"client", "\"\xE3\x83\x9E\xE3\x83\x83\xE3\x82\xAF\""},
        {"language", "\"\\u0069d\""},
        {"audio", "{\"fileName\":\"audio\\u002em4a\",\"byteSize\":1,\"sha256\":\"ab\"}"},
        {"attachments", "[{\"fileName\":\"p.jpg\",\"kind\":\"ph\\u006fto\",\"byteSize\":2,"
                        "\"addedAt\":\"2024-03-05T14:22:33.000Z\",\"contentType\":\"image/jpeg\"},"
                        "{\"fileName\":\"q.jpg\",\"kind\":\"photo\",\"byteSize\":2,"
                        "\"addedAt\":\"2024-03-05T14:22:33\\u002e000Z\"}]"},
        {"attachments",
         "[{\"fileName\":\"p.jpg\",\"kind\":\"photo\",\"byteSize\":2,\"addedAt\":\"yesterday\"}]"},
    };
    for (const auto& testCase : cases) {
        // A repeated key: the last one counts.
        const QByteArray json =
            withValue("unknown", "1,\"" + QByteArray(testCase.key) + "\":" + testCase.value);
        EXPECT_EQ(difference(json), "") << qPrintable(printable(json));
    }
}

// A scan reads each record into the place it is listed in; whatever that
// place held before, the result is the record alone.
TEST(EntryJSONReaderTest, ReadingIntoAUsedRecordGivesWhatAFreshReadGives)
{
    // The same entry with its optional parts taken away. Read over the full sample, it shows any
    // audio, tag, attachment or summary left behind from before.
    Entry typed = sampleEntry();
    typed.source = EntrySource::text;
    typed.audio.reset();
    typed.attachments.clear();
    typed.tags.clear();
    typed.summary.reset();
    const QList<QByteArray> documents = {
        JSONCoding::encode(sampleEntry()),
        QByteArray(minimalEntry),
        JSONCoding::encode(typed),
    };
    // Runs through all nine pairs, each document over itself included.
    for (const QByteArray& before : documents) {
        for (const QByteArray& after : documents) {
            // First fills the place with another document, then reads the second into that same
            // entry without clearing it.
            Entry place = EntryJSONReader::read(before);
            EntryJSONReader::read(after, place);
            EXPECT_EQ(place, EntryJSONReader::read(after));
        }
    }
}

TEST(EntryJSONReaderTest, DocumentsAroundTheEntryAgree)
{
    const QByteArray entry(minimalEntry);
    // What may stand before and after the entry: a byte order mark, white space, trailing bytes,
    // other top-level values, nothing at all, or an entry cut off before its last brace.
    const QByteArray documents[] = {
        entry,
        "\xEF\xBB\xBF" + entry,
        "\xEF\xBB\xBF \n\t\r" + entry + " \n\t\r",
        "\xEF\xBB\xBF\xEF\xBB\xBF" + entry,
        " \xEF\xBB\xBF" + entry,
        entry + "x",
        entry + QByteArray(1, '\0'),
        entry + "{}",
        "[]",
        "[1,{\"a\":[]}]  ",
        "[1,]",
        "[] x",
        "\"entry\"",
        "12",
        "",
        "   ",
        "{}",
        "{\"schemaVersion\":null}",
        entry.left(entry.size() - 1),
        // The nesting limit, counted with the entry itself as the first level.
        withValue("unknown", nested(1023)),
        withValue("unknown", nested(1024)),
        withValue("unknown", nested(100'000)),
        // Repeated keys: the last one counts, whatever the first held.
        withValue("unknown", "1,\"title\":\"second\""),
        withValue("unknown", "1,\"title\":null"),
        withValue("unknown", "1,\"transcript\":{\"tidy\":\"t\"}"),
        withValue("unknown", "1,\"transcript\":\"text\""),
        withValue("unknown", "1,\"tags\":[\"a\"],\"tags\":[\"b\",\"c\"]"),
        withValue("unknown", "1,\"audio\":{\"fileName\":\"a\",\"byteSize\":1},\"audio\":{\"byteSize\":2}"),
        withValue("unknown", "1,\"attachments\":[{}],\"attachments\":null"),
        // Keys written with escapes are the same keys.
        withValue("unknown", "1,\"t\\u0069tle\":\"escaped key\""),
    };
    for (const QByteArray& json : documents) {
        // Cut to 300 bytes for the message, as the deepest nesting alone takes 200,000.
        EXPECT_EQ(difference(json), "") << qPrintable(printable(json.left(300)));
    }
}

TEST(EntryJSONReaderTest, StoredFilesAndWrittenEntriesAgree)
{
    QList<QByteArray> files;
    const QDir fixtures(test::BuildPaths::fixture(u"sidebar"));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(fixtures.filePath(name));
        // A file that cannot be opened would read as empty, and both readers would agree on an
        // empty document.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files.append(file.readAll());
    }
    // A missing or empty folder lists no files, and the loop below would then pass without
    // checking any.
    ASSERT_FALSE(files.isEmpty());
    files.append(JSONCoding::encode(sampleEntry()));
    for (const QByteArray& json : files) {
        EXPECT_EQ(difference(json), "") << json.constData();
        // Two readers that refuse a document in the same way also agree, so success is asked for
        // separately.
        EXPECT_NO_THROW(EntryJSONReader::read(json)) << json.constData();
    }
    // Agreement with the reference would hide an error both share; this compares with the entry
    // that was written.
    EXPECT_EQ(EntryJSONReader::read(JSONCoding::encode(sampleEntry())), sampleEntry());
}

// Every key of every level missing, null, or holding each kind of value.
TEST(EntryJSONReaderTest, EveryKeyMissingNullOrOfEveryKindIsReadAlike)
{
    // Each JSON type, with variants that matter to some key: negative, fractional and huge
    // numbers, a valid stage, a valid source, a full instant and a bare date.
    const QJsonValue kinds[] = {
        QJsonValue(QJsonValue::Null),
        true,
        0,
        -3,
        1.5,
        1e300,
        "",
        "x",
        "done",
        "text",
        "2024-03-05T14:22:33Z",
        "2024-03-05",
        QJsonObject(),
        QJsonArray(),
        QJsonArray{"a"},
        QJsonArray{1},
        QJsonArray{QJsonObject()},
    };
    const QJsonObject entry = sampleEntry().toJson();
    // Counted in check and tested at the end, to show that the walk really reached the keys.
    int cases = 0;
    const auto check = [&](const QJsonObject& changed) {
        // Compact form keeps a failing document on one line of the log.
        const QByteArray json = QJsonDocument(changed).toJson(QJsonDocument::Compact);
        EXPECT_EQ(difference(json), "") << json.constData();
        ++cases;
    };
    // Applies `change` to the value at `key`, one level down when it is an object or a list.
    const auto vary =
        [&](const std::function<void(const std::function<void(QJsonObject&, const QString&)>&)>& at) {
            // at is handed a change and applies it to a fresh copy of the entry. First the key is
            // removed, then it gets each of the 17 kinds, which makes 18 documents for a key.
            at([&](QJsonObject& object, const QString& key) { object.remove(key); });
            for (const QJsonValue& value : kinds) {
                at([&](QJsonObject& object, const QString& key) { object.insert(key, value); });
            }
        };
    for (const QString& key : entry.keys()) {
        vary([&](const auto& change) {
            // A new copy for each change, so that one document differs from the sample in a single
            // place.
            QJsonObject changed = entry;
            change(changed, key);
            check(changed);
        });
        const QJsonValue value = entry.value(key);
        if (value.isObject()) {
            for (const QString& inner : value.toObject().keys()) {
                vary([&](const auto& change) {
                    // Values taken from a JSON object are copies, so the changed inner object has
                    // to be put back under its key.
                    QJsonObject nested = value.toObject();
                    change(nested, inner);
                    QJsonObject changed = entry;
                    changed.insert(key, nested);
                    check(changed);
                });
            }
        } else if (value.isArray() && value.toArray().first().isObject()) {
            // The keys come from the first item while the change goes into the last one. That
            // works because both photos are the same, and it leaves a whole item before the
            // damaged one.
            for (const QString& inner : value.toArray().first().toObject().keys()) {
                vary([&](const auto& change) {
                    QJsonArray list = value.toArray();
                    QJsonObject item = list.last().toObject();
                    change(item, inner);
                    list.replace(list.size() - 1, item);
                    QJsonObject changed = entry;
                    changed.insert(key, list);
                    check(changed);
                });
            }
        } else if (value.isArray()) {
            // Lists of texts, such as the tags: each kind is added behind the good items, so the
            // reader meets it after it has begun the list.
            for (const QJsonValue& item : kinds) {
                QJsonArray list = value.toArray();
                list.append(item);
                QJsonObject changed = entry;
                changed.insert(key, list);
                check(changed);
            }
        }
    }
    // A loose lower bound that fails if the sample loses its nested parts or the loops stop short.
    EXPECT_GT(cases, 500);
}

// MARK: - Differential fuzzing

// Pieces a mutation splices in: what a damaged or hostile file would hold
// where the readers are most likely to part ways.
const char* const dictionary[] = {
    "\"",
    "\\",
    "\\u",
    "\\ud800",
    "\\udc00",
    "\\u00e9",
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "null",
    "true",
    "false",
    "-0",
    "1.",
    ".5",
    "1e400",
    "1e-400",
    "2e-324",
    "-",
    "0",
    "1.5",
    "9223372036854775808",
    "1e18",
    " ",
    "\n",
    "\t",
    "\xEF\xBB\xBF",
    "\xC3\xA9",
    "\xF0\x9F\x98\x80",
    "\xED\xA0\x80",
    "\xC0",
    "\x80",
    "\xFF",
    "\"id\"",
    "\"tags\"",
    "\"audio\"",
    "\"attachments\"",
    "\"pipeline\"",
    "\"stage\"",
    "\"done\"",
    "\"failedStage\"",
    "\"source\"",
    "\"text\"",
    "\"voice\"",
    "\"transcript\"",
    "\"raw\"",
    "\"createdAt\"",
    "\"2024-03-05T14:22:33Z\"",
    "\"2024-13-05T14:22:33Z\"",
    "[[[[",
    "]]]]",
    "{\"a\":",
    "\"x\":1,",
};

// A value of any kind, sometimes the kind a key wants.
QByteArray randomValue(std::mt19937& random, int depth = 0)
{
    // Includes both ends of the 64-bit integers and the first number beyond them, a number too
    // large for a double, and texts that a stage, a source or an instant accepts.
    const char* const scalars[] = {
        "null",
        "true",
        "false",
        "0",
        "-0",
        "1",
        "-1",
        "1.5",
        "1e3",
        "1.",
        ".5",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "1e400",
        "3",
        "\"\"",
        "\"x\"",
        "\"done\"",
        "\"failed\"",
        "\"text\"",
        "\"voice\"",
        "\"2024-03-05T14:22:33.5+02:00\"",
        "\"2024-03-05T14:22:33Z\"",
        "\"not a date\"",
        "\"\\ud800\"",
        "\"caf\xC3\xA9\"",
    };
    // One in ten becomes a list and one in ten an object. From depth 3 on, only scalars are left,
    // which ends the recursion.
    const int choice = int(random() % 10);
    if (depth < 3 && choice == 0) {
        QByteArray array = "[";
        for (int i = 0, n = int(random() % 4); i < n; ++i) {
            array += (i ? "," : "") + randomValue(random, depth + 1);
        }
        return array + "]";
    }
    if (depth < 3 && choice == 1) {
        // Keys of the audio, attachments, transcript and pipeline, and an unknown one. They are
        // drawn independently, so an object may repeat a key.
        const char* const keys[] = {"fileName", "byteSize", "kind",      "addedAt", "raw",
                                    "stage",    "attempts", "updatedAt", "x"};
        QByteArray object = "{";
        for (int i = 0, n = int(random() % 5); i < n; ++i) {
            object += QByteArray(i ? "," : "") + "\"" + keys[random() % std::size(keys)] +
                      "\":" + randomValue(random, depth + 1);
        }
        return object + "}";
    }
    return scalars[random() % std::size(scalars)];
}

// Works on its own copy and applies one to three changes, each to the result of the one before.
// The same generator state gives the same damage, so a run can be repeated.
QByteArray mutated(QByteArray json, std::mt19937& random)
{
    for (int step = 0, steps = 1 + int(random() % 3); step < steps; ++step) {
        // An empty document has no position to draw, and a remainder by zero must not be taken;
        // earlier steps may have removed everything.
        const qsizetype at = json.isEmpty() ? 0 : qsizetype(random() % quint32(json.size()));
        switch (random() % 6) {
        case 0:
            if (!json.isEmpty()) {
                // Any byte value, so it also produces nul, control characters and broken UTF-8.
                json[at] = char(random());
            }
            break;
        case 1:
            json.insert(at, dictionary[random() % std::size(dictionary)]);
            break;
        case 2:
            // Removes up to seven bytes; zero is possible and leaves the document as it is.
            json.remove(at, qsizetype(random() % 8));
            break;
        case 3: {
            // A value of another kind in place of the one after a colon.
            const qsizetype colon = json.indexOf(':', at);
            // There may be no colon behind the chosen position, and then this step does nothing.
            if (colon >= 0) {
                qsizetype end = colon + 1;
                // A rough end of the value: it stops at the first comma or closing bracket, even
                // inside a text or a nested value. From {"raw":"R"} it takes all but the last
                // brace, so the result is often broken, which is wanted here.
                while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']') {
                    ++end;
                }
                json.replace(colon + 1, end - colon - 1, randomValue(random));
            }
            break;
        }
        case 4:
            // Copies up to 15 bytes from elsewhere in the document, which repeats keys and
            // fragments that occur in real files. The + 1 keeps the divisor above zero when the
            // document is empty.
            json.insert(at,
                        json.mid(qsizetype(random() % quint32(json.size() + 1)), qsizetype(random() % 16)));
            break;
        default:
            json.insert(at, randomValue(random));
            break;
        }
    }
    return json;
}

// A library holds the values most entries repeat once, not once per entry;
// the texts of each entry stay its own.
TEST(EntryJSONReaderTest, RecurringShortValuesAreSharedBetweenEntriesReadOnOneThread)
{
    const QByteArray json = JSONCoding::encode(sampleEntry());
    const Entry first = EntryJSONReader::read(json);
    const Entry second = EntryJSONReader::read(json);
    // Also makes the dereferences below valid, since the sample has all the optional fields they
    // use.
    ASSERT_EQ(first, sampleEntry());
    // Compares addresses, not letters: two strings with the same data pointer share one buffer.
    const auto shared = [](const QString& a, const QString& b) {
        return a.constData() == b.constData();
    };
    EXPECT_TRUE(shared(*first.mood, *second.mood));
    EXPECT_TRUE(shared(*first.client, *second.client));
    EXPECT_TRUE(shared(*first.language, *second.language));
    EXPECT_TRUE(shared(first.tags.at(1), second.tags.at(1)));
    EXPECT_TRUE(shared(first.audio->fileName, second.audio->fileName));
    // Compares the first photo of one entry with the second of the other, so sharing holds across
    // places in a list as well.
    EXPECT_TRUE(shared(first.attachments.at(0).kind, second.attachments.at(1).kind));
    EXPECT_TRUE(shared(*first.transcript.provider, *second.transcript.provider));
    EXPECT_FALSE(shared(first.transcript.raw, second.transcript.raw));
    EXPECT_FALSE(shared(first.title, second.title));
}

// The raw transcript behind a tidied text that is shown is read only to be
// searched or shown on request: it is held compressed. Each entry still
// reads back equal to the one written.
TEST(EntryJSONReaderTest, ARawTranscriptBehindAShownTidiedTextIsHeldCompressed)
{
    // Eight repeats of one sentence, long and regular enough for compression to pay off.
    QString raw;
    for (int n = 0; n < 8; ++n) {
        raw += QStringLiteral("So today I walked along the river, um, and thought about the week ahead. ");
    }
    struct Case {
        const char* name;
        std::optional<QString> tidy;
        // Whether the raw text is expected to be held compressed after reading.
        bool packed;
    };
    // What counts is whether the tidied text shows. A blank one does not, even if its blanks are
    // wide ones such as U+3000, and the raw text is then the one on display and stays
    // uncompressed. One letter in any script after the white space is enough to make it show.
    const Case cases[] = {
        {"a tidied text", QStringLiteral("I walked along the river."), true},
        {"a tidied text after white space", QStringLiteral(" \n Éa walk by the river"), true},
        {"a blank tidied text", QStringLiteral(" \n\t "), false},
        {"a tidied text blank but for wide spaces", QStringLiteral(" \u3000\u2003\n"), false},
        {"a tidied text starting in another script", QStringLiteral("\u3000川沿いを歩いた。"), true},
        {"a tidied text with escapes", QStringLiteral("\"Walked\" by the river\t"), true},
        {"a tidied text long enough to be packed", QStringLiteral("The river walk. ").repeated(400), true},
        {"no tidied text", std::nullopt, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Entry entry = sampleEntry();
        entry.transcript.raw = raw;
        entry.transcript.tidy = item.tidy.has_value() ? std::optional<EntryText>(*item.tidy) : std::nullopt;
        const Entry read = EntryJSONReader::read(JSONCoding::encode(entry));
        EXPECT_EQ(read.transcript.raw.isPacked(), item.packed);
        EXPECT_EQ(read.transcript.raw.toString(), raw);
        EXPECT_EQ(read, entry);
        // Equal entries need equal hashes even when one holds its text compressed and the other
        // does not, or they would be lost in hashed containers.
        EXPECT_EQ(qHash(read), qHash(entry));
    }
}

// Every way a text can be written (escaped or as it is, line breaks,
// surrogate pairs, every escape) reads as the same text, however it is held:
// read packed or with its packing left for later and packed afterwards, and
// whether it is read whole, in stretches, as UTF-8 or through the entry.
TEST(EntryJSONReaderTest, TextsReadTheSameWrittenWithOrWithoutEscapesAndPackedOrNot)
{
    // 68 bytes; six of them make 408 and seventy make 4760, so texts of quite different sizes go
    // through the same checks.
    const QByteArray speech = "So today I walked along the river and thought about the week ahead. ";
    const QByteArray longSpeech = speech.repeated(6);
    const QByteArray longerThanTheOftenReadThreshold = speech.repeated(70);
    const QString surf = QString::fromUtf8("\xF0\x9F\x8C\x8A");
    struct Case {
        const char* name;
        // The bytes between the quotes of the JSON text, still undecoded.
        QByteArray escaped;
        // The same text as it may also be written, without escapes; empty
        // when it has no such form (a lone surrogate).
        QByteArray plain;
        // What both spellings have to decode to; lone surrogates are kept as they are.
        QString text;
    };
    // A backslash before a byte that begins no known escape stands for that byte as a character:
    // before 0x80 it gives U+0080, which in plain UTF-8 is C2 80. The surrogate cases test that a
    // high half joins only with a low half right behind it, and otherwise stays alone.
    const Case cases[] = {
        {"line breaks", "one\\ntwo\\r\\nthree\\n", "one\ntwo\r\nthree\n",
         QStringLiteral("one\ntwo\r\nthree\n")},
        {"every short escape", "q\\\" b\\\\ s\\/ b\\b f\\f n\\n r\\r t\\t",
         "q\\\" b\\\\ s/ b\b f\f n\n r\r t\t", QStringLiteral("q\" b\\ s/ b\b f\f n\n r\r t\t")},
        {"unknown escapes stand for their byte", "\\q\\'\\a", "q'a", QStringLiteral("q'a")},
        {"a byte above ASCII after a backslash", "x\\\x80y", "x\xC2\x80y", QString::fromUtf8("x\xC2\x80y")},
        {"unicode escapes of one to three bytes", "\\u0041\\u00e9\\u20AC\\u65e5",
         "A\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5", QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5")},
        {"a nul", "a\\u0000b", "", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
        {"a surrogate pair", "wave \\ud83c\\udf0a\\n", "wave \xF0\x9F\x8C\x8A\n",
         QStringLiteral("wave ") + surf + u'\n'},
        {"a surrogate pair in capitals", "\\uD83C\\uDF0A", "\xF0\x9F\x8C\x8A", surf},
        {"a lone high surrogate", "a\\ud800b\\n", "",
         QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b\n")},
        {"a lone low surrogate", "\\udc00\\n", "", QString(QChar(0xDC00)) + u'\n'},
        {"a high surrogate before another escape", "\\ud800\\u0041", "", QString(QChar(0xD800)) + u'A'},
        {"a high surrogate at the end", "x\\n\\ud83c", "", QStringLiteral("x\n") + QChar(0xD83C)},
        {"U+FEFF first", "\\ufeffabc\\n",
         "\xEF\xBB\xBF"
         "abc\n",
         QString(QChar(0xFEFF)) + QStringLiteral("abc\n")},
        {"U+FEFF twice first", "\\ufeff\\uFEFFa",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         QString(2, QChar(0xFEFF)) + u'a'},
        {"a long dictation after U+FEFF", "\\ufeff" + longSpeech, "\xEF\xBB\xBF" + longSpeech,
         QChar(0xFEFF) + QString::fromUtf8(longSpeech)},
        {"a byte order mark inside", "a\\ufeffb\\n",
         "a\xEF\xBB\xBF"
         "b\n",
         QString::fromUtf8("a\xEF\xBB\xBF"
                           "b\n")},
        {"another script", "\\u5ddd\\u6cbf\\u3044\\n\xE3\x82\x92\xE6\xAD\xA9\xE3\x81\x84\xE3\x81\x9F",
         "\xE5\xB7\x9D\xE6\xB2\xBF\xE3\x81\x84\n\xE3\x82\x92\xE6\xAD\xA9\xE3\x81\x84\xE3\x81\x9F",
         QString::fromUtf8(
             "\xE5\xB7\x9D\xE6\xB2\xBF\xE3\x81\x84\n\xE3\x82\x92\xE6\xAD\xA9\xE3\x81\x84\xE3\x81\x9F")},
        {"a long dictation with line breaks", QByteArray(longSpeech).replace(". ", ".\\n"),
         QByteArray(longSpeech).replace(". ", ".\n"), QString::fromUtf8(longSpeech).replace(". ", ".\n")},
        {"a long dictation with escapes and a pair", longSpeech + "\\\"\\ud83c\\udf0a\\\"\\t" + longSpeech,
         longSpeech + "\\\"\xF0\x9F\x8C\x8A\\\"\t" + longSpeech,
         QString::fromUtf8(longSpeech + "\"\xF0\x9F\x8C\x8A\"\t" + longSpeech)},
        {"a very long text in another script", QByteArray("\\u5ddd\\n\xE5\xB7\x9D").repeated(500),
         QByteArray("\xE5\xB7\x9D\n\xE5\xB7\x9D").repeated(500),
         QString::fromUtf8(QByteArray("\xE5\xB7\x9D\n\xE5\xB7\x9D").repeated(500))},
        {"a very long text", QByteArray(longerThanTheOftenReadThreshold).replace(". ", ".\\n"),
         QByteArray(longerThanTheOftenReadThreshold).replace(". ", ".\n"),
         QString::fromUtf8(longerThanTheOftenReadThreshold).replace(". ", ".\n")},
    };
    // The text is the raw transcript behind a tidied text that shows (read
    // seldom), and the tidied text and summary of another entry.
    const auto documentWith = [](const QByteArray& text, bool asRaw) {
        QByteArray json(minimalEntry);
        if (asRaw) {
            // The short tidied text is what shows, so the raw one behind it is a candidate for
            // compression.
            json.replace("\"transcript\":{\"raw\":\"R\"}",
                         "\"transcript\":{\"raw\":\"" + text + "\",\"tidy\":\"Walked.\"}");
        } else {
            json.replace("\"transcript\":{\"raw\":\"R\"}", "\"transcript\":{\"raw\":\"R\",\"tidy\":\"" +
                                                               text + "\"},\"summary\":\"" + text + "\"");
        }
        // The title gets the text as well, which takes it through the reader as an ordinary string
        // too.
        json.replace("\"title\":\"T\"", "\"title\":\"" + text + "\"");
        return json;
    };
    // Picks the fields documentWith has filled, so the checks below are the same for both layouts.
    const auto textsOf = [](const Entry& entry, bool asRaw) {
        return asRaw ? QList<EntryText>{entry.transcript.raw}
                     : QList<EntryText>{*entry.transcript.tidy, *entry.summary};
    };
    for (const Case& item : cases) {
        for (const bool asRaw : {true, false}) {
            SCOPED_TRACE(std::string(item.name) + (asRaw ? " as the raw transcript" : " as the tidied text"));
            QList<QByteArray> forms = {item.escaped};
            // Where no plain spelling exists, the escaped one is checked alone.
            if (!item.plain.isEmpty()) {
                forms.append(item.plain);
            }
            // Keeps the entry from the first spelling, for comparison with the one from the
            // second.
            std::optional<Entry> first;
            for (const QByteArray& form : forms) {
                const QByteArray json = documentWith(form, asRaw);
                // Asks the reference reader first: on a disagreement the detailed checks below
                // would only add noise.
                ASSERT_EQ(difference(json), "") << qPrintable(printable(json));
                const Entry packed = EntryJSONReader::read(json);
                Entry later;
                // Reads the same bytes but leaves the compression to a later call.
                EntryJSONReader::read(json, later, EntryText::Packing::later);
                EXPECT_EQ(packed.title, item.text);
                // The cast gives both pointers one type, as the list in a range loop cannot mix
                // const and non-const ones.
                for (const Entry* entry : {&packed, static_cast<const Entry*>(&later)}) {
                    for (const EntryText& text : textsOf(*entry, asRaw)) {
                        EXPECT_EQ(text.toString(), item.text);
                        EXPECT_EQ(text.size(), item.text.size());
                        // A stretch from the middle; for texts shorter than twelve units,
                        // QString's mid gives what there is, and the held text has to do the same.
                        EXPECT_EQ(text.mid(3, 9), item.text.mid(3, 9));
                        bool isWhole = false;
                        // Asks only that the start is a prefix, not how long it is.
                        EXPECT_TRUE(item.text.startsWith(text.start(40, isWhole)));
                        // A lone surrogate has no UTF-8 form and is replaced in the conversion, so
                        // the bytes are compared for well-formed texts alone.
                        if (item.text.isValidUtf16()) {
                            EXPECT_EQ(text.toUtf8(), item.text.toUtf8());
                        }
                        // With packing left for later, nothing may be compressed yet.
                        EXPECT_FALSE(entry == &later && text.isPacked());
                    }
                }
                EXPECT_EQ(later, packed);
                EXPECT_EQ(qHash(later), qHash(packed));
                EXPECT_EQ(later.displayText(), packed.displayText());
                EXPECT_EQ(later.displayTextStart(30), packed.displayTextStart(30));
                // Works on a copy, so that later stays uncompressed and can be compared with it
                // below.
                Entry packedLater = later;
                // The call reports whether it compressed anything, which has to match what reading
                // did at once. The first text speaks for both in the second layout, as tidied text
                // and summary are the same there.
                EXPECT_EQ(packedLater.packTexts(), textsOf(packed, asRaw).constFirst().isPacked());
                for (qsizetype i = 0; i < textsOf(packed, asRaw).size(); ++i) {
                    // Compares the bytes as held: compressing afterwards must give the same form
                    // as compressing while reading, not just the same text.
                    EXPECT_EQ(textsOf(packedLater, asRaw)[i].bytes(), textsOf(packed, asRaw)[i].bytes());
                }
                EXPECT_EQ(packedLater, later);
                if (first) {
                    // The escaped and the plain spelling have to give the same entry.
                    EXPECT_EQ(packed, *first);
                } else {
                    first = packed;
                }
            }
        }
    }
}

TEST(EntryJSONReaderTest, FuzzedFilesAreReadAlikeByBothReaders)
{
    // A million by default; JG_ENTRY_FUZZ_COUNT asks for more or fewer and
    // JG_ENTRY_FUZZ_SEED for other inputs.
    const qint64 count = qEnvironmentVariableIsSet("JG_ENTRY_FUZZ_COUNT")
                             ? qEnvironmentVariable("JG_ENTRY_FUZZ_COUNT").toLongLong()
                             : 1'000'000;
    // Gives 0 when the variable is unset or not a number, so runs without it use the same inputs
    // each time.
    const auto seed = quint32(qEnvironmentVariableIntValue("JG_ENTRY_FUZZ_SEED"));
    // The minimal entry, the full one as it is stored, and the full one with line breaks and
    // indentation taken out, where damage hits content more often than white space.
    const QList<QByteArray> seeds = {
        QByteArray(minimalEntry),
        JSONCoding::encode(sampleEntry()),
        JSONCoding::sharedEncoder().encode(sampleEntry().toJson()).replace("\n", "").replace("    ", ""),
    };
    std::mt19937 random(20261214 + seed);
    qint64 accepted = 0;
    int failures = 0;
    // Ends after ten disagreements, as a single fault can show up in thousands of inputs.
    for (qint64 i = 0; i < count && failures < 10; ++i) {
        // Takes the three seeds in turn and damages each anew.
        const QByteArray json = mutated(seeds[i % seeds.size()], random);
        const std::string found = difference(json);
        if (!found.empty()) {
            ++failures;
            ADD_FAILURE() << found << "\n" << qPrintable(printable(json));
        }
        // Reads once more merely to count the accepted inputs, since the comparison does not tell
        // agreement on an entry from agreement on an error.
        try {
            EntryJSONReader::read(json);
            ++accepted;
        } catch (const JSONCodingError&) {
        }
    }
    // Enough of the inputs must get through to the field rules to test them.
    EXPECT_GT(accepted, count / 50);
    std::printf("fuzzed %lld inputs, %lld read as entries\n", static_cast<long long>(count),
                static_cast<long long>(accepted));
}

} // namespace
} // namespace jg
