/*
 * Checks the reading of an exported journal, from single texts up to whole folders of HTML pages.
 * The first tests feed file names and header lines to the functions that find days, times and
 * titles. The later ones write an ExportTree, call read and compare the items, their media and the
 * problems reported for them. ZoneScope changes the time zone of the whole process for a block,
 * since pages carry local times without a zone. The last tests cover size limits, pages that give
 * no entry and references that point out of the export.
 */
#include "JournalCore/Import/AppleJournalImporter.h"

#include "JournalCore/Import/ImportText.h"
#include "support/ExportTree.h"
#include "support/ImportPrinters.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace jg::AppleJournalImporter {

// GoogleTest finds a printer through the namespace of the printed type, so this has to stand
// beside Day and not in the unnamed namespace below.
inline void PrintTo(const Day& day, std::ostream* stream)
{
    *stream << day.year << "-" << day.month << "-" << day.day;
}

// The minutes are not padded: five past nine in the evening prints as 21:5.
inline void PrintTo(const TimeOfDay& time, std::ostream* stream)
{
    *stream << time.hour << ":" << time.minute;
}

namespace {

using Kind = ImportProblem::Kind;
using test::ExportTree;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// An entry page as the export writes it.
QByteArray page(const char* header, const char* body, const char* extra = "")
{
    // The parts go in as raw markup, which lets tests pass tags, media and broken bytes. What is
    // given as extra stands between the header and the body text.
    return QByteArray(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Entry</title></head><body>") +
           "<div class=\"pageHeader\">" + header + "</div>" + extra + "<div class=\"bodyText\">" + body +
           "</div></body></html>";
}

ImportError readError(const QString& path)
{
    try {
        read(path);
    } catch (const ImportError& error) {
        return error;
    }
    // A missing throw is recorded as a failure, and some error has to be returned to let the
    // calling test go on.
    ADD_FAILURE() << "read did not throw for " << path.toStdString();
    return ImportError::notFound(path);
}

// Uses the zone stored in the item and not that of the process, which may have changed since the
// item was read.
QTime localTime(const ImportItem& item)
{
    return item.createdAt.toTimeZone(item.timeZone).time();
}

QString localDay(const ImportItem& item)
{
    return ImportText::day(item.createdAt, item.timeZone);
}

// The time zone of the process for one scope; Qt and the C library read TZ
// when asked for the system zone.
class ZoneScope {
public:
    // TZ belongs to the whole process, so two scopes must not overlap in any order but nested. The
    // destructor puts the old value back even when a failed ASSERT leaves the test early.
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            // The text is copied because setenv may overwrite what getenv pointed at.
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        // A variable that was not set is removed again. Setting it to an empty text would not be
        // the same, as an empty TZ stands for UTC while a missing one leaves the choice to the
        // system.
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

// MARK: - Text functions

TEST(AppleJournalImporterTest, FileNamesGiveDaysAndTitles)
{
    // The day has to open the name. 31 April passes here, since no calendar is consulted yet,
    // while month 13 does not. Underscores in a title become spaces, and a copy number such as "
    // (2)" is no title, though "(x2)" after a hyphen is.
    const struct {
        const char* name;
        std::optional<Day> day;
        std::optional<QString> title;
    } cases[] = {
        {"2024-08-28_Evening_walk.html", Day{2024, 8, 28}, text("Evening walk")},
        {"2024-08-30.html", Day{2024, 8, 30}, std::nullopt},
        {"2024-08-30 (2).html", Day{2024, 8, 30}, std::nullopt},
        {"2024-08-30 - (x2).htm", Day{2024, 8, 30}, text("(x2)")},
        {"2024-04-31_Late.html", Day{2024, 4, 31}, text("Late")},
        {"2024-13-01_x.html", std::nullopt, std::nullopt},
        {"Evening walk 2024-08-28.html", std::nullopt, std::nullopt},
        {"short.html", std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(parseFileName(text(row.name)), (FileNameParts{row.day, row.title})) << row.name;
    }
    // The digits need not be padded, but a year of five digits is refused, and the empty part of a
    // doubled hyphen is passed over.
    EXPECT_EQ(parseISODay(text("2024-8-5")), (Day{2024, 8, 5}));
    EXPECT_EQ(parseISODay(text("02024-08-05")), std::nullopt);
    EXPECT_EQ(parseISODay(text("2024--08-05")), (Day{2024, 8, 5}));
}

TEST(AppleJournalImporterTest, DaysFromHeaderTextsInFourLocales)
{
    // The month is found by name in English or Indonesian, in full or shortened, before or after
    // the day, and a date in digits is found within a longer text. The time behind a date does not
    // disturb it.
    const struct {
        const char* text;
        std::optional<Day> day;
    } cases[] = {
        {"Wednesday, 28 August 2024", Day{2024, 8, 28}},
        {"Monday, 4 March 2024 at 9:05 PM", Day{2024, 3, 4}},
        {"Monday, March 4, 2024", Day{2024, 3, 4}},
        {"Rabu, 28 Agustus 2024 pukul 19.30", Day{2024, 8, 28}},
        {"  Written 2024-02-29, a leap day ", Day{2024, 2, 29}},
        {"4 March 2024", Day{2024, 3, 4}},
        {"Tue, 5 Mar 2024", Day{2024, 3, 5}},
        // The stand-in for a free-text date detector.
        {"We met on Tuesday, 5 March 2024 after work", Day{2024, 3, 5}},
        {"Nothing dated here", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(dayFromText(text(row.text)), row.day) << row.text;
    }
}

TEST(AppleJournalImporterTest, TimesOfDayOnATwentyFourHourClock)
{
    // PM adds twelve except at twelve itself, so 9:05 PM is 21:05 and 12:15 p.m. stays 12:15,
    // while 12:15 AM becomes 0:15. A dot may stand for the colon. Impossible times such as 13:00
    // PM give nothing and are not corrected, and 1.2.30 is not taken for a time.
    const struct {
        const char* text;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"Monday, 4 March 2024 at 9:05 PM", TimeOfDay{21, 5}},
        {"Rabu, 28 Agustus 2024 pukul 19.30", TimeOfDay{19, 30}},
        {"12:15 AM", TimeOfDay{0, 15}},
        {"12:15 p.m.", TimeOfDay{12, 15}},
        {"7.05am", TimeOfDay{7, 5}},
        {"13:00 PM", std::nullopt},
        {"24:00", std::nullopt},
        {"9:75", std::nullopt},
        {"version 1.2.30", std::nullopt},
        {"no time", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(timeFromText(text(row.text)), row.time) << row.text;
    }
}

// MARK: - A realistic export

class AppleJournalExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.file("index.html", "<html><body><a href=\"Entries/2024-08-30.html\">x</a></body></html>");
        tree.file("Resources/IMG_0001.jpg", "jpeg");
        tree.file("Resources/IMG_0002.HEIC", "heic");
        tree.file("Resources/Thumbnails/IMG_0001_thumb.jpg", "thumb");
        tree.file("Resources/voice.m4a", "m4a");
        tree.file("Resources/second.m4a", "m4a");
        tree.file("Resources/clip.mov", "mov");
        tree.file("Resources/deep/Named.jpeg", "jpeg");
        // With an Entries folder present, pages elsewhere are left out, even one that is dated as
        // properly as this one.
        tree.file("Other/2024-01-01_Stray.html",
                  page("Monday, 1 January 2024", "<p>not an entry of this export</p>"));

        // An absolute file reference is allowed as long as it leads into the export.
        const QString heic = QStringLiteral("file://") + tree.path("Resources/IMG_0002.HEIC");
        // The three photos are referred to in different ways: with a query behind the name, by an
        // absolute file reference, and through a folder that does not exist with the extension in
        // other letters. The last can be found by its name alone.
        tree.file(
            "Entries/2024-08-28_Evening_walk.html",
            page("Wednesday, 28 August 2024",
                 "<p>Evening walk</p><p>We went out.</p><ul><li>river</li><li>bridge</li></ul><p>Home.</p>",
                 ("<div class=\"assetGrid\"><div class=\"gridItem assetType_photo\" id=\"P1\">"
                  "<img src=\"../Resources/IMG_0001.jpg?width=800\"></div>"
                  "<div class=\"gridItem assetType_photo\" id=\"P2\"><img src=\"" +
                  heic.toStdString() +
                  "\"></div><div class=\"gridItem assetType_photo\" id=\"P3\">"
                  "<img src=\"../Somewhere/else/named.JPEG\"></div></div>")
                     .c_str()));
        // The audio lies on the web and must not be taken from the file of the same name in
        // Resources. The image tag refers to a video, which is reported and not imported as a
        // photo.
        tree.file("Entries/2024-08-30.html",
                  page("Friday, 30 August 2024", "<p>Rain all day.</p>",
                       "<audio src=\"https://example.invalid/voice.m4a\"></audio><img "
                       "src=\"../Resources/clip.mov\">"));
        // Two sources in one audio element, of which an entry can keep one.
        tree.file("Entries/2024-08-30 (2).html", page("Friday, 30 August 2024", "<p>Second thoughts.</p>",
                                                      "<audio><source src=\"../Resources/voice.m4a\"><source "
                                                      "src=\"../Resources/second.m4a\"></audio>"));
        tree.file("Entries/march.html",
                  page("Monday, 4 March 2024 at 9:05 PM", "<h2>Planning</h2><p>A list.</p>"));
        tree.file("Entries/rabu.html",
                  page("Rabu, 28 Agustus 2024 pukul 19.30", "<p>Jalan sore di taman.</p>",
                       "<div class=\"title\">Jalan sore</div>"));
        // The bytes FF and FE cannot occur in UTF-8; the page has to be read nevertheless.
        tree.file("Entries/zz-bytes.html",
                  page("Wednesday, 28 August 2024 at 12:15 AM", "<p>bad \xFF\xFE bytes</p>"));
    }

    ExportTree tree;
};

TEST_F(AppleJournalExport, ReadsEveryEntryPageWithItsDayTimeTextAndMedia)
{
    const ImportContents contents = read(tree.path());
    EXPECT_EQ(contents.problems, QList<ImportProblem>{});
    // Seven pages besides the index were written, and the one in Other does not count. The items
    // come in the order of their file names, not of their dates: march.html follows the pages of
    // August.
    ASSERT_EQ(contents.items.size(), 6);
    const QList<ImportItem>& items = contents.items;

    const ImportItem& walk = items[0];
    EXPECT_EQ(localDay(walk), text("2024-08-28"));
    // A page without a time of day is placed at noon.
    EXPECT_EQ(localTime(walk), QTime(12, 0));
    EXPECT_EQ(walk.title, text("Evening walk"));
    // The first paragraph repeats the title and is left out of the body. Items of a list turn into
    // lines with a hyphen, and blocks are set apart by an empty line.
    EXPECT_EQ(walk.body, text("We went out.\n\n- river\n- bridge\n\nHome."));
    // The identifiers come from the id of the grid item; the audio below has none and goes by its
    // file name.
    EXPECT_EQ(walk.photos, (QList<ImportMedia>{{text("P1"), tree.path("Resources/IMG_0001.jpg")},
                                               {text("P2"), tree.path("Resources/IMG_0002.HEIC")},
                                               {text("P3"), tree.path("Resources/deep/Named.jpeg")}}));
    EXPECT_EQ(walk.problems, QList<ImportProblem>{});
    EXPECT_TRUE(walk.key.startsWith(text("applejournal:2024-08-28:"))) << walk.key.toStdString();

    // " (2)" sorts before ".html": the copy is the day's first page.
    const ImportItem& second = items[1];
    EXPECT_EQ(second.title, std::nullopt);
    EXPECT_EQ(localTime(second), QTime(12, 0));
    EXPECT_EQ(second.audio, (ImportMedia{text("voice.m4a"), tree.path("Resources/voice.m4a")}));
    // The "1" is the number of recordings left out, not the number found.
    EXPECT_EQ(second.problems, (QList<ImportProblem>{{Kind::extraAudio, second.label, text("1")}}));

    const ImportItem& rain = items[2];
    EXPECT_EQ(rain.title, std::nullopt);
    // This is the second untimed page of 30 August, so it is moved one minute on to keep its place
    // behind the first.
    EXPECT_EQ(localTime(rain), QTime(12, 1));
    EXPECT_EQ(rain.audio, std::nullopt);
    EXPECT_EQ(rain.photos, QList<ImportMedia>{});
    // Recordings on the web are not fetched, so the page is reported as lacking one, by file name.
    // The video is counted by its type.
    EXPECT_EQ(rain.problems,
              (QList<ImportProblem>{{Kind::missingAudio, rain.label, text("voice.m4a")},
                                    ImportProblem::unsupported(1, text("video"), rain.label)}));

    const ImportItem& march = items[3];
    EXPECT_EQ(localDay(march), text("2024-03-04"));
    EXPECT_EQ(localTime(march), QTime(21, 5));
    // The file name march.html holds no title, so the heading supplies it and does not appear
    // again in the body.
    EXPECT_EQ(march.title, text("Planning"));
    EXPECT_EQ(march.body, text("A list."));

    const ImportItem& rabu = items[4];
    EXPECT_EQ(localDay(rabu), text("2024-08-28"));
    EXPECT_EQ(localTime(rabu), QTime(19, 30));
    EXPECT_EQ(rabu.title, text("Jalan sore"));

    const ImportItem& bytes = items[5];
    EXPECT_EQ(localTime(bytes), QTime(0, 15));
    // Each of the two broken bytes becomes one replacement character, and the text around them is
    // kept.
    EXPECT_EQ(bytes.body, text("bad \uFFFD\uFFFD bytes"));
    EXPECT_EQ(bytes.timeZone, QTimeZone::systemTimeZone());
}

TEST_F(AppleJournalExport, KeysAndDaysHoldAcrossTimeZonesAndReadings)
{
    const ImportContents first = read(tree.path());
    // Two readings of an unchanged export have to agree in full, down to the keys and the order.
    EXPECT_EQ(read(tree.path()), first);
    QList<ImportContents> zoned;
    for (const char* zone : {"Asia/Jakarta", "America/New_York"}) {
        // The scope ends with each pass of the loop, so the second zone does not start from the
        // first.
        const ZoneScope scope(zone);
        zoned.append(read(tree.path()));
        ASSERT_EQ(zoned.last().items.size(), first.items.size());
        EXPECT_EQ(zoned.last().items[0].timeZone.id(), QByteArray(zone));
    }
    for (qsizetype i = 0; i < first.items.size(); ++i) {
        // Noon on 28 August is 05:00 UTC in Jakarta and 16:00 UTC in New York. The instants differ
        // by eleven hours, so a key made from them would change with the machine; it has to rest
        // on what the page says.
        EXPECT_EQ(zoned[0].items[i].key, zoned[1].items[i].key);
        EXPECT_EQ(localDay(zoned[0].items[i]), localDay(zoned[1].items[i]));
        EXPECT_EQ(localTime(zoned[0].items[i]), localTime(zoned[1].items[i]));
    }
}

TEST_F(AppleJournalExport, WithoutAnEntriesFolderEveryPageButTheIndexIsRead)
{
    ExportTree loose;
    loose.file("index.html", "<p>index</p>");
    loose.file("a/2024-01-01.html", page("", "<p>one</p>"));
    // The extension is accepted in capitals too. The header is empty on these pages, so the day
    // comes from the file name.
    loose.file("b/2024-01-02.HTM", page("", "<p>two</p>"));
    const ImportContents contents = read(loose.path());
    ASSERT_EQ(contents.items.size(), 2);
    EXPECT_EQ(contents.items[1].body, text("two"));

    ExportTree indexOnly;
    // The index carries a date and a text like an entry, which shows that it is left out for its
    // name and not for lack of content.
    indexOnly.file("index.html", page("Monday, 1 January 2024", "<p>index</p>"));
    EXPECT_EQ(readError(indexOnly.path()), ImportError::noEntries(ImportFormat::appleJournal));
    EXPECT_EQ(
        ImportError::noEntries(ImportFormat::appleJournal).errorDescription(),
        text("No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries "
             "folder inside."));
    EXPECT_EQ(readError(tree.path("Resources/voice.m4a")), ImportError::unsupportedFile(text("voice.m4a")));
}

TEST_F(AppleJournalExport, AChosenPageIsItsOwnExportAndReachesNoFileAboveIt)
{
    const ImportContents contents = read(tree.path("Entries/2024-08-30 (2).html"));
    ASSERT_EQ(contents.items.size(), 1);
    const ImportItem& item = contents.items[0];
    // With one page chosen, ../Resources lies outside the export, so the recording is missing
    // although the file exists. The second source is still counted as extra.
    EXPECT_EQ(item.audio, std::nullopt);
    EXPECT_EQ(item.problems, (QList<ImportProblem>{{Kind::missingAudio, item.label, text("voice.m4a")},
                                                   {Kind::extraAudio, item.label, text("1")}}));
}

// MARK: - Pages of one day, problems and keys

TEST(AppleJournalImporterTest, UntimedPagesOfADaySpreadOverNoon)
{
    ExportTree tree;
    for (int i = 1; i <= 61; ++i) {
        // The numbers are padded to three digits because pages are ordered by name; without that
        // p10 would come before p2.
        tree.file(
            QStringLiteral("Entries/p%1.html").arg(i, 3, 10, QLatin1Char('0')),
            page("Sunday, 1 September 2024", QStringLiteral("<p>page %1</p>").arg(i).toUtf8().constData()));
    }
    const QList<ImportItem> items = read(tree.path()).items;
    ASSERT_EQ(items.size(), 61);
    EXPECT_EQ(localTime(items[0]), QTime(12, 0, 0));
    EXPECT_EQ(localTime(items[1]), QTime(12, 1, 0));
    EXPECT_EQ(localTime(items[2]), QTime(12, 2, 0));
    // The first sixty pages take the minutes from 12:00 to 12:59. The next goes on in seconds, at
    // 12:59:01, which keeps the order without leaving the hour.
    EXPECT_EQ(localTime(items[59]), QTime(12, 59, 0));
    EXPECT_EQ(localTime(items[60]), QTime(12, 59, 1));
}

// A page dated in an hour the importing machine's clocks skip was once
// dropped as "bad date": a skipped time moves forward by the gap, as a
// calendar moves it, and a time the clocks pass twice is the earlier one.
TEST(AppleJournalImporterTest, TimesTheZoneSkipsOrRepeatsStillDateTheirPages)
{
    // At 2:30 on 10 March New York skips from 2:00 to 3:00, so the time is counted with the old
    // offset of five hours, 07:30 UTC, which the clocks there show as 3:30. On 3 November 1:30
    // comes twice, at 05:30 and 06:30 UTC, and the earlier is taken. Berlin changes on other days,
    // so 10 March is an ordinary day there.
    const struct {
        const char* zone;
        const char* header;
        const char* instant;
        QTime local;
    } cases[] = {
        {"America/New_York", "Sunday, 10 March 2024 at 2:30 AM", "2024-03-10T07:30:00Z", QTime(3, 30)},
        {"America/New_York", "Sunday, 3 November 2024 at 1:30 AM", "2024-11-03T05:30:00Z", QTime(1, 30)},
        {"America/New_York", "Sunday, 10 March 2024 at 1:59 AM", "2024-03-10T06:59:00Z", QTime(1, 59)},
        {"Europe/Berlin", "Sunday, 10 March 2024 at 2:30 AM", "2024-03-10T01:30:00Z", QTime(2, 30)},
        {"Europe/Berlin", "Sunday, 31 March 2024 at 2:30 AM", "2024-03-31T01:30:00Z", QTime(3, 30)},
        {"Europe/Berlin", "Sunday, 27 October 2024 at 2:30 AM", "2024-10-27T00:30:00Z", QTime(2, 30)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.header);
        const ZoneScope scope(row.zone);
        ExportTree tree;
        tree.file("Entries/page.html", page(row.header, "<p>Up early</p>"));
        const ImportContents contents = read(tree.path());
        EXPECT_TRUE(contents.problems.isEmpty());
        ASSERT_EQ(contents.items.size(), 1);
        // QDateTime compares instants, so the zone of the expected value does not matter; the line
        // below checks the time on the clock.
        EXPECT_EQ(contents.items[0].createdAt, QDateTime::fromString(text(row.instant), Qt::ISODate));
        EXPECT_EQ(localTime(contents.items[0]), row.local);
    }
}

// Each paragraph, attachment and page an import holds costs memory well
// beyond its bytes: a small archive of one page of "<p>x</p>" repeated, or
// of many large pages, is refused with a reason rather than read.
TEST(AppleJournalImporterTest, RefusesExportsPastTheirLimits)
{
    // The limits are set low so that a few small pages can pass them.
    ImportArchive::Limits limits;
    limits.maxEntries = 3;
    limits.maxTotalPageBytes = 1024 * 1024;
    limits.maxPageParts = 1000;
    // None of these files exists. The references count as attachments before anything is looked
    // up.
    const auto images = [](int count) {
        QByteArray markup;
        for (int i = 0; i < count; ++i) {
            markup += "<img src=\"" + QByteArray::number(i) + ".jpg\">";
        }
        return markup;
    };
    // One such page of 600 KB is within the limit of 1024 KB and two together come to about 1200
    // KB, so it is the sum that is refused.
    const QByteArray large = QByteArray("<p>") + QByteArray(600 * 1024, 'x') + "</p>";
    const struct {
        QList<std::pair<const char*, QByteArray>> pages;
        // An empty text means that the export is read. The first row holds exactly 1000 paragraphs
        // and passes, the second has 1001 and does not, so the limit itself is still allowed.
        const char* refusal;
    } cases[] = {
        {{{"Entries/2024-01-01.html", page("", QByteArray("<p>x</p>").repeated(1000).constData())}}, ""},
        {{{"Entries/2024-01-01.html", page("", QByteArray("<p>x</p>").repeated(1001).constData())}},
         "2024-01-01.html holds more than 1000 paragraphs"},
        {{{"Entries/2024-01-01.html", page("", images(1001).constData())}},
         "2024-01-01.html holds more than 1000 attachments"},
        {{{"Entries/2024-01-01.html", page("", QByteArray("<div>").repeated(1001).constData())}},
         "2024-01-01.html nests elements more than 1000 deep"},
        {{{"Entries/2024-01-01.html", page("", large.constData())},
          {"Entries/2024-01-02.html", page("", large.constData())}},
         "its pages come to more than 1 MB"},
        {{{"Entries/2024-01-01.html", page("", "<p>1</p>")},
          {"Entries/2024-01-02.html", page("", "<p>2</p>")},
          {"Entries/2024-01-03.html", page("", "<p>3</p>")},
          {"Entries/2024-01-04.html", page("", "<p>4</p>")}},
         "it holds more than 3 entries"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.refusal);
        ExportTree tree;
        for (const auto& [name, contents] : row.pages) {
            tree.file(text(name), contents);
        }
        QString refusal;
        try {
            read(tree.path(), limits);
        } catch (const ImportError& error) {
            EXPECT_EQ(error.code(), ImportError::Code::unreadable);
            refusal = error.errorDescription();
        }
        // When read throws nothing, refusal stays empty, which is what the row with an empty text
        // expects.
        EXPECT_EQ(refusal, *row.refusal ? "The export could not be read: " + text(row.refusal) : QString());
    }
}

TEST(AppleJournalImporterTest, ReportsPagesThatCannotBecomeEntries)
{
    ExportTree tree;
    // The file name gives 31 April as a day, and it fails when it has to become a real date, hence
    // "bad date" and not "no date".
    tree.file("Entries/2024-04-31_Late.html", page("", "<p>no such day</p>"));
    // There is a date but no text, and the one image cannot be found, so nothing is left to make
    // an entry of.
    tree.file("Entries/2024-05-01.html", page("", "", "<img src=\"missing.jpg\">"));
    tree.file("Entries/2024-05-02.html", page("", "<p>same</p>"));
    // Same day, same text and no title in either name, so both pages would get the same key; the
    // number added to the second keeps them apart.
    tree.file("Entries/2024-05-02_.html", page("", "<p>same</p>"));
    tree.file("Entries/undated.html", page("someday", "<p>text</p>"));
    // A page without any text or media appears neither among the items nor among the problems.
    tree.file("Entries/blank.html", "<html><head><title></title></head><body>  </body></html>");
    tree.file("Entries/zz-huge.html");
    QFile huge(tree.path("Entries/zz-huge.html"));
    // Resizing extends the file without writing 64 MB of content, and one byte over the limit is
    // enough.
    ASSERT_TRUE(huge.resize(maxPageBytes + 1));

    const ImportContents contents = read(tree.path());
    EXPECT_EQ(contents.problems, (QList<ImportProblem>{
                                     {Kind::unreadableEntry, text("2024-04-31_Late.html"), text("bad date")},
                                     {Kind::emptyEntry, text("2024-05-01"), QString()},
                                     {Kind::unreadableEntry, text("undated.html"), text("no date")},
                                     {Kind::unreadableEntry, text("zz-huge.html"), text("larger than 64 MB")},
                                 }));
    // The test stops here when the count is wrong, as the next line reads both items.
    ASSERT_EQ(contents.items.size(), 2);
    EXPECT_EQ(contents.items[1].key, contents.items[0].key + QStringLiteral("#2"));
}

TEST(AppleJournalImporterTest, MediaNeverResolveOutsideTheExport)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.jpg")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    // Closing writes the buffered content out before the locator looks at the file.
    secret.close();

    ExportTree tree;
    tree.file("Entries/photo.jpg", "inside");
    // The link has an ordinary name inside the export while its target lies outside, so finding it
    // by name must not be enough.
    tree.link("Entries/out.jpg", secret.fileName());
    tree.file("Entries/passwd.jpg", "inside passwd");
    MediaLocator locator(tree.path("Entries"));
    const QString pagePath = tree.path("Entries/2024-01-01.html");
    // Fragments are cut off and letter case is ignored. A reference that climbs out is looked up
    // by its file name within the export: "../../../../etc/passwd.jpg" gives the passwd.jpg inside
    // it, while "../../../../etc/passwd" finds no such name and gives nothing.
    const struct {
        QString reference;
        std::optional<QString> file;
    } cases[] = {
        {text("photo.jpg#top"), tree.path("Entries/photo.jpg")},
        {text("./Photo.JPG"), tree.path("Entries/photo.jpg")},
        {text("../../../../etc/passwd"), std::nullopt},
        {text("/etc/hosts"), std::nullopt},
        {text("..%2F..%2Fetc%2Fpasswd"), std::nullopt},
        {text("../../../../etc/passwd.jpg"), tree.path("Entries/passwd.jpg")},
        {text("out.jpg"), std::nullopt},
        {QStringLiteral("file://") + secret.fileName(), std::nullopt},
        {QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/secret.jpg"),
         std::nullopt},
        {text("https://example.invalid/photo.jpg"), std::nullopt},
        {text("?only=query"), std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(locator.resolve(row.reference, pagePath), row.file) << row.reference.toStdString();
    }
}

} // namespace
} // namespace jg::AppleJournalImporter
