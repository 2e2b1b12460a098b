// One own-API-key row on a model whose keychain is the private keyring of
// scripts/with-keyring, checking keys against vendor fakes on 127.0.0.1:
// saving trimmed, placeholders by where the key comes from, removal, what a
// test shows, and a row that leaves the screen.
#include "JournalGlimm/SettingsWindow/APIKeyRow.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsSection.h"
#include "JournalServices/Http/ProviderHealth.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"
#include "support/PrivateKeyring.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::processEventsUntil;
namespace PrivateKeyring = test::PrivateKeyring;

// The service name keeps these items apart from others in the keyring. The account names double as
// the names of the environment variables, as the placeholder test shows.
const QString service = QStringLiteral("JournalGlimmKeyRowTest");
const QString speechAccount = QStringLiteral("ELEVENLABS_API_KEY");
const QString languageAccount = QStringLiteral("DEEPSEEK_API_KEY");

// Besides being checked, these texts tell the tests when a row has finished looking up its key,
// because the lookup runs on a worker and the placeholder follows later.
const QString keyringPlaceholder = QStringLiteral("Saved in keyring — paste to replace");
const QString environmentPlaceholder = QStringLiteral("Using .env (development) — paste to save");
const QString emptyPlaceholder = QStringLiteral("Paste your key");

// Gives the value only if exactly one item matches. Two items for one account read as empty, just
// like none, so a save that added a duplicate would fail the comparisons.
QByteArray storedValue(const QString& account)
{
    const QList<PrivateKeyring::RawItem> items = PrivateKeyring::items(service, account);
    return items.size() == 1 ? items.first().value : QByteArray();
}

// Every worker the row started has ended, and what they sent back to this
// thread has been taken in.
void settleWorkers()
{
    // Waiting blocks this thread, so results the workers post stay queued until the event passes
    // below. The second pass takes in anything that handling the first one queued.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A test first calls makeModel and then one of the show functions, which dereference m_model.
// Members are destroyed in reverse order, so the row goes before the model it refers to, and the
// fixture and the fake server go last.
class APIKeyRowTest : public test::PrivateKeyringTest {
protected:
    APIKeyRowTest() : PrivateKeyringTest({service}, {speechAccount, languageAccount}) {}

    // The placeholders and status sentences are compared in English, so the language is fixed
    // before the first row is built.
    static void SetUpTestSuite() { EXPECT_TRUE(L10n::setLaunchLanguage(AppLanguage::en)); }

    // The keyring store is put into the fixture here, ahead of makeModel, which builds the model
    // from the fixture.
    void SetUp() override
    {
        PrivateKeyringTest::SetUp();
        m_fixture.keyring = std::make_shared<KeychainSecretStore>(service, 10s);
    }

    AppModel& makeModel(const QStringList& arguments = {})
    {
        // The old row refers to the old model, so it has to go before the assignment below
        // destroys that model.
        m_row.reset();
        m_model = m_fixture.make(arguments);
        return *m_model;
    }

    // The vendor's row, its check sent to the fake instead of the vendor.
    APIKeyRow& show(APIKeyRow::Vendor vendor)
    {
        // This destroys the row shown before, so references from an earlier call are dead
        // afterwards.
        m_row = std::make_unique<APIKeyRow>(*m_model, std::move(vendor));
        m_row->resize(480, 120);
        // The row must really be on screen: isVisible on its buttons is true only then, and hiding
        // it later is an event of its own.
        m_row->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_row.get()));
        return *m_row;
    }
    APIKeyRow& showSpeechRow()
    {
        // Starts from the section's real vendor and swaps just the check, so the account and the
        // texts under test are the ones the settings window uses.
        APIKeyRow::Vendor vendor = AdvancedSettingsSection::speechVendor();
        const QUrl endpoint = m_vendorFake.url(QStringLiteral("/v1/user"));
        // The endpoint is captured by value because the check runs on a worker after this function
        // has returned.
        vendor.test = [endpoint](const SecretStore& secrets, std::stop_token stop) {
            return ProviderHealth::checkElevenLabs(secrets, *ProviderSession::shared(), endpoint, stop);
        };
        return show(std::move(vendor));
    }
    APIKeyRow& showLanguageRow()
    {
        APIKeyRow::Vendor vendor = AdvancedSettingsSection::languageVendor();
        const QUrl endpoint = m_vendorFake.url(QStringLiteral("/models"));
        vendor.test = [endpoint](const SecretStore& secrets, std::stop_token stop) {
            return ProviderHealth::checkDeepSeek(secrets, *ProviderSession::shared(), endpoint, stop);
        };
        return show(std::move(vendor));
    }

    static void submit(APIKeyRow& row, const QString& typed)
    {
        // setText puts the draft in at once, and the Return key press is what submits it, as a
        // user would after pasting.
        row.field()->setFocus();
        row.field()->setText(typed);
        QTest::keyClick(row.field(), Qt::Key_Return);
    }
    static bool settled(const APIKeyRow& row)
    {
        // False both before any status exists and while a test runs, so waiting on this ends with
        // a result, either works or failed.
        return row.status() && row.status()->kind != StatusPill::Kind::testing;
    }

    LoopbackServer m_vendorFake;
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<APIKeyRow> m_row;
};

} // namespace

TEST_F(APIKeyRowTest, APastedKeyIsStoredTrimmedAndCheckedOnceWithTheVendorsHeader)
{
    const struct {
        const char* name;
        bool speech;
        QByteArray header;
        QByteArray expected;
        LoopbackServer::Reply accepted;
        const char* account;
    } cases[] = {
        // A key that may not read the user record is still a real key.
        {"ElevenLabs", true, "xi-api-key", "abc",
         LoopbackServer::Reply::json(401, R"({"detail":{"status":"missing_permissions"}})"),
         "ELEVENLABS_API_KEY"},
        {"DeepSeek", false, "authorization", "Bearer abc", LoopbackServer::Reply::json(200, R"({"data":[]})"),
         "DEEPSEEK_API_KEY"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The keyring outlives a single pass, so a key left there would change the starting
        // placeholder.
        PrivateKeyring::clear(service, QString::fromLatin1(testCase.account));
        m_vendorFake.replyAlways(testCase.accepted);
        // The fake keeps its requests across the cases, so the count so far marks where this
        // case's own requests begin.
        const int before = int(m_vendorFake.requests().size());
        makeModel();
        APIKeyRow& row = testCase.speech ? showSpeechRow() : showLanguageRow();
        // Waits for the first key lookup to finish, so that its late result cannot mix with what
        // the save changes.
        ASSERT_TRUE(processEventsUntil([&] { return row.field()->placeholderText() == emptyPlaceholder; }));

        // The space and the line break must go: "abc" is what gets stored, and the DeepSeek header
        // becomes "Bearer abc".
        submit(row, QStringLiteral(" abc\n"));
        ASSERT_TRUE(processEventsUntil([&] { return settled(row); }));
        EXPECT_EQ(*row.status(), StatusPill::Status::works(QStringLiteral("Works")));
        EXPECT_EQ(storedValue(QString::fromLatin1(testCase.account)), QByteArray("abc"));
        EXPECT_TRUE(row.field()->text().isEmpty());
        // The placeholder gets its own wait because it may follow the check's result rather than
        // come with it.
        EXPECT_TRUE(processEventsUntil([&] { return row.field()->placeholderText() == keyringPlaceholder; }));
        EXPECT_TRUE(row.removeButton()->isVisible());
        const QList<LoopbackServer::Request> requests = m_vendorFake.requests().mid(before);
        // Return makes a line edit report both the key press and the end of editing, yet the
        // pasted key may be checked just once.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].header(testCase.header), testCase.expected);
    }
}

TEST_F(APIKeyRowTest, ARefusedOrUnansweredKeyFailsWithTheVendorsSentence)
{
    PrivateKeyring::store(service, speechAccount, "sk-refused-0123456789");
    makeModel();
    const struct {
        const char* name;
        APIKeyRow::Check check;
        QString expected;
    } cases[] = {
        {"refused without a permission note", {}, QStringLiteral("ElevenLabs rejected the key.")},
        // A check may answer "not accepted" rather than throw: never "Works".
        {"a check that answers false", [](const SecretStore&, std::stop_token) { return false; },
         QStringLiteral("ElevenLabs rejected the key.")},
    };
    m_vendorFake.replyAlways(LoopbackServer::Reply::json(401, R"({"detail":{"status":"invalid_api_key"}})"));
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // This first row is shown only to obtain a vendor whose check goes to the fake; the vendor
        // is copied before the row is replaced.
        APIKeyRow& row = showSpeechRow();
        // The check waits for the test, so the running state is seen however
        // fast the worker would have answered.
        APIKeyRow::Vendor vendor = row.vendor();
        // An empty check in the table means the vendor's own one, which meets the fake's 401
        // reply. The other case never reaches the fake.
        const APIKeyRow::Check inner = testCase.check ? testCase.check : vendor.test;
        std::promise<void> release;
        // The future is shared because the check is copied, and a plain std::future cannot be.
        vendor.test = [inner, gate = release.get_future().share()](const SecretStore& secrets,
                                                                   std::stop_token stop) {
            gate.wait();
            return inner(secrets, stop);
        };
        show(std::move(vendor));
        // The earlier reference named row died in the call above, so the new row is taken from
        // m_row.
        APIKeyRow& shown = *m_row;
        ASSERT_TRUE(processEventsUntil([&] { return shown.testButton()->isEnabled(); }));
        shown.testButton()->click();
        // This holds without waiting: the click sets the status at once, and the closed gate keeps
        // a result from replacing it.
        EXPECT_EQ(shown.status(), StatusPill::Status::testing());
        EXPECT_FALSE(shown.testButton()->isEnabled()) << "one test at a time";
        release.set_value();
        ASSERT_TRUE(processEventsUntil([&] { return settled(shown); }));
        EXPECT_EQ(*shown.status(), StatusPill::Status::failed(testCase.expected));
        EXPECT_EQ(storedValue(speechAccount), QByteArray("sk-refused-0123456789")) << "the key stays";
    }
}

TEST_F(APIKeyRowTest, AnEmptyFieldSavesAndChecksNothingAndOneCharacterOffersATest)
{
    makeModel();
    APIKeyRow& row = showSpeechRow();
    ASSERT_TRUE(processEventsUntil([&] { return row.field()->placeholderText() == emptyPlaceholder; }));
    EXPECT_FALSE(row.testButton()->isEnabled());
    EXPECT_FALSE(row.removeButton()->isVisible());

    // Return in the empty field, then focus leaving it.
    submit(row, QString());
    // Focus is given first because a field without it has none to lose, and leaving the field is
    // another way to save.
    row.field()->setFocus();
    row.field()->clearFocus();
    // The checks below expect that nothing happened, so any worker that was started must have
    // ended first; otherwise they could pass too early.
    settleWorkers();
    EXPECT_FALSE(row.status().has_value());
    EXPECT_TRUE(m_vendorFake.requests().isEmpty());
    EXPECT_TRUE(PrivateKeyring::items(service, speechAccount).isEmpty());

    // A draft alone is enough to offer a test, with no key stored. Clearing the field takes the
    // offer away again.
    QTest::keyClick(row.field(), Qt::Key_X);
    EXPECT_TRUE(row.testButton()->isEnabled());
    row.field()->clear();
    EXPECT_FALSE(row.testButton()->isEnabled());
}

TEST_F(APIKeyRowTest, ThePlaceholderAndRemoveFollowWhereTheKeyComesFrom)
{
    // A keyring key wins over an environment key, and Remove is offered only for a keyring key. In
    // the "both" case, removing the keyring key brings the environment key to light.
    const struct {
        const char* name;
        bool keyring;
        bool environment;
        QString placeholder;
        bool remove;
        bool test;
        // After "Remove", where there is one.
        QString placeholderAfterRemove;
    } cases[] = {
        {"keyring only", true, false, keyringPlaceholder, true, true, emptyPlaceholder},
        {"environment only", false, true, environmentPlaceholder, false, true, {}},
        {"both", true, true, keyringPlaceholder, true, true, environmentPlaceholder},
        {"neither", false, false, emptyPlaceholder, false, false, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PrivateKeyring::clear(service, speechAccount);
        if (testCase.keyring) {
            PrivateKeyring::store(service, speechAccount, "sk-keyring-0123456789");
        }
        // The environment has to be filled before makeModel, since the model is built from the
        // fixture.
        m_fixture.environment.clear();
        if (testCase.environment) {
            m_fixture.environment.insert(speechAccount, QStringLiteral("sk-environment-0123456789"));
        }
        makeModel();
        APIKeyRow& row = showSpeechRow();
        ASSERT_TRUE(
            processEventsUntil([&] { return row.field()->placeholderText() == testCase.placeholder; }));
        EXPECT_EQ(row.removeButton()->isVisible(), testCase.remove);
        EXPECT_EQ(row.testButton()->isEnabled(), testCase.test);
        if (!testCase.remove) {
            continue;
        }
        row.removeButton()->click();
        ASSERT_TRUE(processEventsUntil(
            [&] { return row.field()->placeholderText() == testCase.placeholderAfterRemove; }));
        EXPECT_TRUE(PrivateKeyring::items(service, speechAccount).isEmpty());
        EXPECT_FALSE(row.removeButton()->isVisible());
        EXPECT_FALSE(row.status().has_value());
        // After a removal, a test stays possible only if an environment key remains: true for
        // "both", false for "keyring only".
        EXPECT_EQ(row.testButton()->isEnabled(), testCase.environment);
    }
}

TEST_F(APIKeyRowTest, WithoutTheKeyringASaveFailsKeepsTheDraftAndNeverClaimsTheKeyring)
{
    // A real key lies in the keyring, so a row that looked there despite the argument would show
    // the keyring placeholder.
    PrivateKeyring::store(service, speechAccount, "sk-keyring-0123456789");
    makeModel({QStringLiteral("--no-keychain")});
    APIKeyRow& row = showSpeechRow();
    // Waiting for the empty placeholder would prove little if it were there from the start, so the
    // workers are allowed to finish before the row is judged.
    settleWorkers();
    EXPECT_EQ(row.field()->placeholderText(), emptyPlaceholder);
    EXPECT_FALSE(row.removeButton()->isVisible());

    submit(row, QStringLiteral("sk-new-0123456789"));
    ASSERT_TRUE(processEventsUntil([&] { return row.status().has_value(); }));
    EXPECT_EQ(row.status()->kind, StatusPill::Kind::failed);
    EXPECT_TRUE(row.status()->text.startsWith(QStringLiteral("The key could not be saved. ")))
        << row.status()->text.toStdString();
    // Some reason must follow the fixed sentence; its wording is left open.
    EXPECT_GT(row.status()->text.size(), QStringLiteral("The key could not be saved. ").size());
    EXPECT_EQ(row.field()->text(), QStringLiteral("sk-new-0123456789"));
    // Read directly from the keyring, past the model, to show that the failed save did not touch
    // the old key.
    EXPECT_EQ(storedValue(speechAccount), QByteArray("sk-keyring-0123456789"));
    EXPECT_TRUE(m_vendorFake.requests().isEmpty());
}

TEST_F(APIKeyRowTest, LeavingTheScreenSavesTheDraftUncheckedAndDropsTheRunningTest)
{
    PrivateKeyring::store(service, speechAccount, "sk-old-0123456789");
    // The vendor holds its answer until the server stops.
    LoopbackServer::Reply slow = LoopbackServer::Reply::json(200, "{}");
    // Far longer than the test should take, so the check has to end by being cancelled and not by
    // an answer.
    slow.delay = 10min;
    m_vendorFake.replyAlways(slow);
    makeModel();
    APIKeyRow& row = showSpeechRow();
    ASSERT_TRUE(processEventsUntil([&] { return row.field()->placeholderText() == keyringPlaceholder; }));
    row.testButton()->click();
    // The request must have reached the fake before the row is hidden; otherwise the check might
    // be stopped before it asked anything, and the count at the end would differ.
    ASSERT_TRUE(m_vendorFake.waitForRequests(1));
    EXPECT_EQ(row.status(), StatusPill::Status::testing());

    // The surrounding spaces show that saving on leaving trims just as Return does.
    row.field()->setText(QStringLiteral("  sk-new-0123456789 "));
    // Hiding does two things at once: it saves the draft and stops the running check.
    row.hide();
    ASSERT_TRUE(processEventsUntil([&] { return storedValue(speechAccount) == "sk-new-0123456789"; }));
    // The cancelled check ends; its answer is dropped.
    settleWorkers();
    // The status keeps its last value, testing, because the cancelled check reports neither a
    // success nor a failure to a row that has left.
    EXPECT_EQ(row.status(), StatusPill::Status::testing());
    EXPECT_EQ(m_vendorFake.requests().size(), 1) << "a row leaving the screen checks nothing";
}

} // namespace jg
