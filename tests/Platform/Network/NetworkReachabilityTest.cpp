#include "Platform/Network/NetworkReachability.h"

#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <thread>

namespace jg {

// The watch comes from the network module, loaded at this first call; with
// no network manager to ask (as on a test machine) the network counts as up.
TEST(NetworkReachabilityTest, TheSystemWatchLoadsTheNetworkModuleAtItsFirstUse)
{
    test::LogRecorder log;
    const std::shared_ptr<NetworkReachability> reachability = NetworkReachability::system();
    ASSERT_NE(reachability, nullptr);
    const QStringList loaded = log.linesStartingWith(QStringLiteral("network: loaded "));
    ASSERT_EQ(loaded.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(loaded.front().endsWith(QStringLiteral("/journalglimm-network.so")));
    if (!log.linesStartingWith(QStringLiteral("network: no reachability backend")).isEmpty()) {
        EXPECT_TRUE(reachability->isUp());
    }
}

// Loaded on a worker, the module is ready for the watch made on this thread.
TEST(NetworkReachabilityTest, APreloadOnAWorkerLeavesNothingToLoadForTheWatch)
{
    test::LogRecorder log;
    std::thread(&NetworkReachability::preload).join();
    ASSERT_EQ(log.linesStartingWith(QStringLiteral("network: loaded ")).size(), 1)
        << log.lines().join(u'\n').toStdString();
    ASSERT_NE(NetworkReachability::system(), nullptr);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("network: loaded ")).size(), 1);
}

} // namespace jg
