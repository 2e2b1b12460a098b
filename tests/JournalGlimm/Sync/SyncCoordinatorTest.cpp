// Sync from the model's side, over engines whose runs the test releases one
// by one and in-memory targets: which requests start a run, the first sync
// and the loop, one run at a time with one follow-up, the outcome texts, and
// the target each kind gives.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/SyncEngineFactory.h"
#include "JournalGlimm/Sync/SyncTargetFactory.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/InMemorySyncProvider.h"
#include "support/LoadedModelTest.h"
#include "support/SyncCoordinatorProbe.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QtTest/QTest>

namespace jg {

namespace {

// Engines whose runs block until the test releases them, in the order they
// started, each with the outcome the test gives.
class SteppedEngines final : public SyncEngineFactory {
public:
    struct Outcome {
        SyncReport report;
        std::exception_ptr error;
    };

    std::shared_ptr<Engine> make(std::shared_ptr<EntryStore>, std::shared_ptr<SyncProvider>,
                                 const QString& targetID) const override
    {
        std::lock_guard guard(m_runs->lock);
        m_runs->targetIDs.append(targetID);
        return std::make_shared<SteppedEngine>(m_runs);
    }

    int started() const
    {
        std::lock_guard guard(m_runs->lock);
        return m_runs->started;
    }
    int stateLoads() const
    {
        std::lock_guard guard(m_runs->lock);
        return m_runs->loads;
    }
    QStringList targetIDs() const
    {
        std::lock_guard guard(m_runs->lock);
        return m_runs->targetIDs;
    }
    void setState(const SyncState& state)
    {
        std::lock_guard guard(m_runs->lock);
        m_runs->state = state;
    }
    // Lets the oldest waiting run end with `outcome`.
    void release(Outcome outcome = {})
    {
        std::lock_guard guard(m_runs->lock);
        m_runs->outcomes.append(std::move(outcome));
        m_runs->changed.notify_all();
    }

private:
    struct Runs {
        mutable std::mutex lock;
        std::condition_variable_any changed;
        int started = 0;
        int loads = 0;
        QList<Outcome> outcomes;
        QStringList targetIDs;
        SyncState state;
    };

    class SteppedEngine final : public Engine {
    public:
        explicit SteppedEngine(std::shared_ptr<Runs> runs) : m_runs(std::move(runs)) {}

        SyncReport sync(std::stop_token stop) override
        {
            std::unique_lock guard(m_runs->lock);
            const int index = m_runs->started++;
            if (!m_runs->changed.wait(guard, stop, [&] { return m_runs->outcomes.size() > index; })) {
                throw JournalError::cancelled();
            }
            const Outcome outcome = m_runs->outcomes.at(index);
            if (outcome.error) {
                std::rethrow_exception(outcome.error);
            }
            return outcome.report;
        }

        SyncState loadState() const override
        {
            std::lock_guard guard(m_runs->lock);
            ++m_runs->loads;
            return m_runs->state;
        }

    private:
        std::shared_ptr<Runs> m_runs;
    };

    std::shared_ptr<Runs> m_runs = std::make_shared<Runs>();
};

// One in-memory target for every kind; remembers the folders asked for.
class MemoryTargets final : public SyncTargetFactory {
public:
    std::shared_ptr<SyncProvider> folder(const QString& path) const override
    {
        folders.append(path);
        return memory;
    }
    std::shared_ptr<SyncProvider> s3(const S3Config&, std::shared_ptr<SecretStore>) const override
    {
        return memory;
    }
    std::optional<Target> cloud() const override { return Target{memory, QStringLiteral("cloud:account-1")}; }

    std::shared_ptr<InMemorySyncProvider> memory = std::make_shared<InMemorySyncProvider>();
    mutable QStringList folders;
};

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

class AppModelSyncTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    void SetUp() override
    {
        fixture.syncEngines = engines;
        fixture.syncTargets = targets;
        LoadedModelTest::SetUp();
        targetFolder = fixture.folder(QStringLiteral("target"));
    }

    void syncToFolder()
    {
        fixture.settings->setSyncFolderPath(targetFolder);
        fixture.settings->setSyncKind(SyncProviderKind::folder);
    }

    // Whether a run has begun once the requests of this turn are handled.
    bool runStartsNow()
    {
        QCoreApplication::processEvents();
        return model->isSyncing();
    }

    // Releases the run under way and waits until it has ended.
    void finishRun(SteppedEngines::Outcome outcome = {})
    {
        ASSERT_TRUE(waitFor([&] { return model->isSyncing() && engines->started() > runsFinished; }));
        engines->release(std::move(outcome));
        ++runsFinished;
        ASSERT_TRUE(waitFor([&] { return !model->isSyncing(); }));
    }

    Entry addEntry(int hour)
    {
        const Entry stored = EntryStoreFixtures::createOnMarch14(*model->store(), hour);
        model->reloadEntries();
        return stored;
    }

    std::shared_ptr<SteppedEngines> engines = std::make_shared<SteppedEngines>();
    std::shared_ptr<MemoryTargets> targets = std::make_shared<MemoryTargets>();
    QString targetFolder;
    int runsFinished = 0;
};

} // namespace

TEST_F(AppModelSyncTest, WithSyncOffARequestIsOnlyCounted)
{
    const qint64 before = model->syncRequestCount();
    model->requestSync(false);
    EXPECT_EQ(model->syncRequestCount(), before + 1);
    EXPECT_FALSE(runStartsNow());
    EXPECT_EQ(engines->started(), 0);
    EXPECT_FALSE(model->settings().lastSyncAt().has_value());
}

TEST_F(AppModelSyncTest, AnUndoableDeleteHoldsEveryRunBackUntilItIsFinalOrUndone)
{
    syncToFolder();
    const Entry entry = addEntry(8);

    // Final after its ten seconds.
    model->requestDelete(entry.id);
    model->confirmDelete();
    model->requestSync(false);
    EXPECT_FALSE(runStartsNow());
    fixture.clock->advance(10);
    EXPECT_TRUE(runStartsNow()) << "the final delete requests the sync";
    finishRun();

    // A request made just before a delete is offered, whose run would start
    // while the delete can still be undone.
    const Entry second = addEntry(9);
    model->requestSync(false);
    model->requestDelete(second.id);
    model->confirmDelete();
    EXPECT_FALSE(runStartsNow());
    EXPECT_EQ(engines->started(), 1);
    model->undoDelete();
    EXPECT_TRUE(runStartsNow()) << "the undo requests the sync";
    finishRun();
}

TEST_F(AppModelSyncTest, TheFirstSyncComesEightSecondsAfterLaunchAndCoversAutomaticRequests)
{
    syncToFolder();
    SyncCoordinatorProbe::scheduleFirstSync(*model);
    fixture.clock->advance(7.9);
    model->requestSync(true);
    EXPECT_FALSE(runStartsNow()) << "the first sync covers it";
    fixture.clock->advance(0.1);
    EXPECT_TRUE(runStartsNow());
    EXPECT_FALSE(SyncCoordinatorProbe::firstSyncIsPending(*model));
    finishRun();
}

TEST_F(AppModelSyncTest, AUserRequestBeforeTheFirstSyncTakesItsPlace)
{
    syncToFolder();
    SyncCoordinatorProbe::scheduleFirstSync(*model);
    fixture.clock->advance(3);
    model->requestSync(false);
    EXPECT_TRUE(runStartsNow());
    finishRun();
    fixture.clock->advance(10);
    EXPECT_FALSE(runStartsNow());
    EXPECT_EQ(engines->started(), 1);
}

TEST_F(AppModelSyncTest, TheFirstSyncRunsAtOnceWhenItsMomentHasPassed)
{
    syncToFolder();
    fixture.clock->advance(8.5);
    SyncCoordinatorProbe::scheduleFirstSync(*model);
    EXPECT_FALSE(SyncCoordinatorProbe::firstSyncIsPending(*model));
    EXPECT_TRUE(runStartsNow());
    finishRun();
}

TEST_F(AppModelSyncTest, TheLoopRequestsEveryTenMinutesWhileSyncIsConfigured)
{
    syncToFolder();
    SyncCoordinatorProbe::restartSyncTimer(*model);
    fixture.clock->advance(599);
    EXPECT_FALSE(runStartsNow());
    fixture.clock->advance(1);
    EXPECT_TRUE(runStartsNow());
    finishRun();
    fixture.clock->advance(600);
    EXPECT_TRUE(runStartsNow());
    finishRun();

    fixture.settings->setSyncKind(SyncProviderKind::off);
    SyncCoordinatorProbe::restartSyncTimer(*model);
    fixture.clock->advance(1200);
    EXPECT_FALSE(runStartsNow());
    EXPECT_EQ(engines->started(), 2);
}

TEST_F(AppModelSyncTest, RequestsDuringARunGiveExactlyOneFollowUpAfterSuccessOrFailure)
{
    syncToFolder();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed run" : "successful run");
        const int before = engines->started();
        model->requestSync(false);
        ASSERT_TRUE(waitFor([&] { return engines->started() == before + 1; }));
        model->requestSync(true);
        model->requestSync(false);
        model->requestSync(true);
        EXPECT_TRUE(SyncCoordinatorProbe::syncAgain(*model));

        SteppedEngines::Outcome outcome;
        if (fails) {
            outcome.error = std::make_exception_ptr(JournalError::network(QStringLiteral("down")));
        }
        finishRun(outcome);
        EXPECT_FALSE(SyncCoordinatorProbe::syncAgain(*model));
        EXPECT_TRUE(runStartsNow()) << "the follow-up";
        finishRun();
        EXPECT_FALSE(runStartsNow());
        EXPECT_EQ(engines->started(), before + 2);
    }
}

TEST_F(AppModelSyncTest, TwoRequestsInOneTurnStartOneRun)
{
    syncToFolder();
    model->requestSync(false);
    model->requestSync(false);
    EXPECT_TRUE(runStartsNow());
    EXPECT_FALSE(SyncCoordinatorProbe::syncAgain(*model));
    finishRun();
    EXPECT_FALSE(runStartsNow());
    EXPECT_EQ(engines->started(), 1);
}

TEST_F(AppModelSyncTest, ASuccessWritesTheReportFlashesTwoSecondsAndShowsInTheTooltip)
{
    syncToFolder();
    EXPECT_EQ(model->syncTooltip(), "Not synced yet");
    SyncState state;
    state.targetID = QStringLiteral("folder:") + targetFolder;
    engines->setState(state);

    model->requestSync(false);
    SteppedEngines::Outcome outcome;
    outcome.report.uploaded = 3;
    outcome.report.errors = QStringList{QStringLiteral("a: x"), QStringLiteral("b: y")};
    finishRun(outcome);

    const AppSettings& settings = model->settings();
    EXPECT_EQ(settings.lastSyncAt(), fixture.clock->now());
    EXPECT_TRUE(settings.lastSyncMessage()->endsWith(QStringLiteral("Errors 2")));
    EXPECT_TRUE(settings.lastSyncMessage()->startsWith(QStringLiteral("Uploaded 3")));
    EXPECT_FALSE(settings.lastSyncFailed());
    EXPECT_EQ(model->syncState(), state);
    EXPECT_TRUE(model->syncJustSucceeded());
    EXPECT_EQ(model->syncTooltip(), QStringLiteral("Last sync: ") +
                                        TimeText::dateAndTime(fixture.clock->now()) + QLatin1Char('\n') +
                                        *settings.lastSyncMessage());

    fixture.clock->advance(1.5);
    model->requestSync(false);
    finishRun();
    fixture.clock->advance(1.5);
    EXPECT_TRUE(model->syncJustSucceeded()) << "the second success restarted the two seconds";
    fixture.clock->advance(0.5);
    EXPECT_FALSE(model->syncJustSucceeded());
}

TEST_F(AppModelSyncTest, AFailureNamesTheTargetOfItsKindAndKeepsTheState)
{
    fixture.settings->setSyncFolderPath(targetFolder);
    fixture.settings->setS3Endpoint(QStringLiteral("https://r2.example.com"));
    fixture.settings->setS3Bucket(QStringLiteral("journal"));
    const struct {
        SyncProviderKind kind;
        const char* message;
    } cases[] = {
        {SyncProviderKind::folder, "Sync failed: The sync folder sent an unexpected answer. Try again."},
        {SyncProviderKind::s3, "Sync failed: Cloudflare R2 sent an unexpected answer. Try again."},
        {SyncProviderKind::cloud, "Sync failed: Journal Glimm Cloud sent an unexpected answer. Try again."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        fixture.settings->setSyncKind(row.kind);
        engines->setState(SyncState{});
        model->requestSync(false);
        engines->setState(SyncState{1, QStringLiteral("other"), {}, std::nullopt});
        finishRun({{}, std::make_exception_ptr(JournalError::invalidResponse(QStringLiteral("?")))});
        EXPECT_EQ(model->settings().lastSyncMessage(), QString::fromUtf8(row.message));
        EXPECT_TRUE(model->settings().lastSyncFailed());
        EXPECT_EQ(model->settings().lastSyncAt(), fixture.clock->now());
        EXPECT_FALSE(model->syncJustSucceeded());
        EXPECT_EQ(model->syncState(), SyncState{});
        EXPECT_TRUE(model->syncTooltip().endsWith(QString::fromUtf8(row.message)));
    }
}

TEST_F(AppModelSyncTest, ALibrarySwitchDuringARunLeavesTheNewLibrarysStateAlone)
{
    syncToFolder();
    model->requestSync(false);
    ASSERT_TRUE(waitFor([&] { return engines->started() == 1; }));
    const int loads = engines->stateLoads();
    model->useLibraryFolder(fixture.folder(QStringLiteral("other library")));
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    ASSERT_TRUE(waitFor([&] { return engines->stateLoads() > loads; }));
    SyncState oldLibrarys;
    oldLibrarys.targetID = QStringLiteral("folder:old");
    engines->setState(oldLibrarys);

    finishRun();
    EXPECT_TRUE(model->settings().lastSyncMessage().has_value());
    EXPECT_FALSE(model->settings().lastSyncFailed());
    EXPECT_EQ(model->syncState(), SyncState{});
}

TEST_F(AppModelSyncTest, EachKindSyncsWithTheTargetIdOfItsSettings)
{
    // A folder that cannot be remembered by a bookmark is still synced by its path.
    const QString missing = fixture.folder(QStringLiteral("gone")) + QStringLiteral("/inner");
    model->chooseSyncFolder(missing);
    EXPECT_FALSE(model->settings().syncFolderBookmark().has_value());
    fixture.settings->setSyncKind(SyncProviderKind::folder);
    model->requestSync(false);
    finishRun();
    EXPECT_EQ(targets->folders.last(), missing);

    fixture.settings->setSyncKind(SyncProviderKind::s3);
    fixture.settings->setS3Endpoint(QStringLiteral("https://key:secret@r2.example.com"));
    fixture.settings->setS3Bucket(QStringLiteral("journal"));
    for (const QString& prefix : {QStringLiteral("/notes"), QStringLiteral("notes")}) {
        fixture.settings->setS3Prefix(prefix);
        model->requestSync(false);
        finishRun();
    }
    fixture.settings->setSyncKind(SyncProviderKind::cloud);
    model->requestSync(false);
    finishRun();

    const QStringList ids = engines->targetIDs();
    EXPECT_TRUE(ids.contains(QStringLiteral("folder:") + missing));
    EXPECT_TRUE(ids.contains(QStringLiteral("s3:https://r2.example.com/journal//notes")));
    EXPECT_TRUE(ids.contains(QStringLiteral("s3:https://r2.example.com/journal/notes")));
    EXPECT_TRUE(ids.contains(QStringLiteral("cloud:account-1")));
    EXPECT_FALSE(ids.join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
}

} // namespace jg
