/*
 * Checks how failures of a cloud sync pass are gathered and how the provider wrapper feeds them
 * in. The monitor reduces recorded errors to one issue, an error count and two flags. The wrapper
 * passes calls to the layer below, records what they throw and rethrows it, and starts a new pass
 * with each listing. The fixture puts it over a counting provider that can be told to fail, which
 * itself sits over an in-memory target.
 */
#include "JournalGlimm/Sync/CloudSyncMonitor.h"

#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalGlimm/Sync/MonitoredCloudProvider.h"
#include "support/CaughtError.h"
#include "support/CountingSyncProvider.h"
#include "support/InMemorySyncProvider.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <thread>
#include <vector>

using namespace jg;

namespace {

std::exception_ptr syncError(const char* text)
{
    return std::make_exception_ptr(JournalError::sync(QString::fromUtf8(text)));
}

// Builds the kind of error that stands for each problem, such as a 429 rejection for rateLimited.
// The default dereferences what CloudProblems::error returns, so a problem passed here without a
// case of its own must have an error there.
std::exception_ptr problemError(CloudProblem problem)
{
    switch (problem) {
    case CloudProblem::sessionExpired:
        return std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired));
    case CloudProblem::signedOut:
        return std::make_exception_ptr(JournalError::plan(PlanBlock::signedOut));
    case CloudProblem::rateLimited:
        return std::make_exception_ptr(JournalError::providerRejected(429, QString()));
    case CloudProblem::serverError:
        return std::make_exception_ptr(JournalError::providerRejected(503, QString()));
    default:
        return std::make_exception_ptr(*CloudProblems::error(problem));
    }
}

// Both are plain sync errors that differ only in their text, yet the tests expect decryptFailed
// from the first and no issue from the second, so changing the wording can change the
// classification. Each is one shared object, which lets a test check that the very same exception
// comes back.
const std::exception_ptr decryptFailure = syncError("Could not decrypt entries/2024/a/entry.json: bad tag");
const std::exception_ptr notFound = syncError("Not found in Journal Glimm Cloud");

// Takes the error count ahead of the two flags, unlike Pass itself, so that both flags can be left
// out.
CloudSyncMonitor::Pass pass(std::optional<CloudIssue> issue, int errors, bool decryptFailed = false,
                            bool keyChanged = false)
{
    return CloudSyncMonitor::Pass{issue, decryptFailed, errors, keyChanged};
}

} // namespace

TEST(CloudSyncMonitorTest, KeepsTheMostUrgentIssueAndCountsEveryFailureButKeyChanges)
{
    struct Row {
        const char* name;
        std::vector<std::exception_ptr> failures;
        CloudSyncMonitor::Pass expected;
    };
    // Key changes and cancellations are left out of the counts: the last row records three errors
    // and counts one. The flags gather apart from the issue, so in the fourth row sessionExpired
    // keeps its place over storageFull and the decrypt failure, while decryptFailed still turns
    // true and the count reaches 3.
    const Row rows[] = {
        {"rising urgency ends at storage full",
         {problemError(CloudProblem::rateLimited), problemError(CloudProblem::tooLarge), decryptFailure,
          problemError(CloudProblem::storageFull)},
         pass(CloudIssue::problem(CloudProblem::storageFull), 4, true)},
        {"equal rank keeps the first",
         {problemError(CloudProblem::serverError), problemError(CloudProblem::rateLimited)},
         pass(CloudIssue::problem(CloudProblem::serverError), 2)},
        {"equal rank of the sign-in problems keeps the first",
         {problemError(CloudProblem::signedOut), problemError(CloudProblem::sessionExpired)},
         pass(CloudIssue::problem(CloudProblem::signedOut), 2)},
        {"a less urgent issue does not replace a more urgent one",
         {problemError(CloudProblem::sessionExpired), problemError(CloudProblem::storageFull),
          decryptFailure},
         pass(CloudIssue::problem(CloudProblem::sessionExpired), 3, true)},
        {"key changes are remembered, not counted",
         {problemError(CloudProblem::keyChanged), problemError(CloudProblem::keyChanged)},
         pass(std::nullopt, 0, false, true)},
        {"an unclassified failure counts and leaves the issue",
         {notFound, problemError(CloudProblem::invalidKey), notFound},
         pass(CloudIssue::problem(CloudProblem::invalidKey), 3)},
        {"cancellation is no failure",
         {std::make_exception_ptr(JournalError::cancelled()), problemError(CloudProblem::tooLarge),
          std::make_exception_ptr(JournalError::cancelled())},
         pass(CloudIssue::problem(CloudProblem::tooLarge), 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CloudSyncMonitor monitor;
        for (const std::exception_ptr& failure : row.failures) {
            monitor.record(failure);
        }
        EXPECT_EQ(monitor.current(), row.expected);
    }
}

TEST(CloudSyncMonitorTest, CountsFailuresRecordedFromSeveralThreadsAtOnce)
{
    CloudSyncMonitor monitor;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&monitor] {
            for (int index = 0; index < 250; ++index) {
                monitor.record(index % 2 ? notFound : problemError(CloudProblem::rateLimited));
            }
        });
    }
    // Destroying a jthread joins it, so every record call is done before the result is read: 4
    // threads with 250 calls each make 1000, half of them unclassified.
    threads.clear();
    EXPECT_EQ(monitor.current(), pass(CloudIssue::problem(CloudProblem::rateLimited), 1000));
}

namespace {

class MonitoredCloudProviderTest : public ::testing::Test {
protected:
    // The counter gives each file its own name: upload-1, upload-2 and so on. The file is closed
    // when `file` goes out of scope, before the caller uses the path.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("upload-%1").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    int files = 0;
    // The members from here on are declared in dependency order: counting wraps target, and
    // provider needs counting and monitor. Tests also use target directly to look beneath both
    // wrappers.
    std::shared_ptr<InMemorySyncProvider> target = std::make_shared<InMemorySyncProvider>();
    std::shared_ptr<CountingReportingSyncProvider> counting =
        std::make_shared<CountingReportingSyncProvider>(target);
    std::shared_ptr<CloudSyncMonitor> monitor = std::make_shared<CloudSyncMonitor>();
    MonitoredCloudProvider provider{counting, monitor};
};

} // namespace

// Keeping a damaged object aside reads it as stored: through to the layer
// below, never through a download of this one that would have to open it.
TEST_F(MonitoredCloudProviderTest, KeepsAsideThroughTheLayerBelow)
{
    const QByteArray key(32, '\x09');
    auto sealing = std::make_shared<EncryptingSyncProvider>(target, CloudCrypto::levelStandard, [&key] {
        return EncryptingSyncProvider::JournalKey{key, 1};
    });
    MonitoredCloudProvider monitored(sealing, monitor);
    // Goes straight to the target, past the encrypting layer, so the stored bytes are not a sealed
    // object and a download through that layer would fail to open them.
    target->put(QStringLiteral("entries/2024/a/entry.json"), "not sealed");

    monitored.keepAside(QStringLiteral("entries/2024/a/entry.json"),
                        QStringLiteral("entries/2024/a/damaged/x.json"), {});
    // The copy is sealed for its new path: opening it with that path gives back the raw bytes.
    EXPECT_EQ(CloudCrypto::open(*target->bytes(QStringLiteral("entries/2024/a/damaged/x.json")), key,
                                QStringLiteral("entries/2024/a/damaged/x.json")),
              "not sealed");
    EXPECT_EQ(monitor->current().errors, 0);
}

TEST_F(MonitoredCloudProviderTest, RecordsEachFailureAndThrowsItOnUnchanged)
{
    const QString source = writeFile("{}");
    provider.listRemote(QStringLiteral("entries/"), {});
    const std::exception_ptr failures[] = {problemError(CloudProblem::storageFull), decryptFailure, notFound,
                                           problemError(CloudProblem::keyChanged)};
    for (const std::exception_ptr& failure : failures) {
        // Failures queue up, one for each provider call below.
        counting->failNextCall(failure);
    }
    // A braced list is evaluated from left to right, so the thrown errors line up with the queued
    // failures.
    const std::exception_ptr thrown[] = {
        caught([&] {
            provider.upload(QStringLiteral("entries/2024/a/entry.json"), source, "application/json", {});
        }),
        caught([&] {
            provider.download(QStringLiteral("entries/2024/a/entry.json"), folder.filePath("d"), {});
        }),
        caught([&] { provider.remove(QStringLiteral("entries/2024/b/entry.json"), {}); }),
        caught([&] {
            provider.uploadReportingObject(QStringLiteral("entries/2024/c/entry.json"), source,
                                           "application/json", {});
        }),
    };
    for (size_t index = 0; index < std::size(failures); ++index) {
        // Exception pointers are equal only when they refer to the same object, so throwing a copy
        // would fail here.
        EXPECT_EQ(thrown[index], failures[index])
            << "the same error object reaches the engine, failure " << index;
    }
    // Four failures, three counted: the key change sets only its flag.
    EXPECT_EQ(monitor->current(), pass(CloudIssue::problem(CloudProblem::storageFull), 3, true, true));
}

TEST_F(MonitoredCloudProviderTest, EachListingStartsAFreshPassEvenWhenItFails)
{
    provider.listRemote(QStringLiteral("entries/"), {});
    monitor->record(problemError(CloudProblem::storageFull));

    counting->failNextCall(problemError(CloudProblem::rateLimited));
    EXPECT_TRUE(caught([&] { provider.listRemote(QStringLiteral("entries/"), {}); }));
    // The failed listing cleared the old pass and then recorded its own failure. Without the
    // clearing, storageFull would have outranked rateLimited and the count would be 2.
    EXPECT_EQ(monitor->current(), pass(CloudIssue::problem(CloudProblem::rateLimited), 1));

    provider.listRemote(QStringLiteral("entries/"), {});
    EXPECT_EQ(monitor->current(), pass(std::nullopt, 0));
}

TEST_F(MonitoredCloudProviderTest, PassesSuccessThroughAndReportsWhatAReportingTargetStored)
{
    const QString source = writeFile("hello");
    const std::optional<RemoteObject> stored = provider.uploadReportingObject(
        QStringLiteral("entries/2024/a/entry.json"), source, "application/json", {});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->key, QStringLiteral("entries/2024/a/entry.json"));
    EXPECT_EQ(stored->byteSize, 5);
    EXPECT_EQ(provider.listRemote(QStringLiteral("entries/"), {}).size(), 1);
    EXPECT_EQ(provider.displayName(), target->displayName());

    // A target that cannot say what it stored: the upload still happens.
    MonitoredCloudProvider plain(std::make_shared<CountingSyncProvider>(target), monitor);
    EXPECT_EQ(
        plain.uploadReportingObject(QStringLiteral("entries/2024/b/entry.json"), source, "text/plain", {}),
        std::nullopt);
    EXPECT_EQ(target->bytes(QStringLiteral("entries/2024/b/entry.json")), QByteArray("hello"));
    // A missing report is not a failure, so nothing is recorded.
    EXPECT_EQ(monitor->current(), pass(std::nullopt, 0));
}
