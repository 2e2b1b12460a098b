/*
 * Runs tag renames, merges and deletions through the model's controller on a real entry store and
 * compares what each leaves behind in the stored entries, the statistics, the status text, the
 * report and the log. A test adds entries, which also reloads the model, then usually presents the
 * window so that the statistics are built, and then applies an operation and waits for its task.
 * Where an operation has to be caught midway, a StoreHold on one entry keeps it from finishing
 * until the hold's scope ends. Wording is compared literally, which is why the fixture builds on
 * the English interface.
 */
#include "JournalGlimm/Tags/TagManagerController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Tags/TagOperations.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/StoreHold.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace jg {

namespace {

using test::LoadedModelTest;
using test::ModelFixture;
using Progress = TagManagerController::Progress;

using test::StoreHold;

// The controller belongs to the model, so tests fetch it from there and never make their own.
class TagManagerControllerTest : public LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    TagManagerController& controller() { return model->tagManager(); }

    // Adds entries, a minute apart from `firstHour` on, to the open library
    // and shows them in the model; returns them as stored.
    QList<Entry> add(int count, const QStringList& tags, int firstHour = 0)
    {
        // The ids come from the minute of the day, so two calls within one test need ranges that
        // do not overlap. With firstHour 3 the first entry is minute 180, giving "0300" and the id
        // 2025-03-14_030000_abcde.
        QList<Entry> added;
        for (int i = 0; i < count; ++i) {
            const int minute = firstHour * 60 + i;
            const QString hourMinute = QStringLiteral("%1%2")
                                           .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                           .arg(minute % 60, 2, 10, QLatin1Char('0'));
            Entry entry = EntryStoreFixtures::sampleEntry(
                "2025-03-14_" + hourMinute + "00_abcde", EntryStoreFixtures::march14(0).addSecs(minute * 60));
            entry.tags = tags;
            added.append(model->store()->create(entry));
        }
        // The entries go into the store behind the model's back, so the model has to read them
        // again before the statistics can know their tags.
        model->reloadEntries();
        return added;
    }

    // Applies an operation and waits for its end. The result is empty when the operation was
    // refused or failed validation; a run that found nothing to change still returns a report.
    std::optional<TagChangeReport> run(const TagOperation& operation)
    {
        return AwaitTask::result(controller().apply(operation));
    }

    // The base set-up has to come first, because it provides the model that start() is given.
    void SetUp() override
    {
        LoadedModelTest::SetUp();
        controller().start(model.get());
    }
};

TEST_F(TagManagerControllerTest, OpeningResetsWhatTheLastVisitLeftAndClosingEndsEdits)
{
    add(1, {"walk", "Work"});
    TagManagerController& tags = controller();
    tags.setQuery("wa");
    // "gone" is carried by no entry. Query and selection are set while the window is closed, to
    // play the part of leftovers from an earlier visit.
    tags.setSelection({"walk", "gone"});
    tags.setPresented(true);
    EXPECT_EQ(tags.stats(), TagStats(model->entries(), L10n::locale()));
    EXPECT_EQ(tags.stats().tags.size(), 2);
    EXPECT_TRUE(tags.selection().isEmpty());

    tags.setSelection({"walk"});
    tags.setRenaming(QStringLiteral("walk"));
    tags.setRenameDraft("stroll");
    tags.setPendingDelete(tags.stats().tag("Work"));
    // Counts from here on, so the statistics built by the first opening are not included.
    int statsChanges = 0;
    QObject::connect(&tags, &TagManagerController::statsChanged, [&] { ++statsChanges; });
    // Presenting a window that is already open must change nothing: the edit in progress survives
    // and the statistics are not announced again.
    tags.setPresented(true);
    EXPECT_EQ(tags.renaming(), QStringLiteral("walk"));
    EXPECT_EQ(statsChanges, 0);

    // No entry carries "nothing", yet the run still yields a report and a status, which gives the
    // closing and reopening below something to keep or clear.
    ASSERT_TRUE(run(TagOperation::rename("nothing", "x")));
    ASSERT_TRUE(tags.status());
    // Closing ends the rename and the pending deletion. The query, the draft, the status and the
    // selection stay; of these, the next opening clears the status and the selection.
    tags.setPresented(false);
    EXPECT_FALSE(tags.renaming());
    EXPECT_FALSE(tags.pendingDelete());
    EXPECT_EQ(tags.query(), "wa");
    EXPECT_EQ(tags.renameDraft(), "stroll");
    EXPECT_EQ(tags.status(), QStringLiteral("No entries needed a change."));
    EXPECT_EQ(tags.selection(), QSet<QString>{"walk"});

    add(1, {"garden"}, 2);
    // Set while the window is closed, to show that opening clears a rename too and does not rely
    // on closing having done so.
    tags.setRenaming(QStringLiteral("walk"));
    tags.setPresented(true);
    EXPECT_FALSE(tags.status());
    EXPECT_FALSE(tags.statusIsError());
    EXPECT_TRUE(tags.selection().isEmpty());
    EXPECT_FALSE(tags.renaming());
    // The entry was added while the window was closed, so this shows that opening builds the
    // statistics anew.
    EXPECT_TRUE(tags.stats().tag("garden"));
    EXPECT_EQ(tags.query(), "wa");
    EXPECT_TRUE(tags.lastReport());
}

TEST_F(TagManagerControllerTest, CommitRenameWritesTheNormalFormOnlyWhenItDiffers)
{
    const QList<Entry> carryingEntries = add(2, {"selftest-a", "walk"});
    const QStringList carrying = EntryStoreFixtures::idsOf(carryingEntries);
    const Entry other = add(1, {"walk"}, 3)[0];
    TagManagerController& tags = controller();
    tags.setPresented(true);

    tags.setRenaming(QStringLiteral("selftest-a"));
    // The normal form drops the outer blanks and the leading #, lowers the case and folds inner
    // blanks into one, which gives "selftest renamed".
    tags.setRenameDraft("  #SelfTest   Renamed ");
    AwaitTask::result(tags.commitRename());
    EXPECT_FALSE(tags.renaming());
    ASSERT_TRUE(tags.lastReport());
    // Compared as sets, since the order in which entries are written is not part of what is
    // promised here.
    EXPECT_EQ(QSet<QString>(tags.lastReport()->touchedIDs.cbegin(), tags.lastReport()->touchedIDs.cend()),
              QSet<QString>(carrying.cbegin(), carrying.cend()));
    for (const Entry& original : carryingEntries) {
        const Entry stored = model->store()->load(original.id);
        // The new name takes the place of the old one in the list, so the order of an entry's tags
        // survives a rename.
        EXPECT_EQ(stored.tags, (QStringList{"selftest renamed", "walk"}));
        // The whole change counts as one revision, and its time comes from the fixture's clock,
        // which makes an exact comparison possible.
        EXPECT_EQ(stored.revision, original.revision + 1);
        EXPECT_EQ(stored.updatedAt, fixture.clock->now());
    }
    // An entry without the tag must come back equal to what was stored, so it was not even
    // rewritten with a new revision.
    EXPECT_EQ(model->store()->load(other.id), other);
    EXPECT_EQ(tags.status(), QStringLiteral("Renamed #selftest-a to #selftest renamed in 2 entries."));
    EXPECT_TRUE(tags.stats().tag("selftest renamed"));
    EXPECT_FALSE(tags.stats().tag("selftest-a"));
    EXPECT_TRUE(model->entry(carrying[0])->tags.contains("selftest renamed"));

    // The old name is gone by now. The commit still runs, because the draft differs from the name,
    // and ends in a report with 0 entries.
    tags.setRenaming(QStringLiteral("selftest-a"));
    tags.setRenameDraft("  #SelfTest   Renamed ");
    AwaitTask::result(tags.commitRename());
    EXPECT_EQ(tags.lastReport()->touched(), 0);
    EXPECT_EQ(tags.status(), QStringLiteral("No entries needed a change."));

    // Nothing to write: an empty draft, a draft that only dresses up the
    // name, and Escape.
    test::LogRecorder logged;
    // The first two drafts have an empty normal form and the third has the name the tag already
    // bears. Each ends the edit without starting an operation.
    for (const char* draft : {"", "   #", "  #SELFTEST renamed "}) {
        tags.setRenaming(QStringLiteral("selftest renamed"));
        tags.setRenameDraft(draft);
        AwaitTask::result(tags.commitRename());
        EXPECT_FALSE(tags.renaming()) << draft;
    }
    tags.setRenaming(QStringLiteral("selftest renamed"));
    tags.setRenameDraft("other");
    // Cancelling ends the edit but leaves the draft as it was; only a commit would have applied
    // it.
    tags.cancelRename();
    EXPECT_FALSE(tags.renaming());
    EXPECT_EQ(tags.renameDraft(), "other");
    EXPECT_TRUE(logged.linesStartingWith("tags: ").isEmpty());
    // Still one above the original revision, which is the first rename alone; the drafts since
    // then have written nothing.
    EXPECT_EQ(model->store()->load(carrying[0]).revision, carryingEntries[0].revision + 1);
    EXPECT_TRUE(tags.stats().tag("selftest renamed"));
}

TEST_F(TagManagerControllerTest, ConfirmDeleteWritesOnlyTheCarryingEntry)
{
    const QStringList carrying = EntryStoreFixtures::idsOf(add(1, {"selftest-del", "walk"}));
    const Entry other = add(1, {"walk"}, 3)[0];
    TagManagerController& tags = controller();
    tags.setPresented(true);
    // With no deletion pending, confirming finishes without an operation and so without a report.
    AwaitTask::result(tags.confirmDelete());
    EXPECT_FALSE(tags.lastReport());

    // The pending deletion is the tag's record from the statistics, not just its name, so the
    // window has to be presented before it can be looked up.
    tags.setPendingDelete(tags.stats().tag("selftest-del"));
    AwaitTask::result(tags.confirmDelete());
    EXPECT_FALSE(tags.pendingDelete());
    EXPECT_EQ(tags.lastReport()->touchedIDs, carrying);
    EXPECT_EQ(tags.status(), QStringLiteral("Removed #selftest-del from 1 entry."));
    EXPECT_EQ(model->store()->load(other.id), other);
    EXPECT_EQ(TagManagerController::entriesText(1), "1 entry");
    EXPECT_EQ(TagManagerController::entriesText(0), "0 entries");
    EXPECT_EQ(TagManagerController::entriesText(2), "2 entries");
}

TEST_F(TagManagerControllerTest, MergesKeepSurvivorsTickedAndEndVariantGroups)
{
    add(1, {"WORK"});
    add(1, {"work", "job"}, 2);
    TagManagerController& tags = controller();
    tags.setPresented(true);
    // "WORK" and "work" differ only in case, which is what makes them a group of variants.
    ASSERT_TRUE(tags.stats().variantGroup("work"));
    tags.setSelection({"WORK", "work", "job"});
    const std::optional<TagChangeReport> report = run(TagOperation::merge({"WORK", "work"}, "work"));
    ASSERT_TRUE(report);
    // The second entry already carries "work" and has nothing to change, so only the entry with
    // "WORK" is written.
    EXPECT_EQ(report->touched(), 1);
    EXPECT_FALSE(tags.stats().variantGroup("work"));
    // The merged-away name leaves the selection, while the target and the uninvolved "job" stay
    // ticked.
    EXPECT_EQ(tags.selection(), (QSet<QString>{"work", "job"}));
    // The 2 counts the tags named in the merge, including the target itself; the 1 counts the
    // entries written.
    EXPECT_EQ(tags.status(), QStringLiteral("Merged 2 tags into #work in 1 entry."));
    EXPECT_FALSE(tags.statusIsError());
}

TEST_F(TagManagerControllerTest, ProgressReachesTheWindowInAboutFiftySteps)
{
    struct Case {
        int entries;
        // Entries between two reports. 120 entries in steps of 2 give 0, 2 and so on to 120, which
        // is 61 reports; 30 entries in steps of 1 give 31.
        qint64 step;
    };
    for (const Case& size : {Case{120, 2}, Case{30, 1}}) {
        const QString tag = QStringLiteral("bulk-%1").arg(size.entries);
        // The larger batch fills 00:00 to 01:59, so the second one starts at hour 4 to keep the
        // ids apart. The tag carries the size, so the second run finds its own entries only.
        add(size.entries, {tag}, size.entries == 120 ? 0 : 4);
        TagManagerController& tags = controller();
        QList<Progress> seen;
        const QMetaObject::Connection watching = QObject::connect(
            &tags, &TagManagerController::progressChanged, [&] { seen.append(tags.progress()); });
        ASSERT_TRUE(run(TagOperation::rename(tag, tag + "-done")));
        // The task may finish before the last progress has arrived, so the final value is awaited
        // separately.
        ASSERT_TRUE(test::processEventsUntil([&] {
            return tags.progress() == Progress{size.entries, size.entries};
        }));
        // The lambda writes into a list that ends with this pass of the loop, so the connection
        // must be gone before the next one starts.
        QObject::disconnect(watching);
        QList<Progress> expected{{0, 0}};
        for (qint64 done = 0; done <= size.entries; done += size.step) {
            expected.append({done, size.entries});
        }
        // The reset to 0 of 0 is accepted but not demanded, since it need not be announced when
        // the progress stood there already.
        if (seen.first() != Progress{0, 0}) {
            expected.removeFirst();
        }
        EXPECT_EQ(seen, expected) << size.entries;
    }
}

TEST_F(TagManagerControllerTest, ApplyWhileAnotherRunsIsRefused)
{
    const QStringList ids = EntryStoreFixtures::idsOf(add(2, {"held"}));
    TagManagerController& tags = controller();
    tags.setPresented(true);
    std::optional<QCoro::Task<std::optional<TagChangeReport>>> first;
    {
        // Keeps the first operation from finishing while the second is tried. The block ends the
        // hold, and only after that can the first task be awaited; waiting inside it would never
        // end.
        StoreHold hold(model->store(), ids[0]);
        first.emplace(tags.apply(TagOperation::remove("held")));
        EXPECT_TRUE(tags.isApplying());
        // The refusal comes back at once, although the first run is still held, and it leaves the
        // status and the running state alone.
        EXPECT_FALSE(AwaitTask::result(tags.apply(TagOperation::remove("other"))));
        EXPECT_FALSE(tags.status());
        EXPECT_TRUE(tags.isApplying());
    }
    // A QCoro task can be moved but not copied. It is held in an optional so that it can be
    // started inside the block and outlive it.
    const std::optional<TagChangeReport> report = AwaitTask::result(std::move(*first));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->touched(), 2);
    EXPECT_FALSE(tags.isApplying());
}

TEST_F(TagManagerControllerTest, FailedValidationKeepsStatisticsAndReport)
{
    add(1, {"walk"});
    TagManagerController& tags = controller();
    tags.setPresented(true);
    ASSERT_TRUE(run(TagOperation::rename("walk", "stroll")));
    // Copies taken before the failing call, so that the comparison below is with the earlier
    // state.
    const TagStats stats = tags.stats();
    const TagChangeReport report = *tags.lastReport();
    test::LogRecorder logged;

    // The target has an empty normal form, so validation fails before any entry is touched. The
    // log shows that normal form, '' instead of the typed text.
    EXPECT_FALSE(run(TagOperation::rename("stroll", " # ")));
    EXPECT_EQ(tags.status(), QStringLiteral("The tag is empty"));
    EXPECT_TRUE(tags.statusIsError());
    EXPECT_EQ(tags.stats(), stats);
    EXPECT_EQ(tags.lastReport(), report);
    EXPECT_FALSE(tags.isApplying());
    EXPECT_EQ(logged.linesStartingWith("tags: "),
              QStringList{"tags: rename 'stroll' -> '' failed: The tag is empty"});

    EXPECT_FALSE(run(TagOperation::merge({}, "x")));
    // With no names to list, nothing stands between the two blanks before the arrow.
    EXPECT_EQ(logged.linesStartingWith("tags: ").last(), "tags: merge  -> 'x' failed: No tags to merge");
}

TEST_F(TagManagerControllerTest, LogLinesFollowTheirFormatsAndEscapeControlCharacters)
{
    add(1, {"selftest-a"});
    add(1, {"Line\nbreak"}, 2);
    TagManagerController& tags = controller();
    tags.setPresented(true);
    test::LogRecorder logged;
    ASSERT_TRUE(run(TagOperation::rename("selftest-a", "  #SelfTest   Renamed ")));
    // "missing" is carried by no entry but is still named in the log. The tab in the target counts
    // as a blank, so the new name is "tab here".
    ASSERT_TRUE(run(TagOperation::merge({"Line\nbreak", "missing"}, "Tab\there")));
    const QStringList lines = logged.linesStartingWith("tags: ");
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression first("^tags: rename 'selftest-a' -> 'selftest renamed' -> 1 of 1 tagged "
                                   "entries written in \\d+ ms off the main "
                                   "thread$");
    EXPECT_TRUE(first.match(lines[0]).hasMatch()) << lines[0].toStdString();
    // The four backslashes become two in the pattern and match a single one in the log, so the
    // line must hold a backslash and an n instead of a real line break.
    const QRegularExpression second("^tags: merge 'Line\\\\nbreak', 'missing' -> 'tab here' -> 1 of 1 tagged "
                                    "entries written in \\d+ ms off the "
                                    "main thread$");
    EXPECT_TRUE(second.match(lines[1]).hasMatch()) << lines[1].toStdString();

    // A report made by hand: 5 entries carried the tag, 1 was written and 4 failed, each failure
    // with its id and reason.
    TagChangeReport failed{TagOperation::remove("x"),
                           5,
                           {"a"},
                           {"a", "b", "c", "d", "e"},
                           {"b: Disk full", "c: Bad\nline", "d: Disk full", "e: Disk full"},
                           false};
    // 12,600 microseconds are 12.6 ms and are shown as 13. All 4 failures are counted, but only
    // the first three are spelled out, with the line break escaped.
    EXPECT_EQ(
        TagManagerController::summaryLogLine(failed.operation, failed, std::chrono::microseconds(12'600)),
        "tags: delete 'x' -> 1 of 5 tagged entries written in 13 ms off the main thread "
        "(4 failed: b: Disk full; c: Bad\\nline; d: Disk full)");
    EXPECT_EQ(TagManagerController::describe(failed), "4 entries could not be saved.");
    // One failure is not "1 entries".
    failed.failures = {"b: Disk full"};
    EXPECT_EQ(TagManagerController::describe(failed), "1 entry could not be saved.");
}

TEST_F(TagManagerControllerTest, NamesThatLookLikePlaceholdersStayAsTyped)
{
    // Names that look like placeholders. Filling the text in one argument after another would
    // replace the "%1" that came in with the first name.
    const TagChangeReport renamed{TagOperation::rename("%1", "%@ x"), 1, {"a"}, {"a"}, {}, false};
    EXPECT_EQ(TagManagerController::describe(renamed), "Renamed #%1 to #%@ x in 1 entry.");
    const TagChangeReport merged{TagOperation::merge({"%d"}, "%2"), 1, {"a"}, {"a"}, {}, false};
    EXPECT_EQ(TagManagerController::describe(merged), "Merged #%d into #%2 in 1 entry.");
}

TEST_F(TagManagerControllerTest, ShowEntriesFiltersTheSidebarAndCloses)
{
    add(1, {"walk"});
    TagManagerController& tags = controller();
    tags.setPresented(true);
    tags.showEntries("walk");
    // The filter is set on the model, so it outlasts the window, which closes in the same call.
    EXPECT_EQ(model->activeFilter(), EntryFilter::tag("walk"));
    EXPECT_FALSE(tags.isPresented());
}

TEST_F(TagManagerControllerTest, RunThatOutlivesALibrarySwitchShowsTheNewLibrary)
{
    const QStringList ids = EntryStoreFixtures::idsOf(add(2, {"old-library"}));
    TagManagerController& tags = controller();
    tags.setPresented(true);
    const QString otherFolder = fixture.folder("other-library");
    {
        // The scope ends this store before the model opens the same folder.
        EntryStore other(otherFolder);
        Entry entry =
            EntryStoreFixtures::sampleEntry("2025-03-14_090000_fghjk", EntryStoreFixtures::march14(9));
        entry.tags = {"new-library"};
        other.create(entry);
    }
    std::optional<QCoro::Task<std::optional<TagChangeReport>>> running;
    {
        // Holds an entry of the old library, so the rename is still under way while the model
        // moves to the other folder.
        StoreHold hold(model->store(), ids[0]);
        running.emplace(tags.apply(TagOperation::rename("old-library", "renamed")));
        model->useLibraryFolder(otherFolder);
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
        // One entry, not two, shows that the model has the new library before the hold is
        // released.
        ASSERT_EQ(model->entries().size(), 1);
    }
    const std::optional<TagChangeReport> report = AwaitTask::result(std::move(*running));
    ASSERT_TRUE(report);
    // The run finishes on the library it was started for, and both of its entries are written.
    EXPECT_EQ(report->touched(), 2);
    // The end of the run must not bring back statistics of the old library, so they are compared
    // with the entries the model has now.
    EXPECT_EQ(tags.stats(), TagStats(model->entries(), L10n::locale()));
    EXPECT_TRUE(tags.stats().tag("new-library"));
    EXPECT_FALSE(tags.stats().tag("renamed"));
}

} // namespace

} // namespace jg
