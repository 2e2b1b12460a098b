/*
 * Checks how AppModel turns a list of entries into its sidebar: what it publishes, when, and which
 * work it skips. Some tests hand lists straight to the model through AppModelProbe, others write
 * to an EntryStore and let a model load, replace or re-list the entries. Signal spies and
 * generation counters are set up after the starting list is in place, so they count only the step
 * under test. Searches answer later, so those tests advance a clock by hand and turn the event
 * loop before they look.
 */
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTimeZone>

namespace jg {

namespace {

using EntryStoreFixtures::idsOf;
using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using test::ModelFixture;
using test::processEventsUntil;

// A written entry made `minutes` minutes after 08:00 on 14 March 2025.
Entry madeAt(int minutes, const QString& title = QStringLiteral("Morning walk"))
{
    // The id is built from the time, so different minutes get different ids: madeAt(30) is made at
    // 08:30 and gets 2025-03-14_083000_abcde. The date in the id is fixed, so minutes has to stay
    // below 960, where midnight is reached.
    const QDateTime createdAt = march14(8).addSecs(minutes * 60);
    Entry entry =
        sampleEntry(QStringLiteral("2025-03-14_%1_abcde").arg(createdAt.toString(u"HHmmss")), createdAt);
    entry.title = title;
    return entry;
}

// `count` entries, newest first as the store lists them.
QList<Entry> journal(int count)
{
    QList<Entry> entries;
    // Counting down puts the newest first: journal(3) holds the minutes 2, 1 and 0. A count of
    // zero gives an empty list.
    for (int minutes = count - 1; minutes >= 0; --minutes) {
        entries.append(madeAt(minutes));
    }
    return entries;
}

// The rows the sidebar shows, in order.
QList<RowModel> shownRows(const AppModel& model)
{
    QList<RowModel> rows;
    for (const SidebarSection& section : model.sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            rows.append(day.rows);
        }
    }
    return rows;
}

using AppModelEntriesTest = test::LoadedModelTest<test::EnglishInterfaceTest>;

} // namespace

// Applying an equal list has to stop before it publishes or bumps a generation, yet it still has
// to clear a selection that no entry matches. The comparison must respect order, since the second
// half changes only the positions.
TEST_F(AppModelEntriesTest, TheSameListAgainPublishesNothingButAnOrderChangeRepublishes)
{
    const QList<Entry> list = journal(3);
    AppModelProbe::applyEntries(*model, list);
    ASSERT_EQ(AppModelProbe::sidebarOrderedIDs(*model), idsOf(list));
    ASSERT_EQ(model->sidebarResultCount(), 3);
    model->setSelectedID(QStringLiteral("gone"));

    QSignalSpy entries(model.get(), &AppModel::entriesChanged);
    QSignalSpy sections(model.get(), &AppModel::sidebarSectionsChanged);
    const qint64 entriesGeneration = AppModelProbe::entriesGeneration(*model);
    const qint64 sidebarGeneration = AppModelProbe::sidebarGeneration(*model);
    AppModelProbe::applyEntries(*model, list);
    EXPECT_EQ(entries.count(), 0);
    EXPECT_EQ(sections.count(), 0);
    EXPECT_EQ(AppModelProbe::entriesGeneration(*model), entriesGeneration);
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*model), sidebarGeneration);
    EXPECT_EQ(model->selectedID(), std::nullopt) << "only the missing selection is repaired";

    // The same entries in another order: nothing differs but the positions.
    const QList<Entry> reordered{list[1], list[0], list[2]};
    AppModelProbe::applyEntries(*model, reordered);
    EXPECT_EQ(entries.count(), 1);
    EXPECT_EQ(AppModelProbe::entriesGeneration(*model), entriesGeneration + 1);
    EXPECT_EQ(AppModelProbe::sidebarOrderedIDs(*model), idsOf(reordered));
    // The index has to follow the new order: this entry moved from position 1 to 0.
    EXPECT_EQ(AppModelProbe::indexByID(*model).value(list[1].id), 0);
}

TEST_F(AppModelEntriesTest, UpToTenChangedRowsAnimateUnlessMotionIsReduced)
{
    // New, changed and removed rows all count.
    const auto changedBy = [](const QList<Entry>& base, int added, int changed, int removed) {
        // Rows are removed from the top before the first of those left are retitled, so no row
        // counts as both. With 3 removed and 3 changed, base indexes 0 to 2 go and 3 to 5 get new
        // titles. The changed rows must not outnumber those left.
        QList<Entry> list = base.mid(removed);
        for (int index = 0; index < changed; ++index) {
            list[index].title = QStringLiteral("Changed %1").arg(index);
        }
        for (int index = 0; index < added; ++index) {
            // Minutes from 100 up lie past the base list's 0 to 19, so no id collides, and
            // prepending ever later minutes keeps the newest first.
            list.prepend(madeAt(100 + index, QStringLiteral("New")));
        }
        return list;
    };
    struct Case {
        const char* name;
        int added, changed, removed;
        bool reduceMotion;
        bool animated;
    };
    // The limit applies to the sum of all three kinds: 4 + 3 + 3 = 10 still animates, 4 + 4 + 3 =
    // 11 does not.
    const Case cases[] = {
        {"ten rows", 4, 3, 3, false, true},
        {"eleven rows", 4, 4, 3, false, false},
        {"one row with reduce motion", 1, 0, 0, true, false},
    };
    const QList<Entry> base = journal(20);
    for (const Case& c : cases) {
        SystemLook look(SystemLook::Options{false, false});
        look.setReduceMotionOverride(c.reduceMotion);
        StyleEnvironment::setSystemLook(&look);
        // Each case starts again from the same 20 rows. The spy comes after this line, so the
        // publishing done here is not counted.
        AppModelProbe::applyEntries(*model, base);

        QSignalSpy published(model.get(), &AppModel::sidebarPublished);
        AppModelProbe::applyEntries(*model, changedBy(base, c.added, c.changed, c.removed));
        // The look lives only for this iteration, so it is taken out before the assertion, which
        // may return early and would leave the environment pointing at a destroyed object.
        StyleEnvironment::setSystemLook(nullptr);
        ASSERT_EQ(published.count(), 1) << c.name;
        EXPECT_EQ(published.at(0).at(0).toBool(), c.animated) << c.name;
    }
}

TEST_F(AppModelEntriesTest, EveryChangeShowsTheSidebarBuiltFromScratch)
{
    // Rows changed in place are replaced where they are shown; whatever the
    // change, the sections must be those of the whole list built anew.
    const auto fromScratch = [](const QList<Entry>& entries) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        return SidebarBuilder::unfiltered(
            entries, SidebarEntryInfo::build(entries, {}, zone, L10n::localeId()), zone, L10n::localeId());
    };
    const QList<Entry> base = journal(30);
    AppModelProbe::applyEntries(*model, base);
    ASSERT_EQ(model->sidebarSections(), fromScratch(base).sections);

    QList<Entry> retitled = base;
    retitled[3].title = QStringLiteral("Renamed");
    retitled[20].transcript.raw = QStringLiteral("Shorter.");
    AppModelProbe::applyEntries(*model, retitled);
    EXPECT_EQ(model->sidebarSections(), fromScratch(retitled).sections) << "two rows in place";

    QList<Entry> moved = retitled;
    moved[5].title = QStringLiteral("Moved");
    // Forty days earlier is 2 February, so the row belongs under another day and cannot just be
    // swapped where it stands. Its id and list index stay the same.
    moved[6].createdAt = march14(8).addDays(-40); // another month, same place in the list
    AppModelProbe::applyEntries(*model, moved);
    EXPECT_EQ(model->sidebarSections(), fromScratch(moved).sections) << "one row moved in time";

    Entry replaced = moved[10];
    replaced.tags = {QStringLiteral("new")};
    replaced.title = QStringLiteral("Replaced");
    model->replace(replaced);
    moved[10] = replaced;
    EXPECT_EQ(model->sidebarSections(), fromScratch(moved).sections) << "one entry replaced";

    // Eighty days earlier is 24 December 2024, so replacing a single entry has to regroup the
    // sections too. The expected list keeps it at index 10 and is not sorted again.
    replaced.createdAt = march14(8).addDays(-80);
    model->replace(replaced);
    moved[10] = replaced;
    EXPECT_EQ(model->sidebarSections(), fromScratch(moved).sections) << "one entry replaced at another time";
    EXPECT_EQ(AppModelProbe::sidebarOrderedIDs(*model), fromScratch(moved).orderedIDs);
}

// The index alone is not enough for entry(): the position has to lie inside the list, and the
// entry found there has to carry the id asked for.
TEST_F(AppModelEntriesTest, AStaleIndexFindsNoEntry)
{
    const QList<Entry> list = journal(2);
    AppModelProbe::applyEntries(*model, list);
    ASSERT_EQ(model->entry(list[1].id), list[1]);

    AppModelProbe::setIndex(*model, list[1].id, 0); // another entry's place
    EXPECT_EQ(model->entry(list[1].id), std::nullopt);
    AppModelProbe::setIndex(*model, list[1].id, 2); // past the end
    EXPECT_EQ(model->entry(list[1].id), std::nullopt);
    EXPECT_EQ(model->entry(QStringLiteral("unknown")), std::nullopt);
}

TEST_F(AppModelEntriesTest, ReplacingThroughTheStoreUpdatesOnlyWhatChanged)
{
    ModelFixture local;
    EntryStore writer(local.library);
    // Written before the model is made, so its load finds them, and newest first, so made[i] is
    // expected at index i.
    const QList<Entry> made{writer.create(madeAt(2)), writer.create(madeAt(1)), writer.create(madeAt(0))};
    const auto loaded = local.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*loaded));
    EntryStore& store = *loaded->store();
    ASSERT_EQ(idsOf(loaded->entries()), idsOf(made));

    QSignalSpy entries(loaded.get(), &AppModel::entriesChanged);
    QSignalSpy sections(loaded.get(), &AppModel::sidebarSectionsChanged);
    qint64 generation = AppModelProbe::entriesGeneration(*loaded);
    qint64 localChanges = AppModelProbe::localChanges(*loaded);

    // A changed tag and a changed body: the row follows, in its place.
    const Entry retagged = store.update(made[1].id, march14(12), [](Entry& entry) {
        entry.tags = {QStringLiteral("river")};
        entry.transcript.raw = QStringLiteral("Walked all the way to the old mill.");
    });
    loaded->replace(retagged);
    EXPECT_EQ(loaded->entry(made[1].id), retagged);
    EXPECT_EQ(idsOf(loaded->entries()), idsOf(made));
    // The new text has eight words, so this length shows that the row was rebuilt from the changed
    // transcript.
    EXPECT_EQ(shownRows(*loaded).at(1).length, QStringLiteral("8 words"));
    EXPECT_EQ(AppModelProbe::entriesGeneration(*loaded), ++generation);
    EXPECT_EQ(AppModelProbe::localChanges(*loaded), ++localChanges);
    EXPECT_EQ(entries.count(), 1);
    EXPECT_EQ(sections.count(), 1);

    // The same entry again changes nothing but the count of local changes.
    loaded->replace(retagged);
    EXPECT_EQ(AppModelProbe::entriesGeneration(*loaded), generation);
    EXPECT_EQ(AppModelProbe::localChanges(*loaded), ++localChanges);
    EXPECT_EQ(entries.count(), 1);

    // A deleted entry leaves the list and its selection.
    loaded->setSelectedID(made[0].id);
    // An entry marked deleted is taken as a removal. It was selected just before, so the selection
    // has to go too, and the last entry moves from index 2 to 1.
    loaded->replace(store.markDeleted(made[0].id, march14(13)));
    EXPECT_EQ(idsOf(loaded->entries()), (QStringList{made[1].id, made[2].id}));
    EXPECT_EQ(AppModelProbe::indexByID(*loaded).value(made[2].id), 1);
    EXPECT_EQ(loaded->entry(made[0].id), std::nullopt);
    EXPECT_EQ(loaded->selectedID(), std::nullopt);
    EXPECT_EQ(loaded->sidebarResultCount(), 2);
    EXPECT_EQ(AppModelProbe::entriesGeneration(*loaded), ++generation);

    // An entry the list does not hold yet lists the library again.
    const Entry newer = store.create(madeAt(30, QStringLiteral("Evening tea")));
    // Made at 08:30, this entry is the newest and comes first. The fresh listing must not bring
    // the deleted one back, so the count is 3.
    loaded->replace(newer);
    EXPECT_EQ(idsOf(loaded->entries()), (QStringList{newer.id, made[1].id, made[2].id}));
    EXPECT_EQ(loaded->sidebarResultCount(), 3);
}

// Before the load, a new search text only bumps the sidebar generation: no wait starts and no
// sections are published. The text is kept and applied once the entries are there.
TEST_F(AppModelEntriesTest, ARefreshBeforeTheLoadOnlyMakesEarlierWorkStale)
{
    ModelFixture local;
    EntryStore(local.library).create(madeAt(0, QStringLiteral("Kopi pagi")));
    const auto loading = local.make();
    ASSERT_FALSE(loading->isLoaded());
    QSignalSpy sections(loading.get(), &AppModel::sidebarSectionsChanged);
    const qint64 generation = AppModelProbe::sidebarGeneration(*loading);
    loading->setSearchText(QStringLiteral("kopi"));
    EXPECT_EQ(AppModelProbe::sidebarGeneration(*loading), generation + 1);
    EXPECT_EQ(local.clock->pendingWakes(), 0) << "no search waits for the next keystroke";
    EXPECT_EQ(sections.count(), 0);

    // The load then shows the search's answer at once.
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*loading));
    ASSERT_TRUE(processEventsUntil([&] { return loading->sidebarIsFiltered(); }));
    EXPECT_EQ(loading->sidebarResultCount(), 1);
}

// The steps pin the length of the pause. The second keystroke comes at 0.10 s; at 0.22 s, which is
// 0.12 s after it, nothing may be published, and at 0.23 s the search has to go ahead.
TEST_F(AppModelEntriesTest, TypingSearchesOnceAfterAPause)
{
    const Entry coffee = madeAt(1, QStringLiteral("Kopi pagi"));
    const Entry tea = madeAt(0, QStringLiteral("Teh sore"));
    AppModelProbe::applyEntries(*model, {coffee, tea});
    ASSERT_EQ(fixture.clock->pendingWakes(), 0);
    QSignalSpy published(model.get(), &AppModel::sidebarPublished);

    model->setSearchText(QStringLiteral("kopi"));
    ASSERT_EQ(fixture.clock->pendingWakes(), 1);
    fixture.clock->advance(0.1);
    model->setSearchText(QStringLiteral("teh"));
    // The first wait ends unanswered: only the second keystroke's remains.
    ASSERT_TRUE(processEventsUntil([&] { return fixture.clock->pendingWakes() == 1; }));
    fixture.clock->advance(0.12);
    // Waiting for running searches and then delivering their events gives a search started too
    // early the chance to show itself, so the zero below means something.
    AppModelProbe::waitForSearches(*model);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 0) << "still waiting for a pause";

    fixture.clock->advance(0.01);
    ASSERT_TRUE(processEventsUntil([&] { return published.count() == 1; }));
    EXPECT_TRUE(model->sidebarIsFiltered());
    EXPECT_EQ(AppModelProbe::sidebarOrderedIDs(*model), QStringList{tea.id});
    EXPECT_EQ(fixture.clock->pendingWakes(), 0);
}

TEST_F(AppModelEntriesTest, AnAnswerThatArrivesAfterANewerRefreshIsDropped)
{
    const QList<Entry> list{madeAt(1, QStringLiteral("Kopi pagi")), madeAt(0, QStringLiteral("Teh sore"))};
    AppModelProbe::applyEntries(*model, list);
    // A filter searches at once; taking it off shows the whole list at once,
    // before the search could answer.
    model->setActiveFilter(EntryFilter::tag(QStringLiteral("missing")));
    // The event loop has not turned since the filter was set, so its search cannot have been
    // delivered yet; this refresh makes that answer stale.
    model->setActiveFilter(std::nullopt);
    ASSERT_EQ(model->sidebarResultCount(), 2);
    QSignalSpy published(model.get(), &AppModel::sidebarPublished);
    AppModelProbe::waitForSearches(*model);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 0);
    EXPECT_FALSE(model->sidebarIsFiltered());
    EXPECT_EQ(AppModelProbe::sidebarOrderedIDs(*model), idsOf(list));
}

TEST_F(AppModelEntriesTest, BlankSearchTextShowsTheWholeListAtOnce)
{
    const QList<Entry> list{madeAt(1, QStringLiteral("Kopi pagi")), madeAt(0, QStringLiteral("Teh sore"))};
    AppModelProbe::applyEntries(*model, list);
    model->setSearchText(QStringLiteral("kopi"));
    fixture.clock->advance(0.13);
    ASSERT_TRUE(processEventsUntil([&] { return model->sidebarIsFiltered(); }));
    ASSERT_EQ(model->sidebarResultCount(), 1);

    // A single space counts as no text. No events are turned before the expectations, so the whole
    // list has to be back when the call returns.
    model->setSearchText(QStringLiteral(" "));
    EXPECT_FALSE(model->sidebarIsFiltered());
    EXPECT_EQ(model->sidebarResultCount(), 2);
    EXPECT_EQ(fixture.clock->pendingWakes(), 0);
}

TEST_F(AppModelEntriesTest, TheSearchTimingIsLoggedWhenAskedFor)
{
    ModelFixture local;
    EntryStore(local.library).create(madeAt(0, QStringLiteral("Kopi pagi")));
    const auto timed = local.make({QStringLiteral("--log-search-timing")});
    test::LogRecorder log;
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*timed));
    EXPECT_EQ(
        log.linesStartingWith(QStringLiteral("perf: library loaded 1 entries off the main thread: ")).size(),
        1);
    // The index is built on the search thread after the load.
    EXPECT_TRUE(log.waitFor(QStringLiteral("perf: search index built for 1 entries in ")).has_value());
    timed->setActiveFilter(EntryFilter::tag(QStringLiteral("walk")));
    ASSERT_TRUE(processEventsUntil([&] { return timed->sidebarIsFiltered(); }));
    // A filter alone counts as a search, and the quoted text is empty because none was typed.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("perf: sidebar search '' -> 1 rows: match ")).size(), 1);
}

TEST_F(AppModelEntriesTest, TagsAreOrderedByUseThenByTextWithCaseKeptApart)
{
    Entry first = madeAt(2);
    first.tags = {QStringLiteral("walk"), QStringLiteral("Work")};
    Entry second = madeAt(1);
    second.tags = {QStringLiteral("work"), QStringLiteral("walk")};
    Entry third = madeAt(0);
    third.tags = {QStringLiteral("art")};
    AppModelProbe::applyEntries(*model, {first, second, third});
    // walk is used twice and comes first; the other three are used once and are ordered by text.
    // Capitals sort before small letters by character code, so Work precedes art and work comes
    // last. Ignoring case would put art ahead of both.
    EXPECT_EQ(model->allTags(), (QStringList{QStringLiteral("walk"), QStringLiteral("Work"),
                                             QStringLiteral("art"), QStringLiteral("work")}));
}

TEST_F(AppModelEntriesTest, AReListAskedForDuringTheLoadWaitsForIt)
{
    ModelFixture local;
    EntryStore(local.library).create(madeAt(0));
    const auto loading = local.make();
    ASSERT_FALSE(loading->isLoaded());
    loading->reloadEntries();
    EXPECT_TRUE(AppModelProbe::reloadAfterLoad(*loading));
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*loading));
    EXPECT_FALSE(AppModelProbe::reloadAfterLoad(*loading)) << "the load listed again";

    // Once loaded, a re-list reads the store at once.
    const Entry later = loading->store()->create(madeAt(5));
    loading->reloadEntries();
    // No events are turned after reloadEntries(), so the new listing has to be in place when it
    // returns.
    EXPECT_EQ(loading->entry(later.id), later);
}

} // namespace jg
