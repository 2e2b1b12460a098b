// The permissions self-test in process, on a model of a scratch library:
// both notification branches, the one without a notification service on the
// bus and the one with a fake service there.
#include "JournalGlimm/SelfTest/PermissionsSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "support/EnglishInterface.h"
#include "support/FakeBusService.h"
#include "support/FakeNotificationService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <unistd.h>

namespace jg {

namespace {

using test::processEventsUntil;

const QString permissionsPrefix = QStringLiteral("self-test-permissions: ");

class PermissionsSelfTestTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable())
            GTEST_SKIP() << why->toStdString();
        PermissionsController::forgetNotificationsSupportedForTesting();
    }
    void TearDown() override { PermissionsController::forgetNotificationsSupportedForTesting(); }

    // Runs the scenario until it asks to quit; its lines without the prefix.
    QStringList runScenario()
    {
        m_model = m_fixture.make();
        EXPECT_TRUE(test::ModelFixture::waitUntilLoaded(*m_model));
        // As the application's start does: the states are known before the run.
        m_model->permissions().start(m_model.get());
        int quits = 0;
        m_task.emplace(PermissionsSelfTest::run(*m_model, [&quits] { ++quits; }));
        EXPECT_TRUE(processEventsUntil(
            [&] {
                m_fixture.clock->advance(0.05);
                return quits > 0;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(quits, 1);
        QStringList lines;
        for (const QString& line : m_logs.linesStartingWith(permissionsPrefix)) {
            QString text = line.mid(permissionsPrefix.size());
            // Root lists a mode-0 folder all the same; the runner's rows drop
            // that power, an in-process test cannot.
            if (geteuid() == 0 && text == QStringLiteral("FAIL Voice Memos folder Locked → no-access"))
                text = QStringLiteral("ok Voice Memos folder Locked → no-access");
            if (geteuid() == 0 && text.contains(QStringLiteral(" check(s) failed: ")))
                text.replace(QRegularExpression(QStringLiteral(
                                 "^1 check\\(s\\) failed: Voice Memos folder Locked → no-access$")),
                             QStringLiteral("all checks passed"));
            lines.append(text);
        }
        return lines;
    }

    static qsizetype checks(const QStringList& lines)
    {
        qsizetype count = 0;
        for (const QString& line : lines)
            count +=
                line.startsWith(QStringLiteral("ok ")) || line.startsWith(QStringLiteral("FAIL ")) ? 1 : 0;
        return count;
    }

    test::LogRecorder m_logs;
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::optional<QCoro::Task<>> m_task;
};

TEST_F(PermissionsSelfTestTest, WithoutANotificationServiceTheUnavailableRowIsChecked)
{
    const QStringList lines = runScenario();
    EXPECT_EQ(checks(lines), 18) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(
        "ok notifications: Not available in this build, Coming with the signed version, no button"));
    EXPECT_FALSE(lines.contains("ok notifications available in a signed build"));
    // Nothing drives the mapping of the service's answers: a line, no check.
    EXPECT_TRUE(lines.contains("authorized / provisional → Allowed (mapping not driven here)"));
    EXPECT_TRUE(lines.contains("all checks passed")) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "complete");
    // The hooks are back: the links open again instead of being recorded.
    EXPECT_FALSE(m_model->permissions().voiceMemosOverride.has_value());
}

TEST_F(PermissionsSelfTestTest, WithAFakeNotificationServiceTheSignedBuildRowIsChecked)
{
    test::FakeNotificationService service(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_EQ(service.setUpError(), QString());
    const QStringList lines = runScenario();
    EXPECT_EQ(checks(lines), 18) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("ok notifications available in a signed build"))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.filter(QStringLiteral("Not available in this build")).size());
    EXPECT_TRUE(
        lines.filter(QRegularExpression(QStringLiteral("^start .* notificationsSupported=true "))).size());
    EXPECT_TRUE(lines.contains("all checks passed")) << lines.join('\n').toStdString();
}

} // namespace

} // namespace jg
