// The entry-origin self-test: its tables checked without the application,
// and the built application running it on an empty scratch library.
#include "JournalGlimm/SelfTest/OriginSelfTest.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/SyncTriggerState.h"
#include "support/AppRun.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

using test::AppRun;

// Checks the origin scenario at three depths. Table tests call the pure functions for origins,
// activation syncs and stored states directly. Run tests plant a sync-state.json in a temporary
// library, start the built application on it, and then judge its exit code, its prefixed output
// lines and the files it leaves behind. The model test drives the same scenario in process on a
// fake clock, with folder sync on. The run and model tests rely on the scenario's nine samples,
// seven of them remote-first, which a table test pins.
const QString originPrefix = QStringLiteral("self-test-origin: ");
// Id of the record planted in a state file before a run. Whether it is still there afterwards
// tells a state that was extended from one that was replaced.
const QString otherID = QStringLiteral("2020-01-01_000000_other");

// MARK: - The tables

TEST(OriginSelfTestTableTest, EachSampleClientResolvesWithAndWithoutTheRemoteFirstMark)
{
    using O = std::optional<EntryOrigin>;
    // Expected origin per client, with the remote-first mark and without it. An empty client and
    // an absent one behave alike: "synced" with the mark, nothing without it. An unknown client
    // such as "fax" gives nothing either way, so the mark alone does not make an entry "synced".
    const struct {
        std::optional<QString> client;
        O remote;
        O local;
    } cases[] = {
        {QStringLiteral("web"), EntryOrigin::web, EntryOrigin::web},
        {QStringLiteral("telegram"), EntryOrigin::telegram, EntryOrigin::telegram},
        {QStringLiteral("cli"), EntryOrigin::cli, EntryOrigin::cli},
        {QStringLiteral("mcp"), EntryOrigin::agent, EntryOrigin::agent},
        {QStringLiteral("api"), EntryOrigin::otherApp, EntryOrigin::otherApp},
        // Written here, or on another computer of the same kind.
        {QStringLiteral("mac"), EntryOrigin::otherMac, std::nullopt},
        {QStringLiteral("fax"), std::nullopt, std::nullopt},
        {QString(), EntryOrigin::synced, std::nullopt},
        {std::nullopt, EntryOrigin::synced, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(EntryOrigins::resolve(c.client, true), c.remote);
        EXPECT_EQ(EntryOrigins::resolve(c.client, false), c.local);
    }

    // The scenario's own table: a sample without a client is stamped with
    // this build's client.
    const QList<OriginSelfTest::Sample>& samples = OriginSelfTest::samples();
    // Fatal, because the run tests below count on the same nine samples.
    ASSERT_EQ(samples.size(), 9);
    qsizetype remoteFirst = 0;
    for (const OriginSelfTest::Sample& sample : samples) {
        SCOPED_TRACE(sample.title.toStdString());
        // The sample's client is an optional inside an optional. Outer empty means the sample
        // names no client and gets "mac"; outer set with inner empty means an entry that has no
        // client at all, and that must stay empty here.
        const std::optional<QString> client = sample.client.value_or(QStringLiteral("mac"));
        EXPECT_EQ(EntryOrigins::resolve(client, sample.remoteFirst), sample.expected);
        remoteFirst += sample.remoteFirst ? 1 : 0;
    }
    // Seven of nine leaves two local samples, the same split the state file must show after a run.
    EXPECT_EQ(remoteFirst, 7);
}

TEST(OriginSelfTestTableTest, ComingToTheFrontSyncsOnlyMoreThanSixtySecondsAfterTheLastSync)
{
    const QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());
    // The "never" row shows that a missing last sync does lead to a sync. The first three rows
    // also have no last sync, so each is refused because of its own flag and not because of the
    // time.
    const struct {
        const char* name;
        std::optional<QDateTime> lastSyncAt;
        bool isSyncing;
        bool configured;
        bool enabled;
        bool expected;
    } cases[] = {
        {"off", std::nullopt, false, true, false, false},
        {"not configured", std::nullopt, false, false, true, false},
        {"syncing", std::nullopt, true, true, true, false},
        {"30 s ago", now.addSecs(-30), false, true, true, false},
        {"never", std::nullopt, false, true, true, true},
        {"61 s ago", now.addSecs(-61), false, true, true, true},
        {"clock moved back", now.addSecs(3600), false, true, true, true},
        {"exactly 60 s ago", now.addSecs(-60), false, true, true, false},
        {"60.001 s ago", now.addMSecs(-60'001), false, true, true, true},
    };
    for (const auto& c : cases) {
        // The limit is strict and finer than a second: exactly 60 s gives false, 60.001 s gives
        // true. A last sync one hour in the future gives -3600 s elapsed, which is not above 60,
        // yet must give true; otherwise a clock set back would hold off syncing until it caught
        // up.
        EXPECT_EQ(
            SyncEngine::shouldSyncOnActivation(now, c.lastSyncAt, c.isSyncing, c.configured, c.enabled, 60),
            c.expected)
            << c.name;
    }
}

// The descriptions contain interface labels, so the language has to be fixed for the literals to
// match.
class OriginSelfTestDescriptionTest : public test::EnglishInterfaceTest {};

TEST_F(OriginSelfTestDescriptionTest, NamesTheCaseItsLabelAndTheSidebarSymbol)
{
    EXPECT_EQ(OriginSelfTest::description(std::nullopt), QStringLiteral("none"));
    // Case name, quoted label, then symbol name: the same form that the run's entryOrigin lines
    // end in.
    EXPECT_EQ(OriginSelfTest::description(EntryOrigin::agent),
              QStringLiteral("agent 'from an agent' sparkles"));
    EXPECT_EQ(OriginSelfTest::description(EntryOrigin::otherMac),
              QStringLiteral("otherMac 'from another computer' laptopcomputer"));
}

// Builds a state with one recognisable record. Revision 4 and a date in 2020 differ from what a
// run writes, and lastSyncAt is set so that a fresh state, which has none, can be told apart.
SyncState storedState(const std::optional<QString>& target)
{
    SyncState state;
    state.targetID = target;
    SyncedRecord record;
    record.revision = 4;
    record.updatedAt = QDateTime(QDate(2020, 1, 1), QTime(9, 0), QTimeZone::utc());
    record.deleted = false;
    record.firstSeen = QString(SyncedRecord::firstSeenLocal);
    state.entries.insert(otherID, record);
    state.lastSyncAt = record.updatedAt;
    return state;
}

TEST(OriginSelfTestTableTest, OnlyAStateOfTheSameTargetKeepsItsRecords)
{
    const std::optional<QString> none;
    const QString here = QStringLiteral("folder:/here");
    const QString elsewhere = QStringLiteral("folder:/somewhere/else");
    // The stored state survives only if both targets are equal, and two missing targets count as
    // equal. A missing target is no wildcard: the last two rows have it on one side only and are
    // dropped.
    const struct {
        const char* name;
        std::optional<SyncState> stored;
        std::optional<QString> target;
        bool kept;
    } cases[] = {
        {"no file", std::nullopt, here, false},
        {"same target", storedState(here), here, true},
        {"both without target", storedState(none), none, true},
        {"another target", storedState(elsewhere), here, false},
        {"a target, none wanted", storedState(elsewhere), none, false},
        {"no target, one wanted", storedState(none), here, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncState state = OriginSelfTest::stateFor(c.stored, c.target);
        if (c.kept) {
            EXPECT_EQ(state, *c.stored);
        } else {
            // Compared with a state that has nothing but the wanted target set. For example,
            // records stored for "folder:/somewhere/else" must not appear in the state for
            // "folder:/here".
            SyncState fresh;
            fresh.targetID = c.target;
            EXPECT_EQ(state, fresh);
        }
    }
}

// MARK: - The application's run

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Malformed JSON gives a null document and so an empty object, the same result as a file that
    // cannot be opened.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// entry.json of every entry in the library, by id.
QHash<QString, QJsonObject> storedEntries(const QString& library)
{
    QHash<QString, QJsonObject> entries;
    QDirIterator files(library + QStringLiteral("/entries"), {QStringLiteral("entry.json")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QJsonObject entry = readObject(files.next());
        // Unreadable entries would share the empty id and overwrite one another, which the caller
        // notices as a wrong number of entries.
        entries.insert(entry.value(QStringLiteral("id")).toString(), entry);
    }
    return entries;
}

// The exit code starts at -1, so a run that never ended also fails a later check for 0.
struct Finished {
    int exitCode = -1;
    QString output;
    QStringList lines;
};

// Runs the built application once on the given library and waits for its end. The library belongs
// to the caller, who inspects its files afterwards.
Finished runOn(const QString& library)
{
    // Both folders are declared before the run and so are destroyed after it; the process does not
    // lose them while it is alive.
    QTemporaryDir runtime;
    QTemporaryDir home;
    const QString h = home.path();
    // The expected lines quote English labels, hence the LANGUAGE setting.
    AppRun run(
        runtime.path(),
        {QStringLiteral("--library"), library, QStringLiteral("--self-test-origin"),
         QStringLiteral("--no-env")},
        test::privateHomeEnvironment(h, {{QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                                         {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("60")}}));
    Finished result;
    if (!run.waitForExit()) {
        // This records the failure without leaving the function, so the partial result is returned
        // by hand.
        ADD_FAILURE() << "the run did not end: " << run.output().toStdString();
        return result;
    }
    result.exitCode = run.exitCode();
    result.output = run.output();
    result.lines = test::scenarioLines(result.output, originPrefix);
    return result;
}

void writeStoredState(const QString& library, const SyncState& state)
{
    // Has to happen before the application or model starts, so that the scenario finds this file
    // as the existing state.
    DurableFile::write(state.encoded(), QDir(library).filePath(QStringLiteral("sync-state.json")), false);
}

TEST(OriginSelfTestRunTest, AnEmptyLibraryPassesAndKeepsTheStampedEntriesAndTheirMarks)
{
    QTemporaryDir library;
    // A state without a target, as sync off leaves it: its record stays.
    writeStoredState(library.path(), storedState(std::nullopt));

    const Finished run = runOn(library.path());
    const std::string all = run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << all;
    // Guards the slice below, which starts at size minus 2.
    ASSERT_GE(run.lines.size(), 2) << all;
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2), QStringList({"all checks passed", "complete"})) << all;
    // Each line is looked up on its own, so their order is not checked; only the two closing lines
    // have a fixed place.
    for (const char* line : {
             "ok remoteFirstIDs has the 7 remote-first entries (7 in all)",
             "ok local entries are not remote-first",
             "ok entryOrigin(web, remote-first) = web 'from web' globe",
             "ok entryOrigin(telegram, remote-first) = telegram 'from Telegram' paperplane",
             "ok entryOrigin(cli) = cli 'from the command line' terminal",
             "ok entryOrigin(mcp, remote-first) = agent 'from an agent' sparkles",
             "ok entryOrigin(api, remote-first) = otherApp 'from another app' square.and.arrow.down",
             "ok entryOrigin(mac) = none",
             "ok entryOrigin(mac, remote-first) = otherMac 'from another computer' laptopcomputer",
             "ok entryOrigin(nil, remote-first) = synced 'synced' icloud",
             "ok entryOrigin(fax, remote-first) = none",
             "ok sidebar row of the web entry carries origin web",
             "ok sidebar row of the remote-first mac entry: otherMac from the list",
             "ok state of another target is ignored",
             "ok no current target: the last target's state counts",
         }) {
        EXPECT_TRUE(run.lines.contains(QString::fromUtf8(line))) << line << "\n" << all;
    }
    const auto matching = [&](const QString& pattern) {
        return run.lines.filter(QRegularExpression(pattern));
    };
    EXPECT_EQ(matching(QStringLiteral("^ok meta line '.* · from web'$")).size(), 1) << all;
    // The back reference demands the same number twice: "reads 3 -> 3" matches, "reads 3 -> 4"
    // does not.
    EXPECT_EQ(
        matching(QStringLiteral("^ok unchanged sync state is not read again \\(reads (\\d+) -> \\1\\)$"))
            .size(),
        1)
        << all;
    const QStringList reread =
        matching(QStringLiteral("^ok rewritten sync state is read once \\(reads \\d+ -> \\d+\\)$"));
    ASSERT_EQ(reread.size(), 1) << all;
    // Splitting at everything that is not a digit leaves the two counters: "(reads 3 -> 4)"
    // becomes "3" and "4". The empty piece before the first number is skipped.
    const QStringList counts =
        reread[0].split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    ASSERT_EQ(counts.size(), 2);
    // Exactly one more read: the rewritten file was noticed, and it was not read repeatedly.
    EXPECT_EQ(counts[1].toInt(), counts[0].toInt() + 1);
    EXPECT_EQ(matching(QStringLiteral("^ok shouldSyncOnActivation ")).size(), 7) << all;
    // Whether the grace check can run depends on how long the start took on this machine, so
    // either line is accepted, but exactly one of them must appear.
    EXPECT_EQ(matching(QStringLiteral(
                           "^(ok coming to the front [0-9.]+ s after launch leaves the sync to the "
                           "launch's first sync|launch grace check skipped \\([0-9.]+ s after launch\\))$"))
                  .size(),
              1)
        << all;

    // The nine entries keep their stamped clients through the edit.
    const QHash<QString, QJsonObject> entries = storedEntries(library.path());
    // The planted record has no entry folder, so it does not add to this count.
    ASSERT_EQ(entries.size(), 9);
    // Keyed by title because the samples do not know the ids given at run time; two samples with
    // one title would hide each other.
    QHash<QString, QString> clientOf;
    for (const QJsonObject& entry : entries) {
        clientOf.insert(entry.value(QStringLiteral("title")).toString(),
                        entry.value(QStringLiteral("client")).toString(QStringLiteral("<absent>")));
        // The edit leaves each entry at revision 2, which its sync record has to repeat below.
        EXPECT_EQ(entry.value(QStringLiteral("revision")).toInteger(), 2);
    }
    for (const OriginSelfTest::Sample& sample : OriginSelfTest::samples()) {
        // The two fallbacks undo the two optionals in turn: no client named gives "mac", a client
        // named as missing gives "<absent>", as read from an entry.json without that key.
        EXPECT_EQ(clientOf.value(sample.title),
                  sample.client.value_or(QStringLiteral("mac")).value_or(QStringLiteral("<absent>")))
            << sample.title.toStdString();
    }

    // Their marks, with each entry's own revision and update time, beside
    // the record that was there; the previous file is kept as the backup.
    const QString statePath = QDir(library.path()).filePath(QStringLiteral("sync-state.json"));
    const std::optional<SyncState> state = SyncState::read(statePath);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->targetID);
    // Still the planted record with its revision 4: adding the marks must not touch records of
    // other entries.
    EXPECT_EQ(state->entries.value(otherID), storedState(std::nullopt).entries.value(otherID));
    int remote = 0;
    int local = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        ASSERT_TRUE(state->entries.contains(it.key())) << it.key().toStdString();
        const SyncedRecord record = state->entries.value(it.key());
        EXPECT_EQ(record.revision, 2);
        // Compared with the time stored in the entry itself, so a record stamped with the moment
        // of writing would fail.
        EXPECT_EQ(record.updatedAt, ISO8601::date(it->value(QStringLiteral("updatedAt")).toString()));
        EXPECT_EQ(record.deleted, false);
        EXPECT_FALSE(record.audioUploaded);
        // Both values are counted separately; 7 and 2 add up to the nine entries, so a record with
        // some third value would show up as a shortfall.
        remote += record.firstSeen == SyncedRecord::firstSeenRemote ? 1 : 0;
        local += record.firstSeen == SyncedRecord::firstSeenLocal ? 1 : 0;
    }
    EXPECT_EQ(remote, 7);
    EXPECT_EQ(local, 2);
    EXPECT_TRUE(QFile::exists(DurableFile::backupURL(statePath)));
}

TEST(OriginSelfTestRunTest, AStateOfAnotherTargetIsReplacedByAFreshOne)
{
    QTemporaryDir library;
    // The run has no sync target while this state names one, so the two do not match and the state
    // may not be extended.
    writeStoredState(library.path(), storedState(QStringLiteral("folder:/somewhere/else")));

    const Finished run = runOn(library.path());
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("all checks passed"))) << run.output.toStdString();
    const std::optional<SyncState> state =
        SyncState::read(QDir(library.path()).filePath(QStringLiteral("sync-state.json")));
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->targetID);
    // The planted state had a last sync time; its absence shows that more than the records was
    // dropped.
    EXPECT_FALSE(state->lastSyncAt);
    EXPECT_FALSE(state->entries.contains(otherID));
    // Nine and not ten: the samples' records alone, without the planted one.
    EXPECT_EQ(state->entries.size(), 9);
}

// In process, on a model that syncs to a folder: the state file then names
// a target, and coming to the front right after launch could start a real run.
class OriginSelfTestModelTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        // Nothing may reach a desktop this test runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        // As the application's start does.
        m_clientBefore = EntryStore::defaultClient();
        // The default client is shared by the whole process. Samples that name no client are
        // stamped with it, so it has to be set before the scenario creates its entries.
        EntryStore::setDefaultClient(QStringLiteral("mac"));
    }

    // Puts the shared default back, so that later tests in this process do not inherit "mac".
    void TearDown() override { EntryStore::setDefaultClient(m_clientBefore); }

    // Runs the scenario until it asks to quit; its lines without the prefix.
    // The clock moves only while no read of the state file is in flight, so
    // the scenario's waits never outrun the worker.
    QStringList runScenario(AppModel& model)
    {
        int quits = 0;
        m_task.emplace(OriginSelfTest::run(model, [&quits] { ++quits; }));
        EXPECT_TRUE(test::processEventsUntil(
            [&] {
                if (!model.syncTriggers().refreshing) {
                    m_fixture.clock->advance(0.05);
                }
                return quits > 0;
            },
            std::chrono::seconds(60)));
        // Stays 0 if the wait timed out, which separates a scenario that hung from one that failed
        // its checks.
        EXPECT_EQ(quits, 1);
        QStringList lines;
        for (const QString& line : m_logs.linesStartingWith(originPrefix)) {
            lines.append(line.mid(originPrefix.size()));
        }
        return lines;
    }

    // Declared before the fixture, so it is recording by the time the fixture is built.
    test::LogRecorder m_logs;
    test::ModelFixture m_fixture;
    std::optional<QString> m_clientBefore;
    // Declared last and so destroyed first, while the fixture whose clock drives the scenario
    // still exists.
    std::optional<QCoro::Task<>> m_task;
};

TEST_F(OriginSelfTestModelTest, WithFolderSyncTheStateOfAnotherTargetGivesWayAndTheLaunchGraceHolds)
{
    // The file and both sync settings are in place before the model is made, so it loads with a
    // folder target and a stored state that names a different one.
    writeStoredState(m_fixture.library, storedState(QStringLiteral("folder:/somewhere/else")));
    m_fixture.settings->setSyncFolderPath(m_fixture.folder(QStringLiteral("target")));
    m_fixture.settings->setSyncKind(SyncProviderKind::folder);
    std::unique_ptr<AppModel> model = m_fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    // Taken before the scenario runs, then compared with its first line and with the target in the
    // file it leaves.
    const std::optional<QString> target = model->originTargetID();
    ASSERT_TRUE(target);

    const QStringList lines = runScenario(*model);
    const std::string all = lines.join('\n').toStdString();
    ASSERT_GE(lines.size(), 2) << all;
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"})) << all;
    // The space after the target makes sure the whole target is printed; a longer one that merely
    // begins the same way would not match.
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" sync=folder target=") + *target + QStringLiteral(" ")))
        << all;
    // Unlike the process run, a skipped grace check is not accepted here.
    EXPECT_EQ(lines
                  .filter(QRegularExpression(QStringLiteral("^ok coming to the front [0-9.]+ s after launch "
                                                            "leaves the sync to the launch's first sync$")))
                  .size(),
              1)
        << all;
    // Coming to the front during the scenario must not leave a real folder sync under way.
    EXPECT_FALSE(model->isSyncing());

    const std::optional<SyncState> state =
        SyncState::read(QDir(model->store()->rootURL()).filePath(QStringLiteral("sync-state.json")));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->targetID, target);
    EXPECT_FALSE(state->entries.contains(otherID));
    EXPECT_EQ(state->entries.size(), 9);
    // The loaded model has to know the marks as well, not just the file.
    EXPECT_EQ(model->remoteFirstIDs().size(), 7);
}

} // namespace

} // namespace jg
