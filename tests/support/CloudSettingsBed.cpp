/*
 * Prepares an app model that talks to fake account and cloud services. The constructor seeds the
 * clock, settings, account cache and keychain, and only start() makes the model, so everything is
 * in place before its controllers look. Requests for the key and the usage pass through two Answer
 * objects, which can block the fake's handler and choose its reply while the test goes on.
 */
#include "support/CloudSettingsBed.h"

#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudKeyRecord.h"
#include "JournalServices/Account/AccountCache.h"
#include "support/LogRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace jg::test {

const QString CloudSettingsBed::accountID = QStringLiteral("acc-1");
const QString CloudSettingsBed::email = QStringLiteral("ana@example.com");

namespace {

const QString sessionToken = QStringLiteral("cached-token");

} // namespace

// MARK: - Answer

void CloudSettingsBed::Answer::hold()
{
    std::lock_guard lock(m_lock);
    m_gate = std::make_shared<RequestGate>();
}

void CloudSettingsBed::Answer::release()
{
    // The gate is taken out under the lock and opened after it. Requests that arrive later find no
    // gate and go straight through; without a hold this does nothing.
    std::shared_ptr<RequestGate> gate;
    {
        std::lock_guard lock(m_lock);
        gate = std::exchange(m_gate, nullptr);
    }
    if (gate) {
        gate->open();
    }
}

void CloudSettingsBed::Answer::set(std::optional<FakeCloudService::Reply> reply)
{
    std::lock_guard lock(m_lock);
    m_reply = std::move(reply);
}

int CloudSettingsBed::Answer::arrived() const
{
    std::lock_guard lock(m_lock);
    return m_arrived;
}

std::optional<FakeCloudService::Reply> CloudSettingsBed::Answer::wait()
{
    // The gate is copied under the lock but passed without it, because release() and arrived()
    // need the same lock while a request waits. Counting comes before waiting, so a test can see
    // that a held request has arrived.
    std::shared_ptr<RequestGate> gate;
    {
        std::lock_guard lock(m_lock);
        ++m_arrived;
        gate = m_gate;
    }
    if (gate) {
        gate->pass();
    }
    // Read only after the gate, so a reply set during the hold is the one the held request gets.
    std::lock_guard lock(m_lock);
    return m_reply;
}

// MARK: - Bed

CloudSettingsBed::CloudSettingsBed(const Options& options)
    : CloudSettingsBed(options, FakeClock::defaultStart())
{
}

CloudSettingsBed::CloudSettingsBed(const Options& options, const QDateTime& now)
{
    m_fixture.clock = std::make_shared<FakeClock>(now);
    // The fake keeps its own account except for the token, which becomes the one put into the
    // keychain below, so both sides agree on the session.
    m_cloud.setAccount([this] {
        FakeCloudService::Account account = m_cloud.account();
        account.token = sessionToken;
        return account;
    }());
    m_cloud.setScript([this](const FakeCloudService::Request& request, int) {
        // The query is cut off first, so a path such as "/x/usage?y=1" still ends in "/usage".
        // Other requests get an empty optional, which leaves the answer to the fake.
        const QByteArray path = request.path.split('?').constFirst();
        if (path.endsWith("/key")) {
            return key.wait();
        }
        if (path.endsWith("/usage")) {
            return usage.wait();
        }
        return std::optional<FakeCloudService::Reply>();
    });
    // A quiet account refresh fails and leaves the account signed in.
    FakeAccountService::Switches switches;
    switches.serverError = 503;
    m_accounts.setSwitches(switches);

    m_fixture.settings->setSyncKind(options.kind);
    m_fixture.preferences->setStringList(CloudController::autoOnAccountsKey, {accountID});
    if (options.signedIn) {
        const QDateTime fetched = m_fixture.clock->now();
        QDir().mkpath(QFileInfo(AccountCache::url(m_fixture.library)).path());
        AccountCache::save({{accountID, email, fetched.addDays(-30)}, {}, fetched},
                           AccountCache::url(m_fixture.library));
        m_fixture.keychain->setSecret(sessionToken, SecretKey::sessionToken);
    }
    if (options.storedKey) {
        // The record is built from the fake cloud's own key, id and version, so the stored key
        // matches the account there.
        const FakeCloudService::Account cloud = m_cloud.account();
        const CloudKeyRecord record{accountID, cloud.keyID, cloud.keyVersion,
                                    QString::fromLatin1(cloud.key.toBase64())};
        m_fixture.keychain->setSecret(QString::fromUtf8(record.toJSON()), SecretKey::journalKey);
    }
}

void CloudSettingsBed::start()
{
    m_model = m_fixture.make({QStringLiteral("--account-server"), m_accounts.baseURL().toString(),
                              QStringLiteral("--cloud-server"), m_cloud.baseURL().toString()});
    ModelFixture::waitUntilLoaded(*m_model);
    AccountController& account = m_model->account();
    // Set before account.start(), so whatever that does with the time uses the fixture's clock.
    // The lambda holds its own share of the clock.
    account.setNow([clock = m_fixture.clock] { return clock->now(); });
    account.start();
    m_model->cloud().start();
    // The restore finishes through the event loop, so events are processed here before the test
    // goes on.
    processEventsUntil([this] { return m_model->account().isRestored(); });
}

CloudSettingsBed::~CloudSettingsBed()
{
    // This body runs before the members are destroyed, so a handler still waiting at a gate is let
    // go before its service and its Answer go away.
    key.release();
    usage.release();
}

void CloudSettingsBed::answerUsage(qint64 bytesUsed, qint64 bytesIncluded)
{
    FakeCloudService::Reply reply = FakeCloudService::Reply::json(
        200, QStringLiteral(R"({"bytesUsed":%1,"bytesIncluded":%2,"objects":1})")
                 .arg(bytesUsed)
                 .arg(bytesIncluded)
                 .toUtf8());
    // The header says the same as the body, as the service's does.
    reply.headers.append({"X-GL-Storage-Used", QByteArray::number(bytesUsed)});
    usage.set(reply);
}

FakeCloudService::Reply CloudSettingsBed::error(int status, const QByteArray& code)
{
    return FakeCloudService::errorReply(status, code, "sample");
}

} // namespace jg::test
