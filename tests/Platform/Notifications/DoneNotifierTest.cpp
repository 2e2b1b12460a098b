/*
 * Posts notifications through DoneNotifier to a fake service on the private session bus and
 * compares what the service received. A post reports its outcome through a callback, so the helper
 * runs the event loop until that has come; the blocking status calls go through QtConcurrent
 * instead. The tests cover the fields sent, the escaping of the body by the service's
 * capabilities, and a bus with no service, where a post ends with false.
 */
#include "Platform/Notifications/DoneNotifier.h"

#include "support/FakeNotificationService.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <optional>
#include <QtConcurrent>

namespace jg {

namespace {

using test::FakeNotificationService;

class DoneNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
    }

    static QString busAddress() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }

    // Posts and runs the GUI thread's events until the post has ended.
    static std::optional<bool> postAndWait(const QString& title, const QString& body)
    {
        // Stays empty until the callback runs, so a failed delivery (false) can be told from a
        // post that did not end (no value).
        std::optional<bool> delivered;
        DoneNotifier::post(title, body, [&](bool outcome) { delivered = outcome; });
        test::processEventsUntil([&] { return delivered.has_value(); });
        return delivered;
    }

    // The bus calls that block run on a worker, as their callers must.
    template <typename Call> static auto offTheGUIThread(Call call)
    {
        // result() waits for the call to return, so a test can compare its value directly.
        return QtConcurrent::run(call).result();
    }
};

TEST_F(DoneNotifierTest, ANotificationReachesTheServiceAsANewOneWithTheDefaultTimeOut)
{
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    EXPECT_TRUE(offTheGUIThread(&DoneNotifier::isAvailable));
    EXPECT_EQ(offTheGUIThread(&DoneNotifier::authorization), DoneNotifier::Authorization::authorized);
    EXPECT_EQ(offTheGUIThread(&DoneNotifier::diagnose), "status before=2 status after=2");

    DoneNotifier::prepare();
    EXPECT_EQ(postAndWait("Your entry is ready", "A walk by the river"), true);
    EXPECT_EQ(postAndWait("Your entry is ready", "A walk by the river"), true);
    EXPECT_EQ(postAndWait("Your entry is ready", ""), true);

    const auto notifications = service.notifications();
    // Three posts give three notifications, so the availability, authorization and diagnose calls
    // before them must not have sent one.
    ASSERT_EQ(notifications.size(), 3) << "equal notifications are two notifications";
    for (const auto& notification : notifications) {
        EXPECT_EQ(notification.appName, "Journal Glimm");
        // In the notification protocol a replaces ID of 0 asks for a new notification, and a
        // time-out of -1 leaves the duration to the service.
        EXPECT_EQ(notification.replacesID, 0u);
        EXPECT_EQ(notification.summary, "Your entry is ready");
        EXPECT_TRUE(notification.actions.isEmpty());
        EXPECT_EQ(notification.expireTimeout, -1);
    }
    EXPECT_EQ(notifications[0].body, "A walk by the river");
    EXPECT_EQ(notifications[2].body, "") << "an empty body stays empty";
}

TEST_F(DoneNotifierTest, ABodyIsEscapedOnlyWhereTheServiceShowsMarkup)
{
    const QString title = QStringLiteral("<a href=\"https://example.test/\">Tom & Jerry</a> >_<");
    // The ampersand and the angle brackets are replaced, the double quotes are not.
    const QString escaped =
        QStringLiteral("&lt;a href=\"https://example.test/\"&gt;Tom &amp; Jerry&lt;/a&gt; &gt;_&lt;");
    struct Case {
        QStringList capabilities;
        QString expected;
    };
    // The "body-markup" capability decides: with "body" alone, or with no capabilities, the text
    // goes out unchanged, since such a service would show the escapes as they are.
    const Case cases[] = {
        {{"body", "body-markup", "body-hyperlinks"}, escaped},
        {{"body"}, title},
        {{}, title},
    };
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    for (const Case& c : cases) {
        // The capabilities change while the service keeps running, so a post must not rely on
        // those an earlier post saw.
        service.setCapabilities(c.capabilities);
        ASSERT_EQ(postAndWait("Your entry is ready", title), true);
        EXPECT_EQ(service.notifications().last().body, c.expected) << c.capabilities.join(',').toStdString();
        // bodyForService applies the same rule without the bus, so both ways have to agree.
        EXPECT_EQ(DoneNotifier::bodyForService(title, c.capabilities), c.expected);
    }
}

TEST_F(DoneNotifierTest, WithoutTheServiceNothingIsSentAndNothingWaits)
{
    EXPECT_FALSE(offTheGUIThread(&DoneNotifier::isAvailable));
    // A missing service is reported as undecided, not as a refusal.
    EXPECT_EQ(offTheGUIThread(&DoneNotifier::authorization), DoneNotifier::Authorization::notDetermined);
    EXPECT_EQ(offTheGUIThread(&DoneNotifier::diagnose),
              "notifications unavailable (no notification service)");
    // The callback still runs, with false; an empty value here would mean the post had not ended.
    EXPECT_EQ(postAndWait("Your entry is ready", "A walk by the river"), false);

    // A service that comes later gets only what is posted from then on.
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    EXPECT_EQ(postAndWait("Your entry is ready", "Later"), true);
    // A single notification shows that the failed post was not held back and sent once the service
    // appeared.
    ASSERT_EQ(service.notifications().size(), 1);
    EXPECT_EQ(service.notifications().first().body, "Later");
}

} // namespace

} // namespace jg
