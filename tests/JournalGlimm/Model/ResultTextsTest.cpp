/*
 * Checks the texts ResultTexts makes from plain values: the sentence after an export, the
 * shortening of a path under the home folder, and the one-line summary of a sync. Each test is a
 * table of inputs with the exact English text expected, run in a loop that prints the row's input
 * or name on a failure. The fixture adds nothing to its base. The functions under test are called
 * without any object, so rows share no state and their order doesn't matter.
 */
#include "JournalGlimm/Model/ResultTexts.h"

#include "JournalCore/Sync/SyncReport.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

class ResultTextsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(ResultTextsTest, TheExportSentenceCountsEntriesAndNamesTheFolderFromTheHomeFolder)
{
    // Read at run time, so that the rows expecting "~" hold whichever account runs the test.
    const QString home = QDir::homePath();
    const struct {
        // The count picks the noun: 1 gives "entry", 0 and 2 give "entries". 12345 comes out
        // without a thousands separator.
        qint64 entries;
        QString folder;
        QString expected;
    } cases[] = {
        {0, home + "/Exports", "Exported 0 entries to ~/Exports"},
        {1, home + "/Exports", "Exported 1 entry to ~/Exports"},
        {2, "/srv/journal export", "Exported 2 entries to /srv/journal export"},
        {12345, "/srv/x", "Exported 12345 entries to /srv/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultTexts::exportFinishedText(c.entries, c.folder), c.expected) << c.entries;
    }
}

TEST_F(ResultTextsTest, TheHomeFolderIsAbbreviatedOnlyAtAPathBoundary)
{
    // A match of leading characters isn't enough: "/home/anna2" begins with "/home/anna", but the
    // next character is "2" and not a slash, so the path stays whole. A slash at the end of the
    // home folder makes no difference, and a home of "/" or "" shortens nothing.
    const struct {
        const char* path;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/home/anna/Exports", "/home/anna", "~/Exports"},
        {"/home/anna", "/home/anna", "~"},
        {"/home/anna/Exports", "/home/anna/", "~/Exports"},
        {"/home/anna2/Exports", "/home/anna", "/home/anna2/Exports"},
        {"/srv/home/anna/x", "/home/anna", "/srv/home/anna/x"},
        {"/home/anna/x", "/", "/home/anna/x"},
        {"/home/anna/x", "", "/home/anna/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultTexts::abbreviatedWithTilde(c.path, c.home), c.expected)
            << c.path << " in " << c.home;
    }
}

TEST_F(ResultTextsTest, TheSyncSummaryShowsTransfersAlwaysAndTheRestOnlyWhenThereWasAny)
{
    // The arguments run conflicts, then deleted, while the text puts Deleted before Conflicts:
    // report(1, 2, 4, 1) reads "Deleted 1 · Conflicts 4".
    const auto report = [](qsizetype uploaded, qsizetype downloaded, qsizetype conflicts, qsizetype deleted,
                           QStringList errors) {
        SyncReport made;
        made.uploaded = uploaded;
        made.downloaded = downloaded;
        made.conflicts = conflicts;
        made.deleted = deleted;
        made.errors = std::move(errors);
        // Set in each report though no expected text mentions it, so a summary that began to show
        // it would fail these rows.
        made.pending = 7;
        return made;
    };
    const struct {
        const char* name;
        SyncReport report;
        QString expected;
    } cases[] = {
        {"nothing", report(0, 0, 0, 0, {}), "Uploaded 0 \u00B7 Downloaded 0"},
        {"three uploaded", report(3, 0, 0, 0, {}), "Uploaded 3 \u00B7 Downloaded 0"},
        {"deleted before conflicts", report(1, 2, 4, 1, {}),
         "Uploaded 1 \u00B7 Downloaded 2 \u00B7 Deleted 1 \u00B7 Conflicts 4"},
        {"two errors", report(0, 1, 0, 0, {"a: x", "b: y"}),
         "Uploaded 0 \u00B7 Downloaded 1 \u00B7 Errors 2"},
        {"no grouping", report(1234, 0, 0, 0, {}), "Uploaded 1234 \u00B7 Downloaded 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultTexts::describe(c.report), c.expected) << c.name;
    }
}

} // namespace jg
