/*
 * Checks the texts that ImportController builds for import problems, counts and thrown errors.
 * Small helpers make an ImportProblem or an exception pointer, and most cases run a table of
 * inputs through one static function and compare whole strings. The Indonesian texts need another
 * launch language, so they come from a test that skips itself unless it runs as a child process.
 * That child reports its strings under keys, and the last case starts it and compares what came
 * back.
 */
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Import/ImportController.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// Cases on this fixture compare English literals; the child test is a plain TEST because it sets
// its own language.
class ImportControllerTextsTest : public test::EnglishInterfaceTest {};

ImportProblem problem(ImportProblemKind kind, const QString& item = {}, const QString& detail = {})
{
    ImportProblem made;
    made.kind = kind;
    made.item = item;
    made.detail = detail;
    return made;
}

// Wraps an error without throwing it, so errors of different types fit in one table column. The
// copy is made by the static type, so a derived error passed through a base reference would be
// sliced.
template <typename Error> std::exception_ptr thrown(const Error& error)
{
    return std::make_exception_ptr(error);
}

// Suite and test name joined by a dot, as gtest spells them. It has to change together with the
// TEST below, or the parent case no longer finds its child.
const QString indonesianChild = QStringLiteral("ImportTextsIndonesianChild.ReportsTheTexts");

} // namespace

TEST(ImportTextsIndonesianChild, ReportsTheTexts)
{
    // In an ordinary run the test ends here, before it can switch the language of a process it
    // shares with other tests.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    // Comes before the first text is built, and a failure returns at once, so nothing is reported
    // in the wrong language.
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    // The keys are an agreement with the parent case, which looks up each value by the same word.
    test::report("counts", ImportController::countsLine(1234, 1234, 0));
    test::report("detail", ImportController::detailLine(1234, 2, 0));
    test::report("index", ImportController::describe(problem(ImportProblemKind::indexUnreadable)));
    // The detail goes in as the English words "no date", so the parent can see that the reason is
    // translated while the file name stays as given.
    test::report("unreadable", ImportController::describe(problem(ImportProblemKind::unreadableEntry,
                                                                  QStringLiteral("notes-undated.html"),
                                                                  QStringLiteral("no date"))));
}

TEST_F(ImportControllerTextsTest, EachProblemReadsItsKindsTextAfterItsItemWithItsReason)
{
    // The reason does not simply go at the end: for missingAudio it stands before the semicolon,
    // for extraAudio "2" becomes "2 more left out", and emptyEntry drops it, so its two texts are
    // equal.
    const struct {
        ImportProblemKind kind;
        QString text;
        QString detail;
        QString withDetail;
    } rows[] = {
        {ImportProblemKind::missingPhoto, QStringLiteral("a photo is missing from the export"),
         QStringLiteral("IMG_0001.jpeg"),
         QStringLiteral("a photo is missing from the export (IMG_0001.jpeg)")},
        {ImportProblemKind::missingAudio,
         QStringLiteral("the recording is missing from the export; imported as written"),
         QStringLiteral("talk.m4a"),
         QStringLiteral("the recording is missing from the export (talk.m4a); imported as written")},
        {ImportProblemKind::extraAudio, QStringLiteral("only the first recording was kept"),
         QStringLiteral("2"), QStringLiteral("only the first recording was kept (2 more left out)")},
        {ImportProblemKind::emptyEntry, QStringLiteral("empty, skipped"), QStringLiteral("ignored"),
         QStringLiteral("empty, skipped")},
        {ImportProblemKind::unreadableEntry, QStringLiteral("could not be read, skipped"),
         QStringLiteral("no date"), QStringLiteral("could not be read, skipped (no date)")},
        {ImportProblemKind::noMedia,
         QStringLiteral("there are no photos or recordings next to this JSON file; only "
                        "the text is imported"),
         QStringLiteral("2 photos"),
         QStringLiteral("there are no photos or recordings next to this JSON file; only "
                        "the text is imported (2 photos left out)")},
        {ImportProblemKind::photoFailed, QStringLiteral("a photo could not be added"),
         QStringLiteral("IMG_2.heic: Storage problem: disk full"),
         QStringLiteral("a photo could not be added (IMG_2.heic: Storage problem: disk full)")},
        {ImportProblemKind::entryFailed, QStringLiteral("could not be imported"),
         QStringLiteral("Storage problem: Could not allocate an entry id"),
         QStringLiteral("could not be imported (Storage problem: Could not allocate an entry id)")},
    };
    for (const auto& row : rows) {
        // The expectations below are shared by the rows, so the trace tells which row failed.
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(ImportController::describe(problem(row.kind)), row.text) << "an empty item is left out";
        EXPECT_EQ(ImportController::describe(problem(row.kind, QStringLiteral("Evening walk"))),
                  QStringLiteral("Evening walk: ") + row.text);
        EXPECT_EQ(ImportController::describe(problem(row.kind, QStringLiteral("Evening walk"), row.detail)),
                  QStringLiteral("Evening walk: ") + row.withDetail)
            << "the line names its reason";
    }

    // This line is built from a count and a noun instead of a fixed text: 3 and "video" become
    // "videos (3)", after the item "Trip".
    ImportProblem media = ImportProblem::unsupported(3, QStringLiteral("video"), QStringLiteral("Trip"));
    EXPECT_EQ(ImportController::describe(media), "Trip: not imported: videos (3)");
}

TEST_F(ImportControllerTextsTest, TheIndexProblemsConcernTheLibraryAndNeverCarryTheItem)
{
    // An item is passed although none is expected: if it were used, the line would start with
    // "Evening walk: " and the exact comparison would fail.
    EXPECT_EQ(
        ImportController::describe(problem(ImportProblemKind::indexNotSaved, QStringLiteral("Evening walk"))),
        "The list of imported entries could not be saved; importing this export again may add duplicates.");
    EXPECT_EQ(
        ImportController::describe(
            problem(ImportProblemKind::indexUnreadable, QStringLiteral("Evening walk"))),
        "The list of imported entries could not be read; importing this export again may add duplicates.");
}

TEST_F(ImportControllerTextsTest, MediaNounsAreMatchedExactly)
{
    // Case matters: "PDF" gives "PDFs", but "pdf" falls through to "other items", as does an empty
    // noun. "activity" shows that a plural is more than an added s.
    const struct {
        const char* noun;
        const char* plural;
    } rows[] = {
        {"video", "videos"},
        {"PDF", "PDFs"},
        {"map", "maps"},
        {"mood", "moods"},
        {"activity", "activities"},
        {"media card", "media cards"},
        {"link", "links"},
        {"contact", "contacts"},
        {"file", "files"},
        {"Video", "other items"},
        {"pdf", "other items"},
        {"", "other items"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ImportController::nounText(QString::fromUtf8(row.noun)), QString::fromUtf8(row.plural))
            << row.noun;
    }
}

TEST_F(ImportControllerTextsTest, CountLinesSaySingularOnlyForOneAndJoinTheirPieces)
{
    // The arguments are the total, the written and the voice entries. Zero counts stay in this
    // line, unlike in detailLine.
    EXPECT_EQ(ImportController::countsLine(1, 1, 0), "1 entry: 1 written, 0 voice");
    EXPECT_EQ(ImportController::countsLine(0, 0, 0), "0 entries: 0 written, 0 voice");
    EXPECT_EQ(ImportController::countsLine(1234, 1000, 234), "1234 entries: 1000 written, 234 voice")
        << "counts are written as printf writes them, without group separators";
    EXPECT_EQ(ImportController::detailLine(1, 0, 0), "1 photo");
    // The photo count is shown even at zero, while the two counts after it are left out when they
    // are zero.
    EXPECT_EQ(ImportController::detailLine(0, 0, 0), "0 photos");
    EXPECT_EQ(ImportController::detailLine(2, 3, 1), "2 photos \u00B7 3 already imported \u00B7 1 failed");
    // A piece that is left out takes its separator with it, so one middle dot remains between the
    // photos and the failures.
    EXPECT_EQ(ImportController::detailLine(2, 0, 4), "2 photos \u00B7 4 failed");
}

TEST_F(ImportControllerTextsTest, AnUnreadableExportIsDescribedByItsCaseAndAnyOtherErrorInGeneralWords)
{
    // The payloads, such as the path or the JSON message, are missing from the expected texts, so
    // the comparison also shows that they stay out of the line. Among the import errors here,
    // noEntries alone varies its text, by the format it carries.
    const struct {
        std::exception_ptr error;
        QString text;
    } rows[] = {
        {thrown(ImportError::notFound(QStringLiteral("/secret/path"))),
         QStringLiteral("The folder or file could not be found.")},
        {thrown(ImportError::unsupportedFile(QStringLiteral("notes.txt"))),
         QStringLiteral("This is not an export Journal Glimm can read.")},
        {thrown(ImportError::unzipFailed(QStringLiteral("damaged"))),
         QStringLiteral("The zip file could not be opened.")},
        {thrown(ImportError::noEntries(ImportFormat::appleJournal)),
         QStringLiteral(
             "No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries "
             "folder inside.")},
        {thrown(ImportError::noEntries(ImportFormat::dayOne)),
         QStringLiteral(
             "No Day One entries found. Choose the JSON export (a .zip or .json file) made with Day One's "
             "Export.")},
        {thrown(ImportError::unreadable(QStringLiteral("bad JSON at line 3"))),
         QStringLiteral("The export could not be read.")},
        {thrown(JournalError::storage(QStringLiteral("disk full"))),
         QStringLiteral("The file could not be saved.")},
        {thrown(std::runtime_error("boom")), QStringLiteral("Something went wrong. Please try again.")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ImportController::describe(row.error), row.text);
    }
}

// The one formatter of the interface writes numbers in the interface locale
// without group separators, as the English lines do.
TEST_F(ImportControllerTextsTest, AnIndonesianInterfaceWritesTheCountsInIndonesian)
{
    // The second argument is the child's mode, which keeps it from skipping itself.
    const test::ChildRun run = test::runChildTest(indonesianChild, QStringLiteral("indonesian"));
    // Checked first, with the child's output as the message, because a failed child would
    // otherwise show up only as wrong texts. A skipped gtest test still exits with 0, so the
    // comparisons below are what catch a child that reported nothing.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Indonesian usually groups thousands with a dot, so "1.234" here would mean that group
    // separators had come back.
    EXPECT_EQ(run.reported.value(QStringLiteral("counts")), "1234 entri: 1234 tulisan, 0 suara");
    EXPECT_EQ(run.reported.value(QStringLiteral("detail")), "1234 foto \u00B7 2 sudah diimpor");
    EXPECT_EQ(
        run.reported.value(QStringLiteral("index")),
        "Daftar entri yang diimpor tidak dapat dibaca; mengimpor ekspor ini lagi dapat menambah duplikat.");
    EXPECT_EQ(run.reported.value(QStringLiteral("unreadable")),
              "notes-undated.html: tidak dapat dibaca, dilewati (tanpa tanggal)");
}

} // namespace jg
