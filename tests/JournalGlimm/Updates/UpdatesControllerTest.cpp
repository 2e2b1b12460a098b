/*
 * Tests the controller that decides at launch whether an updater runs, from the build's team ID
 * and the command line. Each test injects an environment with setEnvironment() before start(),
 * then reads the controller's state, its signals and the recorded log lines. Where a feed is
 * configured it lies on a loopback server, whose request list shows whether a check really went
 * out. The cases go from the start decision to checks refused by a gate, a check that completes
 * and an updater that fails to start.
 */
#include "JournalGlimm/Updates/UpdatesController.h"

#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace jg {

namespace {

// The one line expected when there is no team ID and no flag forces the updater.
const QString offLine = QStringLiteral(
    "updates: off (ad-hoc signature, no Team ID); download new versions from journalglimm.app/download");

class UpdatesControllerTest : public test::EnglishInterfaceTest {
protected:
    // A controller for a build with `identity` run with `arguments`, whose
    // updater reads the loopback feed and schedules nothing.
    void prepare(UpdatesController& controller, std::optional<QString> identity, QStringList arguments)
    {
        // The program's path goes first, as in a real argument list, so the flags under test
        // follow it.
        arguments.prepend(QStringLiteral("/usr/bin/journalglimm"));
        const QUrl feed = m_server.url(QStringLiteral("/updates/appcast.xml"));
        // The lambdas capture copies of the identity and the feed address, so they stay valid
        // after prepare() has returned.
        controller.setEnvironment({
            .arguments = arguments,
            .signingTeamID = [identity] { return identity; },
            .configuration =
                [feed] {
                    UpdaterConfiguration configuration;
                    configuration.feedURL = feed;
                    configuration.publicKey = QByteArray(32, 'k');
                    configuration.currentVersion = QStringLiteral("1.0");
                    // Automatic checks read as off, so any request the server sees comes from a
                    // check the test asked for.
                    configuration.settings.readAutomaticallyChecks = [] {
                        return false;
                    };
                    return configuration;
                },
            .presents = false,
        });
    }

    test::LogRecorder m_log;
    test::LoopbackServer m_server;
};

TEST_F(UpdatesControllerTest, StartDecidesOnceWhetherTheUpdaterRuns)
{
    const QString feed = m_server.url(QStringLiteral("/updates/appcast.xml")).toString();
    struct Case {
        const char* name;
        std::optional<QString> identity;
        QStringList arguments;
        bool runs;
        QString line;
    };
    // Forcing starts an updater without a team ID; with one, the flag changes nothing, not even
    // the log line. The self-test flag leaves the updater unstarted and logs nothing. A flag
    // counts only as an argument of its own, not as the value of "--library=".
    const QList<Case> cases = {
        {"developer build", std::nullopt, {}, false, offLine},
        {"forced",
         std::nullopt,
         {QStringLiteral("--updates-force")},
         true,
         QStringLiteral("updates: started (team none, forced), feed ") + feed},
        {"official build",
         QStringLiteral("GLIMM-OFFICIAL"),
         {},
         true,
         QStringLiteral("updates: started (team GLIMM-OFFICIAL), feed ") + feed},
        {"official build, forced",
         QStringLiteral("GLIMM-OFFICIAL"),
         {QStringLiteral("--updates-force")},
         true,
         QStringLiteral("updates: started (team GLIMM-OFFICIAL), feed ") + feed},
        {"updates self-test",
         QStringLiteral("GLIMM-OFFICIAL"),
         {QStringLiteral("--self-test-updates")},
         false,
         {}},
        {"flag as a value is no flag",
         std::nullopt,
         {QStringLiteral("--library=--updates-force")},
         false,
         offLine},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The recorder keeps the lines of earlier cases, so this count marks where the present
        // case's lines begin.
        const qsizetype before = m_log.linesStartingWith(QStringLiteral("updates: ")).size();
        UpdatesController controller;
        prepare(controller, testCase.identity, testCase.arguments);
        QSignalSpy canCheck(&controller, &UpdatesController::canCheckForUpdatesChanged);
        controller.start(nullptr);
        // The second call must have no effect, which is why at most one signal and one log line
        // are expected below.
        controller.start(nullptr);

        EXPECT_EQ(controller.teamID(), testCase.identity);
        EXPECT_EQ(controller.isRunning(), testCase.runs);
        EXPECT_EQ(controller.canCheckForUpdates(), testCase.runs);
        EXPECT_EQ(canCheck.size(), testCase.runs ? 1 : 0);
        EXPECT_FALSE(controller.automaticallyChecks());
        EXPECT_FALSE(controller.lastCheckDate().has_value());
        EXPECT_FALSE(controller.startError().has_value());
        EXPECT_EQ(controller.updater() != nullptr, testCase.runs);
        const QStringList lines = m_log.linesStartingWith(QStringLiteral("updates: ")).mid(before);
        EXPECT_EQ(lines, testCase.line.isEmpty() ? QStringList() : QStringList{testCase.line});
    }
    // Looked at after all the cases: starting an updater does not by itself fetch the feed.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(UpdatesControllerTest, TheSelfTestStartsTheUpdaterWithEveryCheckRefused)
{
    UpdatesController controller;
    prepare(controller, QStringLiteral("GLIMM-OFFICIAL"), {QStringLiteral("--self-test-updates")});
    controller.start(nullptr);
    ASSERT_EQ(controller.updater(), nullptr);

    // With the self-test flag start() makes no updater, so the self-test starts one itself. The
    // argument true closes the gate to checks.
    ASSERT_TRUE(controller.startUpdater(true));
    EXPECT_TRUE(controller.gate().blockChecks());
    // A closed gate does not turn off the ability to ask; a request is accepted and then refused
    // at the gate.
    EXPECT_TRUE(controller.canCheckForUpdates());
    for (const auto kind : {UpdateCheckKind::userInitiated, UpdateCheckKind::scheduled}) {
        const auto refusal = controller.gate().mayPerformCheck(kind);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->domain, QStringLiteral("JournalGlimm.Updates"));
        EXPECT_EQ(refusal->code, 1);
        EXPECT_EQ(refusal->description, QStringLiteral("Update checks are paused by a self-test."));
    }

    // One request goes through the controller and one straight to the updater. Both meet the same
    // gate, hence two equal log lines, no request to the server and no check date.
    controller.checkForUpdates();
    controller.updater()->checkForUpdatesInBackground();
    EXPECT_EQ(
        m_log.linesStartingWith(QStringLiteral("updates: check refused: ")),
        QStringList(2, QStringLiteral("updates: check refused: Update checks are paused by a self-test.")));
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_FALSE(controller.lastCheckDate().has_value());

    // A running updater is not made again: only the gate changes.
    Updater* const updater = controller.updater();
    QSignalSpy running(&controller, &UpdatesController::isRunningChanged);
    // The call still answers true because an updater is running. The same object stays, the
    // running state sends no signal and no second start is logged.
    EXPECT_TRUE(controller.startUpdater(false));
    EXPECT_EQ(controller.updater(), updater);
    EXPECT_FALSE(controller.gate().blockChecks());
    EXPECT_TRUE(running.isEmpty());
    EXPECT_EQ(m_log.linesStartingWith(QStringLiteral("updates: started")).size(), 1);
}

TEST_F(UpdatesControllerTest, ACheckOnRequestIsMirroredAndDated)
{
    // The feed is answered but lists no version, so the check completes and finds nothing newer.
    m_server.replyAlways(test::LoopbackServer::Reply::text(200, "<updates/>", "application/xml"));
    UpdatesController controller;
    prepare(controller, QStringLiteral("GLIMM-OFFICIAL"), {});
    controller.start(nullptr);
    ASSERT_TRUE(controller.isRunning());
    QSignalSpy dated(&controller, &UpdatesController::lastCheckDateChanged);

    controller.checkForUpdates();
    // The state changes within the call itself, before the reply can arrive, which is what makes
    // the second request below do nothing.
    EXPECT_FALSE(controller.canCheckForUpdates());
    controller.checkForUpdates(); // while one runs: nothing
    ASSERT_TRUE(test::processEventsUntil([&] { return controller.lastCheckDate().has_value(); }));
    EXPECT_TRUE(controller.canCheckForUpdates());
    EXPECT_EQ(dated.size(), 1);
    // A single request shows that the second call was dropped and not queued.
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_log.linesStartingWith(QStringLiteral("updates: no newer version")).size(), 1);
}

TEST_F(UpdatesControllerTest, AnUpdaterThatCannotStartLeavesTheMenuDisabled)
{
    UpdatesController controller;
    // A team ID is present, so the start is attempted, but the configuration is left empty and the
    // updater cannot start with it. The failure is kept in startError() and logged once.
    controller.setEnvironment({.arguments = QStringList{QStringLiteral("journalglimm")},
                               .signingTeamID = [] { return std::optional<QString>(QStringLiteral("X")); },
                               .configuration = [] { return UpdaterConfiguration{}; },
                               .presents = false});
    controller.start(nullptr);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.canCheckForUpdates());
    ASSERT_TRUE(controller.startError().has_value());
    EXPECT_EQ(m_log.linesStartingWith(QStringLiteral("updates: Updater did not start: ")).size(), 1);
    // Asking for a check with no updater running has to be harmless; that the call returns is all
    // that is tested.
    controller.checkForUpdates();
}

} // namespace

} // namespace jg
