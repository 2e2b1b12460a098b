/*
 * Checks how a journal entry is read from JSON, written back, compared, and turned into display
 * text and titles, and how its ids are made and validated. Two fixtures feed the tests: a JSON
 * text that is read as it stands or with one key altered, and a fully populated entry whose fields
 * a test then overrides. The JSON tests go through decoding and encoding in both directions, so a
 * change to the stored form shows up as a byte, key order or error code mismatch. The text tests
 * compare the shortcuts that work from the start of a text with the same result computed from the
 * whole text. Table-driven cases print their text, path or name on failure. The process-wide
 * default locale is the one piece of state a test changes, and that test puts it back.
 */
#include "JournalCore/Entries/Entry.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <gtest/gtest.h>
#include <limits>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

namespace jg {
namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), Qt::UTC);
}

// An older file: no "source", no "attachments", JSON null in every optional
// slot (nested ones too), a key the record does not know, instants without
// milliseconds and with an offset, and a slash in a text.
const char* const olderEntryFile = R"({
    "schemaVersion": 1,
    "id": "2024-03-05_142233_abcde",
    "createdAt": "2024-03-05T14:22:33Z",
    "updatedAt": "2024-03-05T16:22:33.5+02:00",
    "revision": 3,
    "deleted": false,
    "title": "Walk / talk",
    "client": null,
    "duration": 12.5,
    "language": null,
    "audio": null,
    "transcript": {"raw": "Hello there", "tidy": null, "provider": "elevenlabs"},
    "summary": null,
    "tags": ["walk", "a/b"],
    "mood": null,
    "pipeline": {"stage": "done", "failedStage": null, "attempts": 0, "lastError": null,
                 "updatedAt": "2024-03-05T14:22:40.125Z"},
    "favourite": true
})";

// The same record as written back: sorted keys, "attachments" as an empty
// array, nulls and unknown keys gone, every instant 24 characters in UTC.
const char* const olderEntryRewritten = R"({
    "attachments": [
    ],
    "createdAt": "2024-03-05T14:22:33.000Z",
    "deleted": false,
    "duration": 12.5,
    "id": "2024-03-05_142233_abcde",
    "pipeline": {
        "attempts": 0,
        "stage": "done",
        "updatedAt": "2024-03-05T14:22:40.125Z"
    },
    "revision": 3,
    "schemaVersion": 1,
    "source": "voice",
    "tags": [
        "walk",
        "a/b"
    ],
    "title": "Walk / talk",
    "transcript": {
        "provider": "elevenlabs",
        "raw": "Hello there"
    },
    "updatedAt": "2024-03-05T14:22:33.500Z"
}
)";

// Fills every optional field except updatedAt, so that encoding it writes each optional key,
// nested ones included. The source is text rather than voice, because voice is also what a missing
// key reads as and could hide a source that was not written.
Entry fullEntry()
{
    // The 7 milliseconds make the writer pad the fraction: the round-trip test expects
    // "15:00:00.007Z".
    AttachmentInfo photo{"photo-1.jpg", "photo", 2048, "ab12", 640, 480, utc(2024, 3, 5, 15, 0, 0, 7),
                         "image/jpeg"};
    // A failed stage together with the stage that failed, so that both "stage" and "failedStage"
    // appear in the written file.
    PipelineState pipeline{PipelineStage::failed, PipelineStage::refining, 2, "Unexpected response: x",
                           utc(2024, 3, 5, 15, 1, 0)};
    // The nullopt is the updatedAt argument, which the constructor replaces with createdAt; a test
    // below relies on this.
    return Entry(entrySchemaVersion, "2024-03-05_142233_abcde", utc(2024, 3, 5, 14, 22, 33, 900),
                 std::nullopt, 1, false, "Title", EntrySource::text, "JournalGlimm/1.0", 0.0, "en",
                 AudioInfo{"audio.m4a", 1234, "deadbeef"}, {photo},
                 Transcript{"raw text", "tidy text", "typed"}, "A summary", {"one", "two"}, "calm", pipeline);
}

// Leaves the title blank by default, so displayTitle() has to fall back to the words of the texts
// unless a test passes a title.
Entry entryWithTexts(const QString& raw, const std::optional<QString>& tidy, const QString& title = QString())
{
    Entry entry = fullEntry();
    entry.transcript.raw = raw;
    entry.transcript.tidy = tidy;
    entry.title = title;
    return entry;
}

Entry decoded(const QByteArray& json)
{
    return JSONCoding::decode<Entry>(json);
}

// Reads the older file with one key replaced (or removed when value is null);
// returns the error of the failed read.
std::optional<JSONCodingError> readFailure(const QString& path, const std::optional<QJsonValue>& value)
{
    // Parses to a plain JSON object first, so the change is made to the tree and the entry is
    // decoded only once, from the altered document.
    QJsonObject object = JSONCoding::sharedDecoder().decodeObject(olderEntryFile);
    // Handles a top-level key or one nested key, such as "pipeline.stage"; a third part would be
    // ignored.
    const QStringList keys = path.split(QLatin1Char('.'));
    const auto replace = [&value](QJsonObject& target, const QString& key) {
        if (value) {
            target.insert(key, *value);
        } else {
            // Removing a key and storing a JSON null are different cases with different error
            // codes. A QJsonValue holding null still fills the optional, so it goes through the
            // insert above; only nullopt gets here.
            target.remove(key);
        }
    };
    if (keys.size() == 1) {
        replace(object, keys[0]);
    } else {
        // toObject() returns a copy, so the changed nested object must be inserted again or the
        // edit would be lost.
        QJsonObject nested = object.value(keys[0]).toObject();
        replace(nested, keys[1]);
        object.insert(keys[0], nested);
    }
    try {
        // The decoded entry is dropped, as only the exception matters here. An exception of
        // another type is not caught and fails the calling test.
        JSONCoding::decode<Entry>(QJsonDocument(object).toJson());
    } catch (const JSONCodingError& error) {
        return error;
    }
    // An empty result means the altered file was read without error, which the callers treat as a
    // failure.
    return std::nullopt;
}

} // namespace

TEST(EntryTest, OlderFileWithMissingAndNullKeysReadsTolerantlyAndIsRewrittenInStoredForm)
{
    const Entry entry = decoded(olderEntryFile);

    // The older file has no "source" key, and a missing source reads as voice.
    EXPECT_EQ(entry.source, EntrySource::voice);
    EXPECT_TRUE(entry.attachments.isEmpty());
    // Tests whether each optional holds a value, not what the value is: one that held an empty
    // text would fail here.
    EXPECT_FALSE(entry.client || entry.language || entry.audio || entry.summary || entry.mood);
    EXPECT_FALSE(entry.transcript.tidy.has_value());
    EXPECT_EQ(entry.transcript.provider, QStringLiteral("elevenlabs"));
    EXPECT_FALSE(entry.pipeline.failedStage || entry.pipeline.lastError);
    EXPECT_EQ(entry.createdAt, utc(2024, 3, 5, 14, 22, 33));
    // The file says 16:22:33.5+02:00. Taking off the two hours gives 14:22:33 UTC, and the
    // fraction .5 means 500 milliseconds, not 5.
    EXPECT_EQ(entry.updatedAt, utc(2024, 3, 5, 14, 22, 33, 500));
    EXPECT_EQ(entry.tags, (QStringList{"walk", "a/b"}));

    const QByteArray written = JSONCoding::encode(entry);
    // Compares whole bytes, so indentation, key order, number format and the final newline are all
    // part of the stored form.
    EXPECT_EQ(written, QByteArray(olderEntryRewritten));
    // The C++ literal is a backslash followed by a slash: slashes in "Walk / talk" and "a/b" must
    // be written unescaped.
    EXPECT_FALSE(written.contains("\\/"));
    EXPECT_FALSE(written.contains("null"));
    // The rewritten file spells out the defaults that the older one left out, and must still read
    // as an equal entry.
    EXPECT_EQ(decoded(written), entry);
}

TEST(EntryTest, FullEntryRoundTripsWithEveryKeyInAscendingOrder)
{
    const Entry entry = fullEntry();
    const QByteArray written = JSONCoding::encode(entry);
    EXPECT_EQ(decoded(written), entry);
    // Equal entries must have equal hashes, or a hash container would fail to find an entry that
    // was read back from its file.
    EXPECT_EQ(qHash(decoded(written)), qHash(entry));

    // Every key of every level, in the order the file must show them.
    const char* const keyOrder[] = {
        "attachments", "addedAt",     "byteSize",  "contentType", "fileName",   "height",   "kind",
        "sha256",      "width",       "audio",     "byteSize",    "fileName",   "sha256",   "client",
        "createdAt",   "deleted",     "duration",  "id",          "language",   "mood",     "pipeline",
        "attempts",    "failedStage", "lastError", "stage",       "updatedAt",  "revision", "schemaVersion",
        "source",      "summary",     "tags",      "title",       "transcript", "provider", "raw",
        "tidy",        "updatedAt",
    };
    // Each search starts after the previous match, which is what checks the order. It also keeps
    // repeated names apart: the second "byteSize" is looked for after "audio", so it cannot match
    // the one inside "attachments".
    qsizetype from = 0;
    for (const char* key : keyOrder) {
        // The quotes and the colon tie the match to a key, so a text value with the same letters
        // does not count.
        const QByteArray quoted = QByteArray("\"") + key + "\":";
        const qsizetype at = written.indexOf(quoted, from);
        ASSERT_GE(at, 0) << key << " missing or out of order in\n" << written.constData();
        from = at + quoted.size();
    }
    EXPECT_TRUE(written.contains("\"createdAt\": \"2024-03-05T14:22:33.900Z\""));
    EXPECT_TRUE(written.contains("\"addedAt\": \"2024-03-05T15:00:00.007Z\""));
    EXPECT_TRUE(written.contains("\"source\": \"text\""));
    EXPECT_TRUE(written.contains("\"failedStage\": \"refining\""));
}

TEST(EntryTest, RequiredKeysMissingNullOrMistypedFailTheWholeRead)
{
    using Code = JSONCodingError::Code;
    const QJsonValue null = QJsonValue(QJsonValue::Null);
    // The expected codes follow one scheme: keyNotFound for a missing key, valueNotFound for a
    // JSON null, typeMismatch for the wrong JSON type, and dataCorrupted for the right type with
    // an unacceptable value. So revision "3" is a typeMismatch, while 1.5 is a number but not a
    // whole one and gives dataCorrupted. Enumeration texts are case-sensitive, hence "Voice" is
    // refused.
    const struct {
        const char* path;
        std::optional<QJsonValue> value; // nullopt removes the key
        Code code;
    } cases[] = {
        {"schemaVersion", std::nullopt, Code::keyNotFound},
        {"id", null, Code::valueNotFound},
        {"createdAt", 1709648553, Code::typeMismatch}, // a date held as a number
        {"createdAt", "yesterday", Code::dataCorrupted},
        {"updatedAt", std::nullopt, Code::keyNotFound},
        {"revision", 1.5, Code::dataCorrupted},
        {"revision", "3", Code::typeMismatch},
        {"deleted", 0, Code::typeMismatch},
        {"title", null, Code::valueNotFound},
        {"source", "audio", Code::dataCorrupted},
        {"source", "Voice", Code::dataCorrupted},
        {"source", 1, Code::typeMismatch},
        {"duration", std::nullopt, Code::keyNotFound},
        {"duration", "12", Code::typeMismatch},
        {"attachments", QJsonObject(), Code::typeMismatch},
        {"attachments", QJsonArray{QJsonObject{{"fileName", "a.jpg"}, {"kind", "photo"}, {"byteSize", 1}}},
         Code::keyNotFound},
        {"transcript", std::nullopt, Code::keyNotFound},
        {"transcript.raw", null, Code::valueNotFound},
        {"tags", null, Code::valueNotFound},
        {"tags", QJsonArray{"a", 2}, Code::typeMismatch},
        {"audio", QJsonObject{{"fileName", "audio.m4a"}}, Code::keyNotFound},
        {"pipeline", std::nullopt, Code::keyNotFound},
        {"pipeline.stage", "paused", Code::dataCorrupted},
        {"pipeline.failedStage", "later", Code::dataCorrupted},
        {"pipeline.attempts", null, Code::valueNotFound},
        {"pipeline.updatedAt", 0, Code::typeMismatch},
    };
    for (const auto& c : cases) {
        const auto failure = readFailure(QString::fromLatin1(c.path), c.value);
        // Ends the test at a case that was read without error, because the next line dereferences
        // the optional.
        ASSERT_TRUE(failure.has_value()) << c.path;
        EXPECT_EQ(failure->code(), c.code) << c.path << ": " << failure->what();
    }
}

TEST(EntryTest, ReadErrorsNameTheFailingValue)
{
    auto failure = readFailure("createdAt", QJsonValue("5 March"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->codingPath(), QStringLiteral("createdAt"));
    EXPECT_EQ(failure->description(), QStringLiteral("Invalid ISO-8601 date: 5 March"));

    // The first attachment is complete and the second is empty, so the path must carry the
    // zero-based index 1 and the first key found missing.
    failure = readFailure("attachments", QJsonArray{fullEntry().attachments[0].toJson(), QJsonObject{}});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->codingPath(), QStringLiteral("attachments.1.fileName"));

    // A key that is absent is still named with its full path, not just with the object that lacks
    // it.
    failure = readFailure("pipeline.stage", std::nullopt);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->codingPath(), QStringLiteral("pipeline.stage"));
}

TEST(EntryTest, NonFiniteDurationCannotBeWritten)
{
    Entry entry = fullEntry();
    // JSON has no notation for NaN, so encoding must throw instead of writing some substitute.
    entry.duration = std::numeric_limits<double>::quiet_NaN();
    try {
        JSONCoding::encode(entry);
        // Reached only if encode() returned normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "NaN duration was written";
    } catch (const JSONCodingError& error) {
        EXPECT_EQ(error.code(), JSONCodingError::Code::invalidValue);
        EXPECT_EQ(error.codingPath(), QStringLiteral("duration"));
    }
}

TEST(EntryTest, OptionalTextAbsentDiffersFromEmpty)
{
    Entry withEmpty = fullEntry();
    // An optional that holds an empty text, as opposed to the nullopt below. Qt treats a null
    // QString and "" as equal, so the difference lies in the optional alone.
    withEmpty.summary = QString();
    Entry withAbsent = fullEntry();
    withAbsent.summary = std::nullopt;
    EXPECT_NE(withEmpty, withAbsent);
    // Equality alone does not demand different hashes; this asks that the hash also take in
    // whether the summary is present.
    EXPECT_NE(qHash(withEmpty), qHash(withAbsent));

    // And the difference survives a round trip: an empty text is written as "".
    EXPECT_EQ(decoded(JSONCoding::encode(withEmpty)).summary, QString());
    EXPECT_FALSE(decoded(JSONCoding::encode(withAbsent)).summary.has_value());

    AttachmentInfo a = fullEntry().attachments[0];
    AttachmentInfo b = a;
    b.contentType = QString();
    EXPECT_NE(a, b);
}

TEST(EntryTest, ConstructionWithoutUpdatedAtTakesCreatedAt)
{
    const Entry entry = fullEntry();
    EXPECT_EQ(entry.updatedAt, entry.createdAt);
    // Pins entrySchemaVersion, which fullEntry() passes in. Raising the constant fails here, as a
    // reminder that stored files carry the number.
    EXPECT_EQ(entry.schemaVersion, 1);
}

TEST(EntryTest, DisplayTextPrefersANonBlankTrimmedTidyText)
{
    // The raw text is returned untouched, outer white space included, while the tidy text is
    // trimmed. A tidy text of nothing but white space counts as absent, and the line separator
    // U+2028 is white space too.
    const struct {
        const char* raw;
        std::optional<QString> tidy;
        const char* expected;
    } cases[] = {
        {"  raw kept as is \n", std::nullopt, "  raw kept as is \n"},
        {"  raw kept as is \n", " \n\t \u2028 ", "  raw kept as is \n"},
        {"raw", "", "raw"},
        {"raw", "\n  Tidy text.  \n", "Tidy text."},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entryWithTexts(QString::fromUtf8(c.raw), c.tidy).displayText(),
                  QString::fromUtf8(c.expected))
            << c.expected;
    }
}

TEST(EntryTest, DisplayTitleFallsBackForBlankTitles)
{
    EXPECT_EQ(entryWithTexts("one two", std::nullopt, "  My day \n").displayTitle(),
              QStringLiteral("My day"));
    // A title of white space counts as no title, so the words of the raw text are used.
    EXPECT_EQ(entryWithTexts("one two", std::nullopt, " \n ").displayTitle(), QStringLiteral("one two"));
}

TEST(EntryTest, TouchRaisesRevisionAndKeepsTheLastTime)
{
    Entry entry = fullEntry();
    const Entry before = entry;
    entry.touch(utc(2024, 3, 6, 1, 0, 0));
    entry.touch(utc(2024, 3, 7, 1, 0, 0));
    EXPECT_EQ(entry.revision, before.revision + 2);
    EXPECT_EQ(entry.updatedAt, utc(2024, 3, 7, 1, 0, 0));
    // Putting the two fields back and comparing whole entries shows that touch() changed nothing
    // else.
    entry.revision = before.revision;
    entry.updatedAt = before.updatedAt;
    EXPECT_EQ(entry, before);

    // At the largest value the revision stays where it is; adding one would overflow a signed
    // integer, which is undefined in C++.
    entry.revision = std::numeric_limits<qint64>::max();
    entry.touch(utc(2024, 3, 8, 1, 0, 0));
    EXPECT_EQ(entry.revision, std::numeric_limits<qint64>::max());
}

TEST(EntryTest, EnumerationsReadOnlyTheirExactTexts)
{
    for (const auto stage : PipelineStages::allCases) {
        EXPECT_EQ(PipelineStages::fromRawValue(PipelineStages::rawValue(stage)), stage);
    }
    for (const auto source : EntrySources::allCases) {
        EXPECT_EQ(EntrySources::fromRawValue(EntrySources::rawValue(source)), source);
    }
    // The round trips above would pass with any set of distinct spellings, so one stored text is
    // checked literally.
    EXPECT_EQ(PipelineStages::rawValue(PipelineStage::transcribing), QStringLiteral("transcribing"));
    EXPECT_FALSE(PipelineStages::fromRawValue("Done").has_value());
    EXPECT_FALSE(PipelineStages::fromRawValue("").has_value());
    EXPECT_FALSE(EntrySources::fromRawValue("typed").has_value());

    // Collected in the order of allCases, so the comparison below also fixes that done comes
    // before failed.
    QList<PipelineStage> terminal;
    for (const auto stage : PipelineStages::allCases) {
        if (PipelineStages::isTerminal(stage)) {
            terminal.append(stage);
        }
    }
    EXPECT_EQ(terminal, (QList<PipelineStage>{PipelineStage::done, PipelineStage::failed}));
}

TEST(EntryTest, PlanBlockAndWaitingAreReadFromTheLastError)
{
    const QString signedOut =
        "Waiting for the account (signed_out): Sign in to turn your recordings into text";
    const QString expired = "Waiting for the account (session_expired): Your session expired: sign in again";
    // A block needs the exact opening words, a known reason in parentheses and the closing
    // parenthesis; an unclosed or unknown reason gives none. Waiting is looser: in these cases a
    // non-empty last error is enough while the stage is not terminal. Once the stage is done or
    // failed, the same message gives neither.
    const struct {
        PipelineStage stage;
        std::optional<QString> lastError;
        std::optional<PlanBlock> block;
        bool waiting;
    } cases[] = {
        {PipelineStage::transcribing, signedOut, PlanBlock::signedOut, true},
        {PipelineStage::recorded, expired, PlanBlock::sessionExpired, true},
        {PipelineStage::done, signedOut, std::nullopt, false},
        {PipelineStage::failed, expired, std::nullopt, false},
        {PipelineStage::refining, "Waiting for network: offline", std::nullopt, true},
        {PipelineStage::refining, "Waiting to retry: the provider is busy (429)", std::nullopt, true},
        {PipelineStage::refining, "Waiting for the account (signed_out", std::nullopt, true},
        {PipelineStage::refining, "Waiting for the account (gone): x", std::nullopt, true},
        {PipelineStage::refining, "waiting for the account (signed_out): x", std::nullopt, true},
        {PipelineStage::transcribing, "", std::nullopt, false},
        {PipelineStage::transcribing, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const PipelineState state{c.stage, std::nullopt, 0, c.lastError, utc(2024, 1, 1, 0, 0, 0)};
        EXPECT_EQ(state.planBlock(), c.block) << c.lastError.value_or("<absent>").toStdString();
        EXPECT_EQ(state.isWaiting(), c.waiting) << c.lastError.value_or("<absent>").toStdString();
    }
}

TEST(EntryIDTest, MakeFormatsTheCreationTimeInTheGivenTimeZone)
{
    const QDateTime instant = utc(2024, 3, 5, 14, 22, 33, 900);
    // The 900 milliseconds are cut off, not rounded up: 33.9 seconds gives 33.
    EXPECT_EQ(EntryID::make(instant, QTimeZone::utc(), QStringLiteral("abc")),
              QStringLiteral("2024-03-05_142233_abc"));
    // Jakarta is seven hours ahead of UTC, so 14:22 becomes 21:22 on the same day.
    EXPECT_EQ(EntryID::make(instant, QTimeZone("Asia/Jakarta"), QStringLiteral("abc")),
              QStringLiteral("2024-03-05_212233_abc"));
    // Fourteen hours ahead, 14:22 becomes 04:22 on the next day, so the date part has to come from
    // the converted time as well.
    EXPECT_EQ(EntryID::make(instant, QTimeZone("Pacific/Kiritimati"), QStringLiteral("abc")),
              QStringLiteral("2024-03-06_042233_abc"));
    // A given suffix is used unchanged, even when it makes an invalid id.
    EXPECT_EQ(EntryID::make(instant, QTimeZone::utc(), QStringLiteral("A/b")),
              QStringLiteral("2024-03-05_142233_A/b"));
    // The year is padded to four digits, which keeps the id at its fixed layout.
    EXPECT_EQ(EntryID::make(utc(987, 1, 2, 3, 4, 5), QTimeZone::utc(), QStringLiteral("abc")),
              QStringLiteral("0987-01-02_030405_abc"));
}

TEST(EntryIDTest, MadeSuffixesUseOnlyTheUnambiguousAlphabet)
{
    const QString alphabet = QString::fromLatin1(EntryID::suffixAlphabet);
    ASSERT_EQ(alphabet.size(), 31);
    const QDateTime instant = utc(2024, 3, 5, 14, 22, 33);
    QSet<QChar> seen;
    QSet<QString> ids;
    for (int i = 0; i < 400; ++i) {
        const QString id = EntryID::make(instant, QTimeZone::utc());
        // 10 characters of date, 6 of time, 5 of suffix and 2 underscores make 23.
        ASSERT_EQ(id.size(), 23);
        ASSERT_TRUE(id.startsWith("2024-03-05_142233_"));
        ASSERT_TRUE(EntryID::isValid(id)) << id.toStdString();
        for (const QChar c : id.right(5)) {
            ASSERT_TRUE(alphabet.contains(c)) << id.toStdString();
            seen.insert(c);
        }
        ids.insert(id);
    }
    // 2000 draws from 31 letters: every letter shows up, and ids do not repeat.
    EXPECT_EQ(seen.size(), 31);
    // The suffixes are random, so a few repeats are tolerated: the test passes with 396 or more
    // distinct ids out of 400.
    EXPECT_GT(ids.size(), 395);
}

TEST(EntryIDTest, ValidityIsAWholeTextMatch)
{
    // The suffix may have 3 to 12 characters, so "abcdefghij12" passes and one more digit fails.
    // Only the shape is checked, not the calendar: month 13 and time 999999 are valid. Digits must
    // be ASCII, and a trailing newline must fail, which a pattern ending in "$" can let through.
    const struct {
        const char* id;
        bool valid;
    } cases[] = {
        {"2024-03-05_142233_abcde", true},
        {"2024-03-05_142233_abc", true},
        {"2024-03-05_142233_abcdefghij12", true},
        {"2024-13-45_999999_abc", true},
        {"2024-03-05_142233_ab", false},
        {"2024-03-05_142233_abcdefghij123", false},
        {"2024-03-05_142233_abcDe", false},
        {"2024-03-05_142233_abc de", false},
        {" 2024-03-05_142233_abcde", false},
        {"2024-03-05_142233_abc/de", false},
        {"2024-03-05_142233_abc.de", false},
        {"2024/03-05_142233_abcde", false},
        {"2024-03-05.142233_abcde", false},
        {"2024-03-05_142233-abcde", false},
        {"2024-03-05_14223a_abcde", false},
        {"24-03-05_142233_abcde", false},
        {"2024-03-05_142233_abcde\n", false},
        {"2024-03-05_142233_abc_de", false},
        {"\u0662\u0660\u0662\u0664-03-05_142233_abcde", false}, // Arabic-Indic digits
        {"2024-03-05_142233_abcd\u00e9", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryID::isValid(QString::fromUtf8(c.id)), c.valid) << c.id;
    }
}

TEST(EntryIDTest, YearFolderIsTheFirstFourCharacters)
{
    // 23:30 UTC on 31 December is 08:30 on 1 January in Tokyo, so the folder follows the local
    // year inside the id, not the UTC year.
    const QString id = EntryID::make(utc(2024, 12, 31, 23, 30, 0), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(EntryID::yearFolder(id), QStringLiteral("2025"));
    // An id shorter than four characters comes back whole instead of causing an error.
    EXPECT_EQ(EntryID::yearFolder("202"), QStringLiteral("202"));
    EXPECT_EQ(EntryID::yearFolder(""), QString());
}

TEST(EntryIDTest, FallbackTitleTakesTheFirstSixWordsOfTheDisplayTextAcrossItsLines)
{
    const QString longWord = QStringLiteral("https://example.org/") + QString(100, u'x');
    // Any run of white space separates words, including CR LF, the paragraph separator U+2029 and
    // the no-break space, and the title joins them with single spaces. Punctuation stays with its
    // word. Long words are not shortened: the last case is a single word of 120,000 characters and
    // is returned in full.
    const struct {
        QString raw;
        std::optional<QString> tidy;
        QString title;
    } cases[] = {
        {"  One two three   four five six seven\n", std::nullopt, "One two three four five six"},
        {"  One two\nthree   four five six seven ", std::nullopt, "One two three four five six"},
        {"\n\n Driving home, tired but happy.\n\nVoice memo from the car", std::nullopt,
         "Driving home, tired but happy. Voice"},
        {"Groceries\r\nmilk eggs\nbread", std::nullopt, "Groceries milk eggs bread"},
        {"Dear diary\u2029today", std::nullopt, "Dear diary today"},
        {"raw words here", " \n ", "raw words here"},
        {"raw", "Tidy, text!\twith\u00a0tabs", "Tidy, text! with tabs"},
        {"Short", std::nullopt, "Short"},
        {"See " + longWord + " and the rest of it", std::nullopt, "See " + longWord + " and the rest of"},
        {longWord.repeated(1000), std::nullopt, longWord.repeated(1000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryID::fallbackTitle(entryWithTexts(c.raw, c.tidy)), c.title)
            << c.title.left(80).toStdString();
    }
}

TEST(EntryIDTest, TheTextsStartAndFallbackTitleAreReadFromTheStartOfLongTextsAsFromTheWholeText)
{
    const QString filler = QStringLiteral("filler words ");
    // The texts put awkward content at the places where a partial read may stop. In the case of
    // many marks, 199 letters come first, so the 200th character is an "e" followed by 1,100
    // combining marks. In the case of seven words, 12 units of "w " and 187 of "y" make 199, so a
    // cut at 200 falls inside the seventh word.
    const struct {
        const char* what;
        std::optional<QString> tidy;
        QString raw;
    } cases[] = {
        {"a long ASCII text", std::nullopt, filler.repeated(400)},
        {"a long text of accents, kana and emoji", std::nullopt,
         QStringLiteral("Café ｶﾚｰ 😀👍🏽 e\u0301 👨‍👩‍👧 日記 ").repeated(300)},
        {"a long Japanese text, held as UTF-16", std::nullopt,
         QStringLiteral("今日は晴れ。カレーを食べた。").repeated(400)},
        {"a short Japanese text", QStringLiteral("  今日は 晴れ。 カレー を 食べた  "),
         QStringLiteral("raw")},
        {"emoji across every stretch's end", std::nullopt,
         QStringLiteral("👨‍👩‍👧").repeated(3000)},
        {"a character of many marks across the stretch's end", std::nullopt,
         QStringLiteral("a").repeated(199) + u'e' + QString(1100, QChar(0x301)) + filler.repeated(100)},
        {"CR LF pairs about the cut", std::nullopt, QStringLiteral("ab\r\n").repeated(700)},
        {"a tidy text after much white space", QString(3000, u' ') + filler.repeated(100), filler},
        {"a blank tidy text longer than a stretch", QString(5000, u'\n'), QStringLiteral("Raw words")},
        {"a tidy text whose end is white space after the cut",
         QStringLiteral("x").repeated(201) + QString(4000, u' '), filler},
        {"a tidy text shorter than its cut before white space",
         QStringLiteral("x").repeated(150) + QString(4000, u'\t'), filler},
        {"a raw text keeps its white space", std::nullopt, QString(50, u' ') + filler.repeated(200)},
        {"few words, one longer than a stretch", std::nullopt,
         QStringLiteral("one two ") + QString(3000, u'x') + QStringLiteral(" three four five six seven")},
        {"exactly six words", QStringLiteral("  one two three four five six  "), filler},
        {"a short first line", std::nullopt, QStringLiteral("Short line\n") + filler.repeated(200)},
        {"a first line longer than a stretch", std::nullopt,
         QStringLiteral("one ") + QString(3000, u'x') + QStringLiteral("\ntwo three four five six seven")},
        {"seven words ending at the cut", std::nullopt,
         QStringLiteral("w ").repeated(6) + QString(187, u'y') + filler.repeated(200)},
        {"a blank display text", QStringLiteral(" "), QStringLiteral("\n\t ")},
        {"no text at all", std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const Entry entry = entryWithTexts(c.raw, c.tidy);
        // The reference result: the complete display text, from which the expected starts and
        // titles below are taken.
        const QString whole = entry.displayText();
        // One character, the length also used for the title check below, and a length beyond the
        // end of the shorter texts, where the start is the whole text.
        for (const qsizetype characters : {1, 200, 5000}) {
            EXPECT_EQ(entry.displayTextStart(characters), TextUnits::firstCharacters(whole, characters))
                << c.what << ", " << characters;
        }
        QStringList words;
        for (const QStringView word : TextUnits::words(whole, EntryID::fallbackTitleWords)) {
            words.append(word.toString());
        }
        const QString title = words.join(u' ');
        EXPECT_EQ(EntryID::wordsTitle(entry), title) << c.what;
        // A start long enough to hold the title's words makes it too.
        const std::optional<QString> ofStart = EntryID::wordsTitleOfStart(entry.displayTextStart(200));
        // An empty result means the start could not settle the title, and it passes; only a wrong
        // title fails. With "one two " and 3,000 letters "x", a start of 200 characters holds just
        // part of the third word, so it must not offer a title.
        EXPECT_EQ(ofStart.value_or(title), title) << c.what;
    }
}

TEST(EntryIDTest, AListedTitleIsCappedAtAWordOrCharacterWithAnEllipsisWhileTheTitleStaysWhole)
{
    // One visible character made of four surrogate pairs and three joiners, 11 UTF-16 units in
    // all.
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString eighty = QStringLiteral("abcdefghij").repeated(8);
    // Two limits apply: eighty characters, and listedTitleUnits in UTF-16 units. In the long-words
    // case 12 + 60 makes 72, and the next word would pass 80, so the cut is at the space before
    // it. The 29 families are far below eighty characters but take 319 units, so the unit limit
    // stops them. A single character larger than that limit is cut inside its marks. The ellipsis
    // is added on top of the limit.
    const struct {
        const char* name;
        QString text;
        QString listed;
    } cases[] = {
        {"eighty letters stay whole", eighty, eighty},
        {"a link text without spaces", QStringLiteral("abcdefghij").repeated(13'000), eighty + u'\u2026'},
        {"long words end at the last space in reach",
         QStringLiteral("Wonderfully ") + QString(60, u'x') + QStringLiteral(" extraordinary afternoon"),
         QStringLiteral("Wonderfully ") + QString(60, u'x') + u'\u2026'},
        {"emoji end at a whole character", family.repeated(1000), family.repeated(29) + u'\u2026'},
        {"one letter under 300,000 accents", u'a' + QString(300'000, QChar(0x0301)),
         u'a' + QString(EntryID::listedTitleUnits - 1, QChar(0x0301)) + u'\u2026'},
    };
    for (const auto& c : cases) {
        const QString title = EntryID::fallbackTitle(entryWithTexts(c.text, std::nullopt));
        // fallbackTitle() itself does not cap; the short form exists only after cappedTitle().
        EXPECT_EQ(title, c.text) << c.name;
        EXPECT_EQ(EntryID::cappedTitle(title), c.listed) << c.name;
    }
    // A title stored long (made before the cap, or on another device) is
    // shown whole; views bound it where they draw it.
    Entry stored = entryWithTexts("words", std::nullopt);
    stored.title = QString(130'000, u'w');
    EXPECT_EQ(stored.displayTitle(), stored.title);
}

TEST(EntryIDTest, FallbackTitleOfAnEmptyEntryIsItsCreationTimeInTheCurrentLocale)
{
    // A default-constructed QLocale is the current default, kept here so that it can be restored.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Both texts are blank, so there are no words and the title has to come from createdAt.
    Entry entry = entryWithTexts(" \n ", std::nullopt);
    entry.createdAt = utc(2024, 3, 5, 14, 22, 33);
    const QString title = EntryID::fallbackTitle(entry);
    // The title uses local time, so the expected values are worked out in whatever time zone the
    // test runs in.
    const QDateTime local = entry.createdAt.toLocalTime();
    // Restored before the checks, so the expected texts below have to name their locale
    // explicitly.
    QLocale::setDefault(previous);

    // Medium date and short time of en_US, e.g. "Mar 5, 2024, 2:22 PM".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_TRUE(title.startsWith(english.toString(local.date(), "MMM d, yyyy, "))) << title.toStdString();
    // Converts to a 12-hour clock: hour 14 gives (14 + 11) % 12 + 1 = 2, and hour 0 gives 12. The
    // minute is padded to two digits.
    EXPECT_TRUE(title.contains(QStringLiteral("%1:%2")
                                   .arg((local.time().hour() + 11) % 12 + 1)
                                   .arg(local.time().minute(), 2, 10, QLatin1Char('0'))))
        << title.toStdString();
    // The creation time has 33 seconds, so finding ":33" would mean that the long time format was
    // used.
    EXPECT_FALSE(title.contains(":33")) << title.toStdString();
    EXPECT_EQ(entryWithTexts("", "").displayTitle(), EntryID::fallbackTitle(entryWithTexts("", "")));
}

} // namespace jg
