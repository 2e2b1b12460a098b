// The permissions controller's states, rows, summary and actions. Runs
// inside scripts/with-session-bus, where a fake notification service stands
// in for the desktop's.
#include "JournalGlimm/Onboarding/PermissionsController.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/AudioModule.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/FakeAccountService.h"
#include "support/FakeBusService.h"
#include "support/FakeNotificationService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidget>

namespace jg {

namespace {

using Kind = PermissionRow::Kind;
using test::FakeNotificationService;
using test::ModelFixture;
using test::processEventsUntil;

// The order of the rows is kept here and in kinds(), so comparing a whole list checks which rows
// there are and also where they stand.
QStringList states(const QList<PermissionRow>& rows)
{
    QStringList words;
    for (const PermissionRow& row : rows)
        words << row.state;
    return words;
}

QList<Kind> kinds(const QList<PermissionRow>& rows)
{
    QList<Kind> list;
    for (const PermissionRow& row : rows)
        list << row.kind;
    return list;
}

// A controller that reads nothing of the machine: no input device question,
// no notification service.
void isolate(PermissionsController& controller)
{
    // Zero is the status shown as not asked, the same state a fresh controller has. An isolated
    // controller therefore starts without a change, and a test replaces only the function it is
    // about.
    controller.microphoneStatus = [] {
        return 0;
    };
    controller.notificationsAvailable = false;
    controller.openURL = [](const QUrl&) {
    };
}

class PermissionsActionsTest : public test::EnglishInterfaceTest {};
class PermissionsControllerTest : public test::EnglishInterfaceTest {};
class PermissionsDemoTest : public test::EnglishInterfaceTest {};
// The table test makes a model fixture for each case, so it does not use PermissionsKeychainTest,
// which holds a single one for the whole test.
class PermissionsKeychainTableTest : public test::EnglishInterfaceTest {};

// Sets a variable for the length of a scope. The end of the scope removes it and does not put back
// an earlier value. Only the pointer to the name is kept, so the name must outlive the object, as
// a string literal does.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : m_name(name) { qputenv(m_name, value); }
    ~EnvironmentVariable() { qunsetenv(m_name); }

private:
    const char* m_name;
};

// Neither isolate() nor refresh() is called, so these are the states the controller is constructed
// with. The summary names four items while there are only three rows: with the import off, voice
// memos lose their row but keep their word in the summary.
TEST_F(PermissionsControllerTest, AFreshControllerShowsThreeRowsAndTheStartingSummary)
{
    PermissionsController controller;
    const QList<PermissionRow> rows = controller.rows();
    EXPECT_EQ(kinds(rows), (QList<Kind>{Kind::microphone, Kind::keychain, Kind::notifications}));
    EXPECT_EQ(states(rows), (QStringList{"Not asked", "Nothing saved yet", "Not available"}));
    EXPECT_EQ(controller.summary(),
              "microphone=not-asked voice-memos=import-off keychain=nothing-saved notifications=unavailable");
    EXPECT_EQ(rows.at(0).action, PermissionRow::Action(PermissionRow::RequestMicrophone{}));
    EXPECT_EQ(PermissionRow::label(*rows.at(0).action), "Allow");
    // A row without an action shows no button. Notifications that are unavailable cannot be
    // allowed by the user, so there is nothing to offer.
    EXPECT_FALSE(rows.at(2).action.has_value());
    EXPECT_EQ(
        rows.at(2).caption,
        L10n::string(
            "Coming with the signed version. Until then, a small card tells you when an entry is ready."));
}

TEST_F(PermissionsControllerTest, VoiceMemosRowFollowsTheImportSwitchAndTheFolder)
{
    QTemporaryDir folder;
    QTemporaryFile file;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(file.open());
    // One line of the table. The folder is empty when none has been chosen. An empty state means
    // that no row is expected, and an empty action means a row without a button.
    struct Case {
        const char* name;
        bool enabled;
        std::optional<QString> folder;
        QString summaryItem;
        std::optional<QString> state;
        std::optional<PermissionRow::Action> action;
    };
    const QList<Case> cases{
        {"off, whatever the folder", false, file.fileName(), "voice-memos=import-off", std::nullopt,
         std::nullopt},
        {"on without a folder", true, std::nullopt, "voice-memos=not-found", "Not found",
         PermissionRow::ChooseVoiceMemosFolder{}},
        // Root lists any folder whatever its mode: a file can never be listed.
        {"on with a file", true, file.fileName(), "voice-memos=no-access", "No access",
         PermissionRow::OpenSettings{PrivacyPane::fullDiskAccess()}},
        {"on with a folder", true, folder.path(), "voice-memos=readable", "Readable", std::nullopt},
    };
    for (const Case& testCase : cases) {
        PermissionsController controller;
        isolate(controller);
        // The override supplies both the switch and the folder, so the case does not depend on the
        // settings. It has to be set before the refresh that reads it. For example, switched on
        // with the path of a file, it gives voice-memos=no-access, a second row reading "No
        // access" and a button to the Full Disk Access pane.
        controller.voiceMemosOverride =
            PermissionsController::VoiceMemosOverride{testCase.enabled, testCase.folder};
        controller.refresh();
        const QList<PermissionRow> rows = controller.rows();
        EXPECT_TRUE(controller.summary().contains(testCase.summaryItem)) << testCase.name;
        // With the import off there is no voice memos row, and index 1 is the keychain. The
        // remaining checks would look at the wrong row, so the case ends here.
        if (!testCase.state) {
            EXPECT_EQ(rows.size(), 3) << testCase.name;
            continue;
        }
        // The voice memos row comes second, after the microphone, and moves the keychain and the
        // notifications to 2 and 3. Code that finds a row by its index has to allow for this.
        ASSERT_EQ(rows.size(), 4) << testCase.name;
        EXPECT_EQ(rows.at(1).kind, Kind::voiceMemos) << testCase.name;
        EXPECT_EQ(rows.at(1).state, *testCase.state) << testCase.name;
        EXPECT_EQ(rows.at(1).action, testCase.action) << testCase.name;
    }
    EXPECT_EQ(PermissionRow::label(PermissionRow::ChooseVoiceMemosFolder{}), "Choose Folder…");
}

TEST_F(PermissionsControllerTest, MicrophoneStatusesMapToTheirStates)
{
    // The statuses 1 and 2 both give denied. The 7 lies outside the statuses with a state of their
    // own and stands for any unknown value: it must fall to denied, not to granted or not asked.
    const QList<std::pair<int, QString>> cases{
        {0, "not-asked"}, {1, "denied"}, {2, "denied"}, {3, "granted"}, {7, "denied"}};
    for (const auto& [status, code] : cases) {
        PermissionsController controller;
        isolate(controller);
        controller.microphoneStatus = [status] {
            return status;
        };
        controller.refresh();
        // The code is the fixed word that the summary uses, such as "not-asked", while the state
        // is the text shown to the user, such as "Not asked". Comparing codes keeps the table
        // independent of the wording.
        EXPECT_EQ(controller.rows().at(0).code, code) << status;
    }
    PermissionsController denied;
    isolate(denied);
    denied.microphoneStatus = [] {
        return 1;
    };
    denied.refresh();
    EXPECT_EQ(denied.rows().at(0).state, "No microphone found");
    EXPECT_EQ(denied.rows().at(0).action,
              PermissionRow::Action(PermissionRow::OpenSettings{PrivacyPane::microphone()}));
}

// The first refresh reads 0, which is the starting state, and signals nothing. The status then
// becomes 3, the next refresh signals the change to granted, and the one after it reads 3 again
// and stays silent, so the count ends at 1.
TEST_F(PermissionsControllerTest, StatesSignalOnlyWhenTheyChange)
{
    PermissionsController controller;
    isolate(controller);
    int changes = 0;
    QObject::connect(&controller, &PermissionsController::microphoneChanged, [&] { ++changes; });
    controller.refresh();
    EXPECT_EQ(changes, 0);
    controller.microphoneStatus = [] {
        return 3;
    };
    controller.refresh();
    controller.refresh();
    EXPECT_EQ(changes, 1);
}

class PermissionsKeychainTest : public test::EnglishInterfaceTest {
protected:
    // Isolates the model's own controller before starting it, because start() is where it begins
    // to read. The keychain's state is returned without processing events, so it has to be known
    // by the time start() returns. Anything stored must be put into the fixture's keychain
    // beforehand.
    PermissionsController::Keychain keychainOf(AppModel& model)
    {
        PermissionsController& controller = model.permissions();
        isolate(controller);
        controller.start(&model);
        return controller.keychain();
    }

    ModelFixture m_fixture;
};

TEST_F(PermissionsKeychainTest, AWindowNeverDrawnReadsTheMicrophoneOnlyAfterAWorkerLoadedTheModule)
{
    const auto model = m_fixture.make();
    // The widget is given to the model as its main window but is not shown, so no first drawing
    // can set off the microphone question. The controller has to get to it without one.
    QWidget neverShown;
    model->setMainWindow(&neverShown);
    PermissionsController& controller = model->permissions();
    isolate(controller);
    int asked = 0;
    bool loadedWhenAsked = false;
    // The function notes at the moment of the question whether the audio module is loaded.
    // Checking afterwards would not tell which of the two came first.
    controller.microphoneStatus = [&] {
        ++asked;
        loadedWhenAsked = AudioModule::isLoaded();
        return 3;
    };
    controller.start(model.get());
    // start() must return without having asked. The question comes later, from the event loop,
    // once the module has been loaded away from the caller's thread.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(processEventsUntil([&] { return asked > 0; }));
    EXPECT_TRUE(loadedWhenAsked);
    EXPECT_EQ(controller.microphone(), PermissionsController::Microphone::granted);
}

// Without a model there is no keychain to look in. The controller must accept that and report
// nothing saved, not an error state.
TEST_F(PermissionsKeychainTest, WithoutAModelNothingIsSaved)
{
    PermissionsController controller;
    isolate(controller);
    controller.start(nullptr);
    EXPECT_EQ(controller.keychain(), PermissionsController::Keychain::nothingSaved);
}

TEST_F(PermissionsKeychainTest, NoKeychainLaunchIsOffWithTheGeneralCaptionAndNoButton)
{
    // A key is stored on purpose. The state "off" then has to come from the launch argument, since
    // an empty keychain would lead to nothing saved.
    m_fixture.keychain->setSecret(QStringLiteral("el-key"), SecretKey::elevenLabsAPIKey);
    const auto model = m_fixture.make({QStringLiteral("--no-keychain")});
    EXPECT_EQ(keychainOf(*model), PermissionsController::Keychain::off);
    const PermissionRow row = model->permissions().rows().at(1);
    EXPECT_EQ(row.state, "Not used in this launch");
    // No button, because the choice was made by the launch argument and nothing in the row could
    // change it while the application runs.
    EXPECT_FALSE(row.action.has_value());
    EXPECT_EQ(row.caption,
              L10n::string("Your sign-in and keys stay in your Mac's Keychain. After an update, macOS may "
                           "ask once whether Journal Glimm can use them: choose Always Allow."));
}

TEST_F(PermissionsKeychainTableTest, KeysOrATokenCountAsSaved)
{
    struct Case {
        const char* name;
        std::optional<SecretKey> key;
        PermissionsController::Keychain expected;
    };
    const QList<Case> cases{
        {"nothing", std::nullopt, PermissionsController::Keychain::nothingSaved},
        {"ElevenLabs key", SecretKey::elevenLabsAPIKey, PermissionsController::Keychain::saved},
        {"S3 access key", SecretKey::s3AccessKey, PermissionsController::Keychain::saved},
        {"session token", SecretKey::sessionToken, PermissionsController::Keychain::saved}};
    for (const Case& testCase : cases) {
        // Each case has its own fixture and with it its own keychain, so that a secret stored for
        // one case cannot make the next one count as saved. It is stored before the model is made.
        ModelFixture fixture;
        if (testCase.key)
            fixture.keychain->setSecret(QStringLiteral("value-1234567890"), *testCase.key);
        const auto model = fixture.make();
        PermissionsController& controller = model->permissions();
        isolate(controller);
        controller.start(model.get());
        // The account is not signed in for any case, and a stored token alone still counts as
        // saved. Only a signed-in account without its token is judged differently.
        EXPECT_EQ(controller.keychain(), testCase.expected) << testCase.name;
    }
}

// A missing token outweighs the other secrets while the account is signed in. Two keys stay stored
// throughout, so the state would be "saved" if any secret were enough. The user would lose the
// sign-in at the next launch, hence the offer to sign in again.
TEST_F(PermissionsKeychainTest, SignedInWithoutAStoredTokenIsNotSavedEvenWithKeys)
{
    test::FakeAccountService service;
    m_fixture.keychain->setSecret(QStringLiteral("el-key-1234567890"), SecretKey::elevenLabsAPIKey);
    m_fixture.keychain->setSecret(QStringLiteral("ds-key-1234567890"), SecretKey::deepSeekAPIKey);
    const auto model = m_fixture.make({QStringLiteral("--account-server"), service.baseURL().toString()});
    AccountController& account = model->account();
    account.start();
    account.setEmail(QStringLiteral("ana@example.com"));
    // The sign-in is run against the fake server in its real order: the code is requested for the
    // email, then entered, then verified. Each result() waits for its task to end before the next
    // step uses what it left.
    AwaitTask::result(account.requestCode());
    account.setCode(test::FakeAccountService::signInCode());
    AwaitTask::result(account.verify());
    ASSERT_TRUE(account.isSignedIn());
    EXPECT_EQ(keychainOf(*model), PermissionsController::Keychain::saved);

    // Removes only the stored token. The running account keeps its signed-in state in memory, and
    // that mismatch is what the refresh has to notice.
    m_fixture.keychain->setSecret(std::nullopt, SecretKey::sessionToken);
    model->permissions().refresh();
    EXPECT_EQ(model->permissions().keychain(), PermissionsController::Keychain::notSaved);
    const PermissionRow row = model->permissions().rows().at(1);
    EXPECT_EQ(row.state, "Not saved");
    EXPECT_EQ(row.action, PermissionRow::Action(PermissionRow::SignInAgain{}));
    EXPECT_EQ(PermissionRow::label(*row.action), "Sign In Again");

    // The action asks the settings window for its Account tab.
    account.setRequestedTab(std::nullopt);
    // The requested tab was cleared just before, so the value checked next can only come from this
    // action and not from the sign-in above.
    model->permissions().perform(PermissionRow::SignInAgain{});
    EXPECT_EQ(account.requestedTab(), "account");
}

class PermissionsNotificationsTest : public test::EnglishInterfaceTest {
protected:
    // The tests put services on the bus and take them off, so they are skipped where there is no
    // private one. Whether notifications are supported is remembered beyond a single controller;
    // it is forgotten before and after each test so that one test's answer does not decide the
    // next.
    void SetUp() override
    {
        if (const std::optional<QString> why = test::privateSessionBusUnavailable())
            GTEST_SKIP() << why->toStdString();
        PermissionsController::forgetNotificationsSupportedForTesting();
    }
    void TearDown() override { PermissionsController::forgetNotificationsSupportedForTesting(); }

    static QString busAddress() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }

    // A controller that asks the bus whether notifications can work, as the
    // application does.
    static std::unique_ptr<PermissionsController> made()
    {
        // The availability is settled by the time the constructor returns, so a fake service has
        // to be on the bus before this call if it is to be found. Unlike isolate(), this leaves
        // notificationsAvailable alone and replaces only the microphone's answer.
        auto controller = std::make_unique<PermissionsController>();
        controller->microphoneStatus = [] {
            return 0;
        };
        return controller;
    }
};

TEST_F(PermissionsNotificationsTest, AServiceOnTheBusIsAllowed)
{
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    const auto controller = made();
    ASSERT_TRUE(controller->notificationsAvailable);
    controller->refresh();
    // The answer comes over the bus after refresh() has returned, so the state has to be waited
    // for.
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->notifications() == PermissionsController::Notifications::allowed; }));
    EXPECT_EQ(controller->rows().at(2).state, "Allowed");
    EXPECT_FALSE(controller->rows().at(2).action.has_value());
}

TEST_F(PermissionsNotificationsTest, NoServiceIsUnavailableAndAsksNothing)
{
    const auto controller = made();
    EXPECT_FALSE(controller->notificationsAvailable);
    // A service that arrives later is not asked: the build's answer is kept.
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    controller->refresh();
    // Nothing is expected to happen, so there is no state to wait for. The fixed time gives a
    // mistaken query the chance to arrive and be counted.
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(service.serverInformationCalls(), 0);
    EXPECT_EQ(controller->notifications(), PermissionsController::Notifications::unavailable);
}

TEST_F(PermissionsNotificationsTest, AnErrorAnswerIsOffWithItsSettingsLink)
{
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    // The service is present and the controller finds it, but its answer is an error. That has to
    // read as off, which the user can change in the settings, and not as unavailable, which has no
    // button.
    service.setServerInformationFails(true);
    const auto controller = made();
    controller->refresh();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->notifications() == PermissionsController::Notifications::off; }));
    const PermissionRow row = controller->rows().at(2);
    EXPECT_EQ(row.state, "Off");
    ASSERT_TRUE(row.action.has_value());
    // The pointer refers into the local copy of the row and is valid as long as that copy. A
    // pointer into a row returned by rows() directly would be left dangling.
    const auto* open = std::get_if<PermissionRow::OpenSettings>(&*row.action);
    ASSERT_NE(open, nullptr);
    // Only the path is compared, because the query carries the application's id and the pane built
    // here has none.
    EXPECT_EQ(open->url.path(), PrivacyPane::notifications(QString()).path());
}

TEST_F(PermissionsNotificationsTest, OnlyTheLatestOfOverlappingQueriesIsWritten)
{
    FakeNotificationService service(busAddress());
    ASSERT_EQ(service.setUpError(), QString());
    const auto controller = made();
    // The first answer (allowed) is held; the second query fails (off).
    service.holdServerInformation(1);
    controller->refresh();
    // The first question has to reach the service before the failure is switched on. Otherwise it
    // would not be certain which of the two questions is held and which one fails.
    ASSERT_TRUE(processEventsUntil([&] { return service.serverInformationCalls() == 1; }));
    service.setServerInformationFails(true);
    controller->refresh();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->notifications() == PermissionsController::Notifications::off; }));
    // The counter is connected after the state has become off, so that change is not counted. The
    // late "allowed" must then leave both the state and the counter as they are; written by
    // mistake, it would turn off into allowed and make the count 1.
    int changes = 0;
    QObject::connect(controller.get(), &PermissionsController::notificationsChanged, [&] { ++changes; });
    service.releaseHeldServerInformation();
    test::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(controller->notifications(), PermissionsController::Notifications::off);
    EXPECT_EQ(changes, 0);
}

TEST_F(PermissionsActionsTest, OpenSettingsReachesTheOpenerWithoutARefresh)
{
    PermissionsController controller;
    isolate(controller);
    QList<QUrl> opened;
    controller.openURL = [&](const QUrl& url) {
        opened << url;
    };
    int reads = 0;
    // A refresh reads the microphone's status, so counting the reads counts the refreshes. Opening
    // the settings must not cause one: the user has not changed anything yet at that moment.
    controller.microphoneStatus = [&] {
        ++reads;
        return 0;
    };
    controller.perform(PermissionRow::OpenSettings{PrivacyPane::microphone()});
    EXPECT_EQ(opened, QList<QUrl>{PrivacyPane::microphone()});
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(PermissionRow::label(PermissionRow::OpenSettings{PrivacyPane::microphone()}), "Open Settings");
}

TEST_F(PermissionsActionsTest, RequestsAndChoosingAFolderRefreshAfterwards)
{
    PermissionsController controller;
    isolate(controller);
    int reads = 0;
    controller.microphoneStatus = [&] {
        ++reads;
        return 3;
    };
    // The count goes to 1 with the microphone request and to 2 with the folder choice. The state
    // is granted straight after the first call, without any events, so the refresh runs inside
    // perform() when nothing has to be waited for.
    controller.perform(PermissionRow::RequestMicrophone{});
    EXPECT_EQ(controller.microphone(), PermissionsController::Microphone::granted);
    controller.perform(PermissionRow::ChooseVoiceMemosFolder{});
    EXPECT_EQ(reads, 2);
    // Signing in again needs the model: nothing happens without one.
    controller.perform(PermissionRow::SignInAgain{});
    EXPECT_EQ(reads, 2);
}

TEST_F(PermissionsActionsTest, AFailedNotificationRequestIsLoggedThenRefreshed)
{
    PermissionsController controller;
    isolate(controller);
    int reads = 0;
    controller.microphoneStatus = [&] {
        ++reads;
        return 0;
    };
    controller.requestNotificationAuthorization = [](const std::function<void(QString)>& done) {
        done(QStringLiteral("the service refused"));
    };
    // The recorder has to exist before the action is performed, because the failure is logged
    // during that call.
    test::LogRecorder log;
    controller.perform(PermissionRow::RequestNotifications{});
    EXPECT_EQ(log.linesStartingWith("permissions: notification request failed: "),
              QStringList{"permissions: notification request failed: the service refused"});
    EXPECT_EQ(reads, 1);
}

TEST_F(PermissionsDemoTest, DemoModeShowsDeniedMicrophoneAndAnUnreadableFolder)
{
    // The variable is set before the controller is made and started. isolate() answers 0, which
    // would show "Not asked", so the denied state below can only come from the demo.
    EnvironmentVariable demo("GL_PERMISSIONS_DEMO", "1");
    PermissionsController controller;
    isolate(controller);
    // The demo needs no model. It also brings in the voice memos row although no import is
    // switched on, which is why four rows are expected.
    controller.start(nullptr);
    const QList<PermissionRow> rows = controller.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).state, "No microphone found");
    EXPECT_EQ(rows.at(0).action,
              PermissionRow::Action(PermissionRow::OpenSettings{PrivacyPane::microphone()}));
    EXPECT_TRUE(rows.at(0).caption.has_value());
    EXPECT_EQ(rows.at(1).state, "No access");
    EXPECT_EQ(rows.at(1).action,
              PermissionRow::Action(PermissionRow::OpenSettings{PrivacyPane::fullDiskAccess()}));
    EXPECT_EQ(rows.at(1).caption,
              L10n::string("Allow Full Disk Access for Journal Glimm, then come back here."));
}

TEST_F(PermissionsDemoTest, OtherValuesOrAnEarlierOverrideKeepTheRealStates)
{
    // The value has to be exactly "1". Others that are often read as yes or no, such as "true" or
    // "0", leave the real states alone. The variable is removed at the end of each round, so the
    // values do not mix.
    for (const QByteArray& value : {QByteArray("0"), QByteArray("true")}) {
        EnvironmentVariable demo("GL_PERMISSIONS_DEMO", value);
        PermissionsController controller;
        isolate(controller);
        controller.start(nullptr);
        EXPECT_EQ(
            controller.summary(),
            "microphone=not-asked voice-memos=import-off keychain=nothing-saved notifications=unavailable")
            << value.constData();
    }
    EnvironmentVariable demo("GL_PERMISSIONS_DEMO", "1");
    PermissionsController controller;
    isolate(controller);
    // An override set before start() keeps the demo out altogether. This one says the import is
    // off, and the microphone stays at not asked too, although the demo would have shown it as
    // denied.
    controller.voiceMemosOverride = PermissionsController::VoiceMemosOverride{false, std::nullopt};
    controller.start(nullptr);
    EXPECT_EQ(controller.summary(),
              "microphone=not-asked voice-memos=import-off keychain=nothing-saved notifications=unavailable");
}

TEST_F(PermissionsControllerTest, PrivacyPaneLinksAreFixed)
{
    // An empty id leaves the query out, so the link opens the general pane. With an id the query
    // points to that application's own entry.
    EXPECT_EQ(PrivacyPane::notifications(QString()).query(), QString());
    EXPECT_EQ(PrivacyPane::notifications(QStringLiteral("journalglimm")).query(),
              QStringLiteral("id=journalglimm"));
    EXPECT_NE(PrivacyPane::microphone(), PrivacyPane::fullDiskAccess());
    EXPECT_TRUE(PermissionsController::canOpen(PrivacyPane::fullDiskAccess()));
    // An ordinary web address is refused, so canOpen() tells the settings links from other URLs
    // and does not just check that a URL is well formed.
    EXPECT_FALSE(PermissionsController::canOpen(QUrl(QStringLiteral("https://example.com/"))));
}

} // namespace

} // namespace jg
