/*
 * Checks the Markdown form of a journal entry from both sides: what MarkdownRenderer writes, and
 * what it reads back from its own front matter. Two sample entries, one voice and one typed, feed
 * most of the rendering tests, which change a field or two and compare the result with a golden
 * file, an exact body or a single line. Tables then pin the smaller steps behind a document: link
 * encoding, scalar quoting, unquoting and number formatting. The last tests run the front matter
 * parser over rendered, hostile and hand-written text. Nothing is shared between tests, since each
 * builds its own entry.
 */
#include "JournalCore/Entries/MarkdownRenderer.h"

#include "support/BuildPaths.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <QFile>

namespace jg {
namespace {

// The text carries its own "Z" suffix, and that is what makes the result UTC. A text that does not
// parse gives an invalid QDateTime instead of an error, so a typo here shows up only in the
// comparisons.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Only the name and the kind vary between tests. Size and time are fixed so that rendered output
// stays the same from run to run.
AttachmentInfo attachment(const QString& fileName, const QString& kind)
{
    AttachmentInfo info;
    info.fileName = fileName;
    info.kind = kind;
    info.byteSize = 1000;
    info.addedAt = utc("2024-05-01T10:20:00.000Z");
    return info;
}

// Several values are chosen to exercise a rule. The title has outer whitespace to trim and a ": "
// that forces quotes, the duration needs rounding to 12.346, and the tags "yes" and "#work" would
// be misread if written bare. A change here must be matched in voice-entry.md and in the front
// matter map expected further down.
Entry voiceEntry()
{
    Entry entry;
    entry.id = QStringLiteral("2024-05-01_101500_abcde");
    entry.createdAt = utc("2024-05-01T10:15:00.250Z");
    entry.updatedAt = utc("2024-05-01T11:00:00.000Z");
    entry.revision = 4;
    entry.title = QStringLiteral("  Morning walk: café\n");
    entry.source = EntrySource::voice;
    entry.client = QStringLiteral("mac");
    entry.duration = 12.3456;
    entry.language = QStringLiteral("en");
    // The document between the two images shows that image links skip other kinds. The third name
    // starts with a date followed by a blank, a form that needs quotes as a scalar.
    entry.attachments = {attachment(QStringLiteral("photo 1.jpg"), QStringLiteral("image")),
                         attachment(QStringLiteral("notes.pdf"), QStringLiteral("document")),
                         attachment(QStringLiteral("2024-05-01 sunrise.heic"), QStringLiteral("image"))};
    entry.transcript.raw = QStringLiteral("we walked to the cafe then we went home\n");
    entry.transcript.tidy = QStringLiteral("\n We walked to the café.\n\nThen we went home.  ");
    entry.transcript.provider = QStringLiteral("elevenlabs");
    entry.summary = QStringLiteral("A short walk before work.");
    entry.tags = {QStringLiteral("walk"), QStringLiteral("yes"), QStringLiteral("#work")};
    entry.mood = QStringLiteral("calm");
    entry.pipeline.stage = PipelineStage::done;
    entry.pipeline.updatedAt = entry.updatedAt;
    return entry;
}

// The sparse counterpart of the voice entry: client, language, summary, tags, mood and attachments
// are left unset. Raw and tidy text are equal, so no original section is due, and the line feed in
// the title has to be escaped in the front matter.
Entry typedEntry()
{
    Entry entry;
    entry.id = QStringLiteral("2024-05-02_083000_xyz23");
    entry.createdAt = utc("2024-05-02T08:30:00.000Z");
    entry.updatedAt = entry.createdAt;
    entry.revision = 2;
    entry.deleted = true;
    entry.title = QStringLiteral("Line one\nLine two");
    entry.source = EntrySource::text;
    entry.duration = 0;
    entry.transcript.raw = QStringLiteral("Dear diary, nothing happened.");
    entry.transcript.tidy = QStringLiteral("Dear diary, nothing happened.");
    entry.transcript.provider = QStringLiteral("typed");
    entry.pipeline.stage = PipelineStage::done;
    entry.pipeline.updatedAt = entry.createdAt;
    return entry;
}

QString fixture(const char* name)
{
    // The file is opened without text mode, so line endings are compared exactly as stored.
    QFile file(test::BuildPaths::fixture(u"markdown/") + QString::fromLatin1(name));
    // The ASSERT macros need a function returning void, so a missing fixture is recorded with
    // EXPECT and the function goes on to return an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The body below the front matter: everything after the closing "---" line.
QString bodyOf(const QString& markdown)
{
    // The opening "---" has no line feed before it, so the first match is the closing line. The
    // match is five characters long, and skipping it leaves the body starting with the blank line
    // above the heading. Without a closing line the result is empty.
    const qsizetype close = markdown.indexOf(QStringLiteral("\n---\n"));
    return close < 0 ? QString() : markdown.mid(close + 5);
}

TEST(MarkdownRendererTest, VoiceEntryRendersTheGoldenDocument)
{
    EXPECT_EQ(MarkdownRenderer::render(voiceEntry(), QStringLiteral("attachments")),
              fixture("voice-entry.md"));
}

TEST(MarkdownRendererTest, DeletedTypedEntryWithoutMetadataRendersTheGoldenDocument)
{
    EXPECT_EQ(MarkdownRenderer::render(typedEntry(), QStringLiteral("attachments")),
              fixture("typed-entry.md"));
}

// Rendering the same entry twice must give the same text, so nothing such as the current time may
// enter it. The second half covers the shortest body, where the heading is the last line and must
// still end in a single line feed.
TEST(MarkdownRendererTest, RenderingIsPureAndEndsWithExactlyOneLineFeed)
{
    const Entry entry = voiceEntry();
    const QString first = MarkdownRenderer::render(entry, QStringLiteral("attachments"));
    EXPECT_EQ(first, MarkdownRenderer::render(entry, QStringLiteral("attachments")));
    EXPECT_TRUE(first.endsWith(u'\n'));
    EXPECT_FALSE(first.endsWith(QStringLiteral("\n\n")));

    Entry bare = typedEntry();
    // An empty transcript on an entry without attachments leaves nothing to write below the
    // heading.
    bare.transcript = Transcript{};
    bare.title = QStringLiteral("Nothing");
    const QString rendered = MarkdownRenderer::render(bare, QString());
    EXPECT_TRUE(rendered.endsWith(QStringLiteral("\n# Nothing\n"))) << rendered.toStdString();
}

TEST(MarkdownRendererTest, OriginalSectionFollowsSourceAndDifference)
{
    // The body column holds what is expected after the "# T" heading line. Texts are compared
    // after trimming: " Same words.\n" counts as equal to "Same words.", while "tidy words"
    // differs from "Tidy words." and gets its own section.
    const struct {
        EntrySource source;
        std::optional<QString> tidy;
        QString raw;
        QString body;
    } cases[] = {
        // A typed entry shows its original only when it differs from the tidy text.
        {EntrySource::text, QStringLiteral("Same words."), QStringLiteral(" Same words.\n"),
         QStringLiteral("\nSame words.\n")},
        {EntrySource::text, QStringLiteral("Tidy words."), QStringLiteral("tidy words"),
         QStringLiteral("\nTidy words.\n\n## Original text\n\ntidy words\n")},
        // A voice entry always shows its transcript, even when it equals the tidy text.
        {EntrySource::voice, QStringLiteral("Same words."), QStringLiteral("Same words."),
         QStringLiteral("\nSame words.\n\n## Original transcript\n\nSame words.\n")},
        {EntrySource::voice, QStringLiteral("Tidy."), QString(), QStringLiteral("\nTidy.\n")},
        // Without tidy text the raw text stands right after the heading, with no original section.
        {EntrySource::voice, std::nullopt, QStringLiteral(" raw only \n"), QStringLiteral("\nraw only\n")},
        {EntrySource::voice, QStringLiteral(" \n "), QStringLiteral("raw only"),
         QStringLiteral("\nraw only\n")},
        {EntrySource::text, std::nullopt, QString(), QString()},
    };
    for (const auto& c : cases) {
        Entry entry = typedEntry();
        // The sample typed entry is marked deleted, so the mark is cleared to leave an ordinary
        // entry whose body depends on the transcript and source alone.
        entry.deleted = false;
        entry.title = QStringLiteral("T");
        entry.source = c.source;
        entry.transcript.tidy = c.tidy;
        entry.transcript.raw = c.raw;
        EXPECT_EQ(bodyOf(MarkdownRenderer::render(entry, QString())), QStringLiteral("\n# T\n") + c.body)
            << c.raw.toStdString();
    }
}

TEST(MarkdownRendererTest, ImagesFollowTheRawTextWhenThereIsNoTidyText)
{
    Entry entry = voiceEntry();
    entry.title = QStringLiteral("T");
    // Without tidy text the raw text moves up under the heading, so even a voice entry has no
    // original section here, and the images come right after that text.
    entry.transcript.tidy.reset();
    EXPECT_EQ(
        bodyOf(MarkdownRenderer::render(entry, QStringLiteral("attachments"))),
        QStringLiteral("\n# T\n\nwe walked to the cafe then we went home\n\n![](attachments/photo%201.jpg)\n"
                       "![](attachments/2024-05-01%20sunrise.heic)\n"));
}

// A title of whitespace alone counts as missing. The tidy text has eight words and the title takes
// the first six, the same in both places.
TEST(MarkdownRendererTest, BlankTitleFallsBackToTheFirstWordsInFrontMatterAndHeading)
{
    Entry entry = typedEntry();
    entry.title = QStringLiteral(" \n\t");
    entry.transcript.tidy = QStringLiteral("One two three four five six seven eight");
    const QString rendered = MarkdownRenderer::render(entry, QString());
    EXPECT_TRUE(rendered.contains(QStringLiteral("\ntitle: One two three four five six\n")));
    EXPECT_TRUE(rendered.contains(QStringLiteral("\n# One two three four five six\n")));
}

TEST(MarkdownRendererTest, TitleLineBreaksAreEscapedInFrontMatterAndBlankedInHeading)
{
    Entry entry = typedEntry();
    entry.title = QStringLiteral("a\r\nb\u2028c\u0085d");
    const QString rendered = MarkdownRenderer::render(entry, QString());
    // U+2028 has the short escape \L, while U+0085 is written as it is inside the quotes. The
    // heading has no escapes to use, so there each of these characters becomes a blank.
    EXPECT_TRUE(rendered.contains(QStringLiteral("\ntitle: \"a\\r\\nb\\Lc\u0085d\"\n")))
        << rendered.toStdString();
    // Each line-break character counts on its own, so CR LF leaves two blanks.
    EXPECT_TRUE(rendered.contains(QStringLiteral("\n# a  b c d\n"))) << rendered.toStdString();
}

TEST(MarkdownRendererTest, ClientLineIsLeftOutWhenEmpty)
{
    Entry entry = typedEntry();
    entry.client = QString();
    EXPECT_FALSE(MarkdownRenderer::render(entry, QString()).contains(QStringLiteral("client:")));
    entry.client = QStringLiteral("cli");
    EXPECT_TRUE(MarkdownRenderer::render(entry, QString()).contains(QStringLiteral("\nclient: cli\n")));
}

TEST(MarkdownRendererTest, ImageLinksJoinPrefixAndEncodedName)
{
    // The second attachment has the kind "Image ", which must not match: the kind is compared
    // exactly, with no trimming or case folding. In the third name "ü" becomes its two UTF-8
    // bytes, %C3%BC, while "+", "~" and the paired parentheses stay.
    Entry entry = typedEntry();
    entry.attachments = {attachment(QStringLiteral("a b#?.jpg"), QStringLiteral("image")),
                         attachment(QStringLiteral("doc.pdf"), QStringLiteral("Image ")),
                         attachment(QStringLiteral("ü+(1)~.png"), QStringLiteral("image"))};
    // The list ends with an empty line whenever there is an image, which keeps the links apart
    // from what follows them.
    const auto linesWith = [](const QString& base) {
        return QStringList{"![](" + base + "a%20b%23%3F.jpg)", "![](" + base + "%C3%BC+(1)~.png)", QString()};
    };
    EXPECT_EQ(MarkdownRenderer::imageLines(entry, QStringLiteral("attachments")), linesWith("attachments/"));
    // A prefix that already ends in a slash gets no second one, and an empty prefix gets none at
    // all, so the links then hold the bare names.
    EXPECT_EQ(MarkdownRenderer::imageLines(entry, QStringLiteral("attachments/")), linesWith("attachments/"));
    EXPECT_EQ(MarkdownRenderer::imageLines(entry, QStringLiteral("../2024/x/")), linesWith("../2024/x/"));
    EXPECT_EQ(MarkdownRenderer::imageLines(entry, QString()), linesWith(QString()));

    entry.attachments = {attachment(QStringLiteral("doc.pdf"), QStringLiteral("document"))};
    // With no image among the attachments the list is wholly empty, without even the closing blank
    // line.
    EXPECT_TRUE(MarkdownRenderer::imageLines(entry, QStringLiteral("attachments")).isEmpty());
}

TEST(MarkdownRendererTest, LinkDestinationsKeepPathCharactersAndOnlyPairedParentheses)
{
    // Parentheses stay only when each has its partner in the right order. In "a)(b" the counts
    // match but the closing one comes first, so both are encoded. A literal "%" becomes %25, so
    // that decoding the link gives the name back.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"audio/2025/2025-03-03 Walk (2).m4a", "audio/2025/2025-03-03%20Walk%20(2).m4a"},
        {"audio/2025/2025-03-03 Smile ).m4a", "audio/2025/2025-03-03%20Smile%20%29.m4a"},
        {"a)(b", "a%29%28b"},
        {"a;b=c&d's+e,f!$*@g:h", "a;b=c&d's+e,f!$*@g:h"},
        {"[x] #1 100% <y>", "%5Bx%5D%20%231%20100%25%20%3Cy%3E"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(MarkdownRenderer::linkDestination(QString::fromUtf8(row.path)),
                  QString::fromUtf8(row.expected));
    }
    // A lone surrogate has no valid UTF-8 form to percent-encode. The whole path then comes back
    // unchanged, and even its blank is not encoded.
    const QString lone = QStringLiteral("a b") + QChar(0xD800);
    EXPECT_EQ(MarkdownRenderer::linkDestination(lone), lone);
}

TEST(MarkdownRendererTest, ValuesAreQuotedExactlyWhenYAMLWouldReadThemOtherwise)
{
    // Neighbouring rows mark the edges of each rule. "#" matters at the start or after a blank,
    // and ":" before a blank or at the end. A leading date counts when the text ends there or goes
    // on with "T" or a blank, so "2024-05-01x" stays bare. "0o17" is an octal number, but "0o9" is
    // not, since 9 is no octal digit.
    const struct {
        const char16_t* value;
        bool quoted;
    } cases[] = {
        {u"", true},
        {u"plain words", false},
        {u"2024-05-01_101500_abcde", false},
        {u" padded", true},
        {u"padded\t", true},
        {u"nbsp\u00A0", true},
        {u"trailing line\u0085", false},
        {u"-dash", true},
        {u"#work", true},
        {u"@home", true},
        {u"`tick", true},
        {u"%", true},
        {u"a-b", false},
        {u"-\u0301", false}, // the hyphen carries a mark: the first character is not an indicator
        {u"key: value", true},
        {u"key:value", false},
        {u"ends:", true},
        {u"a #b", true},
        {u"a#b", false},
        {u"line\nbreak", true},
        {u"bell\u0007", true},
        {u"del\u007F", true},
        {u"para\u2029", true},
        {u"yes", true},
        {u"No", true},
        {u"ON", true},
        {u"~", true},
        {u"Y", true},
        {u"null", true},
        {u"nil", false},
        {u"12", true},
        {u"-1.5", true},
        {u"1e3", true},
        {u".5", true},
        {u"inf", true},
        {u"NaN", true},
        {u"0x1p3", true},
        {u"1,5", false},
        {u"12 apples", false},
        {u"0o17", true},
        {u"+0X1F", true},
        {u".Inf", true},
        {u"0o9", false},
        {u"2024-05-01", true},
        {u"2024-05-01T10:00", true},
        {u"2024-05-01 morning", true},
        {u"2024-05-01x", false},
        {u"\u0661\u0662\u0663\u0664-01-01", true}, // Arabic-Indic digits are digits to the date pattern
        {u"café", false},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        EXPECT_EQ(MarkdownRenderer::needsQuoting(value), c.quoted) << value.toStdString();
        // The scalar form must follow the quoting decision exactly: a value that needs no quotes
        // is written unchanged.
        EXPECT_EQ(MarkdownRenderer::scalar(value), c.quoted ? MarkdownRenderer::doubleQuoted(value) : value);
    }
}

TEST(MarkdownRendererTest, DoubleQuotedFormEscapesAndReadsBack)
{
    // Control characters without a short escape use \x and two upper-case hexadecimal digits.
    // U+0085, accented letters and emoji stay as they are.
    const struct {
        const char16_t* value;
        const char16_t* quoted;
    } cases[] = {
        {u"", u"\"\""},
        {u"tab\there", u"\"tab\\there\""},
        {u"a\r\nb", u"\"a\\r\\nb\""},
        {u"say \"hi\" \\o/", u"\"say \\\"hi\\\" \\\\o/\""},
        {u"\u2028\u2029", u"\"\\L\\P\""},
        {u"\u0001\u001B\u007F", u"\"\\x01\\x1B\\x7F\""},
        {u"\u0085 é 👍", u"\"\u0085 é 👍\""},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const QString quoted = MarkdownRenderer::doubleQuoted(value);
        EXPECT_EQ(quoted, QString::fromUtf16(c.quoted));
        // Reading back must restore the exact value, so an escape added to the writer needs its
        // match in the reader.
        EXPECT_EQ(MarkdownRenderer::unquote(quoted), value) << quoted.toStdString();
    }
    // The table cannot hold this value, because fromUtf16 stops at the first zero unit. It is
    // built by length instead.
    const QString nul(1, QChar(0));
    EXPECT_EQ(MarkdownRenderer::doubleQuoted(nul), QStringLiteral("\"\\x00\""));
    EXPECT_EQ(MarkdownRenderer::unquote(MarkdownRenderer::doubleQuoted(nul)), nul);
}

TEST(MarkdownRendererTest, UnquoteReadsEscapesAndKeepsWhatItCannotRead)
{
    // An escape that cannot be read keeps its backslash and characters, so no text is lost. A
    // single quote mark on its own is no quoted pair and comes back as it is. In the last row the
    // first backslash escapes the second, leaving a backslash and the letter n, not a line feed.
    const struct {
        const char16_t* written;
        const char16_t* value;
    } cases[] = {
        {u"'it''s'", u"it's"},
        {u"''", u""},
        {u"'", u"'"},
        {u"\"", u"\""},
        {u"bare 'text'", u"bare 'text'"},
        {u"\"\\/\\x41\\u00e9\\U0001F600\"", u"/Aé😀"},
        {u"\"\\x4\"", u"\\x4"},               // too short
        {u"\"\\xZZ!\"", u"\\xZZ!"},           // not hexadecimal
        {u"\"\\x+1\"", u"\\x+1"},             // a sign is not a hexadecimal digit
        {u"\"\\uD800\"", u"\\uD800"},         // a surrogate
        {u"\"\\U00110000\"", u"\\U00110000"}, // above the last code point
        {u"\"\\q\"", u"\\q"},
        {u"\"end\\\"", u"end\\"},
        {u"\"\\\\n\"", u"\\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownRenderer::unquote(QString::fromUtf16(c.written)), QString::fromUtf16(c.value))
            << QString::fromUtf16(c.written).toStdString();
    }
    // The expected text is joined from parts because it contains a NUL character.
    EXPECT_EQ(MarkdownRenderer::unquote(QStringLiteral("\"a\\0b\"")),
              QString(QStringLiteral("a")) + QChar(0) + u'b');
}

TEST(MarkdownRendererTest, DurationsAreRoundedToThreeDecimals)
{
    // Halves round away from zero here, so 0.0005 gives 0.001. A small negative value becomes "0"
    // without a minus sign, and infinity and NaN are also written as "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {42.0, "42"},        {12.3456, "12.346"}, {0.5, "0.5"},
        {0.0005, "0.001"},   {-0.0004, "0"},      {-2.5, "-2.5"},
        {59.9999, "60"},     {1e15, "1e+15"},     {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownRenderer::formatNumber(c.value), QString::fromLatin1(c.text)) << c.value;
        // Infinity and NaN are written as "0", which is not near them, so they skip the check on
        // reading back.
        if (std::isfinite(c.value)) {
            const double back = QString::fromLatin1(c.text).toDouble();
            // Rounding to three decimals moves a value by at most 0.0005. The part that grows with
            // the value allows for the limited precision of large doubles.
            EXPECT_NEAR(back, c.value, 0.0005 + std::abs(c.value) * 1e-15);
        }
    }
}

// The maps are compared whole, so an extra key fails the test as surely as a missing one. Lists
// come back as one text joined with ", ", and the title comes back trimmed.
TEST(MarkdownRendererTest, FrontMatterOfARenderedEntryReadsBackEveryWrittenKey)
{
    const QMap<QString, QString> voice{
        {"id", "2024-05-01_101500_abcde"},
        {"title", "Morning walk: café"},
        {"date", "2024-05-01T10:15:00.250Z"},
        {"duration", "12.346"},
        {"source", "voice"},
        {"client", "mac"},
        {"language", "en"},
        {"tags", "walk, yes, #work"},
        {"mood", "calm"},
        {"summary", "A short walk before work."},
        {"attachments", "photo 1.jpg, notes.pdf, 2024-05-01 sunrise.heic"},
    };
    EXPECT_EQ(MarkdownRenderer::frontMatter(MarkdownRenderer::render(voiceEntry(), QString())), voice);

    // Null values are left out; the empty list reads as the empty text.
    const QMap<QString, QString> typed{
        {"id", "2024-05-02_083000_xyz23"},
        {"title", "Line one\nLine two"},
        {"date", "2024-05-02T08:30:00.000Z"},
        {"duration", "0"},
        {"source", "text"},
        {"tags", ""},
        {"deleted", "true"},
    };
    // This reads the golden file, which the earlier test holds equal to the rendered typed entry.
    EXPECT_EQ(MarkdownRenderer::frontMatter(fixture("typed-entry.md")), typed);
}

// Each value would do damage if written bare: the title would close the block early, the summary
// would add a line "key: value", and "~" would read as null and drop the mood.
TEST(MarkdownRendererTest, FrontMatterSurvivesHostileValues)
{
    Entry entry = voiceEntry();
    entry.title = QStringLiteral("---");
    entry.tags = {QStringLiteral("a, b"), QStringLiteral("- x"), QStringLiteral("'q'"),
                  QStringLiteral("null")};
    entry.summary = QStringLiteral("line\n---\nkey: value");
    entry.mood = QStringLiteral("~");
    const auto values = MarkdownRenderer::frontMatter(MarkdownRenderer::render(entry, QString()));
    // An assertion that stops the test is needed here, because the lines below dereference the
    // optional.
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->value("title"), QStringLiteral("---"));
    EXPECT_EQ(values->value("summary"), entry.summary);
    EXPECT_EQ(values->value("mood"), QStringLiteral("~"));
    // Joining loses the borders between tags: the single tag "a, b" looks just like two tags in
    // this text.
    EXPECT_EQ(values->value("tags"), QStringLiteral("a, b, - x, 'q', null"));
    EXPECT_FALSE(values->contains("key"));
}

TEST(MarkdownRendererTest, FrontMatterParserReadsTheSubsetItWrites)
{
    // The opening line is accepted with blanks around it and a CR LF ending. A repeated key takes
    // its last value, so "title" is "second", and the later "gone: ~" removes the value read
    // before it. Blank and comment lines do not end a list. The bare "-" adds an empty item, hence
    // "one, two, ", while empty pieces of an inline list are dropped.
    const QString text = QStringLiteral("  ---\t\r\n"
                                        "# a comment\r\n"
                                        "title: first\n"
                                        "tags:\n"
                                        "  - one\n"
                                        "\n"
                                        "  # still the list\n"
                                        "  - 'two'\n"
                                        "  -\n"
                                        "empty:\n"
                                        "inline: [ a, \"b\" ,, 'c' ]\n"
                                        "none: []\n"
                                        "gone: value\n"
                                        "gone: ~\n"
                                        "nothing: null\n"
                                        "quoted: \"null\"\n"
                                        "no colon here\n"
                                        " : no key\n"
                                        "url: http://x.y: z\n"
                                        "title: second\n"
                                        "items:\n"
                                        "  - last\n"
                                        "---\n"
                                        "body: not read\n");
    const QMap<QString, QString> expected{
        {"title", "second"}, {"tags", "one, two, "},   {"empty", ""},     {"inline", "a, b, c"}, {"none", ""},
        {"quoted", "null"},  {"url", "http://x.y: z"}, {"items", "last"},
    };
    EXPECT_EQ(MarkdownRenderer::frontMatter(text), expected);
}

// The opening line must be the very first and exactly three dashes. The fourth text opens properly
// but never closes, and that also counts as having no front matter.
TEST(MarkdownRendererTest, FrontMatterIsAbsentWithoutOpeningOrClosingLine)
{
    for (const char* text : {"", "# Title\n---\nid: x\n---\n", "\n---\nid: x\n---\n",
                             "--- \nid: x\ntitle: y\n", "----\nid: x\n---\n"}) {
        EXPECT_FALSE(MarkdownRenderer::frontMatter(QString::fromUtf8(text)).has_value()) << text;
    }
    // A block with no keys is present but empty, which differs from an absent one. The closing
    // line needs no line feed after it.
    EXPECT_EQ(MarkdownRenderer::frontMatter(QStringLiteral("---\n---")), (QMap<QString, QString>{}));
}

} // namespace
} // namespace jg
