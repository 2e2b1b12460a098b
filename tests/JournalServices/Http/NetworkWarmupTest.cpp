#include "JournalServices/Http/NetworkWarmup.h"

#include "JournalServices/Http/ProviderSession.h"
#include "support/LoopbackServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace jg;
using jg::test::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// The last warm-up time lives for the whole process, so every test starts
// from its own instant, days away from those of the other tests.
QDateTime testEpoch(int day)
{
    return QDateTime(QDate(2031, 1, day), QTime(12, 0), Qt::UTC);
}

std::shared_ptr<HTTPSession> warmupSession()
{
    return std::make_shared<HTTPSession>(ProviderSession::configuration());
}

} // namespace

TEST(NetworkWarmupTest, FirstCallSendsOneHeadRequestToEachHost)
{
    LoopbackServer speech;
    LoopbackServer chat;
    speech.replyAlways(LoopbackServer::Reply::json(404, R"({"detail":"Not Found"})"));

    EXPECT_TRUE(NetworkWarmup::warm(warmupSession(), {speech.url(), chat.url()}, testEpoch(1)));

    ASSERT_TRUE(speech.waitForRequests(1));
    ASSERT_TRUE(chat.waitForRequests(1));
    for (const LoopbackServer* server : {&speech, &chat}) {
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.first().method, "HEAD");
        EXPECT_EQ(requests.first().path, "/");
        EXPECT_TRUE(requests.first().body.isEmpty());
    }
}

TEST(NetworkWarmupTest, WarmsAtMostOnceEveryTwoMinutesUnlessTheClockWentBack)
{
    LoopbackServer server;
    auto session = warmupSession();
    const QList<QUrl> urls{server.url()};
    const QDateTime start = testEpoch(3);

    EXPECT_TRUE(NetworkWarmup::warm(session, urls, start));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(NetworkWarmup::warm(session, urls, start.addSecs(119)));
    EXPECT_FALSE(NetworkWarmup::warm(session, urls, start.addMSecs(119999)));
    EXPECT_TRUE(NetworkWarmup::warm(session, urls, start.addSecs(120)));
    ASSERT_TRUE(server.waitForRequests(2));

    // The clock went back before the last warm-up: warm, and count from the new time.
    const QDateTime earlier = start.addSecs(-3600);
    EXPECT_TRUE(NetworkWarmup::warm(session, urls, earlier));
    EXPECT_FALSE(NetworkWarmup::warm(session, urls, earlier.addSecs(60)));
    ASSERT_TRUE(server.waitForRequests(3));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.requests().size(), 3);
}

TEST(NetworkWarmupTest, SimultaneousCallsWarmOnlyOnce)
{
    auto session = warmupSession();
    const QDateTime now = testEpoch(5);
    std::atomic<int> warmed = 0;
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < 8; ++i) {
            callers.emplace_back([&] {
                if (NetworkWarmup::warm(session, {}, now)) {
                    ++warmed;
                }
            });
        }
    }
    EXPECT_EQ(warmed, 1);
}

TEST(NetworkWarmupTest, UnreachableHostsStillCountAsWarmedAndReportNothing)
{
    // Nothing listens at these addresses; the refusals are swallowed by the jobs.
    const QList<QUrl> urls{QUrl(QStringLiteral("http://127.0.0.1:1/")),
                           QUrl(QStringLiteral("http://127.0.0.1:9/"))};
    EXPECT_TRUE(NetworkWarmup::warm(warmupSession(), urls, testEpoch(7)));
    EXPECT_FALSE(NetworkWarmup::warm(warmupSession(), urls, testEpoch(7).addSecs(1)));
    // Let the jobs meet their refusals before the test ends.
    std::this_thread::sleep_for(100ms);
}
