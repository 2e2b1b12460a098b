/*
 * Drives the tag manager and the sidebar filters against a loaded library and checks the stored
 * result of each action. It appends known tags to four finished entries, notes their revisions,
 * and then renames, merges and deletes those tags through the controller, so every expected count
 * follows from the seeding. The steps share one object and run in a fixed order, each building on
 * the tags the one before left. Work is asynchronous, so the steps check after their waits that
 * the model, the controller and the run are still there. The changed tags stay in the library, so
 * a second pass over the same library does not meet the counts expected here.
 */
#include "JournalGlimm/SelfTest/TagsSelfTest.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextOrder.h"
#include "JournalCore/Sync/EntryOrigin.h"
#include "JournalCore/Tags/TagOperations.h"
#include "JournalCore/Tags/TagStats.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Sidebar/SidebarFilterOptions.h"
#include "JournalGlimm/Sidebar/SidebarState.h"
#include "JournalGlimm/Tags/TagManagerController.h"

#include <algorithm>
#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace jg {

namespace {

using Clock = std::chrono::steady_clock;

// Already in the normal form that a rename writes, so it can be compared directly with what the
// entries carry after the untidy draft in rename() is committed.
const QString renamedTag = QStringLiteral("selftest renamed");

// The tags appended to the four seeded entries, in order; the fourth lists
// one name twice, which must still count once.
const QList<QStringList> seedTags{
    {QStringLiteral("Work"), QStringLiteral("selftest-a")},
    {QStringLiteral("work"), QStringLiteral("selftest-a")},
    {QStringLiteral("WORK"), QStringLiteral("selftest-b")},
    {QStringLiteral("selftest-del"), QStringLiteral("selftest-del")},
};

// Tags as stored compare in their composed form, as the tag manager
// compares them: a decomposed spelling is the same name.
bool carries(const Entry& entry, const QString& name)
{
    const QString wanted = TextOrder::composed(name);
    return std::any_of(entry.tags.cbegin(), entry.tags.cend(),
                       [&wanted](const QString& tag) { return TextOrder::composed(tag) == wanted; });
}

QStringList names(const QList<TagStats::Tag>& tags)
{
    QStringList result;
    for (const TagStats::Tag& tag : tags) {
        result.append(tag.name);
    }
    return result;
}

std::chrono::nanoseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
}

// One pass of the scenario. It holds the model and the controller by guarded pointers, which turn
// null when the object is destroyed, and keeps the seeded ids and revisions that the later steps
// compare against. After any co_await a step must call alive() before it uses either pointer.
class TagsRun {
public:
    // The caller's hold setting wins, even when it is false; the command line is looked at when
    // none was given. An empty quit function is passed on as it is, and SelfTestRun replaces it
    // with its default.
    TagsRun(AppModel& model, TagsSelfTest::Options options)
        : m_model(&model), m_tags(&model.tagManager()),
          m_run({QStringLiteral("self-test-tags: "), model.clock().shared_from_this(),
                 std::move(options.quit)}),
          m_hold(options.hold.value_or(QCoreApplication::arguments().contains(QStringLiteral("--tags-hold"))))
    {
    }

    QCoro::Task<> run();

private:
    // Whether the model and its controller are still there after a wait.
    bool alive() const { return m_model && m_tags && !m_run.isStopped(); }
    // Reads through the model on each call, so a step sees the list as the last reload left it.
    // The model must still exist.
    const QList<Entry>& entries() const { return m_model->entries(); }
    qsizetype carrying(const QString& name) const;
    // Empty when the model has no entry with this id, so that a vanished entry is not mistaken for
    // one with revision 0.
    std::optional<qint64> revision(const QString& id) const;
    QStringList sidebarIDs() const;
    // By value: a coroutine outlives the caller's temporaries.
    QCoro::Task<bool> sidebarSettles(QString label);

    QCoro::Task<bool> waitForLibrary();
    bool chooseEntries();
    void seed();
    void noteUntaggedEntry();
    QCoro::Task<> openSheet();
    QCoro::Task<> search();
    QCoro::Task<> rename();
    QCoro::Task<> merges();
    QCoro::Task<> remove();
    QCoro::Task<> showEntries();
    QCoro::Task<> sourceFilters();
    QCoro::Task<> webFilter();
    QCoro::Task<> remoteFirstFilter();
    void filterMenu();
    QCoro::Task<> timedRename();

    QPointer<AppModel> m_model;
    QPointer<TagManagerController> m_tags;
    SelfTestRun m_run;
    bool m_hold;
    // Position matters: the id at index i received the tags at index i of seedTags. The steps
    // refer to entries 0 to 3 on that basis.
    QStringList m_seededIDs;
    // The revision each entry had right after seeding, by id. An entry whose seeding failed has no
    // record here.
    QHash<QString, qint64> m_seededRevisions;
    // An entry outside the seeded four and its revision before the seeding; empty when the library
    // has no suitable one, and remove() then leaves out its check.
    std::optional<std::pair<QString, std::optional<qint64>>> m_untagged;
};

// Counts entries, not occurrences, so an entry that lists the name twice adds one.
qsizetype TagsRun::carrying(const QString& name) const
{
    return std::count_if(entries().cbegin(), entries().cend(),
                         [&name](const Entry& entry) { return carries(entry, name); });
}

std::optional<qint64> TagsRun::revision(const QString& id) const
{
    const std::optional<Entry> entry = m_model->entry(id);
    return entry ? std::optional<qint64>(entry->revision) : std::nullopt;
}

// Flattens sections, days and rows in display order, so a comparison with the filtered entries
// tests the order as well as the membership.
QStringList TagsRun::sidebarIDs() const
{
    QStringList ids;
    for (const SidebarSection& section : m_model->sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& row : day.rows) {
                ids.append(row.id);
            }
        }
    }
    return ids;
}

// Waits until the sidebar shows exactly the entries the current filter lets through, then logs
// both counts. The expected ids are taken once at the start, so the filter must be set before the
// call and left alone until it returns. The result is false if the model went away during the
// wait.
QCoro::Task<bool> TagsRun::sidebarSettles(QString label)
{
    QStringList expected;
    for (const Entry& entry : m_model->filteredEntries()) {
        expected.append(entry.id);
    }
    const QPointer<AppModel> model = m_model;
    const std::function<bool()> settled = [this, model, expected] {
        if (!model) {
            // A vanished model ends the polling at once; the test after the wait turns that into a
            // false result.
            return true;
        }
        // The filtered flag only says when the sidebar has caught up; a
        // sidebar that never raises it still settles on the right rows.
        const bool narrowed = model->activeFilter().has_value() || !model->searchText().isEmpty();
        return model->sidebarIsFiltered() == narrowed && sidebarIDs() == expected;
    };
    // 150 polls 0.02 s apart.
    auto waiting = m_run.waitUntil(settled, 0.02, 3.0);
    co_await waiting;
    if (!m_model) {
        co_return false;
    }
    const QStringList shown = sidebarIDs();
    m_run.say(label + QStringLiteral(": sidebar ") + QString::number(shown.size()) +
              QStringLiteral(" rows, filteredEntries ") + QString::number(expected.size()));
    // Compared afresh instead of using the result of the wait, because the wait may also have
    // ended by time-out without the flag while the rows were right.
    co_return shown == expected && m_model->sidebarResultCount() == expected.size();
}

// Gives the library 1.5 seconds and then polls for up to 5 more. False can mean that it never
// loaded or that the run was stopped, so the caller has to tell the two apart.
QCoro::Task<bool> TagsRun::waitForLibrary()
{
    co_await m_run.pause(1.5);
    const QPointer<AppModel> model = m_model;
    const std::function<bool()> loaded = [model] {
        return !model || model->isLoaded();
    };
    auto waiting = m_run.waitUntil(loaded, 0.05, 5.0);
    co_await waiting;
    // alive() comes first because the other two operands go through the model pointer.
    co_return alive() && m_model->store() && m_model->isLoaded();
}

// Takes the first four entries whose pipeline is done, in list order. It writes nothing to the
// library, so a library with too few of them is left as it was found.
bool TagsRun::chooseEntries()
{
    for (const Entry& entry : entries()) {
        if (m_seededIDs.size() < seedTags.size() && entry.pipeline.stage == PipelineStage::done) {
            m_seededIDs.append(entry.id);
        }
    }
    if (m_seededIDs.size() < seedTags.size()) {
        // Nothing has been written yet, and nothing will be.
        m_run.check(false, QStringLiteral("four finished entries to tag (found %1)").arg(m_seededIDs.size()));
        return false;
    }
    return true;
}

// Appends the tags as they are, without removing repeats, since the doubled selftest-del is part
// of the test. Existing tags stay. A failed entry is reported and the loop goes on to the next
// one.
void TagsRun::seed()
{
    const std::shared_ptr<EntryStore> store = m_model->store();
    for (qsizetype index = 0; index < m_seededIDs.size(); ++index) {
        const QString& id = m_seededIDs.at(index);
        const QStringList& added = seedTags.at(index);
        try {
            const Entry updated = store->update(id, m_model->clock().now(),
                                                [&added](Entry& entry) { entry.tags.append(added); });
            // Taken from the entry the update returned, as the model's list is not reloaded until
            // later in run().
            m_seededRevisions.insert(id, updated.revision);
        } catch (...) {
            m_run.check(false, QStringLiteral("tag ") + id + QStringLiteral(": ") +
                                   JournalError::userText(std::current_exception()));
        }
    }
}

// Has to run after chooseEntries(), whose ids it skips, and before run() reloads the entries. The
// first entry that fits is enough.
void TagsRun::noteUntaggedEntry()
{
    // An entry that carries a spelling of a seeded tag ("Work" on its own)
    // is rightly written by the variant merge, so the entry watched is one
    // that carries none of them.
    QSet<QString> seededKeys;
    for (const QStringList& tags : seedTags) {
        for (const QString& tag : tags) {
            // The normal form is the key, so Work, work and WORK put one key into the set, and an
            // entry tagged with any of these spellings is ruled out.
            seededKeys.insert(TagOperations::normalize(tag));
        }
    }
    const auto untouched = [&seededKeys](const Entry& entry) {
        return std::none_of(entry.tags.cbegin(), entry.tags.cend(), [&seededKeys](const QString& tag) {
            return seededKeys.contains(TagOperations::normalize(tag));
        });
    };
    // Read from the list as loaded before the seeding, so its revision is
    // the one the entry had before anything was written.
    for (const Entry& entry : entries()) {
        if (!m_seededIDs.contains(entry.id) && untouched(entry)) {
            m_untagged = std::pair{entry.id, revision(entry.id)};
            return;
        }
    }
}

QCoro::Task<> TagsRun::openSheet()
{
    // Presenting is a request; the view reports its appearance later through viewAppeared, so the
    // step polls for up to 5 seconds.
    m_tags->setPresented(true);
    const QPointer<TagManagerController> tags = m_tags;
    const std::function<bool()> appeared = [tags] {
        return !tags || tags->viewAppeared;
    };
    auto waiting = m_run.waitUntil(appeared, 0.05, 5.0);
    co_await waiting;
    if (!alive()) {
        co_return;
    }
    const TagStats& stats = m_tags->stats();
    m_run.check(m_tags->isPresented() && m_tags->viewAppeared, QStringLiteral("manager sheet open"));

    const std::optional<TagStats::Tag> a = stats.tag(QStringLiteral("selftest-a"));
    // Entries 0 and 1 were given this tag, hence 2. It also shows that the statistics follow the
    // reload after seeding.
    m_run.check(a && a->count == 2, QStringLiteral("count of #selftest-a is 2 (%1)").arg(a ? a->count : 0));
    const std::optional<TagStats::Tag> del = stats.tag(QStringLiteral("selftest-del"));
    m_run.check(del && del->count == 1, QStringLiteral("an entry listing #selftest-del twice counts once"));

    const std::optional<TagStats::VariantGroup> work = stats.variantGroup(QStringLiteral("work"));
    QStringList variants = work ? names(work->variants) : QStringList();
    // Sorted so that the logged list reads the same from run to run.
    std::sort(variants.begin(), variants.end());
    // The seeding supplies Work, work and WORK. The size is compared with "more than 2" because
    // the library may bring further spellings of its own.
    m_run.check(variants.contains(QStringLiteral("Work")) && variants.contains(QStringLiteral("WORK")) &&
                    variants.size() > 2,
                QStringLiteral("variants of work: ") + SelfTestRun::list(variants));

    const QList<TagStats::Tag> listed = stats.matching(m_tags->query());
    // Compares the head of the list with the highest count in the statistics. A library without
    // tags would pass with an empty list.
    bool sorted = listed.isEmpty() && stats.tags.isEmpty();
    if (!listed.isEmpty() && !stats.tags.isEmpty()) {
        const auto most = std::max_element(
            stats.tags.cbegin(), stats.tags.cend(),
            [](const TagStats::Tag& left, const TagStats::Tag& right) { return left.count < right.count; });
        sorted = listed.first().count == most->count;
    }
    m_run.check(sorted, QStringLiteral("list sorted by count"));
}

// The query starts with "#" while the stored names do not, so this also checks that the sign is
// ignored. The set must match exactly: a tag such as "selftest renamed" left by an earlier pass
// would be found too and fail the check.
QCoro::Task<> TagsRun::search()
{
    m_tags->setQuery(QStringLiteral("#selftest"));
    const QStringList found = names(m_tags->stats().matching(m_tags->query()));
    const QSet<QString> expected{QStringLiteral("selftest-a"), QStringLiteral("selftest-b"),
                                 QStringLiteral("selftest-del")};
    m_run.check(QSet<QString>(found.cbegin(), found.cend()) == expected && found.size() == expected.size(),
                QStringLiteral("search filters the list (") + SelfTestRun::list(found) + u')');
    co_await m_run.pause(0.6);
    if (alive()) {
        // Cleared so the manager lists everything again for the steps that follow.
        m_tags->setQuery(QString());
    }
}

// Renames selftest-a through the inline field and checks the report, the entries, the revisions
// and the statistics. It then repeats the rename and cancels another. Later steps count on entries
// 0 and 1 carrying the renamed tag afterwards.
QCoro::Task<> TagsRun::rename()
{
    // As the row's rename action begins it.
    const auto beginRename = [this](const QString& name) {
        // Does nothing while a change is still being applied, so the controller's rename state is
        // not altered under it.
        if (!m_tags->isApplying()) {
            m_tags->setRenaming(name);
            m_tags->setRenameDraft(name);
        }
    };
    beginRename(QStringLiteral("selftest-a"));
    // Stray blanks, a "#", capitals and a run of inner spaces: the commit has to turn all of this
    // into "selftest renamed", which the checks below look for.
    m_tags->setRenameDraft(QStringLiteral("  #SelfTest   Renamed "));
    auto committing = m_tags->commitRename();
    co_await committing;
    if (!alive()) {
        co_return;
    }

    const std::optional<TagChangeReport>& report = m_tags->lastReport();
    m_run.check(report && report->touched() == 2 && report->failures.isEmpty(),
                QStringLiteral("rename touched 2 entries"));
    m_run.check(carrying(renamedTag) == 2, QStringLiteral("entries carry #selftest renamed"));
    m_run.check(carrying(QStringLiteral("selftest-a")) == 0, QStringLiteral("no entry keeps #selftest-a"));
    // Seeding that left an entry at revision 7 requires 8 here: one rename, one write. An entry
    // that is gone gives false.
    const auto raisedByOne = [this](const QString& id) {
        const std::optional<qint64> now = revision(id);
        return now && *now == m_seededRevisions.value(id, 0) + 1;
    };
    m_run.check(raisedByOne(m_seededIDs.at(0)) && raisedByOne(m_seededIDs.at(1)),
                QStringLiteral("renamed entries: revision + 1"));
    // Entry 2 carries WORK and selftest-b but was not given selftest-a, so the rename must leave
    // its revision where the seeding put it.
    const QString& third = m_seededIDs.at(2);
    const std::optional<qint64> seeded = m_seededRevisions.contains(third)
                                             ? std::optional<qint64>(m_seededRevisions.value(third))
                                             : std::nullopt;
    m_run.check(revision(third) == seeded, QStringLiteral("other entries: revision unchanged"));
    const std::optional<TagStats::Tag> renamed = m_tags->stats().tag(renamedTag);
    m_run.check(renamed && renamed->count == 2, QStringLiteral("stats follow the rename"));

    // No entry carries the old name any more, so the operation has to finish with a report that
    // touched 0 entries.
    auto again = m_tags->apply(TagOperation::rename(QStringLiteral("selftest-a"), renamedTag));
    const std::optional<TagChangeReport> repeated = co_await again;
    if (!alive()) {
        co_return;
    }
    m_run.check(repeated && repeated->touched() == 0, QStringLiteral("rename again writes nothing"));

    // Escape in the inline field runs cancelRename; no key is posted here.
    beginRename(QStringLiteral("selftest-b"));
    m_tags->setRenameDraft(QStringLiteral("never"));
    m_tags->cancelRename();
    // Both halves matter: the field is closed, and the abandoned draft did not become a tag.
    m_run.check(!m_tags->renaming() && !m_tags->stats().tag(QStringLiteral("never")),
                QStringLiteral("Esc cancels the rename"));
}

// Does two merges: first the spellings of work into their common key, then selftest-b into the
// renamed tag. The second one brings the renamed tag to 3 entries, a number showEntries() uses
// again.
QCoro::Task<> TagsRun::merges()
{
    if (const std::optional<TagStats::VariantGroup> group =
            m_tags->stats().variantGroup(QStringLiteral("work"))) {
        // The names come from the group copied out of the statistics, so they include spellings
        // the library had before the seeding.
        auto merging = m_tags->apply(TagOperation::merge(names(group->variants), group->key));
        co_await merging;
        if (!alive()) {
            co_return;
        }
        m_tags->setSelection({});
    }
    m_run.check(!m_tags->stats().variantGroup(QStringLiteral("work")),
                QStringLiteral("no variants of work left"));
    // Entry 2 was seeded with WORK, so it shows whether the merge rewrote the stored tag and not
    // just the statistics.
    const std::optional<Entry> third = m_model->entry(m_seededIDs.at(2));
    m_run.check(third && carries(*third, QStringLiteral("work")), QStringLiteral("WORK became work"));

    const QSet<QString> selection{QStringLiteral("selftest-b"), renamedTag};
    m_tags->setSelection(selection);
    QStringList selected(selection.cbegin(), selection.cend());
    // A set has no order of its own; the list is sorted so runs agree.
    std::sort(selected.begin(), selected.end());
    // The target is itself among the merged names. Entries 0 and 1 already carry it and entry 2
    // gains it from selftest-b, which makes 3.
    auto merging = m_tags->apply(TagOperation::merge(selected, renamedTag));
    co_await merging;
    if (!alive()) {
        co_return;
    }
    m_tags->setSelection({});
    m_run.check(carrying(renamedTag) == 3,
                QStringLiteral("merge selected: 3 entries tagged #selftest renamed"));
    m_run.check(!m_tags->stats().tag(QStringLiteral("selftest-b")) && m_tags->selection().isEmpty(),
                QStringLiteral("merged tag gone, selection cleared"));
}

// Deletes selftest-del by way of the pending question, as the manager does, then checks revisions
// on both a touched and an untouched entry.
QCoro::Task<> TagsRun::remove()
{
    if (const std::optional<TagStats::Tag> del = m_tags->stats().tag(QStringLiteral("selftest-del"))) {
        m_tags->setPendingDelete(del);
        const std::optional<TagStats::Tag>& pending = m_tags->pendingDelete();
        // The question has to name 1 entry although the tag was appended twice, because the count
        // is of entries.
        m_run.check(pending && pending->count == 1, QStringLiteral("delete asks first, naming 1 entry"));
        auto deleting = m_tags->confirmDelete();
        co_await deleting;
        if (!alive()) {
            co_return;
        }
    }
    // Entry 3 listed the tag twice, so this holds only if the delete removed both occurrences.
    m_run.check(carrying(QStringLiteral("selftest-del")) == 0, QStringLiteral("#selftest-del removed"));
    const QString& fourth = m_seededIDs.at(3);
    const std::optional<qint64> deletedFrom = revision(fourth);
    // None of the tags seeded on entry 3 was named by the rename or the merges, so the delete
    // should be its single write since the seeding.
    m_run.check(deletedFrom && *deletedFrom == m_seededRevisions.value(fourth, 0) + 1,
                QStringLiteral("deleted-from entry: revision + 1"));
    if (m_untagged) {
        const std::optional<qint64> now = revision(m_untagged->first);
        // Compared with the revision from before the seeding, so it covers the rename, both merges
        // and the delete in one test.
        m_run.check(now && now == m_untagged->second,
                    QStringLiteral("an entry without the tags was never written"));
    }
    const std::optional<QString>& status = m_tags->status();
    m_run.check(status && !m_tags->statusIsError(),
                QStringLiteral("status line: ") + status.value_or(QStringLiteral("nil")));
}

QCoro::Task<> TagsRun::showEntries()
{
    // A single call has to do two things: set the tag filter on the model and close the manager
    // sheet.
    m_tags->showEntries(renamedTag);
    m_run.check(m_model->activeFilter() == EntryFilter::tag(renamedTag) && !m_tags->isPresented(),
                QStringLiteral("Show entries filters and closes"));
    auto settling = sidebarSettles(QStringLiteral("tag filter"));
    const bool settled = co_await settling;
    if (!alive()) {
        co_return;
    }
    // The 3 are entries 0, 1 and 2, as merges() left them.
    m_run.check(settled && m_model->sidebarResultCount() == 3,
                QStringLiteral("sidebar shows the 3 tagged entries"));
}

// Each filter replaces the one before it, starting from the tag filter of showEntries(), so the
// sidebar must settle anew each time.
QCoro::Task<> TagsRun::sourceFilters()
{
    for (const EntrySource source : {EntrySource::voice, EntrySource::text}) {
        m_model->filterBySource(source);
        auto settling = sidebarSettles(QStringLiteral("source ") + EntrySources::rawValue(source));
        const bool settled = co_await settling;
        if (!alive()) {
            co_return;
        }
        m_run.check(settled,
                    EntrySources::rawValue(source) + QStringLiteral(" filter matches filteredEntries"));
    }
}

QCoro::Task<> TagsRun::webFilter()
{
    // An entry with no client recorded counts as local, the same as one marked "mac".
    const auto local = std::find_if(entries().cbegin(), entries().cend(), [](const Entry& entry) {
        return !entry.client || *entry.client == QLatin1String("mac");
    });
    // Makes sure there is something to find: the first local entry is relabelled and stays so, and
    // the menu check for a web origin in filterMenu() benefits from it too. If no entry is local,
    // the filter runs on the library as it is.
    if (local != entries().cend()) {
        // A relabelling, not an edit: the revision stays, as it does for an
        // entry that arrives from the web.
        Entry relabelled = *local;
        relabelled.client = QStringLiteral("web");
        try {
            // A failed save writes no line of its own; it can show only in the check below, which
            // wants at least one row.
            m_model->store()->save(relabelled);
        } catch (...) {
        }
        // The save went straight to the store, so the model has to read the entries again before
        // the filter can see the new label.
        m_model->reloadEntries();
        co_await m_run.pause(0.2);
        if (!alive()) {
            co_return;
        }
    }
    m_model->filterByOrigin(EntryOrigin::web);
    auto settling = sidebarSettles(QStringLiteral("origin web"));
    const bool settled = co_await settling;
    if (!alive()) {
        co_return;
    }
    m_run.check(settled && m_model->sidebarResultCount() > 0,
                QStringLiteral("from web filter matches filteredEntries"));
}

// Marks a local entry as having come from elsewhere first and checks that the origin filter finds
// it. The step is skipped when every local entry is marked already.
QCoro::Task<> TagsRun::remoteFirstFilter()
{
    // Kept by value, both to skip entries already in the set and to put the set back at the end.
    const QSet<QString> kept = m_model->remoteFirstIDs();
    const auto candidate = std::find_if(entries().cbegin(), entries().cend(), [&kept](const Entry& entry) {
        return (!entry.client || *entry.client == QLatin1String("mac")) && !kept.contains(entry.id);
    });
    if (candidate == entries().cend()) {
        co_return;
    }
    // The id is copied because the iterator points into the model's list, which may change during
    // the wait.
    const QString id = candidate->id;
    // Asks which origin such an entry resolves to with the remote-first mark on, and falls back to
    // synced when there is none, so the filter below matches the mark.
    const EntryOrigin origin = EntryOrigins::resolve(candidate->client, true).value_or(EntryOrigin::synced);
    const QString raw = EntryOrigins::rawValue(origin);

    // The old filter goes first, so the changed set is not applied to the sidebar under the web
    // filter.
    m_model->setActiveFilter(std::nullopt);
    m_model->sidebar().setRemoteFirstIDs(kept + QSet<QString>{id});
    m_model->filterByOrigin(origin);
    auto settling = sidebarSettles(QStringLiteral("origin ") + raw);
    const bool settled = co_await settling;
    if (!alive()) {
        co_return;
    }
    m_run.check(settled && sidebarIDs().contains(id),
                raw + QStringLiteral(" filter sees remote-first entries off the main thread"));
    m_model->setActiveFilter(std::nullopt);
    // Restored after the filter is cleared. On the early return above it is left alone, since the
    // model may no longer exist.
    m_model->sidebar().setRemoteFirstIDs(kept);
}

// Runs without suspending and builds the options from the whole entry list, so the filter in force
// at the time makes no difference to the numbers.
void TagsRun::filterMenu()
{
    const Clock::time_point started = Clock::now();
    const SidebarFilterOptions options = SidebarFilterOptions::make(entries(), m_model->remoteFirstIDs());
    const std::chrono::nanoseconds elapsed = since(started);

    qint64 sources = 0;
    for (const SidebarFilterOptions::Source& source : options.sources) {
        sources += source.count;
    }
    // An entry has one source, so the counts per source must add up to the number of entries, with
    // none left out or counted twice.
    m_run.check(sources == entries().size(), QStringLiteral("menu: voice + typed = all entries"));
    m_run.check(
        std::any_of(options.origins.cbegin(), options.origins.cend(),
                    [](const SidebarFilterOptions::Origin& o) { return o.origin == EntryOrigin::web; }),
        QStringLiteral("menu lists from web"));
    const QList<TagStats::Tag>& tags = m_tags->stats().tags;
    // Compares the counts and not the names, because two tags used equally often may be ordered
    // differently by the two lists. Two empty lists agree.
    const bool firstAgrees =
        (options.tags.isEmpty() && tags.isEmpty()) ||
        (!options.tags.isEmpty() && !tags.isEmpty() && options.tags.first().count == tags.first().count);
    m_run.check(firstAgrees, QStringLiteral("menu: most used tag first"));
    m_run.say(QStringLiteral("filter menu options for %1 entries: %2 (%3 origins, %4 tags, %5 moods)")
                  .arg(entries().size())
                  .arg(TagsSelfTest::milliseconds(elapsed))
                  .arg(options.origins.size())
                  .arg(options.tags.size())
                  .arg(options.moods.size()));
}

// Times the statistics, then renames one existing tag to an unused name and back. The library
// should end with the tag as it was, though the revisions of its entries have moved on.
QCoro::Task<> TagsRun::timedRename()
{
    Clock::time_point started = Clock::now();
    const TagStats stats(entries());
    m_run.say(QStringLiteral("stats for %1 entries on the main thread: %2")
                  .arg(entries().size())
                  .arg(TagsSelfTest::milliseconds(since(started))));
    // A rename writes the normal form, so the way back can restore only a
    // name already written that way: "Family" would come back as "family".
    const auto timed = std::find_if(stats.tags.cbegin(), stats.tags.cend(), [](const TagStats::Tag& tag) {
        return TextOrder::composed(tag.name) == tag.key;
    });
    if (timed == stats.tags.cend()) {
        co_return;
    }
    const TagStats::Tag top = *timed;
    // The name must be unused: if other entries already carried it, the way back would rename
    // theirs as well.
    const QString parked = TagsSelfTest::temporaryName(stats, top.key);
    const qsizetype entryCount = entries().size();

    started = Clock::now();
    auto forwardRun = m_tags->apply(TagOperation::rename(top.name, parked));
    const std::optional<TagChangeReport> forward = co_await forwardRun;
    // Measured around the whole awaited call, so it takes in the reload; lastDuration() used below
    // is the controller's own figure.
    const std::chrono::nanoseconds forwardTime = since(started);
    if (!alive()) {
        co_return;
    }
    auto backRun = m_tags->apply(TagOperation::rename(parked, top.name));
    const std::optional<TagChangeReport> back = co_await backRun;
    if (!alive()) {
        co_return;
    }
    // Read after the second rename, so it describes the way back and not the way forward.
    const QString written = TagsSelfTest::milliseconds(m_tags->lastDuration());
    m_run.say(QStringLiteral("rename #%1 (%2 entries of %3): write %4 back, %5 forward including reload")
                  .arg(top.name)
                  .arg(top.count)
                  .arg(entryCount)
                  .arg(written, TagsSelfTest::milliseconds(forwardTime)));
    // Both directions must touch as many entries as the statistics counted for the tag; a smaller
    // number on the way back would leave some under the temporary name.
    m_run.check(forward && back && forward->touched() == top.count && back->touched() == top.count,
                QStringLiteral("perf rename there and back touched %1 each").arg(top.count));
    m_run.check(m_tags->lastDuration() < std::chrono::seconds(1),
                QStringLiteral("rename of %1 entries under 1 s off the main thread (%2)")
                    .arg(top.count)
                    .arg(written));
    m_run.check(carrying(top.name) == top.count, QStringLiteral("tag restored"));
}

// The order is fixed: wait for the library, choose entries, seed, note the untouched entry,
// reload, then the steps. An end caused by a failure here still goes through finish(), while one
// caused by the application going away or another run finishing returns without it.
QCoro::Task<> TagsRun::run()
{
    auto waiting = waitForLibrary();
    const bool loaded = co_await waiting;
    // Tested before the result, so a run stopped during the wait is not reported as a library that
    // failed to open.
    if (m_run.isStopped()) {
        co_return;
    }
    if (!loaded) {
        m_run.check(false, QStringLiteral("library open"));
        m_run.finish();
        co_return;
    }
    m_run.say(QStringLiteral("start library=%1 entries=%2 tags=%3 remoteFirst=%4")
                  .arg(m_model->store()->rootURL())
                  .arg(entries().size())
                  .arg(m_model->allTags().size())
                  .arg(m_model->remoteFirstIDs().size()));
    // A search or filter left over from before would narrow the sidebar and upset the counts the
    // steps expect.
    m_model->setSearchText(QString());
    m_model->setActiveFilter(std::nullopt);

    if (!chooseEntries()) {
        m_run.finish();
        co_return;
    }
    seed();
    noteUntaggedEntry();
    // Brings the seeded tags into the model's list and statistics; noteUntaggedEntry() had to look
    // at the list before this.
    m_model->reloadEntries();

    // Each step returns early only when the application is going away.
    using Step = QCoro::Task<> (TagsRun::*)();
    // The list order is part of the test. For instance, merges() needs the tag that rename()
    // produced, remove() compares revisions after both, and showEntries() expects the 3 entries
    // that merges() left.
    for (const Step step :
         {&TagsRun::openSheet, &TagsRun::search, &TagsRun::rename, &TagsRun::merges, &TagsRun::remove,
          &TagsRun::showEntries, &TagsRun::sourceFilters, &TagsRun::webFilter, &TagsRun::remoteFirstFilter}) {
        auto running = (this->*step)();
        co_await running;
        if (!alive()) {
            co_return;
        }
    }
    filterMenu();
    m_model->setActiveFilter(std::nullopt);
    auto clearing = sidebarSettles(QStringLiteral("cleared"));
    const bool cleared = co_await clearing;
    if (!alive()) {
        co_return;
    }
    // With no search text and no filter, the expected rows are whatever the model lets through
    // unfiltered, so this checks that the sidebar widens again.
    m_run.check(cleared, QStringLiteral("clear filter shows everything"));

    auto timing = timedRename();
    co_await timing;
    if (!alive()) {
        co_return;
    }
    if (m_hold) {
        // showEntries() closed the sheet earlier, so it is opened again and kept up for 4 seconds
        // before the run ends.
        m_tags->setPresented(true);
        co_await m_run.pause(4);
        if (!alive()) {
            co_return;
        }
    }
    m_run.finish();
}

} // namespace

// For the key "work" it gives "selftest-perf-work"; if that is taken, "selftest-perf-work-2", then
// "-3" and so on. The loop ends because the set of taken keys is finite.
QString TagsSelfTest::temporaryName(const TagStats& stats, const QString& key)
{
    QSet<QString> taken;
    for (const TagStats::Tag& tag : stats.tags) {
        // Keys are collected instead of names, so another spelling of the candidate counts as
        // taken too.
        taken.insert(tag.key);
    }
    const QString base = QStringLiteral("selftest-perf-") + key;
    QString name = base;
    for (int suffix = 2; taken.contains(name); ++suffix) {
        name = base + u'-' + QString::number(suffix);
    }
    return name;
}

QString TagsSelfTest::milliseconds(std::chrono::nanoseconds duration)
{
    // 1234567 ns becomes "1.2 ms", with a point whatever the user's locale.
    return QLocale::c().toString(std::chrono::duration<double, std::milli>(duration).count(), 'f', 1) +
           QStringLiteral(" ms");
}

QCoro::Task<> TagsSelfTest::run(AppModel& model)
{
    return run(model, Options{});
}

// The scenario object lives in this coroutine's frame. Waiting here for its run() to end keeps the
// object alive while its steps are suspended.
QCoro::Task<> TagsSelfTest::run(AppModel& model, Options options)
{
    TagsRun scenario(model, std::move(options));
    auto running = scenario.run();
    co_await running;
}

} // namespace jg
