// The updates self-test: its checks of the build constants with injected
// values, and whole runs over a controller whose updater reads a loopback
// feed, which must never be asked for anything.
#include "JournalGlimm/SelfTest/UpdatesSelfTest.h"

#include "JournalGlimm/Updates/UpdatesConfig.h"
#include "JournalGlimm/Updates/UpdatesController.h"
#include "support/BuildPaths.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QFile>

namespace jg {

namespace {

using UpdatesSelfTest::BuildConstants;
using UpdatesSelfTest::ConfigurationCheck;

// Tests the updates self-test in two layers. The configuration tests pass a set of build
// constants, sound or with one value changed, to the check function and compare the labels of the
// checks that fail. The run tests start a real UpdatesController whose feed is a local server, let
// the self-test coroutine finish and judge it by the logged lines, the state of the controller and
// the requests the server received. The controller has to be given its environment and started
// before the self-test runs over it. Lines keep their prefix here, so expected texts include it.
const QString updatesPrefix = QStringLiteral("self-test-updates: ");

// The baseline the other tests alter. The key is 32 equal bytes, which as base64 is 44 characters:
// right in length, though no real key. Interval and switches are set as a number and as booleans,
// since the same value as text must fail.
BuildConstants releaseConstants()
{
    return {
        .feedURL = QStringLiteral("https://journalglimm.app/updates/appcast.xml"),
        .publicKey = QString::fromLatin1(QByteArray(32, 'k').toBase64()),
        .automaticallyChecks = true,
        .checkInterval = qint64(86400),
        .automaticallyDownloads = true,
    };
}

// Keeps the order of the checks, and an empty list means that all passed.
QStringList failedLabels(const QList<ConfigurationCheck>& checks)
{
    QStringList labels;
    for (const ConfigurationCheck& check : checks) {
        if (!check.ok) {
            labels.append(check.label);
        }
    }
    return labels;
}

TEST(UpdatesSelfTestConfigurationTest, ReleaseConstantsPassEveryCheck)
{
    const QList<ConfigurationCheck> checks = UpdatesSelfTest::configurationChecks(releaseConstants());
    // Stops the test here if the number differs, since the lines below index into the list.
    ASSERT_EQ(checks.size(), 5);
    EXPECT_EQ(failedLabels(checks), QStringList());
    EXPECT_EQ(checks[0].label, QStringLiteral("build constant JG_UPDATE_FEED_URL is "
                                              "https://journalglimm.app/updates/appcast.xml (got "
                                              "https://journalglimm.app/updates/appcast.xml)"));
    EXPECT_EQ(checks[1].label,
              QStringLiteral("build constant JG_UPDATE_PUBLIC_KEY is a 32-byte Ed25519 public key"));
    EXPECT_EQ(checks[3].label, QStringLiteral("JG_UPDATE_CHECK_INTERVAL 86400"));
}

TEST(UpdatesSelfTestConfigurationTest, EachBrokenConstantFailsOnlyItsOwnCheck)
{
    // Shared by the cases where the key does not decode to 32 bytes or is absent. The placeholder
    // is told apart from these and fails under a label of its own.
    const QString keyLabel =
        QStringLiteral("build constant JG_UPDATE_PUBLIC_KEY is a 32-byte Ed25519 public key");
    // Each case names the one change made to the baseline and the full list of labels it should
    // fail. The 31-byte and 33-byte keys sit on either side of the only accepted length.
    const struct {
        const char* name;
        std::function<void(BuildConstants&)> change;
        QStringList failed;
    } cases[] = {
        {"placeholder key",
         [](BuildConstants& c) { c.publicKey = QString(UpdatesConfig::placeholderKey); },
         {QStringLiteral("JG_UPDATE_PUBLIC_KEY is the placeholder")}},
        {"31-byte key",
         [](BuildConstants& c) { c.publicKey = QString::fromLatin1(QByteArray(31, 'k').toBase64()); },
         {keyLabel}},
        {"33-byte key",
         [](BuildConstants& c) { c.publicKey = QString::fromLatin1(QByteArray(33, 'k').toBase64()); },
         {keyLabel}},
        {"not base64",
         [](BuildConstants& c) {
             // The asterisks are outside the base64 alphabet. Even a decoder that skips them, as
             // Qt's does by default, finds only 34 usable characters, which make 25 bytes and not
             // 32.
             c.publicKey = QStringLiteral("not*base64*at*all*not*base64*at*all*xxxxxx=");
         },
         {keyLabel}},
        {"no key", [](BuildConstants& c) { c.publicKey.reset(); }, {keyLabel}},
        {"interval as text",
         [](BuildConstants& c) { c.checkInterval = QStringLiteral("86400"); },
         {QStringLiteral("JG_UPDATE_CHECK_INTERVAL 86400")}},
        {"another interval",
         [](BuildConstants& c) { c.checkInterval = qint64(3600); },
         {QStringLiteral("JG_UPDATE_CHECK_INTERVAL 86400")}},
        {"checks off",
         [](BuildConstants& c) { c.automaticallyChecks = false; },
         {QStringLiteral("JG_UPDATE_AUTOMATIC_CHECKS true")}},
        {"downloads as text",
         [](BuildConstants& c) { c.automaticallyDownloads = QStringLiteral("true"); },
         {QStringLiteral("JG_UPDATE_AUTOMATIC_DOWNLOADS true")}},
        {"no feed",
         [](BuildConstants& c) { c.feedURL.reset(); },
         {QStringLiteral("build constant JG_UPDATE_FEED_URL is https://journalglimm.app/updates/appcast.xml "
                         "(got none)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that no change carries over into the next.
        BuildConstants constants = releaseConstants();
        c.change(constants);
        // The whole list is compared, so a change that also upset another check would fail the
        // test.
        EXPECT_EQ(failedLabels(UpdatesSelfTest::configurationChecks(constants)), c.failed);
    }
}

TEST(UpdatesSelfTestConfigurationTest, TheKnownSignatureVerifies)
{
    EXPECT_TRUE(UpdatesSelfTest::ed25519Available());
}

class UpdatesSelfTestRunTest : public ::testing::Test {
protected:
    // A controller of a development build started as the application
    // starts it in a self-test run: nothing runs yet.
    void prepare(const QStringList& arguments)
    {
        // Taken into the configuration callback by value, because the controller keeps that
        // callback after this function has returned.
        const QUrl feed = m_server.url(QStringLiteral("/updates/appcast.xml"));
        // Set before start(). The missing team ID marks the build as a development one, and the
        // arguments decide whether the updater is started all the same.
        m_controller.setEnvironment({
            .arguments = arguments,
            .signingTeamID = [] { return std::optional<QString>(); },
            .configuration =
                [feed] {
                    UpdaterConfiguration configuration;
                    configuration.feedURL = feed;
                    // Raw bytes here, where the build constant holds the same key as base64.
                    configuration.publicKey = QByteArray(32, 'k');
                    configuration.currentVersion = QStringLiteral("1.0");
                    // Due at once, had the gate let it through.
                    configuration.firstCheckDelay = std::chrono::seconds(0);
                    return configuration;
                },
            .presents = false,
        });
        m_controller.start(nullptr);
    }

    // The same arguments go to the controller and to the self-test, so that both agree on whether
    // the start is forced.
    QStringList run(const QStringList& arguments)
    {
        prepare(arguments);
        UpdatesSelfTest::Options options;
        options.arguments = arguments;
        options.quit = [this] {
            m_quitCount++;
        };
        options.constants = releaseConstants();
        options.signingTeamID = std::nullopt;
        options.feedURL = m_server.url(QStringLiteral("/updates/appcast.xml"));
        // Blocks until the coroutine is done while events are still handled, so the lines read
        // next are those of a finished run.
        QCoro::waitFor(UpdatesSelfTest::run(m_controller, std::move(options)));
        return m_log.linesStartingWith(updatesPrefix);
    }

    // The log and the server are declared before the controller and so outlive it: its messages
    // are recorded from the start, and its feed address stays served until it is gone.
    test::LogRecorder m_log;
    test::LoopbackServer m_server;
    UpdatesController m_controller;
    int m_quitCount = 0;
};

TEST_F(UpdatesSelfTestRunTest, DevelopmentBuildLeavesTheUpdaterOff)
{
    const QStringList lines = run({QStringLiteral("journalglimm"), QStringLiteral("--self-test-updates")});
    EXPECT_TRUE(lines.contains(updatesPrefix +
                               QStringLiteral("ok ad-hoc build: start(model:) leaves the updater off")));
    EXPECT_TRUE(
        lines.contains(updatesPrefix + QStringLiteral("ok ad-hoc build: updater not created or started")));
    EXPECT_FALSE(lines.filter(QStringLiteral("updater starts")).size());
    // Guards the slice below, which counts back three from the end.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({updatesPrefix + QStringLiteral("ok adhoc not-started"),
                           updatesPrefix + QStringLiteral("all checks passed"),
                           updatesPrefix + QStringLiteral("complete")}));
    // Ending the run must ask the application to quit exactly once.
    EXPECT_EQ(m_quitCount, 1);
    // Not merely stopped: without the force argument no updater was ever made.
    EXPECT_EQ(m_controller.updater(), nullptr);
}

TEST_F(UpdatesSelfTestRunTest, APlaceholderKeyIsOneFailureWithTheWayOutInItsLineAndItsLabelInTheSummary)
{
    // The steps of run() are written out here because that helper always passes the sound
    // constants.
    prepare({QStringLiteral("journalglimm"), QStringLiteral("--self-test-updates")});
    UpdatesSelfTest::Options options;
    options.arguments = QStringList{QStringLiteral("journalglimm"), QStringLiteral("--self-test-updates")};
    options.quit = [] {
    };
    options.constants = releaseConstants();
    options.constants.publicKey = QString(UpdatesConfig::placeholderKey);
    options.feedURL = m_server.url(QStringLiteral("/updates/appcast.xml"));
    QCoro::waitFor(UpdatesSelfTest::run(m_controller, std::move(options)));
    const QStringList lines = m_log.linesStartingWith(updatesPrefix);

    // The filter picks up every line that names the key, passing ones too, so these two must be
    // the only ones: the failure with its advice, then the summary with the bare label.
    EXPECT_EQ(
        lines.filter(QStringLiteral("JG_UPDATE_PUBLIC_KEY")),
        QStringList(
            {updatesPrefix + QStringLiteral("FAIL JG_UPDATE_PUBLIC_KEY is the placeholder; run "
                                            "openssl genpkey -algorithm ed25519 (docs/RELEASING.md)"),
             updatesPrefix + QStringLiteral("1 check(s) failed: JG_UPDATE_PUBLIC_KEY is the placeholder")}));
    EXPECT_TRUE(QFile::exists(test::BuildPaths::source(u"docs/RELEASING.md")))
        << "the line sends the reader there";
}

TEST_F(UpdatesSelfTestRunTest, ForcedStartRunsWithEveryCheckRefused)
{
    const QStringList lines = run({QStringLiteral("journalglimm"), QStringLiteral("--self-test-updates"),
                                   QStringLiteral("--updates-force")});
    const QString feed = m_server.url(QStringLiteral("/updates/appcast.xml")).toString();
    EXPECT_TRUE(lines.contains(updatesPrefix + QStringLiteral("ok updater starts (--updates-force)")));
    // One arg() call fills both places, so the expected and the reported address must be the same.
    EXPECT_TRUE(
        lines.contains(updatesPrefix + QStringLiteral("ok updater feed URL is %1 (got %1)").arg(feed)));
    EXPECT_TRUE(lines.contains(updatesPrefix + QStringLiteral("ok updater check interval 86400 s")));
    EXPECT_TRUE(lines.contains(updatesPrefix +
                               QStringLiteral("ok a check asked for during the run is refused by the gate")));
    EXPECT_TRUE(lines.contains(updatesPrefix + QStringLiteral("ok adhoc started feed=") + feed));
    // The colon and the capitals tie the filter to result lines, leaving out other text that
    // merely mentions a failure.
    EXPECT_EQ(lines.filter(QStringLiteral(": FAIL ")), QStringList());
    ASSERT_TRUE(m_controller.isRunning());
    // The schedule's first check is due at once: the gate refuses it too.
    const bool refused =
        m_log.waitFor(QStringLiteral("updates: check refused: "), std::chrono::seconds(5), 2).has_value();
    // This waits for a second refusal, because the check asked for during the run has already
    // logged the first.
    EXPECT_TRUE(refused);
    // Looked at last, once both checks have been refused; any earlier, an empty list could just
    // mean that the scheduled check had not come round yet.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

} // namespace

} // namespace jg
