// The account pane driven with keys and clicks against the real controller
// on the fake account service: the e-mail and code steps, auto-verify, the
// resend countdown on the injected clock, the device list, sign-out, revoke
// and the open-tab request.
#include "JournalGlimm/Account/AccountSettingsView.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/Account/DeviceRow.h"
#include "JournalGlimm/Account/DevicesSection.h"
#include "JournalGlimm/Account/SignedInSection.h"
#include "JournalGlimm/Account/SignInSection.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountClient.h"
#include "support/EnglishInterface.h"
#include "support/FakeAccountService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace jg {

namespace {

using test::FakeAccountService;
using test::processEventsUntil;

// The same spelling is typed, cached and compared, so a test that expects this address also shows
// that it went through unchanged.
const QString ana = QStringLiteral("ana@example.com");

// `lastSeenAt` may be empty for a device that was never seen. The version is always passed on as a
// text, so "" and "   " reach the pane as blank versions, not as missing ones.
AccountSession session(const QString& id, const QString& name, const QString& platform,
                       const QString& version, std::optional<QDateTime> lastSeenAt, bool current = false)
{
    return AccountSession{id, DeviceInfo{name, platform, version, std::nullopt}, lastSeenAt, current};
}

// The fixture holds the whole chain from the fake service to the pane. Members are destroyed in
// reverse order, so the view goes before the model it refers to, and the model before the fixture
// and the service it talks to. Keep that order when adding members.
class AccountSettingsViewTest : public test::EnglishInterfaceTest {
protected:
    // The pane on a started controller of a new model; `prepare` may lay
    // out the library and the keychain before the model is made.
    void open(const std::function<void(test::ModelFixture&)>& prepare = {})
    {
        if (prepare) {
            prepare(m_fixture);
        }
        // The model is pointed at the fake service's own address, so the requests it makes can be
        // counted and read back from `m_service`.
        m_model = m_fixture.make({QStringLiteral("--account-server"), m_service.baseURL().toString()});
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*m_model));
        // The clock is set before start(), so whatever the controller times from then on follows
        // the fixture's clock. A test moves time with advance() and need not wait.
        account().setNow([clock = m_fixture.clock] { return clock->now(); });
        account().start();
        m_view = std::make_unique<AccountSettingsView>(m_model->account(), m_model->cloud());
        m_view->resize(560, 700);
        m_view->show();
        m_view->activateWindow();
        // A widget has the focus only while its window is active. Without this wait the hasFocus()
        // checks below would depend on the window system's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    // Signed in from the library's account cache with these sessions.
    void openSignedIn(const QList<AccountSession>& sessions)
    {
        // Cache and keychain are filled together: the cache gives the account and its sessions,
        // the keychain the token. The cache is stamped with the clock's present time, which is why
        // the pane later says it was checked "just now".
        open([&](test::ModelFixture& fixture) {
            const Account account{QStringLiteral("acc-1"), ana, fixture.clock->now().addDays(-30)};
            // The folder has to exist before the cache file can be written into it.
            QDir().mkpath(QFileInfo(AccountCache::url(fixture.library)).path());
            AccountCache::save({account, sessions, fixture.clock->now()}, AccountCache::url(fixture.library));
            fixture.keychain->setSecret(QStringLiteral("cached-token"), SecretKey::sessionToken);
        });
        // The devices section stands for the signed-in state here; it is waited for because the
        // pane may switch after start() has returned.
        ASSERT_TRUE(processEventsUntil([&] { return m_view->devicesSection() != nullptr; }));
    }

    AccountController& account() const { return m_model->account(); }
    // Valid only while the pane shows the sign-in section. Once signed in there is none to
    // dereference, so tests wait for signInSection() to come back before they call this again.
    SignInSection& signIn() const { return *m_view->signInSection(); }

    // Types the address and sends the code; the code step shows.
    void sendCode()
    {
        // A failed ASSERT here ends this helper only, not the test that called it.
        ASSERT_TRUE(m_view->signInSection());
        QTest::keyClicks(signIn().emailField(), ana);
        // The button follows the typed text in a later refresh, and click() on a disabled button
        // does nothing, so the click has to wait until it is enabled.
        ASSERT_TRUE(processEventsUntil([&] { return signIn().sendButton()->isEnabled(); }));
        signIn().sendButton()->click();
        ASSERT_TRUE(processEventsUntil(
            [&] { return m_view->signInSection()->step() == SignInSection::Field::code; }));
    }

    // Runs the coalesced refreshes that the last changes scheduled.
    static void settle()
    {
        // Used before checks that something has stayed as it was, such as a button still disabled.
        // There is no change to wait for there, and without this the check could pass just because
        // the refresh had not run yet.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Counted at the service, since one sign-in call and two would leave the pane looking the
    // same.
    int verifications() const
    {
        int count = 0;
        for (const test::LoopbackServer::Request& request : m_service.requests()) {
            count += request.path.endsWith("auth/verify") ? 1 : 0;
        }
        return count;
    }

    FakeAccountService m_service;
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<AccountSettingsView> m_view;
};

} // namespace

// The two ways to send differ on purpose in this test: the button is held back until the field has
// more than blanks, while Return goes to the controller whatever the field holds and brings back
// an error to show.
TEST_F(AccountSettingsViewTest, SendCodeWantsAnAddressButReturnAlwaysAsksTheController)
{
    open();
    SignInSection& section = signIn();
    EXPECT_EQ(section.step(), SignInSection::Field::email);
    EXPECT_TRUE(section.emailField()->hasFocus());
    // The resend timer exists in the code step only; it is checked again there and after the way
    // back.
    EXPECT_EQ(section.resendTimer(), nullptr);
    EXPECT_FALSE(section.sendButton()->isEnabled());
    QTest::keyClicks(section.emailField(), QStringLiteral("   "));
    settle();
    EXPECT_FALSE(section.sendButton()->isEnabled());

    // Return in a blank field still asks; the controller answers with its error.
    QTest::keyClick(section.emailField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return section.showsError(); }));
    EXPECT_EQ(section.errorPill()->shownText(), "Enter your email address.");
    // The blank address is turned down before anything is sent to the service.
    EXPECT_TRUE(m_service.requests().isEmpty());

    // Selecting first makes the typed address replace the three blanks instead of following them.
    section.emailField()->selectAll();
    QTest::keyClicks(section.emailField(), ana);
    EXPECT_EQ(account().email(), ana);
    ASSERT_TRUE(processEventsUntil([&] { return section.sendButton()->isEnabled(); }));
    section.sendButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return section.step() == SignInSection::Field::code; }));
    EXPECT_TRUE(section.codeField()->hasFocus());
    EXPECT_TRUE(section.codeSentence().contains(ana));
    EXPECT_EQ(m_service.codeRequests(), QList<QString>{ana});
    ASSERT_NE(section.resendTimer(), nullptr);
    EXPECT_TRUE(section.resendTimer()->isActive());
    // The error from the blank try must not stay on in the code step. It may go a little after the
    // step changes, so it is waited for.
    ASSERT_TRUE(processEventsUntil([&] { return !section.showsError(); }));
}

TEST_F(AccountSettingsViewTest, TheSixthDigitSignsInOnceAndFiveLeaveSignInDisabled)
{
    open();
    sendCode();
    QLineEdit* field = signIn().codeField();
    // The field keeps digits only: of the seven characters typed, x and the dash are dropped and
    // 4, 2, 4, 2, 4 remain. That is one short of a full code, so nothing is verified yet.
    QTest::keyClicks(field, QStringLiteral("42x4-24"));
    EXPECT_EQ(field->text(), "42424");
    EXPECT_EQ(account().code(), "42424");
    settle();
    EXPECT_FALSE(signIn().signInButton()->isEnabled());
    // Return with five digits asks anyway; the controller says what is missing.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return signIn().showsError(); }));
    EXPECT_EQ(signIn().errorPill()->shownText(), "Enter the six digits from the email.");
    EXPECT_EQ(verifications(), 0);

    // The sixth digit completes 424242 and signs in by itself; neither the button nor Return is
    // used.
    QTest::keyClick(field, Qt::Key_2);
    ASSERT_TRUE(processEventsUntil([&] { return m_view->signedInSection() != nullptr; }));
    ASSERT_TRUE(processEventsUntil([&] { return m_view->devicesSection()->rows().size() == 1; }));
    // Counted after the device list has arrived, so a second call started by the same digit would
    // have had time to show.
    EXPECT_EQ(verifications(), 1);
    EXPECT_EQ(m_view->signedInSection()->shownEmail(), ana);
}

TEST_F(AccountSettingsViewTest, APastedCodeVerifiesOnceEvenWhenMoreDigitsArriveDuringTheCall)
{
    open();
    sendCode();
    FakeAccountService::Switches slow;
    // The delay holds the verify call open long enough to see the disabled field and the spinner
    // and to send more digits meanwhile.
    slow.delay = std::chrono::milliseconds(300);
    m_service.setSwitches(slow);

    // The pasted text has seven characters with the space. The blank has to be dropped before the
    // length is limited: cutting to six characters first would leave "424 24", just five digits.
    QApplication::clipboard()->setText(QStringLiteral("424 242"));
    QTest::keySequence(signIn().codeField(), QKeySequence::Paste);
    EXPECT_EQ(account().code(), "424242");
    // Checked without running the event loop: the paste itself starts the call.
    ASSERT_TRUE(account().isWorking());
    ASSERT_TRUE(processEventsUntil([&] { return !signIn().codeField()->isEnabled(); }));
    EXPECT_TRUE(signIn().showsSpinner());
    // Digits that reach the controller while the call runs start nothing.
    account().setCode(QStringLiteral("42424"));
    // Going from five digits to six again repeats the change that started the first call, so it is
    // the running call that must keep a second one from starting.
    account().setCode(QStringLiteral("424242"));
    QTest::keyClick(signIn().codeField(), Qt::Key_1);

    ASSERT_TRUE(processEventsUntil([&] { return m_view->signedInSection() != nullptr; }));
    EXPECT_EQ(verifications(), 1);
}

TEST_F(AccountSettingsViewTest, TheResendWaitCountsDownOnTheClockThenResendsToTheSentAddress)
{
    open();
    sendCode();
    // This reference is used to the end of the test, across both steps: the section stays and
    // changes its content.
    SignInSection& section = signIn();
    EXPECT_EQ(section.shownResendWait(), "Resend in 30 s");
    EXPECT_TRUE(section.resendButton()->isHidden());

    // After 10.5 s, 19.5 s of the 30 are left and show as 20, so the rest is rounded up. Another
    // 19.5 s makes exactly 30, at which point the text goes and the button appears.
    m_fixture.clock->advance(10.5);
    ASSERT_TRUE(processEventsUntil([&] { return section.shownResendWait() == "Resend in 20 s"; }));
    m_fixture.clock->advance(19.5);
    ASSERT_TRUE(processEventsUntil([&] { return !section.resendButton()->isHidden(); }));
    EXPECT_EQ(section.shownResendWait(), "");

    // The field was edited since, but the code goes where the last one went.
    account().setEmail(QStringLiteral("someone@else.org"));
    section.resendButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return m_service.codeRequests().size() == 2; }));
    EXPECT_EQ(m_service.codeRequests().last(), ana);
    // A resend starts the full wait again.
    ASSERT_TRUE(processEventsUntil([&] { return section.shownResendWait() == "Resend in 30 s"; }));

    section.useAnotherEmailButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return section.step() == SignInSection::Field::email; }));
    EXPECT_TRUE(section.emailField()->hasFocus());
    // Going back offers the address the code was sent to, not the one set on the controller above.
    EXPECT_EQ(section.emailField()->text(), ana);
    EXPECT_EQ(section.resendTimer(), nullptr);
    EXPECT_FALSE(section.showsError());
}

TEST_F(AccountSettingsViewTest, DevicesShowThisComputerFirstThenTheMostRecentlySeen)
{
    const QDateTime now = m_fixture.clock->now();
    const QDateTime yesterday = now.addDays(-1);
    // Given out of order on purpose. This computer was seen seven days ago and still comes first;
    // then come two hours ago, yesterday, and last the session with no time at all.
    openSignedIn({
        session("web", "Firefox", "web", "", std::nullopt),
        session("none", "", "", "   ", yesterday),
        session("mac", "", "MacOS", "1.4", now.addDays(-7), true),
        session("phone", "Ana's phone", "telegram", "2.0", now.addSecs(-2 * 3600)),
    });
    DevicesSection& devices = *m_view->devicesSection();
    // `pill` marks the row of this computer, and so also the row that must have no revoke button.
    struct Row {
        const char* name;
        const char* symbol;
        QString detail;
        bool pill;
    };
    // The parts of the detail depend on what is known. The first session has no name, so "Mac"
    // becomes its title and is not repeated in the detail, while the named phone does get
    // "Telegram". A blank version adds nothing, and a device never seen has no "Last seen" part.
    const QList<Row> expected = {
        {"Mac", "laptopcomputer", "Active now \u00B7 1.4", true},
        {"Ana's phone", "paperplane",
         "Last seen " + AccountText::relative(now.addSecs(-2 * 3600), now) + " \u00B7 Telegram \u00B7 2.0",
         false},
        {"Unknown device", "desktopcomputer", "Last seen " + AccountText::relative(yesterday, now), false},
        {"Firefox", "globe", "Web", false},
    };
    ASSERT_EQ(devices.rows().size(), expected.size());
    // Dividers stand between rows only, so four rows have three.
    EXPECT_EQ(devices.dividerCount(), 3);
    EXPECT_FALSE(devices.showsEmptyText());
    for (int index = 0; index < expected.size(); ++index) {
        const DeviceRow& row = *devices.rows().at(index);
        EXPECT_EQ(row.shownName(), expected.at(index).name) << index;
        EXPECT_EQ(row.shownSymbol(), expected.at(index).symbol) << index;
        EXPECT_EQ(row.shownDetail(), expected.at(index).detail) << index;
        EXPECT_EQ(row.showsThisComputerPill(), expected.at(index).pill) << index;
        EXPECT_EQ(row.revokeButton() == nullptr, expected.at(index).pill) << index;
    }
    EXPECT_EQ(m_view->signedInSection()->shownLastChecked(), "just now");
}

TEST_F(AccountSettingsViewTest, OneSessionIsOneBareRowWithoutActiveNowWhenNeverSeen)
{
    // Being the current session is not enough for "Active now": without a last-seen time that part
    // is left out. The platform is named here because the row's title is the device's own name.
    openSignedIn({session("mac", "Ana's laptop", "macOS", "1.4", std::nullopt, true)});
    DevicesSection& devices = *m_view->devicesSection();
    ASSERT_EQ(devices.rows().size(), 1);
    EXPECT_EQ(devices.dividerCount(), 0);
    EXPECT_EQ(devices.rows().first()->revokeButton(), nullptr);
    EXPECT_EQ(devices.rows().first()->shownDetail(), "Mac \u00B7 1.4");
}

TEST_F(AccountSettingsViewTest, NoSessionsSayWhereDevicesWillShow)
{
    // The devices section is present even with an empty list, which is what openSignedIn() waits
    // for.
    openSignedIn({});
    EXPECT_TRUE(m_view->devicesSection()->rows().isEmpty());
    EXPECT_TRUE(m_view->devicesSection()->showsEmptyText());
}

TEST_F(AccountSettingsViewTest,
       RevokeRemovesTheRowWhenTheServiceAnswers204Or404AndSignOutLeadsBackToTheEmailStep)
{
    // The phone is registered before the sign-in, so the first list already holds two rows: this
    // computer at index 0 and the phone at index 1.
    m_service.addSession(
        ana, DeviceInfo{QStringLiteral("Phone"), QStringLiteral("telegram"), QStringLiteral("2.0"), {}});
    open();
    sendCode();
    QTest::keyClicks(signIn().codeField(), FakeAccountService::signInCode());
    ASSERT_TRUE(processEventsUntil(
        [&] { return m_view->devicesSection() && m_view->devicesSection()->rows().size() == 2; }));
    DevicesSection& devices = *m_view->devicesSection();
    devices.rows().at(1)->revokeButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return devices.rows().size() == 1; }));
    // The row must be gone at the service too, not just from the pane.
    EXPECT_EQ(m_service.sessions(ana).size(), 1);

    // A device that signed itself out meanwhile: the service no longer knows it.
    const QString token =
        m_service.addSession(ana, DeviceInfo{QStringLiteral("Tab"), QStringLiteral("web"), {}, {}});
    m_view->signedInSection()->checkAgainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return devices.rows().size() == 2; }));
    // The logout goes through a separate client, so the pane does not learn of it and still shows
    // the row. Revoking it then meets the 404 case, which must count as done: the row goes and no
    // error is shown.
    AccountClient(m_service.baseURL()).logout(token, {});
    devices.rows().at(1)->revokeButton()->click();
    // Waiting for the work to end as well gives a late error the chance to show before the checks
    // below.
    ASSERT_TRUE(processEventsUntil([&] { return devices.rows().size() == 1 && !account().isWorking(); }));
    EXPECT_EQ(account().error(), std::nullopt);
    EXPECT_FALSE(m_view->signedInSection()->showsError());

    // A loud check that fails shows the failed pill under the rows.
    FakeAccountService::Switches broken;
    broken.serverError = 503;
    m_service.setSwitches(broken);
    m_view->signedInSection()->checkAgainButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return m_view->signedInSection()->showsError(); }));
    EXPECT_EQ(m_view->signedInSection()->errorPill()->shownText(),
              AccountText::message(AccountFailure::server));

    // The service answers normally again before the sign-out, so the 503 plays no part in the
    // steps below.
    m_service.setSwitches({});
    m_view->signedInSection()->signOutButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return m_view->signInSection() != nullptr; }));
    EXPECT_EQ(signIn().step(), SignInSection::Field::email);
    // The address is kept through the sign-out, so signing in again needs no typing.
    EXPECT_EQ(signIn().emailField()->text(), ana);
    EXPECT_FALSE(account().isSignedIn());
}

TEST_F(AccountSettingsViewTest, ShowingThePaneServesTheRequestToOpenItsTab)
{
    // open() is not used because the request has to be made before the view exists. Building the
    // view leaves the request standing; showing it is what clears it.
    m_model = m_fixture.make({QStringLiteral("--account-server"), m_service.baseURL().toString()});
    account().openSettings();
    m_view = std::make_unique<AccountSettingsView>(m_model->account(), m_model->cloud());
    EXPECT_EQ(account().requestedTab(), "account");
    m_view->show();
    EXPECT_EQ(account().requestedTab(), std::nullopt);

    // Asked again while on show, it is served again, so the next ask is a change.
    account().openSettings();
    ASSERT_TRUE(processEventsUntil([&] { return !account().requestedTab(); }));
}

class DeviceRowTest : public test::EnglishInterfaceTest {};

TEST_F(DeviceRowTest, PlatformsGiveTheirSymbolAndNameAndUnknownOnesStayAsSent)
{
    struct Case {
        const char* platform;
        const char* symbol;
        const char* name;
    };
    // Known platforms match whatever their case. Others get the general computer symbol and keep
    // their text as sent, even the leading blank of " Linux"; only an empty one becomes "Unknown
    // device".
    const Case cases[] = {
        {"macOS", "laptopcomputer", "Mac"},
        {"MAC", "laptopcomputer", "Mac"},
        {"Web", "globe", "Web"},
        {"telegram", "paperplane", "Telegram"},
        {"cli", "terminal", "Command line"},
        {" Linux", "desktopcomputer", " Linux"},
        {"", "desktopcomputer", "Unknown device"},
    };
    for (const Case& each : cases) {
        // The device name is blank but not empty, so name() has to look past white space before it
        // falls back to the platform.
        const DeviceInfo device{QStringLiteral(" \n"), QString::fromUtf8(each.platform), {}, {}};
        EXPECT_EQ(DeviceRow::symbol(device), each.symbol) << each.platform;
        EXPECT_EQ(DeviceRow::name(device), each.name) << each.platform;
    }
}

} // namespace jg
