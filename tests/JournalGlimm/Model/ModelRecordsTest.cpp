/*
 * Checks the small records of the model: what a delete or re-run needs for its undo, notices,
 * export states, pending re-runs and filters. Two tests change one part of a value at a time and
 * expect it to stop being equal. The other two build records from an Entry, through
 * DeleteUndo::make() and RerunUndo::snapshot(), and check what is copied and when the undo runs
 * out.
 */
#include "JournalGlimm/Model/ModelRecords.h"

#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>

namespace jg {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;

TEST(ModelRecordsTest, EveryFieldTakesPartInEquality)
{
    const QDateTime at = march14(10);
    const DeleteUndo undo{QStringLiteral("a"), QStringLiteral("Walk"), at};
    EXPECT_EQ(undo, (DeleteUndo{QStringLiteral("a"), QStringLiteral("Walk"), at}));
    // One millisecond of the expiry is enough to tell two undos apart.
    EXPECT_NE(undo, (DeleteUndo{QStringLiteral("a"), QStringLiteral("Walk"), at.addMSecs(1)}));

    // The values go by position, so a field moved in RerunUndo shifts them. The first std::nullopt
    // is the tidied text, the other three are summary, mood and language.
    const RerunUndo rerun{QStringLiteral("a"),
                          RerunMode::tidy,
                          QStringLiteral("T"),
                          std::nullopt,
                          QStringLiteral("raw"),
                          QStringLiteral("elevenlabs"),
                          {QStringLiteral("x"), QStringLiteral("y")},
                          std::nullopt,
                          std::nullopt,
                          std::nullopt,
                          at};
    RerunUndo reordered = rerun;
    // Tags compare as a list, not as a set: the same two in another order differ.
    reordered.tags = {QStringLiteral("y"), QStringLiteral("x")};
    EXPECT_NE(rerun, reordered);
    RerunUndo later = rerun;
    later.expiresAt = at.addSecs(30);
    EXPECT_NE(rerun, later);

    EXPECT_NE((ActionNotice{QStringLiteral("a"), QStringLiteral("one")}),
              (ActionNotice{QStringLiteral("a"), QStringLiteral("two")}));
    // The same state with other progress, 3 of 10 against 4 of 10, is another value.
    EXPECT_NE(JournalExportState::running(3, 10), JournalExportState::running(4, 10));
    EXPECT_NE(JournalExportState::finished(3, QStringLiteral("/x")),
              JournalExportState::finished(3, QStringLiteral("/y")));
    EXPECT_EQ(JournalExportState::failed(QStringLiteral("m")),
              JournalExportState::failed(QStringLiteral("m")));
    // The last value counts even when one side has none.
    EXPECT_NE((PendingRerun{QStringLiteral("a"), RerunMode::transcribe, std::nullopt}),
              (PendingRerun{QStringLiteral("a"), RerunMode::transcribe, QStringLiteral("id")}));
}

TEST(ModelRecordsTest, FiltersAreEqualOnlyInTheSameCaseWithTheSamePayload)
{
    EXPECT_EQ(EntryFilter::tag(QStringLiteral("work")), EntryFilter::tag(QStringLiteral("work")));
    // Tags compare with their case: work and Work are two filters.
    EXPECT_NE(EntryFilter::tag(QStringLiteral("work")), EntryFilter::tag(QStringLiteral("Work")));
    // The same text under another kind of filter is not the same filter.
    EXPECT_NE(EntryFilter::tag(QStringLiteral("happy")), EntryFilter::mood(QStringLiteral("happy")));
    EXPECT_NE(EntryFilter::source(EntrySource::voice), EntryFilter::source(EntrySource::text));
    EXPECT_NE(EntryFilter::origin(EntryOrigin::web), EntryFilter::origin(EntryOrigin::cli));
    EXPECT_TRUE(EntryFilter::origin(EntryOrigin::synced).isOrigin());
    // isOrigin() goes by the kind, not the text: a tag that reads "synced" is still a tag.
    EXPECT_FALSE(EntryFilter::tag(QStringLiteral("synced")).isOrigin());
}

TEST(ModelRecordsTest, ADeleteUndoNamesAnUntitledEntryByItsFallbackTitleAndLastsTenSeconds)
{
    Entry entry = sampleEntry(QStringLiteral("2025-03-14_100000_abcde"), march14(10));
    // Only white space, which counts as no title at all.
    entry.title = QStringLiteral(" \n\t ");
    entry.transcript.tidy = QStringLiteral("one two three four five six seven");
    const DeleteUndo untitled = DeleteUndo::make(entry, march14(11));
    // The fallback takes the first six words of the tidied text; "seven" is dropped.
    EXPECT_EQ(untitled.title, QStringLiteral("one two three four five six"));
    // 11:00:10, ten seconds after the moment passed in; the entry's own time, 10:00, plays no
    // part.
    EXPECT_EQ(untitled.expiresAt, march14(11, 0, 10));

    entry.title = QStringLiteral("  A walk \n");
    // A title with words in it is used, trimmed at both ends but with its inner space kept.
    EXPECT_EQ(DeleteUndo::make(entry, march14(11)).title, QStringLiteral("A walk"));
}

TEST(ModelRecordsTest, ARerunSnapshotKeepsTheTextsAndWaitsUntilTheRerunEnds)
{
    Entry entry = sampleEntry(QStringLiteral("2025-03-14_100000_abcde"), march14(10));
    // Out of alphabetical order, so a snapshot that sorted the tags would fail.
    entry.tags = {QStringLiteral("b"), QStringLiteral("a")};
    entry.mood = QStringLiteral("calm");
    entry.language = QStringLiteral("id");
    entry.transcript.provider = QStringLiteral("elevenlabs");
    const RerunUndo undo = RerunUndo::snapshot(entry, RerunMode::transcribe);
    // The expiry is taken from the result itself, so this comparison says nothing about it; the
    // next check does.
    EXPECT_EQ(undo, (RerunUndo{entry.id, RerunMode::transcribe, entry.title, entry.transcript.tidy,
                               entry.transcript.raw, entry.transcript.provider, entry.tags, entry.summary,
                               entry.mood, entry.language, undo.expiresAt}));
    // A re-run may take any length of time, so its snapshot starts with an expiry more than a
    // thousand years off instead of a short countdown.
    EXPECT_GT(undo.expiresAt, march14(10).addYears(1000));
}

} // namespace jg
