/*
 * Runs a scripted scenario against the live model to check that entries show where they were made.
 * It creates one entry per row of a sample table, writes a sync state that marks some of them as
 * first seen remotely, and waits for the model to publish both. The origins are then checked in
 * the entry list, the sidebar row and the meta line, followed by the re-reading of the state file
 * and the rules for targets and for syncing on activation. The steps build on each other: the ids
 * collected at creation drive the sync records, and those decide the origins. The model can go
 * away at each suspension, so the code asks gone() after a wait before it uses the model again.
 */
#include "JournalGlimm/SelfTest/OriginSelfTest.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/WordCount.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalGlimm/EntryPage/EntryMetaLine.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "JournalGlimm/Sidebar/SidebarSymbols.h"
#include "JournalGlimm/Sync/EntryOriginLabel.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"
#include "JournalGlimm/Sync/SyncTriggerState.h"

#include <QDir>
#include <QPointer>

namespace jg {

namespace {

using Sample = OriginSelfTest::Sample;

// The client this build stamps on what it writes; the model sets it as the
// store's default at start.
const QString ownClient = QStringLiteral("mac");
// How far apart the entries are made, and when each is edited.
constexpr qint64 spacing = 360;
// Shorter than `spacing`, so an entry's edit still falls before the next newer entry is made:
// entry 1 is created 360 s before the reference time and edited 330 s before it, ahead of entry 0
// at the reference time itself.
constexpr qint64 editAfter = 30;
// What coming to the front waits for since the last sync.
constexpr double minimumInterval = 60;
// The first sync after launch covers its first seconds.
constexpr double launchGrace = SyncCoordinator::firstSyncDelay;

QString orNil(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("nil"));
}

// A JournalError carries its own description; any other exception has only what(), read as UTF-8.
QString errorText(const std::exception& error)
{
    if (const auto* journal = dynamic_cast<const JournalError*>(&error)) {
        return journal->errorDescription();
    }
    return QString::fromUtf8(error.what());
}

// The client an entry of `sample` is made with, and the one it keeps.
std::optional<QString> clientOf(const Sample& sample)
{
    // The sample's client is an optional within an optional, which gives three cases. An empty
    // outer one means the store's default client, a filled outer one with an empty inner one means
    // an entry made with no client at all, and a filled inner one names the client.
    return sample.client ? *sample.client : EntryStore::defaultClient();
}

// Differs from clientOf() only for a sample without a client of its own: the wanted value is the
// literal "mac", not whatever the store's default happens to be, so a default that was not set at
// start fails the check.
std::optional<QString> wantedClient(const Sample& sample)
{
    return sample.client ? *sample.client : std::optional<QString>(ownClient);
}

// Searches section by section and day by day and returns a copy of the first row with this id, or
// nothing while the sidebar does not list the entry.
std::optional<RowModel> sidebarRow(const AppModel& model, const QString& id)
{
    for (const SidebarSection& section : model.sidebarSections()) {
        for (const SidebarDay& day : section.days) {
            for (const RowModel& row : day.rows) {
                if (row.id == id) {
                    return row;
                }
            }
        }
    }
    return std::nullopt;
}

// The state's bytes, written over the file with the previous one kept as
// its backup. Throws as the writer does.
void writeState(const SyncState& state, const QString& path)
{
    DurableFile::write(state.encoded(), path, true);
}

// Ties a stored entry's id to the sample it came from. Only samples that were created and edited
// without an exception get one, so the later checks run over these and not over the whole table.
struct Created {
    QString id;
    Sample sample;
};

// One row of inputs for SyncEngine::shouldSyncOnActivation with the answer it has to give.
struct ActivationCase {
    QString name;
    std::optional<QDateTime> lastSyncAt;
    bool isSyncing;
    bool configured;
    bool enabled;
    bool expected;
};

// The first three cases have no last sync, which by itself allows a sync, as the "never" case
// shows; the one flag that differs must therefore cause the refusal. With an interval of 60 s, a
// sync 30 s ago refuses and one 61 s ago allows. A last sync an hour in the future must allow it
// too, or a clock that was set back would block syncing until it caught up.
QList<ActivationCase> activationCases(const QDateTime& now)
{
    return {
        {QStringLiteral("off"), std::nullopt, false, true, false, false},
        {QStringLiteral("not configured"), std::nullopt, false, false, true, false},
        {QStringLiteral("syncing"), std::nullopt, true, true, true, false},
        {QStringLiteral("30 s ago"), now.addSecs(-30), false, true, true, false},
        {QStringLiteral("never"), std::nullopt, false, true, true, true},
        {QStringLiteral("61 s ago"), now.addSecs(-61), false, true, true, true},
        {QStringLiteral("clock moved back"), now.addSecs(3600), false, true, true, true},
    };
}

// Keeps fractions of a second, and is negative when `now` lies before `start`.
double secondsSince(const QDateTime& start, const QDateTime& now)
{
    return double(start.msecsTo(now)) / 1000.0;
}

QString withOneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

const QList<Sample>& OriginSelfTest::samples()
{
    using O = EntryOrigin;
    // Each row gives client, remote-first flag, expected origin, title, mood and text. The client
    // alone does not settle the origin: "mac" seen first remotely is another Mac, while the entry
    // left to the default client, also "mac", is local and unmarked. A remote-first entry without
    // a client counts as synced, but one with the unknown client "fax" stays unmarked.
    static const QList<Sample> table{
        {QStringLiteral("web"), true, O::web, QStringLiteral("Bus stop after the rain"),
         QStringLiteral("calm"),
         QStringLiteral(
             "Wrote this on my phone at the bus stop. The rain finally stopped and the street smelled "
             "of wet leaves. Call Ibu tonight about the weekend.")},
        {QStringLiteral("telegram"), true, O::telegram, QStringLiteral("Dentist and plumber"), std::nullopt,
         QStringLiteral("Quick note from Telegram: dentist on Thursday at four, the plumber comes on Friday "
                        "morning.")},
        {QStringLiteral("cli"), false, O::cli, QStringLiteral("After the deploy"), QStringLiteral("happy"),
         QStringLiteral(
             "Logged from the terminal after the deploy. Everything green, coffee cold, oddly proud "
             "of a tiny fix.")},
        {QStringLiteral("mcp"), true, O::agent, QStringLiteral("The day in three lines"), std::nullopt,
         QStringLiteral(
             "Drafted by my assistant: three meetings, the budget review moved to next week, and a "
             "reminder to rest.")},
        {QStringLiteral("api"), true, O::otherApp, QStringLiteral("Reading highlights"),
         QStringLiteral("grateful"),
         QStringLiteral("Highlights from chapter four of the habits book: small daily wins add up, and rest "
                        "counts as work.")},
        {std::nullopt, false, std::nullopt, QStringLiteral("Garden plan"), QStringLiteral("calm"),
         QStringLiteral(
             "Typed on this Mac before lunch. A slow morning, but the plan for the garden is finally "
             "clear.")},
        {QStringLiteral("mac"), true, O::otherMac, QStringLiteral("Café afternoon"), std::nullopt,
         QStringLiteral("Written on the old MacBook at the café. Good espresso, loud music, half a chapter "
                        "done.")},
        {std::optional<QString>(), true, O::synced, QStringLiteral("An older synced entry"), std::nullopt,
         QStringLiteral("An older entry that came through sync, from before entries said where they were "
                        "made.")},
        {QStringLiteral("fax"), true, std::nullopt, QStringLiteral("A client from the future"), std::nullopt,
         QStringLiteral("An entry from a client this version does not know yet: it stays unmarked.")},
    };
    return table;
}

// Gives the raw value, the label in quotes and the sidebar symbol in one string for the check
// messages, or "none" for an unmarked entry.
QString OriginSelfTest::description(const std::optional<EntryOrigin>& origin)
{
    if (!origin) {
        return QStringLiteral("none");
    }
    return EntryOrigins::rawValue(*origin) + QStringLiteral(" '") + EntryOriginLabel::label(*origin) +
           QStringLiteral("' ") + SidebarSymbols::origin(*origin);
}

// Keeps the stored state, with the records it already holds, only when it belongs to the same
// target; two absent targets count as the same. Otherwise it starts an empty state for `target`,
// because records of one target say nothing about another.
SyncState OriginSelfTest::stateFor(const std::optional<SyncState>& stored,
                                   const std::optional<QString>& target)
{
    if (stored && stored->targetID == target) {
        return *stored;
    }
    SyncState fresh;
    fresh.schemaVersion = SyncState::currentSchemaVersion;
    fresh.targetID = target;
    return fresh;
}

QCoro::Task<> OriginSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> OriginSelfTest::run(AppModel& model, std::function<void()> quit)
{
    // `model` is a plain reference and does not keep the object alive across a co_await. The
    // QPointer turns null when the model is destroyed, which is what gone() looks at.
    QPointer<AppModel> alive(&model);
    SelfTestRun run(
        {QStringLiteral("self-test-origin: "), model.clock().shared_from_this(), std::move(quit)});
    // Asked after the waits below. When it is true the coroutine returns at once without finish(),
    // and neither `model` nor `settings` may be touched any more.
    const auto gone = [&] {
        return !alive || run.isStopped();
    };

    // Leaves the application this long to open its library; a store still missing afterwards is
    // reported as a failed check and ends the run.
    co_await run.pause(1.5);
    if (gone()) {
        co_return;
    }
    // The shared pointer keeps the store alive through the suspensions below, whatever the model
    // does with its own.
    const std::shared_ptr<EntryStore> store = model.store();
    if (!store) {
        run.check(false, QStringLiteral("library open"));
        run.finish();
        co_return;
    }
    AppSettings& settings = model.settings();
    // Kept for the last check, which compares it with the value after syncOnActivation() to see
    // that no sync has completed.
    const std::optional<QDateTime> lastSyncAtAtStart = settings.lastSyncAt();
    const std::optional<QString> target = model.originTargetID();
    run.say(QStringLiteral("start library=") + store->rootURL() + QStringLiteral(" entries=") +
            QString::number(model.entries().size()) + QStringLiteral(" defaultClient=") +
            orNil(EntryStore::defaultClient()) + QStringLiteral(" sync=") +
            SyncProviderKinds::rawValue(settings.syncKind()) + QStringLiteral(" target=") +
            target.value_or(QStringLiteral("none")) + QStringLiteral(" syncOnActivate=") +
            SelfTestRun::boolean(settings.syncOnActivate()) + QStringLiteral(" launched ") +
            withOneDecimal(secondsSince(model.launchedAt(), model.clock().now())) + QStringLiteral(" s ago"));

    // Entries, each stamped and then edited with an attempt to restamp it.
    const QDateTime reference = model.clock().now();
    QList<Created> created;
    const QList<Sample>& table = samples();
    for (qsizetype i = 0; i < table.size(); ++i) {
        const Sample& sample = table[i];
        // The first sample gets the reference time and each later one is 360 s older, so the ninth
        // lies 2880 s, or 48 minutes, back.
        const QDateTime createdAt = reference.addSecs(-spacing * i);
        try {
            const Entry made = store->createText(sample.text, createdAt, false, clientOf(sample));
            // The edit sets a title and a mood as a user would, and also tries to overwrite the
            // client. The entry that update() returns must still carry the client it was created
            // with.
            const Entry edited =
                store->update(made.id, createdAt.addSecs(editAfter), [&sample](Entry& entry) {
                    entry.title = sample.title;
                    entry.mood = sample.mood;
                    entry.client = QStringLiteral("edited");
                });
            const std::optional<QString> wanted = wantedClient(sample);
            run.check(edited.client == wanted, sample.title + QStringLiteral(": client ") +
                                                   orNil(edited.client) + QStringLiteral(" (wanted ") +
                                                   orNil(wanted) + QStringLiteral(", kept through an edit)"));
            // Reached even when the client check failed, since the entry exists; only an exception
            // keeps a sample out of the later steps.
            created.append({made.id, sample});
        } catch (const std::exception& error) {
            run.check(false,
                      QStringLiteral("create '") + sample.title + QStringLiteral("': ") + errorText(error));
        }
    }

    // The sync state: the scenario's records over what a state of the same
    // target already holds.
    const QString stateFile = QDir(store->rootURL()).filePath(QString(SyncEngine::stateFileName));
    SyncState state = stateFor(SyncState::read(stateFile), target);
    QSet<QString> expectedRemote;
    QSet<QString> local;
    // The id goes into its set before the entry is loaded. A remote-first entry that cannot be
    // read back gets no record but is still expected, so it shows up as a failed check and does
    // not drop out unnoticed.
    for (const Created& pair : std::as_const(created)) {
        (pair.sample.remoteFirst ? expectedRemote : local).insert(pair.id);
        try {
            // Loaded again so that the record carries the revision and time of the stored entry
            // after its edit, not those of its creation.
            const Entry entry = store->load(pair.id);
            SyncedRecord record;
            record.revision = entry.revision;
            record.updatedAt = entry.updatedAt;
            record.audioUploaded = false;
            record.deleted = false;
            record.firstSeen = QString(pair.sample.remoteFirst ? SyncedRecord::firstSeenRemote
                                                               : SyncedRecord::firstSeenLocal);
            state.entries.insert(pair.id, record);
        } catch (const std::exception&) {
            // An entry that cannot be read back gets no record.
        }
    }
    // A failed write is recorded and the scenario goes on; the checks of the published ids then
    // show what it led to.
    try {
        writeState(state, stateFile);
    } catch (const std::exception& error) {
        run.check(false, QStringLiteral("write sync state: ") + errorText(error));
    }

    // Remote-first entries, as the model publishes them once its refresh
    // has read the file off the GUI thread.
    model.reloadEntries();
    // True once the model lists each created entry and reports each expected id as remote-first.
    // Both are needed, because the checks below read the two together.
    const std::function<bool()> published = [alive, expectedRemote, created] {
        if (!alive) {
            // A destroyed model ends the wait at once; gone() then leaves the coroutine.
            return true;
        }
        const QSet<QString>& remote = alive->remoteFirstIDs();
        for (const QString& id : expectedRemote) {
            if (!remote.contains(id)) {
                return false;
            }
        }
        return std::all_of(created.cbegin(), created.cend(),
                           [&](const Created& pair) { return alive->entry(pair.id).has_value(); });
    };
    // The outcome of the wait is not looked at: if the model has not published in time, the checks
    // that follow fail with their own messages.
    co_await run.waitUntil(published, 0.1, 5);
    if (gone()) {
        co_return;
    }
    {
        const QSet<QString>& remote = model.remoteFirstIDs();
        // Tests for a subset, not for equality: stateFor() may have kept records of earlier syncs,
        // so the model can rightly report more ids than this run added.
        const bool all = std::all_of(expectedRemote.cbegin(), expectedRemote.cend(),
                                     [&](const QString& id) { return remote.contains(id); });
        run.check(all, QStringLiteral("remoteFirstIDs has the ") + QString::number(expectedRemote.size()) +
                           QStringLiteral(" remote-first entries (") + QString::number(remote.size()) +
                           QStringLiteral(" in all)"));
        run.check(!remote.intersects(local), QStringLiteral("local entries are not remote-first"));
    }
    for (const Created& pair : std::as_const(created)) {
        const std::optional<Entry> entry = model.entry(pair.id);
        if (!entry) {
            run.check(false, pair.sample.title + QStringLiteral(" is in the list"));
            continue;
        }
        // Resolved from the client and the remote-first flag together, as published by the model,
        // not from the values the sample was made with.
        const std::optional<EntryOrigin> origin =
            EntryOrigins::resolve(entry->client, model.remoteFirstIDs().contains(pair.id));
        run.check(origin == pair.sample.expected,
                  QStringLiteral("entryOrigin(") + orNil(entry->client) +
                      (pair.sample.remoteFirst ? QStringLiteral(", remote-first") : QString()) +
                      QStringLiteral(") = ") + description(pair.sample.expected));
    }
    // Looks for one entry that has no client and is not remote-first. The only sample without a
    // client is remote-first, so such an entry must have been in the library before; without one
    // no check is made.
    for (const Entry& entry : model.entries()) {
        if (entry.client || model.remoteFirstIDs().contains(entry.id)) {
            continue;
        }
        run.check(!EntryOrigins::resolve(entry.client, false),
                  QStringLiteral("an older local entry without client is unmarked"));
        break;
    }

    // The sidebar row and the meta line of the web entry.
    const auto firstExpecting = [&created](EntryOrigin origin) -> std::optional<Created> {
        for (const Created& pair : created) {
            if (pair.sample.expected == origin) {
                return pair;
            }
        }
        return std::nullopt;
    };
    const std::optional<Created> web = firstExpecting(EntryOrigin::web);
    if (web && model.entry(web->id)) {
        const QString id = web->id;
        const std::function<bool()> listed = [alive, id] {
            return !alive || sidebarRow(*alive, id).has_value();
        };
        co_await run.waitUntil(listed, 0.1, 3);
        if (gone()) {
            co_return;
        }
        const std::optional<RowModel> row = sidebarRow(model, id);
        // With false for remote-first, the origin can only come from the client carried by the
        // row, so this shows that the row itself holds "web". A missing row gives no origin and
        // fails the check.
        const std::optional<EntryOrigin> rowOrigin =
            row ? EntryOrigins::resolve(row->client, false) : std::optional<EntryOrigin>();
        run.check(rowOrigin == EntryOrigin::web,
                  QStringLiteral("sidebar row of the web entry carries origin ") +
                      (rowOrigin ? EntryOrigins::rawValue(*rowOrigin) : QStringLiteral("none")));

        if (const std::optional<Entry> entry = model.entry(id)) {
            // Looked up through L10n so that the comparison follows the language the application
            // runs in.
            const QString fromWeb = L10n::string(QStringLiteral("from web"));
            const std::optional<EntryOrigin> origin =
                EntryOrigins::resolve(entry->client, model.remoteFirstIDs().contains(id));
            const QString line = EntryMetaLine::text(*entry, WordCount::count(entry->displayText()), origin);
            run.check(line.endsWith(QStringLiteral(" · ") + fromWeb),
                      QStringLiteral("meta line '") + line + QStringLiteral("'"));
            // The counterpart of the check above: without an origin the same entry's line must not
            // show the label. The word count of 3 has no part in the result.
            const QString bare = EntryMetaLine::text(*entry, 3, std::nullopt);
            run.check(!bare.contains(fromWeb), QStringLiteral("meta line without an origin has no label"));
        }
    }
    // The reverse of the web entry: the row's "mac" alone must give no origin, as for an entry
    // made here, and only the model's remote-first ids turn it into another Mac.
    if (const std::optional<Created> otherMac = firstExpecting(EntryOrigin::otherMac)) {
        const std::optional<RowModel> row = sidebarRow(model, otherMac->id);
        const std::optional<EntryOrigin> asListed =
            row ? EntryOrigins::resolve(row->client, model.remoteFirstIDs().contains(otherMac->id))
                : std::optional<EntryOrigin>();
        // Requires the row to exist, so an entry missing from the sidebar fails the check instead
        // of passing as unmarked.
        const bool plain = row && !EntryOrigins::resolve(row->client, false);
        run.check(plain && asListed == EntryOrigin::otherMac,
                  QStringLiteral("sidebar row of the remote-first mac entry: ") +
                      (asListed ? EntryOrigins::rawValue(*asListed) : QStringLiteral("none")) +
                      QStringLiteral(" from the list"));
    }

    // Re-reading the state file: only a new version of it is read.
    co_await run.pause(0.3);
    if (gone()) {
        co_return;
    }
    // The counter is the baseline for both checks: it must stay the same after refreshes of an
    // unchanged file and rise by exactly one after the file is rewritten.
    const qint64 readsBefore = model.syncTriggers().reads;
    model.refreshOriginInfo();
    model.refreshOriginInfo();
    // There is no event to wait for when nothing should happen, so a fixed pause gives an unwanted
    // read time to show in the counter.
    co_await run.pause(0.5);
    if (gone()) {
        co_return;
    }
    run.check(model.syncTriggers().reads == readsBefore,
              QStringLiteral("unchanged sync state is not read again (reads ") +
                  QString::number(readsBefore) + QStringLiteral(" -> ") +
                  QString::number(model.syncTriggers().reads) + QStringLiteral(")"));
    try {
        // Writes the same records again, so the cause of the expected read is the newly written
        // file and not a change in what it says.
        writeState(state, stateFile);
    } catch (const std::exception&) {
        // The count below then shows that nothing was read.
    }
    model.refreshOriginInfo();
    const std::function<bool()> reread = [alive, readsBefore] {
        // Stops at any change of the counter; the check after the wait then insists on exactly one
        // more read.
        return !alive || alive->syncTriggers().reads != readsBefore;
    };
    co_await run.waitUntil(reread, 0.1, 2);
    if (gone()) {
        co_return;
    }
    run.check(model.syncTriggers().reads == readsBefore + 1,
              QStringLiteral("rewritten sync state is read once (reads ") + QString::number(readsBefore) +
                  QStringLiteral(" -> ") + QString::number(model.syncTriggers().reads) + QStringLiteral(")"));

    // Targets.
    SyncState elsewhere;
    elsewhere.schemaVersion = SyncState::currentSchemaVersion;
    elsewhere.targetID = QStringLiteral("folder:/somewhere/else");
    elsewhere.entries = state.entries;
    run.check(elsewhere.remoteFirstIDs(QStringLiteral("folder:/here")).isEmpty(),
              QStringLiteral("state of another target is ignored"));
    run.check(elsewhere.remoteFirstIDs(std::nullopt) == elsewhere.remoteFirstIDs(),
              QStringLiteral("no current target: the last target's state counts"));

    // The rule for coming to the front.
    for (const ActivationCase& row : activationCases(reference)) {
        const bool result = SyncEngine::shouldSyncOnActivation(reference, row.lastSyncAt, row.isSyncing,
                                                               row.configured, row.enabled, minimumInterval);
        run.check(result == row.expected, QStringLiteral("shouldSyncOnActivation ") + row.name +
                                              QStringLiteral(" = ") + SelfTestRun::boolean(result));
    }
    const QDateTime now = model.clock().now();
    const std::optional<QDateTime> lastSyncAt = settings.lastSyncAt();
    // The same rule with the live settings. It is only printed, not checked, because the right
    // answer depends on how this library is set up.
    const bool rule =
        SyncEngine::shouldSyncOnActivation(now, lastSyncAt, model.isSyncing(), settings.isSyncConfigured(),
                                           settings.syncOnActivate(), minimumInterval);
    run.say(QStringLiteral("activation now: configured=") +
            SelfTestRun::boolean(settings.isSyncConfigured()) + QStringLiteral(" lastSync=") +
            (lastSyncAt ? ISO8601::string(*lastSyncAt) : QStringLiteral("never")) + QStringLiteral(" rule=") +
            SelfTestRun::boolean(rule));

    // Measured anew, since the waits above take time. Once the grace period is over a sync on
    // activation may be legitimate, so the check is skipped and the skip is printed.
    const double sinceLaunch = secondsSince(model.launchedAt(), model.clock().now());
    if (sinceLaunch < launchGrace) {
        model.syncCoordinator().syncOnActivation();
        co_await run.pause(0.3);
        if (gone()) {
            co_return;
        }
        // Two conditions, because one is not enough: isSyncing() catches a sync that is still
        // running after the pause, and a changed lastSyncAt catches one that has already finished.
        run.check(!model.isSyncing() && settings.lastSyncAt() == lastSyncAtAtStart,
                  QStringLiteral("coming to the front ") + withOneDecimal(sinceLaunch) +
                      QStringLiteral(" s after launch leaves the sync to the launch's first sync"));
    } else {
        run.say(QStringLiteral("launch grace check skipped (") + withOneDecimal(sinceLaunch) +
                QStringLiteral(" s after launch)"));
    }
    run.finish();
}

} // namespace jg
