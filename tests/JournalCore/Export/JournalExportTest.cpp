/*
 * Runs whole exports from small test libraries and compares what they leave on disk with exact
 * values. The first tests fill a library, export it with a fixed time, zone and locale, and check
 * a snapshot of the destination, its manifest and the report. The later ones disturb an export, by
 * a stop request, a failing file step or a kill, and compare the folder with a snapshot taken
 * before. The last two tests work as a pair: one starts the other as a child process, hands it the
 * folders through the environment, and then examines the half-swapped destination.
 */
#include "JournalCore/Export/JournalExport.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Export/ExportInstallation.h"
#include "JournalCore/Export/JournalExporter.h"
#include "JournalCore/Support/CrashPoint.h"
#include "JournalCore/Support/JournalError.h"
#include "support/CaughtError.h"
#include "support/ChildTestRun.h"
#include "support/EntryStoreFixtures.h"
#include "support/ExportTestLibrary.h"
#include "support/QtPrinters.h"

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace jg {
namespace {

using test::ExportTestLibrary;
using test::pathsOf;
using test::snapshot;
using test::Tree;

// Jakarta is seven hours ahead of UTC all year, so an instant from 17:00 UTC on belongs to the
// next local day.
const QTimeZone jakarta("Asia/Jakarta");
const QTimeZone utc = QTimeZone::utc();
const QString enUS = QStringLiteral("en_US");
// 17:00 in Jakarta.
const QDateTime exportTime(QDate(2025, 5, 1), QTime(10, 0), utc);

QDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    // Takes the UTC time, not the time the export shows: hour 2 appears as 9:00 AM in Jakarta, and
    // 23:30 on 31 March as 6:30 on 1 April.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), utc);
}

QStringList manifestItems(const QString& folder)
{
    const QByteArray bytes = EntryStoreFixtures::readFile(folder + u'/' + JournalExporter::manifestFileName);
    // The items come back in the order the manifest holds them, so the comparisons below also
    // check its sorting: digits, then capitals, then small letters.
    return JSONCoding::decode<JournalExporter::Manifest>(bytes).items;
}

QStringList lines(const QByteArray& bytes)
{
    // Empty parts are kept, so a blank line has an index of its own and a final line break gives
    // an empty last element.
    return QString::fromUtf8(bytes).split(u'\n');
}

QStringList stagingFolders(const QString& folder)
{
    // Hidden is needed because staging names begin with a dot. The manifest's name starts alike
    // but has no dash after "export", so it does not match.
    return QDir(folder).entryList({ExportInstallation::stagingPrefix + u'*'},
                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The sum of the files the export counts: everything but the manifest.
qint64 countedBytes(const Tree& tree)
{
    qint64 bytes = 0;
    for (const auto& [path, content] : tree) {
        // A snapshot marks a folder with a short text in place of content, which would otherwise
        // add eight bytes to the sum for each folder.
        if (content != "<folder>" && path != JournalExporter::manifestFileName) {
            bytes += content.size();
        }
    }
    return bytes;
}

JournalExport::Report exportTo(ExportTestLibrary& library, const QString& folder,
                               ExportLayout layout = ExportLayout::perEntry, bool includeAudio = true,
                               bool includeAttachments = true, const QTimeZone& zone = jakarta,
                               const FileSystemCalls& calls = FileSystemCalls::posix())
{
    // The two empty arguments stand for the progress callback and the stop token; tests that need
    // either call exportJournal themselves. The file system calls come last, so that a test can
    // make chosen steps fail.
    return JournalExport::exportJournal(library.store(), folder, layout, includeAudio, includeAttachments,
                                        enUS, zone, exportTime, {}, {}, calls);
}

// A typed entry, a voice entry with its audio, and a voice entry without
// audio whose second photo is gone. The third is 23:30 UTC on 31 March,
// already 1 April in Jakarta.
void addThreeEntries(ExportTestLibrary& library)
{
    library.addTyped(QStringLiteral("2025-03-03_090000_aaaaa"), at(2025, 3, 3, 2), QStringLiteral("Walk"),
                     QStringLiteral("A walk in the park."));
    library.addVoice(QStringLiteral("2025-03-05_200000_bbbbb"), at(2025, 3, 5, 13),
                     QStringLiteral("Evening thoughts"), QByteArray("AAC audio bytes"));
    // This entry has neither audio bytes nor an audio record, so it does not count as missing its
    // audio. That differs from a record whose file is gone, which does count.
    library.addVoice(QStringLiteral("2025-04-01_063000_ccccc"), at(2025, 3, 31, 23, 30),
                     QStringLiteral("Market"), std::nullopt, QString(), false);
    library.addPhotos(QStringLiteral("2025-04-01_063000_ccccc"),
                      {QStringLiteral("photo-1.jpg"), QStringLiteral("photo-2.jpg")},
                      {QStringLiteral("photo-1.jpg")});
}

TEST(JournalExport, writesThreeEntriesOneFilePerEntry)
{
    ExportTestLibrary library;
    addThreeEntries(library);
    const QString out = library.outFolder();
    std::vector<JournalExport::Progress> progress;
    const JournalExport::Report report = JournalExport::exportJournal(
        library.store(), out, ExportLayout::perEntry, true, true, enUS, jakarta, exportTime,
        [&](const JournalExport::Progress& value) { progress.push_back(value); });

    const Tree tree = snapshot(out);
    // In this layout the photos lie inside the year folder, next to the entry files, while audio
    // has a top folder of its own. File names use the date in the export zone, so Market is dated
    // 1 April although its instant is still in March in UTC.
    EXPECT_EQ(
        pathsOf(tree),
        (QStringList{".journal-glimm-export.json", "2025", "2025/2025-03-03 Walk.md",
                     "2025/2025-03-05 Evening thoughts.md", "2025/2025-04-01 Market.md", "2025/attachments",
                     "2025/attachments/2025-04-01 Market", "2025/attachments/2025-04-01 Market/photo-1.jpg",
                     "README.md", "audio", "audio/2025", "audio/2025/2025-03-05 Evening thoughts.m4a"}));
    EXPECT_EQ(tree.at("audio/2025/2025-03-05 Evening thoughts.m4a"), "AAC audio bytes");
    // The manifest lists top-level names only and leaves itself out. A later export reads this
    // list to know which items it may replace or remove.
    EXPECT_EQ(manifestItems(out), (QStringList{"2025", "README.md", "audio"}));

    const QStringList market = lines(tree.at("2025/2025-04-01 Market.md"));
    // The space in the folder name is percent-encoded, because a bare space would end the link
    // target in Markdown.
    EXPECT_TRUE(market.contains("![](attachments/2025-04-01%20Market/photo-1.jpg)"));
    EXPECT_FALSE(QString::fromUtf8(tree.at("2025/2025-04-01 Market.md")).contains("photo-2"));

    EXPECT_EQ(
        lines(tree.at("README.md")),
        (QStringList{
            "# Journal Glimm export", "", "- Exported: 2025-05-01 17:00 +07:00",
            "- Entries: 3 (1 typed, without audio)",
            "- Layout: one file per entry (`YYYY/YYYY-MM-DD Title.md`)", "- Range: 2025-03-03 to 2025-04-01",
            "- Audio: 1 file in `audio/`, named like the entries",
            "- Photos: 1 file in `YYYY/attachments/<entry file name>/`, linked from each entry (1 not on "
            "this computer)",
            "",
            "Each file starts with YAML front matter (id, title, date, duration, source, client when "
            "known, language, tags, mood, summary, attachments when there are photos), then the tidied "
            "text, the entry's photos, and the original transcript (for typed entries, the text as typed).",
            "", "Deleted entries are not included. Exporting again to this folder replaces these files.",
            ""}));

    // Six files are three entries, the README, one audio file and one photo; the manifest counts
    // neither as a file nor in the bytes. Fields not set here are expected to keep their defaults.
    JournalExport::Report expected;
    expected.folder = out;
    expected.layout = ExportLayout::perEntry;
    expected.entries = 3;
    expected.files = 6;
    expected.audioFiles = 1;
    expected.attachmentFiles = 1;
    expected.missingAttachments = 1;
    expected.bytes = countedBytes(tree);
    EXPECT_EQ(report, expected);
    // One report comes before the first entry and one after each entry, so three entries give four
    // reports.
    EXPECT_EQ(progress, (std::vector<JournalExport::Progress>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(JournalExport, writesThreeEntriesOneFilePerMonth)
{
    ExportTestLibrary library;
    addThreeEntries(library);
    const QString out = library.outFolder();
    const JournalExport::Report report = exportTo(library, out, ExportLayout::perMonth);

    const Tree tree = snapshot(out);
    // Month files sit at the top of the folder, so the photos do too, sorted by year below
    // "attachments". The order of the two levels is thus the reverse of the per-entry layout,
    // where "attachments" is inside the year.
    EXPECT_EQ(pathsOf(tree),
              (QStringList{".journal-glimm-export.json", "2025-03.md", "2025-04.md", "README.md",
                           "attachments", "attachments/2025", "attachments/2025/2025-04-01 Market",
                           "attachments/2025/2025-04-01 Market/photo-1.jpg", "audio", "audio/2025",
                           "audio/2025/2025-03-05 Evening thoughts.m4a"}));
    EXPECT_EQ(manifestItems(out),
              (QStringList{"2025-03.md", "2025-04.md", "README.md", "attachments", "audio"}));
    // The whole text is compared, which fixes the order of the sections, the blank lines and the
    // id comment. Times are shown in the export zone: 02:00 UTC reads 9:00 AM and 13:00 UTC reads
    // 8:00 PM. The typed entry says "written" where the voice entry gives its length, and it has
    // no transcript section.
    EXPECT_EQ(QString::fromUtf8(tree.at("2025-03.md")),
              QStringLiteral("# March 2025\n"
                             "\n"
                             "## Walk\n"
                             "\n"
                             "*Monday, March 3, 2025, 9:00 AM · written*\n"
                             "\n"
                             "A walk in the park.\n"
                             "\n"
                             "<!-- id: 2025-03-03_090000_aaaaa -->\n"
                             "\n"
                             "## Evening thoughts\n"
                             "\n"
                             "*Wednesday, March 5, 2025, 8:00 PM · 1:23*\n"
                             "\n"
                             "I went out.\n"
                             "\n"
                             "### Original transcript\n"
                             "\n"
                             "so I went out\n"
                             "\n"
                             "[Audio](audio/2025/2025-03-05%20Evening%20thoughts.m4a)\n"
                             "\n"
                             "<!-- id: 2025-03-05_200000_bbbbb -->\n"));
    EXPECT_TRUE(
        lines(tree.at("2025-04.md")).contains("![](attachments/2025/2025-04-01%20Market/photo-1.jpg)"));
    // Positions count from the title at 0: the layout is at 4, the range at 5, audio at 6, photos
    // at 7, and the description follows a blank line at 9.
    const QStringList readme = lines(tree.at("README.md"));
    EXPECT_EQ(readme.at(4), "- Layout: one file per month (`YYYY-MM.md`, oldest entry first)");
    EXPECT_EQ(readme.at(7),
              "- Photos: 1 file in `attachments/YYYY/<entry name>/`, linked from the month files (1 not on "
              "this computer)");
    EXPECT_EQ(readme.at(9),
              "Each entry is a `##` section with its date, length (\"written\" for typed entries), mood and "
              "tags, the summary as a quote, the tidied text, its photos, and the original transcript (for "
              "typed entries, the text as typed).");
    // Five files: two month files, the README, one audio file and one photo.
    EXPECT_EQ(report.files, 5);
    EXPECT_EQ(report.bytes, countedBytes(tree));
}

TEST(JournalExport, exportsAnEmptyLibraryAsAReadmeAlone)
{
    ExportTestLibrary library;
    std::vector<JournalExport::Progress> progress;
    const JournalExport::Report report = JournalExport::exportJournal(
        library.store(), library.outFolder(), ExportLayout::perEntry, true, true, enUS, jakarta, exportTime,
        [&](const JournalExport::Progress& value) { progress.push_back(value); });

    EXPECT_EQ(report.entries, 0);
    EXPECT_EQ(report.files, 1);
    EXPECT_EQ(manifestItems(library.outFolder()), QStringList{"README.md"});
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0], (JournalExport::Progress{0, 0}));
    // With no entries the fraction is 1, not zero divided by zero, so an empty export reads as
    // complete from its single report.
    EXPECT_EQ(progress[0].fraction(), 1.0);
    const QStringList readme = lines(EntryStoreFixtures::readFile(library.outFolder() + "/README.md"));
    // An empty library has no range line, so the audio line moves up from position 6 to 5. The
    // blank at 6 then shows that no photo line was written.
    EXPECT_EQ(readme.mid(3, 3),
              (QStringList{"- Entries: 0", "- Layout: one file per entry (`YYYY/YYYY-MM-DD Title.md`)",
                           "- Audio: 0 files in `audio/`, named like the entries"}));
    EXPECT_EQ(readme.at(6), "");

    const JournalExport::Report withoutAudio =
        exportTo(library, library.path("second"), ExportLayout::perEntry, false);
    EXPECT_EQ(lines(EntryStoreFixtures::readFile(library.path("second/README.md"))).at(5),
              "- Audio: not included");
    EXPECT_EQ(withoutAudio.files, 1);
}

TEST(JournalExport, findsAudioByRecordOrDefaultNameAndCountsWhatIsGone)
{
    ExportTestLibrary library;
    // No extension: copied as .m4a. No record but "audio.m4a" present: copied.
    // A record whose file is gone: missing. Typed entries are never missing.
    library.addVoice(QStringLiteral("2025-03-01_080000_aaaaa"), at(2025, 3, 1, 1), QStringLiteral("Bare"),
                     QByteArray("bare"), QStringLiteral("recording"));
    library.addVoice(QStringLiteral("2025-03-02_080000_bbbbb"), at(2025, 3, 2, 1),
                     QStringLiteral("Unrecorded"), QByteArray("found"), QStringLiteral("audio.m4a"), false);
    library.addVoice(QStringLiteral("2025-03-03_080000_ccccc"), at(2025, 3, 3, 1), QStringLiteral("Gone"),
                     std::nullopt);
    library.addTyped(QStringLiteral("2025-03-04_080000_ddddd"), at(2025, 3, 4, 1), QStringLiteral("Typed"),
                     QStringLiteral("text"));
    const JournalExport::Report report = exportTo(library, library.outFolder());

    EXPECT_EQ(QDir(library.path("out/audio/2025")).entryList(QDir::Files),
              (QStringList{"2025-03-01 Bare.m4a", "2025-03-02 Unrecorded.m4a"}));
    // The four entries split into two copied files, one recorded file that is gone, and a typed
    // entry that counts as neither.
    EXPECT_EQ(report.audioFiles, 2);
    EXPECT_EQ(report.missingAudio, 1);
    EXPECT_EQ(lines(EntryStoreFixtures::readFile(library.path("out/README.md"))).at(6),
              "- Audio: 2 files in `audio/`, named like the entries (1 not on this computer)");
}

TEST(JournalExport, countsUnusablePhotoNamesAsMissingAndLeavesPhotosOutWhenAsked)
{
    ExportTestLibrary library;
    const QString id = QStringLiteral("2025-03-01_080000_aaaaa");
    library.addTyped(id, at(2025, 3, 1, 1), QStringLiteral("Photos"), QStringLiteral("text"));
    library.addPhotos(id,
                      {QStringLiteral("good.jpg"), QStringLiteral("a..b.jpg"), QStringLiteral(".hidden.jpg"),
                       QStringLiteral("with space.jpg"), QStringLiteral("caf\u00e9.jpg"), QString(129, u'x'),
                       QStringLiteral("../escape.jpg"), QStringLiteral("link.jpg")},
                      {QStringLiteral("good.jpg")});
    // Files under the unusable names sit beside the entry's photos, and a
    // valid name is a link to a file elsewhere on the machine.
    EntryStoreFixtures::writeFile(library.store().attachmentsFolderURL(id) + "/with space.jpg", "x");
    EntryStoreFixtures::writeFile(library.path("elsewhere.txt"), "not the journal's");
    // The link's name would be acceptable; what rules it out is that it leads outside the journal,
    // and following it would copy a foreign file into the export.
    ASSERT_TRUE(
        QFile::link(library.path("elsewhere.txt"), library.store().attachmentsFolderURL(id) + "/link.jpg"));

    // Of the eight listed names only good.jpg is copied, which leaves seven missing. Two of the
    // seven, "with space.jpg" and the link, do have something on disk, so being present is not
    // enough to be exported.
    const JournalExport::Report report = exportTo(library, library.outFolder());
    EXPECT_EQ(report.attachmentFiles, 1);
    EXPECT_EQ(report.missingAttachments, 7);
    const QString entryFile =
        QString::fromUtf8(EntryStoreFixtures::readFile(library.path("out/2025/2025-03-01 Photos.md")));
    EXPECT_TRUE(entryFile.contains("![](attachments/2025-03-01%20Photos/good.jpg)"));
    EXPECT_FALSE(entryFile.contains("space"));
    EXPECT_FALSE(entryFile.contains("link.jpg"));

    // Photos left out on request are not missing: the same entry that gave seven before now gives
    // 0, and neither the entry nor the README mentions photos.
    const JournalExport::Report without =
        exportTo(library, library.path("plain"), ExportLayout::perEntry, true, false);
    EXPECT_EQ(without.attachmentFiles, 0);
    EXPECT_EQ(without.missingAttachments, 0);
    EXPECT_FALSE(QFile::exists(library.path("plain/2025/attachments")));
    const QString plainFile =
        QString::fromUtf8(EntryStoreFixtures::readFile(library.path("plain/2025/2025-03-01 Photos.md")));
    EXPECT_FALSE(plainFile.contains("good.jpg"));
    EXPECT_FALSE(QString::fromUtf8(EntryStoreFixtures::readFile(library.path("plain/README.md")))
                     .contains("- Photos"));
}

TEST(JournalExport, ordersEqualInstantsByIdAndGroupsMonthsInTheExportZone)
{
    ExportTestLibrary library;
    const QTimeZone asuncion("America/Asuncion");
    // Asunción skipped from midnight to 01:00 on 1 October 2023. 23:30 on
    // 30 September there is already October in UTC.
    library.addTyped(QStringLiteral("2023-09-30_233000_zzzzz"),
                     QDateTime(QDate(2023, 10, 1), QTime(3, 30), utc), QStringLiteral("Late"),
                     QStringLiteral("late"));
    // Local time is four hours behind UTC before the change and three after it. So 03:30 UTC is
    // 23:30 on 30 September, while 04:30 UTC, one hour later, is 01:30 on 1 October.
    library.addTyped(QStringLiteral("2023-10-01_013000_bbbbb"),
                     QDateTime(QDate(2023, 10, 1), QTime(4, 30), utc), QStringLiteral("Second"),
                     QStringLiteral("b"));
    // The same instant as the entry above, added later but with the smaller id. Neither the date
    // nor the order of adding can put it first, so only the id decides.
    library.addTyped(QStringLiteral("2023-10-01_013000_aaaaa"),
                     QDateTime(QDate(2023, 10, 1), QTime(4, 30), utc), QStringLiteral("First"),
                     QStringLiteral("a"));
    exportTo(library, library.outFolder(), ExportLayout::perMonth, true, true, asuncion);

    // The entries are one hour apart and still fall into two month files. Local midnight on 1
    // October did not exist in this zone, so grouping has to work without that moment.
    EXPECT_EQ(manifestItems(library.outFolder()), (QStringList{"2023-09.md", "2023-10.md", "README.md"}));
    const QString october = QString::fromUtf8(EntryStoreFixtures::readFile(library.path("out/2023-10.md")));
    EXPECT_TRUE(october.startsWith("# October 2023\n\n## First\n")) << october.toStdString();
    EXPECT_LT(october.indexOf("## First"), october.indexOf("## Second"));
    EXPECT_TRUE(
        EntryStoreFixtures::readFile(library.path("out/2023-09.md")).startsWith("# September 2023\n"));
    EXPECT_TRUE(lines(EntryStoreFixtures::readFile(library.path("out/README.md")))
                    .contains("- Range: 2023-09-30 to 2023-10-01"));
}

TEST(JournalExport, reExportRemovesWhatItNoLongerMakesAndKeepsTheUsersFiles)
{
    ExportTestLibrary library;
    library.addTyped(QStringLiteral("2023-06-01_080000_aaaaa"), at(2023, 6, 1, 1), QStringLiteral("Old"),
                     QStringLiteral("old"));
    library.addTyped(QStringLiteral("2025-06-01_080000_bbbbb"), at(2025, 6, 1, 1), QStringLiteral("New"),
                     QStringLiteral("new"));
    const QString out = library.outFolder();
    exportTo(library, out);
    EXPECT_EQ(manifestItems(out), (QStringList{"2023", "2025", "README.md"}));
    // Three things an export must leave alone: an ordinary file, a hidden folder, and a name that
    // differs from a month file only in the case of its ending.
    EntryStoreFixtures::writeFile(out + "/notes.txt", "mine");
    EntryStoreFixtures::writeFile(out + "/.git/HEAD", "ref: refs/heads/main");
    EntryStoreFixtures::writeFile(out + "/2024-03.MD", "not an owned name");

    library.remove(QStringLiteral("2023-06-01_080000_aaaaa"));
    exportTo(library, out);
    const Tree tree = snapshot(out);
    // "2023" goes because the earlier manifest lists it and the new export no longer makes it. The
    // new manifest has to drop it as well, or a later export would claim a "2023" that the user
    // put there.
    EXPECT_EQ(tree.count("2023"), 0u);
    EXPECT_EQ(tree.at("notes.txt"), "mine");
    EXPECT_EQ(tree.at(".git/HEAD"), "ref: refs/heads/main");
    EXPECT_EQ(tree.at("2024-03.MD"), "not an owned name");
    EXPECT_EQ(manifestItems(out), (QStringList{"2025", "README.md"}));
    EXPECT_TRUE(stagingFolders(out).isEmpty());
}

TEST(JournalExport, refusesAnOwnedLookingNameNoEarlierExportMade)
{
    ExportTestLibrary library;
    library.addTyped(QStringLiteral("2019-06-01_080000_aaaaa"), at(2019, 6, 1, 1), QStringLiteral("Old"),
                     QStringLiteral("old"));
    // An unrelated folder that happens to carry the proposed name.
    const QString out = library.path("chosen/Journal Glimm Export");
    // The new export needs both 2019 and README.md, but there is no manifest here to say that an
    // earlier export made them. Both therefore count as the user's, and the message names 2019.
    EntryStoreFixtures::writeFile(out + "/2019/taxes.pdf", "the user's");
    EntryStoreFixtures::writeFile(out + "/README.md", "the user's readme");
    const Tree before = snapshot(out);

    const std::exception_ptr error = caught([&] { exportTo(library, out); });
    ASSERT_TRUE(error);
    EXPECT_EQ(JournalError::userText(error), "Storage problem: The export folder already holds 2019, which "
                                             "an earlier export did not make. Move it "
                                             "or choose another folder.");
    // Snapshots include hidden names, so this also shows that the refusal left no staging folder
    // and no manifest behind.
    EXPECT_EQ(snapshot(out), before);
}

TEST(JournalExport, refusesTheLibraryAndWhatLiesInsideItWithoutCreatingAnything)
{
    ExportTestLibrary library;
    library.addTyped(QStringLiteral("2025-06-01_080000_aaaaa"), at(2025, 6, 1, 1), QStringLiteral("New"),
                     QStringLiteral("new"));
    const QString root = library.libraryFolder();
    QDir().mkpath(library.path("links"));
    // The link lies outside the library but leads into it. Comparing the paths as text would let
    // it pass, so the check has to see where the link ends.
    ASSERT_TRUE(QFile::link(root + "/entries", library.path("links/into")));
    const Tree before = snapshot(root);

    // The cases are the library itself, with and without a final slash, a folder inside it that
    // does not exist yet, and two ways in through the link. The unchanged snapshot shows that the
    // check comes before the missing folders are made.
    for (const QString& destination : {root, root + "/", root + "/exports/new",
                                       library.path("links/into/export"), library.path("links/into")}) {
        const std::exception_ptr error = caught([&] { exportTo(library, destination); });
        ASSERT_TRUE(error) << destination.toStdString();
        EXPECT_EQ(JournalError::userText(error),
                  "Storage problem: Export folder is inside the journal folder");
        EXPECT_EQ(snapshot(root), before) << destination.toStdString();
    }
    // Only the characters match: a sibling, not inside.
    const QString sibling = root + "2";
    EXPECT_EQ(exportTo(library, sibling).folder, sibling);
}

TEST(JournalExport, stopsBetweenEntriesLikeAFailure)
{
    ExportTestLibrary library;
    addThreeEntries(library);
    const QString out = library.outFolder();
    exportTo(library, out, ExportLayout::perMonth);
    const Tree before = snapshot(out);

    std::stop_source stop;
    const std::exception_ptr error = caught([&] {
        JournalExport::exportJournal(
            library.store(), out, ExportLayout::perEntry, true, true, enUS, jakarta, exportTime,
            [&](const JournalExport::Progress& progress) {
                // The request comes from within the export, after the first of three entries, so
                // some work is done and two entries remain. An export that ignored the token would
                // replace the per-month files with per-entry ones, and the snapshot would differ.
                if (progress.completed == 1) {
                    stop.request_stop();
                }
            },
            stop.get_token());
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(JournalError::userText(error), "Cancelled");
    EXPECT_EQ(snapshot(out), before);
}

// The destination holds a previous export (a per-month one, so the swap sets
// aside names the new export does not make) and the user's own files.
struct SwapScene {
    ExportTestLibrary library;
    QString out;
    Tree before;

    SwapScene()
    {
        addThreeEntries(library);
        out = library.outFolder();
        exportTo(library, out, ExportLayout::perMonth);
        EntryStoreFixtures::writeFile(out + "/notes.txt", "mine");
        // This entry is added after the first export, so the next one needs a year folder, 2024,
        // that the destination does not hold yet.
        library.addTyped(QStringLiteral("2024-12-01_080000_eeeee"), at(2024, 12, 1, 1),
                         QStringLiteral("December"), QStringLiteral("text"));
        // Taken last, so that the user's file is part of the state that has to survive.
        before = snapshot(out);
    }
};

TEST(JournalExport, leavesTheDestinationAsItWasWhenAnyStepFails)
{
    SwapScene scene;
    // Fails each step in turn until an export runs past the last one.
    QStringList steps;
    // Each pass makes the step with this number fail, so the passes walk through the whole export,
    // swap included, until the number lies past the last step. The bound only keeps the loop from
    // running on for ever. Each later pass starts from the folder the one before left, which works
    // because a failed export must restore it fully.
    for (int step = 0; step < 1000; ++step) {
        test::StepFailingCalls calls(step);
        const std::exception_ptr error = caught(
            [&] { exportTo(scene.library, scene.out, ExportLayout::perEntry, true, true, jakarta, calls); });
        // Overwritten in each pass, so after the loop the list is that of the export that ran
        // through, and the counts below see all its steps.
        steps = calls.steps();
        if (!error) {
            break;
        }
        SCOPED_TRACE(steps[step].toStdString());
        // The error number has to reach the text the user sees, whichever step failed.
        EXPECT_TRUE(JournalError::userText(error).contains("(errno 122)"))
            << JournalError::userText(error).toStdString();
        EXPECT_EQ(snapshot(scene.out), scene.before);
        EXPECT_TRUE(stagingFolders(scene.out).isEmpty());
    }
    // The steps included the staging folder, each copy and text, the flush,
    // ".previous", and the set-aside and move-in renames.
    const QString all = steps.join(u'\n');
    EXPECT_EQ(steps.filter(QRegularExpression("^mkdir .*/\\.journal-glimm-export-[^/]*$")).size(), 1)
        << all.toStdString();
    // Eight files are created: four entries, the README, the manifest, one audio file and one
    // photo.
    EXPECT_EQ(steps.filter(QRegularExpression("^create .*(\\.m4a|\\.jpg|\\.md|\\.json)$")).size(), 8)
        << all.toStdString();
    // syncfs writes out the whole file system at once, so a single call covers all the staged
    // files.
    EXPECT_EQ(steps.count("syncfs"), 1);
    EXPECT_EQ(steps.filter(QRegularExpression("^mkdir .*/\\.previous$")).size(), 1);
    // Set aside: the earlier README, audio, manifest, two month files and
    // attachments; moved in: 2024, 2025, README, audio and the manifest.
    EXPECT_EQ(steps.filter(QRegularExpression("^move ")).size(), 11) << all.toStdString();

    // The export that ran through put the new export in place.
    EXPECT_EQ(manifestItems(scene.out), (QStringList{"2024", "2025", "README.md", "audio"}));
    EXPECT_EQ(snapshot(scene.out).at("notes.txt"), "mine");
    EXPECT_EQ(snapshot(scene.out).count("2025-03.md"), 0u);
}

TEST(JournalExport, keepsWhatARollBackCannotPutBackInAVisibleFolder)
{
    SwapScene scene;
    test::StepFailingCalls calls;
    // Moving "audio" in fails, and so does putting back the earlier "2025-03.md".
    calls.failRenames = [](const QString& from, const QString& to) {
        // "audio" is renamed for three reasons: setting the old one aside, moving the new one in,
        // and putting the old one back. A source without ".previous" and a target outside the
        // staging folder leave just the move in. The last condition hits only the way back of the
        // month file, since setting it aside has that path as the target.
        return (from.endsWith("/audio") && !from.contains(".previous") &&
                !to.contains(".journal-glimm-export-")) ||
               from.endsWith(".previous/2025-03.md");
    };
    const std::exception_ptr error = caught(
        [&] { exportTo(scene.library, scene.out, ExportLayout::perEntry, true, true, jakarta, calls); });
    ASSERT_TRUE(error);
    const QString message = JournalError::userText(error);
    // The message begins with the failure that stopped the export, not with the later one in the
    // roll-back. The folder with the kept items is named further on.
    EXPECT_TRUE(
        message.startsWith("Storage problem: Could not move \"audio\" into the export folder (errno 122)"))
        << message.toStdString();
    // Without the Hidden flag the listing skips dot names, so finding the folder here also shows
    // that a person can see it.
    const QStringList kept =
        QDir(scene.out).entryList({ExportInstallation::notRestoredPrefix + u'*'}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(message.contains(kept[0])) << message.toStdString();
    EXPECT_EQ(EntryStoreFixtures::readFile(scene.out + u'/' + kept[0] + "/.previous/2025-03.md"),
              scene.before.at("2025-03.md"));
    // The kept folder was not part of the earlier state, so it and its contents are taken out
    // before comparing. erase returns the next position, which keeps the loop valid while it
    // removes.
    Tree after = snapshot(scene.out);
    for (auto it = after.begin(); it != after.end();) {
        it = it->first.startsWith(kept[0]) ? after.erase(it) : std::next(it);
    }
    Tree expected = scene.before;
    // One item could not go back, but the others still must, so the roll-back has to go on past a
    // step that fails.
    expected.erase("2025-03.md");
    EXPECT_EQ(after, expected);
    // What was kept no longer has a staging name, so it is not left looking like an interrupted
    // swap.
    EXPECT_TRUE(stagingFolders(scene.out).isEmpty());
}

// MARK: A kill during the swap

void killAtSecondMoveIn(const char* name)
{
    // The count lasts as long as the process, so this hook serves one export per process, which is
    // what the child runs. SIGKILL cannot be caught: no destructor and no roll-back runs, and the
    // folder stays as it was at the second move.
    static int movesIn = 0;
    if (QByteArray(name) == "export.moved-in" && ++movesIn == 2) {
        ::kill(::getpid(), SIGKILL);
    }
}

// Writes entries straight into the library, as a store would find them.
void writeGeneratedEntries(const QString& libraryFolder, int count, int firstYear)
{
    EntryStore store(libraryFolder);
    for (int index = 0; index < count; ++index) {
        // Entries are 40,000 seconds apart, a little over 11 hours. So 2,000 entries from 2022
        // reach into July 2024 and give many month files to swap, and 100 from 2026 end in
        // February of that year.
        const QDateTime createdAt = at(firstYear, 1, 1, 0).addSecs(qint64(index) * 40'000);
        // The index is padded to four digits, so index 1 of a run from 2022 becomes
        // 2022-01-01_110640_e0001. The date and time in the id are the UTC ones of createdAt.
        const QString id =
            createdAt.toString("yyyy-MM-dd_HHmmss") + QStringLiteral("_e%1").arg(index, 4, 10, QChar(u'0'));
        Entry entry = EntryStoreFixtures::sampleEntry(id, createdAt);
        entry.title = QStringLiteral("Entry %1").arg(index);
        const QString folder = store.entryFolderURL(id);
        // Each twentieth entry has audio, starting with the first, so the "audio" folder takes
        // part in the swap beside the month files.
        if (index % 20 == 0) {
            entry.source = EntrySource::voice;
            entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
            EntryStoreFixtures::writeFile(folder + "/audio.m4a", "audio");
        }
        // The rendering too, after the record, or the clean-up after the
        // store's first listing would write every one of them again, durably.
        EntryStoreFixtures::writeFile(folder + "/entry.json", JSONCoding::encode(entry));
        EntryStoreFixtures::writeFile(
            folder + "/entry.md", MarkdownRenderer::render(entry, QStringLiteral("attachments")).toUtf8());
    }
}

TEST(JournalExport, childExportKilledDuringTheSwap)
{
    // In an ordinary run this test has to skip itself: it would have no folders to work on, and
    // the hook is there to kill the process it runs in.
    if (test::childMode() != QLatin1String("kill-during-swap")) {
        GTEST_SKIP() << "runs only as a child";
    }
    EntryStore store(qEnvironmentVariable("JG_EXPORT_LIBRARY"));
    CrashPoint::install(killAtSecondMoveIn);
    // Layout, zone and time are the same as in the parent's exports, so the added entries alone
    // make this export differ.
    JournalExport::exportJournal(store, qEnvironmentVariable("JG_EXPORT_FOLDER"), ExportLayout::perMonth,
                                 true, true, enUS, utc, exportTime);
    // Reached only if the kill did not strike; the parent checks that this report is absent.
    test::report("finished", "yes");
}

TEST(JournalExport, nextExportPutsBackWhatAKilledSwapHadSetAside)
{
    QTemporaryDir root;
    const QString libraryFolder = root.path() + "/library";
    const QString out = root.path() + "/out";
    writeGeneratedEntries(libraryFolder, 2000, 2022);
    {
        // This store is gone before more entries are written straight to disk. The parent reads
        // those through another store, opened after they are there.
        EntryStore store(libraryFolder);
        JournalExport::exportJournal(store, out, ExportLayout::perMonth, true, true, enUS, utc, exportTime);
    }
    EntryStoreFixtures::writeFile(out + "/notes.txt", "mine");
    const Tree earlier = snapshot(out);
    // More entries, of a later year too, so the killed export differs.
    writeGeneratedEntries(libraryFolder, 100, 2026);

    const test::ChildRun child =
        test::runChildTest("JournalExport.childExportKilledDuringTheSwap", "kill-during-swap",
                           {{"JG_EXPORT_LIBRARY", libraryFolder}, {"JG_EXPORT_FOLDER", out}});
    // These checks make sure that the kill struck in the middle of the swap: the child did not
    // finish, one staging folder is left, and the destination has changed. Without that the
    // recovery below would have nothing to undo and the test would prove nothing.
    ASSERT_EQ(child.exitCode, -1) << child.output.toStdString();
    ASSERT_FALSE(child.reported.contains("finished"));
    ASSERT_EQ(stagingFolders(out).size(), 1);
    EXPECT_NE(snapshot(out), earlier);

    // The next export puts the earlier items back before it starts its own
    // staging folder, which fails here so that the state between shows.
    EntryStore store(libraryFolder);
    test::StepFailingCalls noStaging;
    // Only folders with a staging name fail, so the recovery before that step runs undisturbed and
    // the export stops right after it.
    noStaging.failFolders = [](const QString& path) {
        return QFileInfo(path).fileName().startsWith(ExportInstallation::stagingPrefix);
    };
    EXPECT_TRUE(caught([&] {
        JournalExport::exportJournal(store, out, ExportLayout::perMonth, true, true, enUS, utc, exportTime,
                                     {}, {}, noStaging);
    }));
    // The snapshots are equal as a whole: the earlier items and manifest are back, the items moved
    // in by the killed export are gone, and so is its staging folder.
    EXPECT_EQ(snapshot(out), earlier);

    JournalExport::exportJournal(store, out, ExportLayout::perMonth, true, true, enUS, utc, exportTime);
    JournalExport::exportJournal(store, root.path() + "/fresh", ExportLayout::perMonth, true, true, enUS, utc,
                                 exportTime);
    // The finished export must equal one into an unused folder once the user's file is set apart.
    // Both use the same export time, so the READMEs and manifests can be compared as well, and
    // anything left over from the killed run would show as a difference.
    Tree complete = snapshot(out);
    EXPECT_EQ(complete["notes.txt"], "mine");
    complete.erase("notes.txt");
    EXPECT_EQ(complete, snapshot(root.path() + "/fresh"));
}

} // namespace
} // namespace jg
