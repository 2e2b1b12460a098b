/*
 * Pins the Markdown text that JournalExporter::renderMonth produces for one month, down to its
 * blank lines. Two builders supply a plain typed entry and a fuller voice entry, which the tests
 * alter and render. One test compares a month of two entries as a whole; most others look at a
 * single entry's block by line position. Month and time zone are fixed and the locale is passed
 * in, so the expected dates can be written out literally.
 */
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Export/JournalExporter.h"
#include "support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace jg {
namespace {

const QTimeZone utcZone = QTimeZone::utc();
// Objects at namespace scope are initialised in the order they are defined within a file, so
// utcZone has to stay above this line.
const QDateTime march2025(QDate(2025, 3, 1), QTime(0, 0), utcZone);

AttachmentInfo attachment(const QString& fileName, const QString& kind)
{
    AttachmentInfo info;
    info.fileName = fileName;
    info.kind = kind;
    info.addedAt = march2025;
    return info;
}

// A typed entry of Monday 3 March 2025 at 14:05 UTC with nothing but its text.
Entry typedEntry()
{
    Entry entry;
    entry.id = QStringLiteral("2025-03-03_140500_abcde");
    entry.createdAt = QDateTime(QDate(2025, 3, 3), QTime(14, 5), utcZone);
    entry.updatedAt = entry.createdAt;
    entry.title = QStringLiteral("Walk");
    entry.source = EntrySource::text;
    entry.transcript.raw = QStringLiteral("A walk in the park.");
    return entry;
}

// An untitled recording of 83 seconds with a summary, a tidied text, two
// photos and a document.
Entry voiceEntry()
{
    Entry entry;
    entry.id = QStringLiteral("2025-03-05_083000_fghjk");
    entry.createdAt = QDateTime(QDate(2025, 3, 5), QTime(8, 30), utcZone);
    entry.updatedAt = entry.createdAt;
    entry.source = EntrySource::voice;
    // The fraction does not show: 83.2 seconds is 60 + 23.2 and appears as 1:23.
    entry.duration = 83.2;
    entry.summary = QStringLiteral("\nSlept well.\nBusy day ahead.\n");
    // Differs from the tidied text in its words, not just its spacing, so the block also gets an
    // original transcript section. The trailing space is trimmed there.
    entry.transcript.raw = QStringLiteral("um so I slept well and uh busy day ahead ");
    entry.transcript.tidy = QStringLiteral(" I slept well.\n\nBusy day ahead.");
    // The document sits between the photos to show that only the kind "image" gives a picture line
    // and that the photos keep their order.
    entry.attachments = {attachment(QStringLiteral("photo-1.jpg"), QStringLiteral("image")),
                         attachment(QStringLiteral("notes.pdf"), QStringLiteral("document")),
                         attachment(QStringLiteral("photo-2.heic"), QStringLiteral("image"))};
    return entry;
}

// Both maps are keyed by entry id: audioPaths holds the path of the audio file, links the folder
// of the attachments. An entry without a key in a map gets no such link.
QString rendered(const QList<Entry>& entries, const QString& localeId = QStringLiteral("en_US"),
                 const QHash<QString, QString>& audioPaths = {}, const QHash<QString, QString>& links = {})
{
    return JournalExporter::renderMonth(entries, march2025, audioPaths, links, utcZone, localeId);
}

// The lines of one entry's block, without the file heading.
QStringList blockOf(const Entry& entry, const QString& localeId = QStringLiteral("en_US"),
                    const QHash<QString, QString>& audioPaths = {}, const QHash<QString, QString>& links = {})
{
    // The month heading and the blank line after it are items 0 and 1 and are dropped. What
    // remains has the entry's heading at 0, its meta line at 2 and the summary or body from 4 on.
    // The final line break leaves an empty last item, which the expected lists must include.
    return rendered({entry}, localeId, audioPaths, links).split(u'\n').mid(2);
}

TEST(JournalExporterMonthFileTest, RendersAMonthOfEntriesInTheGivenOrder)
{
    Entry walk = typedEntry();
    walk.tags = {QStringLiteral("walk"), QStringLiteral("park")};
    walk.mood = QStringLiteral(" happy\n");
    // Equal to the raw text, so no original section may follow this entry.
    walk.transcript.tidy = QStringLiteral("A walk in the park.");

    // Audio paths are passed with plain spaces and the renderer percent-encodes them, whereas the
    // attachment links below come already encoded and are used as they are. Encoding those again
    // would turn %20 into %2520.
    const QHash<QString, QString> audioPaths{
        {voiceEntry().id, QStringLiteral("audio/2025/2025-03-05 I slept well. Busy day ahead.m4a")}};
    const QHash<QString, QString> links{
        {voiceEntry().id,
         QStringLiteral("attachments/2025/2025-03-05%20I%20slept%20well.%20Busy%20day%20ahead")}};

    // The voice entry has no title, so its heading is made of the first words of the tidied text,
    // with the blank line inside them reduced to one space. Its meta line shows the length where
    // the typed entry says "written".
    EXPECT_EQ(rendered({walk, voiceEntry()}, QStringLiteral("en_US"), audioPaths, links),
              QStringLiteral(
                  "# March 2025\n"
                  "\n"
                  "## Walk\n"
                  "\n"
                  "*Monday, March 3, 2025, 2:05 PM \u00B7 written \u00B7 happy \u00B7 #walk #park*\n"
                  "\n"
                  "A walk in the park.\n"
                  "\n"
                  "<!-- id: 2025-03-03_140500_abcde -->\n"
                  "\n"
                  "## I slept well. Busy day ahead.\n"
                  "\n"
                  "*Wednesday, March 5, 2025, 8:30 AM \u00B7 1:23*\n"
                  "\n"
                  "> Slept well.\n"
                  "> Busy day ahead.\n"
                  "\n"
                  "I slept well.\n"
                  "\n"
                  "Busy day ahead.\n"
                  "\n"
                  "![](attachments/2025/2025-03-05%20I%20slept%20well.%20Busy%20day%20ahead/photo-1.jpg)\n"
                  "![](attachments/2025/2025-03-05%20I%20slept%20well.%20Busy%20day%20ahead/photo-2.heic)\n"
                  "\n"
                  "### Original transcript\n"
                  "\n"
                  "um so I slept well and uh busy day ahead\n"
                  "\n"
                  "[Audio](audio/2025/2025-03-05%20I%20slept%20well.%20Busy%20day%20ahead.m4a)\n"
                  "\n"
                  "<!-- id: 2025-03-05_083000_fghjk -->\n"));
}

TEST(JournalExporterMonthFileTest, AMonthWithoutEntriesIsItsHeadingAlone)
{
    // With no entries the blank line that would separate the heading from the first block is
    // absent too.
    EXPECT_EQ(rendered({}), QStringLiteral("# March 2025\n"));
    EXPECT_EQ(rendered({}, QStringLiteral("id_ID")), QStringLiteral("# Maret 2025\n"));
}

TEST(JournalExporterMonthFileTest, MetaLinesFollowTheLocaleAndEscapeTheirParts)
{
    // Each row changes a fresh typed entry and names the whole meta line expected. The locale
    // governs the date and the clock, while "written" stays the same even under id_ID.
    const struct {
        const char* localeId;
        std::function<void(Entry&)> change;
        QString expected;
    } cases[] = {
        {"en_US",
         [](Entry& e) {
             e.tags = {QStringLiteral("walk"), QStringLiteral("park")};
         },
         QStringLiteral("*Monday, March 3, 2025, 2:05 PM \u00B7 written \u00B7 #walk #park*")},
        {"en_GB",
         [](Entry& e) {
             e.tags = {QStringLiteral("walk"), QStringLiteral("park")};
         },
         QStringLiteral("*Monday, 3 March 2025, 14:05 \u00B7 written \u00B7 #walk #park*")},
        {"id_ID",
         [](Entry& e) {
             e.tags = {QStringLiteral("walk"), QStringLiteral("park")};
         },
         QStringLiteral("*Senin, 3 Maret 2025, 14:05 \u00B7 written \u00B7 #walk #park*")},
        {"en_US",
         [](Entry& e) {
             // A bare star would end the emphasis that surrounds the meta line, so stars in the
             // mood and in tags get a backslash.
             e.mood = QStringLiteral("happy*");
             e.tags = {QStringLiteral("a*b")};
         },
         QStringLiteral("*Monday, March 3, 2025, 2:05 PM \u00B7 written \u00B7 happy\\* \u00B7 #a\\*b*")},
        {"en_US",
         [](Entry& e) {
             e.source = EntrySource::voice;
             e.duration = 83;
             // A mood of nothing but white space counts as none and leaves no stray separator dot
             // behind.
             e.mood = QStringLiteral(" \n");
         },
         QStringLiteral("*Monday, March 3, 2025, 2:05 PM \u00B7 1:23*")},
        {"en_US", [](Entry& e) { e.duration = 4000; }, // typed: the length is not shown
         QStringLiteral("*Monday, March 3, 2025, 2:05 PM \u00B7 written*")},
        // User text cannot break the line or the emphasis around it.
        {"en_US",
         [](Entry& e) {
             // Each line break turns into one space, so two in a row give the two spaces in "low
             // # high". The # stays as it is, because it no longer starts a line.
             e.mood = QStringLiteral("low\n\n# high");
             // The carriage return and the line feed are replaced one by one, which gives two
             // spaces. The backslash is doubled, or it would escape the closing star right after
             // it.
             e.tags = {QStringLiteral("x\r\ny"), QStringLiteral("back\\")};
         },
         QStringLiteral(
             "*Monday, March 3, 2025, 2:05 PM \u00B7 written \u00B7 low  # high \u00B7 #x  y #back\\\\*")},
    };
    for (const auto& row : cases) {
        Entry entry = typedEntry();
        row.change(entry);
        const QStringList block = blockOf(entry, QString::fromLatin1(row.localeId));
        // Ends the test here if the block is too short, because the lines below index items 2 and
        // 3.
        ASSERT_GT(block.size(), 3);
        EXPECT_EQ(block[2], row.expected) << row.localeId;
        EXPECT_EQ(block[3], QString());
    }
}

TEST(JournalExporterMonthFileTest, HeadingsStayOnOneLine)
{
    // The Unicode line separator, the next-line control and the vertical tab count as line breaks
    // too. Runs are not collapsed in headings: a carriage return with a line feed leaves two
    // spaces.
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {QStringLiteral("Line one\nLine two"), QStringLiteral("## Line one Line two")},
        {QStringLiteral("Line one\r\nLine two"), QStringLiteral("## Line one  Line two")},
        {QStringLiteral("a\u2028b\u0085c\u000Bd"), QStringLiteral("## a b c d")},
        {QStringLiteral(" \n "), QStringLiteral("## A walk in the park.")}, // blank: the first words
    };
    for (const auto& row : cases) {
        Entry entry = typedEntry();
        entry.title = row.title;
        EXPECT_EQ(blockOf(entry).first(), row.expected);
    }
}

TEST(JournalExporterMonthFileTest, SummariesAreQuotedLineByLine)
{
    Entry entry = typedEntry();
    // The outer spaces go, and the paragraph separator U+2029 splits lines like a line feed. The
    // empty line inside keeps its quote mark, since a bare blank line would end the quote in
    // Markdown.
    entry.summary = QStringLiteral("  First\n\nThird\u2029Fourth  ");
    const QStringList block = blockOf(entry);
    EXPECT_EQ(block.mid(4, 5),
              (QStringList{QStringLiteral("> First"), QStringLiteral("> "), QStringLiteral("> Third"),
                           QStringLiteral("> Fourth"), QString()}));

    // A blank summary gives no quote at all, so the body moves up to item 4.
    entry.summary = QStringLiteral(" \n ");
    EXPECT_EQ(blockOf(entry).mid(4, 2), (QStringList{QStringLiteral("A walk in the park."), QString()}));
}

TEST(JournalExporterMonthFileTest, BodiesShowTheTextThenPhotosThenTheOriginalWhenItDiffers)
{
    const QHash<QString, QString> links{{typedEntry().id, QStringLiteral("attachments/2025/x")}};
    const QStringList images{QStringLiteral("![](attachments/2025/x/p.jpg)"), QString()};
    const QStringList idLines{QStringLiteral("<!-- id: 2025-03-03_140500_abcde -->"), QString()};
    // The order is shown text, photos, original, id. Tidied text wins unless it is missing or
    // blank, in which case the raw text takes its place. The original follows only if the two
    // differ after trimming and Unicode normalisation: U+00E9 equals e followed by U+0301, so that
    // row has no original section. Its heading says "text" for typed entries and "transcript" for
    // recordings.
    const struct {
        const char* name;
        std::optional<QString> tidy;
        QString raw;
        EntrySource source;
        QStringList body;
    } cases[] = {
        {"tidy equal to raw", QStringLiteral("Same."), QStringLiteral(" Same.\n"), EntrySource::text,
         QStringList{QStringLiteral("Same."), QString()} + images},
        {"equal in another normalisation form", QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301"),
         EntrySource::voice, QStringList{QStringLiteral("caf\u00E9"), QString()} + images},
        {"typed original", QStringLiteral("Tidy."), QStringLiteral("raw"), EntrySource::text,
         QStringList{QStringLiteral("Tidy."), QString()} + images +
             QStringList{QStringLiteral("### Original text"), QString(), QStringLiteral("raw"), QString()}},
        {"raw only", std::nullopt, QStringLiteral("raw\nlines"), EntrySource::voice,
         QStringList{QStringLiteral("raw"), QStringLiteral("lines"), QString()} + images},
        {"blank tidy", QStringLiteral(" \n"), QStringLiteral("raw"), EntrySource::voice,
         QStringList{QStringLiteral("raw"), QString()} + images},
        {"no text", std::nullopt, QStringLiteral(" "), EntrySource::voice, images},
    };
    for (const auto& row : cases) {
        Entry entry = typedEntry();
        entry.source = row.source;
        entry.transcript.tidy = row.tidy;
        entry.transcript.raw = row.raw;
        entry.attachments = {attachment(QStringLiteral("p.jpg"), QStringLiteral("image"))};
        EXPECT_EQ(blockOf(entry, QStringLiteral("en_US"), {}, links).mid(4), row.body + idLines) << row.name;
    }
}

TEST(JournalExporterMonthFileTest, OnlyEntriesWithExportedFilesLinkThem)
{
    Entry entry = voiceEntry();
    entry.summary.reset();
    const QStringList unlinked = blockOf(entry);
    // Image lines and plain links both contain "](", so an empty result rules out photos and audio
    // together, although this entry has photos.
    EXPECT_EQ(unlinked.filter(QStringLiteral("](")), QStringList());
    EXPECT_EQ(unlinked.mid(unlinked.size() - 2),
              (QStringList{QStringLiteral("<!-- id: ") + entry.id + " -->", QString()}));

    // Only the audio map is filled, so the photos still stay out. The path is taken from the map
    // rather than rebuilt: its date and title are not those of this entry of 5 March.
    const QStringList linked = blockOf(entry, QStringLiteral("en_US"),
                                       {{entry.id, QStringLiteral("audio/2025/2025-03-03 Walk.m4a")}}, {});
    EXPECT_EQ(linked.filter(QStringLiteral("](")),
              QStringList{QStringLiteral("[Audio](audio/2025/2025-03-03%20Walk.m4a)")});
}

} // namespace
} // namespace jg
