// The automatic sync triggers and the origin information, on a loaded model
// with a clock the test moves: when coming to the front or waking requests a
// sync, which state file version and target the remote-first ids are read
// for, and how refreshes that overlap a read are folded into one.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/SyncEngineFactory.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SyncCoordinatorProbe.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

namespace {

using test::LogRecorder;

const QString cameToFront = QStringLiteral("sync: the app came to the front");
const QString afterWake = QStringLiteral("sync: after wake");

// Requests are counted, but no run ever starts: each run would set the last
// sync time the triggers look at.
class NoEngines final : public SyncEngineFactory {
public:
    std::shared_ptr<Engine> make(std::shared_ptr<EntryStore>, std::shared_ptr<SyncProvider>,
                                 const QString&) const override
    {
        return nullptr;
    }
};

QSet<QString> ids(const QStringList& list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// A state for `target` in which `remoteFirst` came from the target and one
// more entry was written here.
SyncState stateWith(const std::optional<QString>& target, const QStringList& remoteFirst)
{
    SyncState state;
    state.targetID = target;
    SyncedRecord record;
    record.revision = 1;
    record.updatedAt = test::FakeClock::defaultStart();
    record.deleted = false;
    record.firstSeen = QString(SyncedRecord::firstSeenLocal);
    state.entries.insert(QStringLiteral("2025-03-14_070000_local"), record);
    record.firstSeen = QString(SyncedRecord::firstSeenRemote);
    for (const QString& id : remoteFirst) {
        state.entries.insert(id, record);
    }
    return state;
}

// Puts a new file in place by renaming it over `path`, as the engine saves.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString written = path + QStringLiteral(".new");
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
}

// A state file whose reader waits until the test hands it its content: a
// named pipe, whose reading end blocks until a writer comes and then until
// the writer closes.
class HeldStateFile {
public:
    explicit HeldStateFile(QString path) : m_path(std::move(path))
    {
        created = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldStateFile()
    {
        // Whatever happened, no reader stays blocked on the pipe.
        if (m_writer < 0) {
            m_writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
        }
        if (m_writer >= 0) {
            ::close(m_writer);
        }
    }
    HeldStateFile(const HeldStateFile&) = delete;
    HeldStateFile& operator=(const HeldStateFile&) = delete;

    // Waits until a reader has the pipe open; a writer can open it without
    // waiting only then.
    bool waitForReader()
    {
        return QTest::qWaitFor(
            [&] {
                m_writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
                return m_writer >= 0;
            },
            30000);
    }
    // Gives the waiting reader `bytes` and the end of the file.
    void release(const QByteArray& bytes)
    {
        ASSERT_GE(m_writer, 0);
        ASSERT_EQ(::write(m_writer, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(m_writer);
        m_writer = -1;
    }

    bool created = false;

private:
    QString m_path;
    int m_writer = -1;
};

class SyncTriggersTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        fixture.syncEngines = std::make_shared<NoEngines>();
        LoadedModelTest::SetUp();
        ASSERT_TRUE(refreshesSettle());
        targetFolder = fixture.folder(QStringLiteral("target"));
    }

    // Waits until no refresh is in flight or asked for.
    bool refreshesSettle()
    {
        return QTest::qWaitFor(
            [&] { return !model->syncTriggers().refreshing && !model->syncTriggers().refreshAgain; }, 30000);
    }
    void refresh()
    {
        model->refreshOriginInfo();
        ASSERT_TRUE(refreshesSettle());
    }

    QString stateFile() const
    {
        return QDir(model->store()->rootURL()).filePath(QStringLiteral("sync-state.json"));
    }
    qint64 reads() const { return model->syncTriggers().reads; }

    void syncToFolder()
    {
        fixture.settings->setSyncFolderPath(targetFolder);
        fixture.settings->setSyncKind(SyncProviderKind::folder);
    }
    void syncToBucket()
    {
        fixture.settings->setS3Endpoint(QStringLiteral("https://r2.example.com"));
        fixture.settings->setS3Bucket(QStringLiteral("b"));
        fixture.settings->setS3Prefix(QStringLiteral("p/"));
        fixture.settings->setSyncKind(SyncProviderKind::s3);
    }

    // Whether coming to the front asked for a sync, with its log line.
    bool activationRequests()
    {
        const qsizetype linesBefore = logs.linesStartingWith(cameToFront).size();
        const qint64 before = model->syncRequestCount();
        SyncCoordinatorProbe::syncOnActivation(*model);
        const bool requested = model->syncRequestCount() > before;
        EXPECT_EQ(logs.linesStartingWith(cameToFront).size(), linesBefore + (requested ? 1 : 0));
        return requested;
    }

    // The one recorder of the process's log lines while the test runs.
    LogRecorder logs;
    QString targetFolder;
};

} // namespace

// MARK: - Coming to the front

TEST_F(SyncTriggersTest, InTheFirstEightSecondsComingToTheFrontOnlyRefreshesTheOrigins)
{
    syncToFolder();
    replaceFile(stateFile(), stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    fixture.clock->advance(5);
    const qint64 readsBefore = reads();
    EXPECT_FALSE(activationRequests());
    ASSERT_TRUE(refreshesSettle());
    EXPECT_EQ(reads(), readsBefore + 1);
    EXPECT_EQ(model->remoteFirstIDs(), ids({QStringLiteral("2025-03-14_080000_aaa")}));

    fixture.clock->advance(3);
    EXPECT_TRUE(activationRequests()) << "eight seconds exactly are enough";
}

TEST_F(SyncTriggersTest, TheLaunchGraceHoldsTwoSecondsAfterLaunchAndIsOverNineSecondsAfter)
{
    syncToFolder();
    const struct {
        double sinceLaunch;
        bool requests;
    } cases[] = {{2, false}, {9, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sinceLaunch);
        fixture.clock->advance(row.sinceLaunch - model->launchedAt().msecsTo(fixture.clock->now()) / 1000.0);
        EXPECT_EQ(activationRequests(), row.requests);
    }
    EXPECT_FALSE(fixture.settings->lastSyncAt()) << "no engine ever ran";
}

TEST_F(SyncTriggersTest, ComingToTheFrontRequestsASyncOnlyWhenOneIsDue)
{
    fixture.clock->advance(10);
    const QDateTime now = fixture.clock->now();
    const struct {
        const char* name;
        std::function<void()> change;
        bool requests;
    } cases[] = {
        {"never synced", [] {}, true},
        {"sync off", [&] { fixture.settings->setSyncKind(SyncProviderKind::off); }, false},
        {"the setting off", [&] { fixture.settings->setSyncOnActivate(false); }, false},
        {"a sync under way", [&] { SyncCoordinatorProbe::setSyncing(*model, true); }, false},
        {"synced 30 s ago", [&] { fixture.settings->setLastSyncAt(now.addSecs(-30)); }, false},
        {"synced 60 s ago", [&] { fixture.settings->setLastSyncAt(now.addSecs(-60)); }, false},
        {"synced 61 s ago", [&] { fixture.settings->setLastSyncAt(now.addSecs(-61)); }, true},
        {"last sync in the future", [&] { fixture.settings->setLastSyncAt(now.addSecs(3600)); }, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        syncToFolder();
        fixture.settings->setSyncOnActivate(true);
        fixture.settings->setLastSyncAt(std::nullopt);
        SyncCoordinatorProbe::setSyncing(*model, false);
        row.change();
        EXPECT_EQ(activationRequests(), row.requests);
    }
}

TEST(SyncTriggersLoadingTest, ComingToTheFrontWhileTheLibraryLoadsRequestsNothing)
{
    test::ModelFixture fixture;
    fixture.syncEngines = std::make_shared<NoEngines>();
    fixture.settings->setSyncFolderPath(fixture.folder(QStringLiteral("target")));
    fixture.settings->setSyncKind(SyncProviderKind::folder);
    const auto model = fixture.make();
    fixture.clock->advance(10);
    ASSERT_FALSE(model->isLoaded());
    const qint64 before = model->syncRequestCount();
    SyncCoordinatorProbe::syncOnActivation(*model);
    EXPECT_EQ(model->syncRequestCount(), before);
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
}

// MARK: - Waking

TEST_F(SyncTriggersTest, ARunOfWakesGivesOneSyncFiveSecondsAfterTheLast)
{
    syncToFolder();
    fixture.clock->advance(10);
    const qint64 before = model->syncRequestCount();
    SyncCoordinatorProbe::syncOnWake(*model);
    fixture.clock->advance(2);
    SyncCoordinatorProbe::syncOnWake(*model);
    fixture.clock->advance(1);
    EXPECT_FALSE(activationRequests()) << "the wake's sync is pending";
    fixture.clock->advance(3.9);
    EXPECT_EQ(model->syncRequestCount(), before);
    fixture.clock->advance(0.1);
    EXPECT_EQ(model->syncRequestCount(), before + 1);
    EXPECT_FALSE(model->syncTriggers().wakeTask.isRunning());
    fixture.clock->advance(10);
    EXPECT_EQ(model->syncRequestCount(), before + 1);
    EXPECT_EQ(logs.linesStartingWith(afterWake).size(), 1);

    // A model that goes while its wake is pending is left alone.
    SyncCoordinatorProbe::syncOnWake(*model);
    model.reset();
    fixture.clock->advance(5);
}

TEST_F(SyncTriggersTest, OnlyAFailedAttemptAfterTheWakeLeavesTheWakesSyncDue)
{
    syncToFolder();
    const struct {
        const char* name;
        double attemptAfterWake;
        bool failed;
        bool requests;
    } cases[] = {
        {"failed after the wake", 1, true, true},
        {"failed before the wake", -10, true, false},
        {"succeeded after the wake", 1, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fixture.clock->advance(120);
        const qint64 before = model->syncRequestCount();
        const QDateTime woke = fixture.clock->now();
        SyncCoordinatorProbe::syncOnWake(*model);
        fixture.clock->advance(1);
        fixture.settings->setLastSyncAt(woke.addMSecs(qint64(row.attemptAfterWake * 1000)));
        fixture.settings->setLastSyncFailed(row.failed);
        fixture.clock->advance(4);
        EXPECT_EQ(model->syncRequestCount(), before + (row.requests ? 1 : 0));
    }
}

// MARK: - Origin information

TEST_F(SyncTriggersTest, WithoutALibraryTheSetIsEmptyAndOpeningOneReadsItsFileOnce)
{
    const QString library = model->store()->rootURL();
    replaceFile(stateFile(), stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    AppModelProbe::closeLibrary(*model);
    AppModelProbe::setRemoteFirstIDs(*model, ids({QStringLiteral("stale")}));
    const qint64 before = reads();
    model->refreshOriginInfo();
    EXPECT_FALSE(model->syncTriggers().refreshing) << "nothing to read";
    EXPECT_TRUE(model->remoteFirstIDs().isEmpty());
    EXPECT_FALSE(model->syncTriggers().appliedKey.has_value());
    EXPECT_EQ(reads(), before);

    model->useLibraryFolder(library);
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    ASSERT_TRUE(refreshesSettle());
    EXPECT_EQ(reads(), before + 1) << "every refresh of the opening after the first finds the file unchanged";
    EXPECT_EQ(model->remoteFirstIDs(), ids({QStringLiteral("2025-03-14_080000_aaa")}));
}

TEST_F(SyncTriggersTest, TheFileIsReadAgainOnlyWhenItWasReplaced)
{
    replaceFile(stateFile(), stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    refresh();
    const qint64 before = reads();
    refresh();
    refresh();
    EXPECT_EQ(reads(), before);

    // The same size and the same modification time, as a save within one
    // tick of a coarse clock gives: only the new file's inode tells.
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(stateFile()).constData(), &old), 0);
    replaceFile(stateFile(), stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_bbb")}).encoded());
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(stateFile()).constData(), times, 0), 0);
    const SyncStateFileKey key(stateFile(), std::nullopt);
    ASSERT_EQ(key.size, qint64(old.st_size));
    ASSERT_EQ(key.modifiedAt, qint64(old.st_mtim.tv_sec) * 1'000'000'000 + old.st_mtim.tv_nsec);

    refresh();
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(model->remoteFirstIDs(), ids({QStringLiteral("2025-03-14_080000_bbb")}));
    EXPECT_EQ(model->syncTriggers().appliedKey, key);

    // A file that is gone is no error: nothing came from anywhere.
    ASSERT_TRUE(QFile::remove(stateFile()));
    refresh();
    EXPECT_EQ(reads(), before + 2);
    EXPECT_TRUE(model->remoteFirstIDs().isEmpty());
}

TEST_F(SyncTriggersTest, TheIdsCountOnlyForTheTargetTheStateWasWrittenFor)
{
    syncToFolder();
    const QString folderTarget = QStringLiteral("folder:") + QDir::cleanPath(targetFolder);
    const QSet<QString> remote = ids({QStringLiteral("2025-03-14_080000_aaa")});
    replaceFile(stateFile(), stateWith(folderTarget, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    refresh();
    EXPECT_EQ(model->remoteFirstIDs(), remote);

    syncToBucket();
    const qint64 before = reads();
    refresh();
    EXPECT_EQ(reads(), before + 1) << "another target is another key";
    EXPECT_TRUE(model->remoteFirstIDs().isEmpty());

    fixture.settings->setSyncKind(SyncProviderKind::off);
    refresh();
    EXPECT_EQ(model->remoteFirstIDs(), remote) << "with sync off the state's own ids count";
}

TEST_F(SyncTriggersTest, TheOriginTargetIsTheOneTheRunsOfTheChosenKindStamp)
{
    fixture.settings->setS3Endpoint(QStringLiteral("https://r2.example.com"));
    fixture.settings->setS3Bucket(QStringLiteral("b"));
    const struct {
        const char* name;
        SyncProviderKind kind;
        std::optional<QString> folder;
        QString prefix;
        std::optional<QString> stateTarget;
        std::optional<QString> expected;
    } cases[] = {
        {"off", SyncProviderKind::off, "/there", "p/", "folder:/here", std::nullopt},
        {"folder, as the state has it", SyncProviderKind::folder, "/there", "", "folder:/here",
         "folder:/here"},
        {"folder, from the settings", SyncProviderKind::folder, "/there/sub/../", "", "s3:x/b/",
         "folder:/there"},
        {"folder not chosen", SyncProviderKind::folder, std::nullopt, "", std::nullopt, std::nullopt},
        {"s3", SyncProviderKind::s3, std::nullopt, "p/", "folder:/here", "s3:https://r2.example.com/b/p/"},
        {"s3, prefix with its slashes", SyncProviderKind::s3, std::nullopt, "/p/", std::nullopt,
         "s3:https://r2.example.com/b//p/"},
        {"cloud, signed out", SyncProviderKind::cloud, std::nullopt, "", std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fixture.settings->setSyncKind(row.kind);
        fixture.settings->setSyncFolderPath(row.folder);
        fixture.settings->setS3Prefix(row.prefix);
        SyncState state;
        state.targetID = row.stateTarget;
        SyncCoordinatorProbe::setSyncState(*model, state);
        EXPECT_EQ(model->originTargetID(), row.expected);
    }
    fixture.settings->setSyncKind(SyncProviderKind::s3);
    fixture.settings->setS3Bucket(QString());
    EXPECT_EQ(model->originTargetID(), std::nullopt) << "incomplete settings";
}

TEST_F(SyncTriggersTest, RequestsDuringAReadGiveOneFollowUp)
{
    HeldStateFile held(stateFile());
    ASSERT_TRUE(held.created);
    QSignalSpy published(model.get(), &AppModel::remoteFirstIDsChanged);
    const qint64 before = reads();
    model->refreshOriginInfo();
    ASSERT_TRUE(held.waitForReader());
    for (int i = 0; i < 10; ++i) {
        model->refreshOriginInfo();
    }
    EXPECT_TRUE(model->syncTriggers().refreshing);
    EXPECT_TRUE(model->syncTriggers().refreshAgain);

    // Saved again while the first read runs: the follow-up reads the new file.
    replaceFile(stateFile(), stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_bbb")}).encoded());
    held.release(stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    ASSERT_TRUE(refreshesSettle());
    EXPECT_EQ(reads(), before + 2);
    EXPECT_EQ(model->remoteFirstIDs(), ids({QStringLiteral("2025-03-14_080000_bbb")}));
    EXPECT_EQ(published.size(), 2);
}

TEST_F(SyncTriggersTest, AReadForALibraryReplacedMeanwhileIsDropped)
{
    const QString other = fixture.folder(QStringLiteral("other library"));
    replaceFile(QDir(other).filePath(QStringLiteral("sync-state.json")),
                stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_bbb")}).encoded());
    HeldStateFile held(stateFile());
    ASSERT_TRUE(held.created);
    QList<QSet<QString>> seen;
    QObject::connect(model.get(), &AppModel::remoteFirstIDsChanged,
                     [&] { seen.append(model->remoteFirstIDs()); });
    const qint64 before = reads();
    model->refreshOriginInfo();
    ASSERT_TRUE(held.waitForReader());

    model->useLibraryFolder(other);
    EXPECT_TRUE(model->syncTriggers().refreshAgain) << "the opening's refresh waits for the read";
    held.release(stateWith(std::nullopt, {QStringLiteral("2025-03-14_080000_aaa")}).encoded());
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    ASSERT_TRUE(refreshesSettle());
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(model->remoteFirstIDs(), ids({QStringLiteral("2025-03-14_080000_bbb")}));
    EXPECT_EQ(seen, QList<QSet<QString>>{ids({QStringLiteral("2025-03-14_080000_bbb")})})
        << "the old library's ids were never published";
    EXPECT_EQ(model->syncTriggers().appliedKey->path,
              QDir(other).filePath(QStringLiteral("sync-state.json")));
}

} // namespace jg
