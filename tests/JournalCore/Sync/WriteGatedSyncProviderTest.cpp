#include "JournalCore/Sync/WriteGatedSyncProvider.h"

#include "JournalCore/Support/JournalError.h"
#include "support/CaughtError.h"
#include "support/CountingSyncProvider.h"
#include "support/InMemorySyncProvider.h"

#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

namespace jg {

namespace {

const QString entryKey = QStringLiteral("entries/2025/2025-03-14_103000_abc/entry.json");

// The error a closed gate throws, recognised by type.
struct GateClosed : std::exception {
    const char* what() const noexcept override { return "writes are held back"; }
};

bool isGateClosed(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GateClosed&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A target whose uploads wait, once entered, until the test lets them go.
class HeldTarget : public SyncProvider {
public:
    QString displayName() const override { return QStringLiteral("Held"); }
    QList<RemoteObject> listRemote(const QString&, std::stop_token) override { return {}; }
    void download(const QString&, const QString&, std::stop_token) override {}
    void upload(const QString&, const QString&, const QString&, std::stop_token) override
    {
        entered.set_value();
        release.get_future().wait();
    }
    void remove(const QString&, std::stop_token) override {}

    std::promise<void> entered;
    std::promise<void> release;
};

class WriteGatedSyncProviderTest : public ::testing::Test {
protected:
    WriteGatedSyncProvider gated(std::shared_ptr<SyncProvider> base = nullptr)
    {
        // As the application's gates do: its own refusal, and the target's.
        return WriteGatedSyncProvider(
            base ? base : counted, gate, [] { return std::make_exception_ptr(GateClosed()); },
            [target = target](const std::exception_ptr& error) {
                return isGateClosed(error) || target->isWriteRefusal(error);
            });
    }

    QString source() const
    {
        const QString path = m_files.filePath("entry.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"title\":\"Walk\"}");
        return path;
    }

    QTemporaryDir m_files;
    std::shared_ptr<InMemorySyncProvider> target = std::make_shared<InMemorySyncProvider>();
    std::shared_ptr<CountingReportingSyncProvider> counted =
        std::make_shared<CountingReportingSyncProvider>(target);
    std::shared_ptr<SyncWriteGate> gate = std::make_shared<SyncWriteGate>(true);
};

} // namespace

TEST_F(WriteGatedSyncProviderTest, AClosedGateRefusesWritesWithoutTheTargetWhileReadsPass)
{
    target->put(entryKey, "stored");
    gate->setOpen(false);
    WriteGatedSyncProvider provider = gated();

    EXPECT_FALSE(provider.allowsWrites());
    EXPECT_FALSE(SyncProviders::writesAllowed(provider));
    const std::function<void()> writes[] = {
        [&] { provider.upload(entryKey, source(), "application/json", {}); },
        [&] { provider.uploadReportingObject(entryKey, source(), "application/json", {}); },
        [&] { provider.remove(entryKey, {}); },
        [&] { provider.keepAside(entryKey, entryKey + QStringLiteral(".kept"), {}); },
    };
    for (const auto& write : writes) {
        const auto error = caught(write);
        EXPECT_TRUE(isGateClosed(error));
        EXPECT_TRUE(SyncProviders::isWriteRefusal(provider, error));
    }
    EXPECT_EQ(counted->calls("upload") + counted->calls("remove"), 0);

    EXPECT_EQ(provider.listRemote(QStringLiteral("entries/"), {}).size(), 1);
    provider.download(entryKey, m_files.filePath("down.json"), {});
    QFile downloaded(m_files.filePath("down.json"));
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), "stored");
    EXPECT_EQ(provider.displayName(), QStringLiteral("Memory"));
}

TEST_F(WriteGatedSyncProviderTest, ARefusalFromTheTargetClosesTheGateUntilTheOwnerOpensIt)
{
    WriteGatedSyncProvider provider = gated();
    target->setAllowsWrites(false);
    const auto refused = caught([&] { provider.upload(entryKey, source(), "application/json", {}); });
    EXPECT_TRUE(target->isWriteRefusal(refused)) << "the target's own refusal passes unchanged";
    EXPECT_FALSE(gate->isOpen());

    // The rest of the run fails fast, without the target.
    target->setAllowsWrites(true);
    EXPECT_TRUE(isGateClosed(caught([&] { provider.remove(entryKey, {}); })));
    EXPECT_EQ(counted->calls("upload"), 1);
    EXPECT_EQ(counted->calls("remove"), 0);

    gate->setOpen(true);
    EXPECT_TRUE(provider.allowsWrites());
    const auto stored = provider.uploadReportingObject(entryKey, source(), "application/json", {});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->key, entryKey);
    EXPECT_EQ(target->keys(), QStringList{entryKey});
}

TEST_F(WriteGatedSyncProviderTest, OtherFailuresLeaveTheGateOpen)
{
    WriteGatedSyncProvider provider = gated();
    counted->failNextCall(std::make_exception_ptr(JournalError::network("offline")));
    const auto error = caught([&] { provider.upload(entryKey, source(), "application/json", {}); });
    EXPECT_EQ(JournalError::userText(error), JournalError::network("offline").errorDescription());
    EXPECT_FALSE(provider.isWriteRefusal(error));
    EXPECT_TRUE(gate->isOpen());

    provider.remove(entryKey, {});
    EXPECT_EQ(counted->calls("remove"), 1);
}

TEST_F(WriteGatedSyncProviderTest, OverATargetThatDoesNotReportAnOpenGateReportsNothing)
{
    auto plain = std::make_shared<CountingSyncProvider>(target);
    EXPECT_EQ(gated(plain).uploadReportingObject(entryKey, source(), "application/json", {}), std::nullopt);
    EXPECT_EQ(plain->calls("upload"), 1);
    EXPECT_EQ(target->keys(), QStringList{entryKey});
}

TEST_F(WriteGatedSyncProviderTest, AWriteUnderWayRunsToItsEndWhenTheGateCloses)
{
    auto held = std::make_shared<HeldTarget>();
    WriteGatedSyncProvider provider = gated(held);
    const QString path = source();
    std::exception_ptr outcome;
    std::thread writer(
        [&] { outcome = caught([&] { provider.upload(entryKey, path, "application/json", {}); }); });

    held->entered.get_future().wait();
    // Closing must not wait for the transfer: the gate's lock is not held
    // across it.
    gate->setOpen(false);
    EXPECT_FALSE(provider.allowsWrites());
    held->release.set_value();
    writer.join();
    EXPECT_EQ(outcome, nullptr);
    EXPECT_TRUE(isGateClosed(caught([&] { provider.remove(entryKey, {}); })));
}

} // namespace jg
