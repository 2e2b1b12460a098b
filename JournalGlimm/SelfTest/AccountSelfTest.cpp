/*
 * Runs the account scenario as one coroutine object, AccountRun, which awaits its stages one after
 * another from a list. The stages work on the same controller and the same fake service, so their
 * order matters: setUp() makes the service and empties token and cache, and later stages compare
 * against the address, the hash and the cache text that earlier ones recorded. After a suspension
 * a stage asks gone() before it touches the controller again, and a false result ends the loop.
 * When the stages are through, or the library was not open, finish() removes the override, puts
 * the saved cache bytes back and reloads the controller.
 */
#include "JournalGlimm/SelfTest/AccountSelfTest.h"

#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestAccountService.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountClient.h"
#include "JournalServices/Account/AccountFailure.h"
#include "JournalServices/Account/DeviceIdentity.h"
#include "JournalServices/Account/DeviceIDStore.h"

#include <algorithm>
#include <exception>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace jg {

namespace {

// The wrong-code checks mean something only while this differs from SelfTestAccountService::code.
const QString wrongCode = QStringLiteral("407253");
// How long the request to an "--account-server" that must not answer may take.
constexpr double unreachableTimeout = 4;

// A plain function, so that its address can serve as the clock of both the fake service and, in
// finish(), the controller. The time is in UTC.
QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// A file that cannot be read gives an empty text, the same as an empty file.
QString readText(const QString& path)
{
    return QString::fromUtf8(readBytes(path).value_or(QByteArray()));
}

// Asks the controller for its store at each call, so after setUp() has exchanged the store this
// reads the new one.
std::optional<QString> sessionToken(const AccountController& account)
{
    return account.tokenStore()->secret(SecretKey::sessionToken);
}

// Callers pass std::nullopt to start without a token. Exceptions end here, so a refused write does
// not break off the scenario.
void setSessionToken(const AccountController& account, const std::optional<QString>& token)
{
    try {
        account.tokenStore()->setSecret(token, SecretKey::sessionToken);
    } catch (...) {
        // What a refused write breaks shows in the checks that follow.
    }
}

// Without a snapshot the count is 0, the same as for a snapshot with no sessions.
qsizetype sessionCount(const AccountController& account)
{
    const std::optional<AccountSnapshot> snapshot = account.snapshot();
    return snapshot ? snapshot->sessions.size() : 0;
}

// An empty text passes, which is why the caller checks the length of 64 as well.
bool isLowerHex(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

bool allEqual(const QList<std::optional<QString>>& ids, const QString& hash)
{
    // No recorded call must not count as agreement: without this the loop would be skipped and the
    // check would pass although nothing was sent.
    if (ids.isEmpty()) {
        return false;
    }
    for (const std::optional<QString>& id : ids) {
        // An empty optional is unequal to any string, so a single call that carried no id makes
        // the result false.
        if (id != hash) {
            return false;
        }
    }
    return true;
}

// The address as a careless user types it: blanks around it, its first
// letter and the first letter of its domain in upper case.
QString carelessly(const QString& address)
{
    QString typed = address;
    if (!typed.isEmpty()) {
        typed[0] = typed[0].toUpper();
    }
    const qsizetype at = typed.indexOf(QLatin1Char('@'));
    // The second condition keeps the index inside the text when the "@" is its last character.
    if (at >= 0 && at + 1 < typed.size()) {
        typed[at + 1] = typed[at + 1].toUpper();
    }
    return QStringLiteral("  ") + typed + QStringLiteral(" ");
}

// One run of the scenario: what its stages share. Each stage returns false
// when the run has ended meanwhile (the model went, or another scenario
// finished first); the run then stops without another line.
class AccountRun {
public:
    // `model` is held twice: as a QPointer that can tell when it is gone, and as a reference for
    // the calls. The run's clock is shared, so it can outlive the model.
    AccountRun(AppModel& model, std::function<void()> quit)
        : m_alive(&model), m_model(model), m_account(model.account()),
          m_run({QStringLiteral("self-test-account: "), model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    // To be asked after a co_await and before m_model or m_account is used again: both are plain
    // references and cannot show that their object went during the suspension.
    bool gone() const { return !m_alive || m_run.isStopped(); }
    QCoro::Task<> shot(QString name);
    QCoro::Task<bool> setUp();
    QCoro::Task<bool> startSignedOut();
    QCoro::Task<bool> requestCode();
    QCoro::Task<bool> signIn();
    QCoro::Task<bool> checkDeviceID();
    QCoro::Task<bool> revokeAndSignOut();
    QCoro::Task<bool> signInUntilTheServiceEndsIt();
    QCoro::Task<bool> signInFromDisk();
    QCoro::Task<bool> askUnreachableServer();
    QCoro::Task<> finish();

    QPointer<AppModel> m_alive;
    AppModel& m_model;
    AccountController& m_account;
    SelfTestRun m_run;
    std::optional<QString> m_cacheURL;
    // What the cache file held before the scenario, for finish() to put back; empty when there was
    // nothing to read.
    std::optional<QByteArray> m_savedCache;
    std::optional<QString> m_library;
    std::shared_ptr<SelfTestAccountService> m_service;
    QString m_address;
    QString m_language;
    // The hash checkDeviceID() got from the controller. The later stages compare with it to show
    // that signing out and in again keeps the id.
    QString m_hash;
    // The cache file as signIn() found it while signed in. It is kept because checkDeviceID()
    // searches it for the raw device id.
    QString m_cacheText;
};

QCoro::Task<> AccountRun::run()
{
    // Read before the first pause and before any stage runs, since setUp() deletes the file.
    m_cacheURL = m_account.cacheURL();
    m_savedCache = m_cacheURL ? readBytes(*m_cacheURL) : std::nullopt;
    co_await m_run.pause(1.5);
    if (gone()) {
        co_return;
    }
    m_library = m_model.libraryURL();
    // The stages dereference m_cacheURL and m_library without asking again, so a run lacking
    // either must not reach them. It still goes through finish().
    if (!m_model.store() || !m_cacheURL || !m_library) {
        m_run.check(false, QStringLiteral("library open"));
        co_await finish();
        co_return;
    }
    // Each stage goes on from where the last one left the account.
    const QList<QCoro::Task<bool> (AccountRun::*)()> stages{
        &AccountRun::setUp,
        &AccountRun::startSignedOut,
        &AccountRun::requestCode,
        &AccountRun::signIn,
        &AccountRun::checkDeviceID,
        &AccountRun::revokeAndSignOut,
        &AccountRun::signInUntilTheServiceEndsIt,
        &AccountRun::signInFromDisk,
        &AccountRun::askUnreachableServer,
    };
    // One stage is awaited to its end before the next starts. A false skips finish() too, whose
    // first lines already use m_account.
    for (const auto stage : stages) {
        if (!co_await (this->*stage)()) {
            co_return;
        }
    }
    co_await finish();
}

QCoro::Task<> AccountRun::shot(QString name)
{
    // Without a hold time there is no picture to take, so the run loses no time on the tab change
    // and the pause.
    if (m_run.hold() <= 0) {
        co_return;
    }
    AccountController::selectAccountTab();
    co_await m_run.pause(0.4);
    co_await m_run.shot(name);
}

QCoro::Task<bool> AccountRun::setUp()
{
    // The fake answers in place of the service; a full code waits for verify().
    m_service = std::make_shared<SelfTestAccountService>(&systemNow);
    m_account.setServiceOverride(m_service);
    m_account.setAutoVerify(false);
    // The stores are exchanged before the token is cleared below. In the other order, a run
    // without the option would clear the token in the store the controller came with. With the
    // option the controller keeps its stores, and checkDeviceID() looks for the id in a file.
    if (!m_model.launchOptions().noKeychain) {
        // Never the user's own keyring: these stay until the process ends.
        m_account.useTokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>()));
        m_account.useDeviceIDStore(std::make_shared<InMemoryDeviceIDStore>());
        m_run.say(QStringLiteral("no --no-keychain: using private in-memory token and device id stores"));
    }
    setSessionToken(m_account, std::nullopt);
    // Token and cache are both gone before loadFromDisk(), so the controller finds no earlier
    // sign-in and startSignedOut() can expect the signed-out state.
    AccountCache::remove(*m_cacheURL);
    m_account.setEmail(QString());
    m_account.clearError();
    co_await m_account.loadFromDisk();
    if (gone()) {
        co_return false;
    }
    // In lower case because the later checks compare it with the address the controller has
    // normalized.
    m_address = m_service->accountRecord().email.toLower();
    m_language = L10n::language();
    m_run.say(QStringLiteral("start cache=") + *m_cacheURL + QStringLiteral(" server=") +
              m_model.launchOptions().accountServer.value_or(QStringLiteral("none")) +
              QStringLiteral(" language=") + m_language);
    // The pause gives the window time to appear; startSignedOut() then selects a tab in it.
    m_account.openSettings();
    co_await m_run.pause(2);
    co_return !gone();
}

QCoro::Task<bool> AccountRun::startSignedOut()
{
    m_run.check(AccountController::selectAccountTab(), QStringLiteral("Settings opens on the Account tab"));
    m_run.check(m_account.state().kind() == AccountState::Kind::signedOut,
                QStringLiteral("starts signed out"));
    co_await shot(QStringLiteral("signed-out"));
    co_return !gone();
}

QCoro::Task<bool> AccountRun::requestCode()
{
    // Has no "@", so the controller itself should turn it down and leave the state signed out.
    m_account.setEmail(QStringLiteral("not-an-email"));
    co_await m_account.requestCode();
    if (gone()) {
        co_return false;
    }
    m_run.check(m_account.error().has_value() && m_account.state().kind() == AccountState::Kind::signedOut,
                QStringLiteral("a bad email is refused locally"));
    // The same address with blanks and capitals; the state must then hold it trimmed and in lower
    // case.
    m_account.setEmail(carelessly(m_address));
    co_await m_account.requestCode();
    if (gone()) {
        co_return false;
    }
    const QList<SelfTestAccountService::CodeRequest> requests = m_service->requestCodes();
    if (const std::optional<AccountState::CodeRequest> sent = m_account.state().codeRequest()) {
        m_run.check(sent->email == m_address.trimmed().toLower(),
                    QStringLiteral("code sent to the normalized email"));
    } else {
        m_run.check(false, QStringLiteral("state is code sent"));
    }
    // The refused address must not have reached the service.
    m_run.check(requests.size() == 1 && requests.first().client == QLatin1String(AccountController::client) &&
                    requests.first().locale == m_language,
                QStringLiteral("request-code sent once with client mac, locale ") + m_language);
    // now() returns the controller's clock function and the second call reads it. One instant
    // serves both checks below, so they do not drift apart.
    const QDateTime now = m_account.now()();
    // The wait has been running since the code was sent, so asking for the full 30 s would fail. A
    // bound of 26 leaves 4 s for the steps in between.
    m_run.check(m_account.resendWait(now) >= 26, QStringLiteral("Resend waits 30 s"));
    // 31 s after this instant is past a 30 s wait however much of it had already gone by, so
    // exactly 0 is expected.
    m_run.check(m_account.resendWait(now.addSecs(31)) == 0, QStringLiteral("Resend offered after 30 s"));
    co_await shot(QStringLiteral("code-sent"));
    co_return !gone();
}

QCoro::Task<bool> AccountRun::signIn()
{
    m_account.setCode(wrongCode);
    co_await m_account.verify();
    if (gone()) {
        co_return false;
    }
    // Compared with the translated text, so the check holds in whichever language the application
    // runs.
    m_run.check(m_account.error() == L10n::string(QStringLiteral(
                                         "That code didn't work. Check the email or send a new code.")),
                QStringLiteral("wrong code shows '") + m_account.error().value_or(QStringLiteral("-")) +
                    QStringLiteral("'"));
    // A wrong code must leave the request open: the right code is entered next without asking for
    // a new one.
    const bool stillSent = m_account.state().kind() == AccountState::Kind::codeSent;
    m_run.check(stillSent, stillSent ? QStringLiteral("still waiting for the code after a wrong one")
                                     : QStringLiteral("still code sent"));
    m_run.check(!sessionToken(m_account).has_value(), QStringLiteral("no token after a wrong code"));
    const QString accepted = QString::fromLatin1(SelfTestAccountService::code);
    // Typed in pairs, as in "12 34 56" for a code of 123456. Only six characters are taken over,
    // so a longer code would fail the comparison below.
    m_account.setCode(accepted.mid(0, 2) + QLatin1Char(' ') + accepted.mid(2, 2) + QLatin1Char(' ') +
                      accepted.mid(4, 2));
    m_run.check(m_account.code() == accepted, QStringLiteral("code field keeps digits only"));
    co_await m_account.verify();
    if (gone()) {
        co_return false;
    }
    m_run.check(m_account.isSignedIn(), QStringLiteral("signed in with the right code"));
    m_run.check(sessionToken(m_account) == m_service->token(),
                QStringLiteral("token stored in the secret store"));
    // Read back from the file and not from the controller, so the check covers what was really
    // written.
    const std::optional<AccountSnapshot> cached = AccountCache::load(*m_cacheURL);
    m_run.check(cached && cached->account.email == m_address, QStringLiteral("cache written"));
    m_cacheText = readText(*m_cacheURL);
    // Searches the whole text and not single fields, so the token would be found wherever in the
    // file it stood.
    m_run.check(!m_cacheText.contains(m_service->token()), QStringLiteral("the cache never holds the token"));
    // Three is the number of sessions the fake service starts with; revokeAndSignOut() counts on
    // from it.
    m_run.check(sessionCount(m_account) == 3, QStringLiteral("devices loaded (") +
                                                  QString::number(sessionCount(m_account)) +
                                                  QStringLiteral(")"));
    co_return true;
}

QCoro::Task<bool> AccountRun::checkDeviceID()
{
    // Both lists are taken before the hash is asked for, so they hold the ids of the calls made so
    // far, the verify with the wrong code included.
    const QList<std::optional<QString>> verifyIDs = m_service->verifyDeviceIDs();
    const QList<std::optional<QString>> accountIDs = m_service->accountDeviceIDs();
    m_hash = co_await m_account.deviceIDHash();
    if (gone()) {
        co_return false;
    }
    m_run.check(m_hash.size() == 64 && isLowerHex(m_hash),
                QStringLiteral("device id is 64 lowercase hex (") + m_hash.left(12) + QStringLiteral("…)"));
    m_run.check(allEqual(verifyIDs, m_hash), QStringLiteral("verify sends device.id (") +
                                                 QString::number(verifyIDs.size()) +
                                                 QStringLiteral(" verify calls)"));
    m_run.check(allEqual(accountIDs, m_hash), QStringLiteral("GET /account sends X-GL-Device-Id (") +
                                                  QString::number(accountIDs.size()) +
                                                  QStringLiteral(" calls)"));
    if (m_model.launchOptions().noKeychain) {
        // Without a keychain the raw id lives in the library, beside the cache.
        const QString deviceFile = DeviceIdentity::url(*m_library);
        // Opens the file with a store of its own, so the check does not depend on what the
        // controller holds in memory. If nothing is found, `raw` is empty and the two checks using
        // it fail without dereferencing it.
        const std::optional<QString> raw = FileDeviceIDStore(deviceFile).loadDeviceID();
        m_run.check(raw && DeviceIdentity::hashed(*raw) == m_hash,
                    QStringLiteral("the raw id lives in .cache/device-id and only its hash is sent"));
        m_run.check(raw && !m_cacheText.contains(*raw),
                    QStringLiteral("the account cache never holds the raw device id"));
        // A second store on the same file stands for a later start: it must lead to the same hash,
        // not to a new id.
        FileDeviceIDStore again(deviceFile);
        m_run.check(DeviceIdentity::hashedID(again) == m_hash,
                    QStringLiteral("device id is stable across reads"));
    }
    co_await shot(QStringLiteral("signed-in"));
    co_return !gone();
}

QCoro::Task<bool> AccountRun::revokeAndSignOut()
{
    // This id must be among the sessions the fake service lists, and must not be the current one,
    // or the checks below fail.
    co_await m_account.revoke(QStringLiteral("s_web"));
    if (gone()) {
        co_return false;
    }
    const QList<AccountSession> left = m_service->sessions();
    // Counted on both sides, 3 less 1 in the controller's snapshot and in the service's own list,
    // so a removal made only locally would show.
    m_run.check(sessionCount(m_account) == 2 && left.size() == 2,
                QStringLiteral("revoke removes the device (") + QString::number(sessionCount(m_account)) +
                    QStringLiteral(" left)"));
    const std::optional<AccountSnapshot> afterRevoke = m_account.snapshot();
    m_run.check(afterRevoke && std::any_of(afterRevoke->sessions.cbegin(), afterRevoke->sessions.cend(),
                                           [](const AccountSession& session) { return session.current; }),
                QStringLiteral("this Mac stays"));

    co_await m_account.signOut();
    if (gone()) {
        co_return false;
    }
    const int logouts = m_service->logoutCount();
    m_run.check(m_account.state().kind() == AccountState::Kind::signedOut, QStringLiteral("signed out"));
    m_run.check(!sessionToken(m_account).has_value(), QStringLiteral("token gone"));
    m_run.check(!QFileInfo::exists(*m_cacheURL), QStringLiteral("cache gone"));
    m_run.check(logouts == 1, QStringLiteral("logout sent once"));
    // The next stage asks for a code without setting the address again, so it depends on this.
    m_run.check(m_account.email() == m_address, QStringLiteral("email kept for the next sign-in"));
    const QString hashAfterSignOut = co_await m_account.deviceIDHash();
    if (gone()) {
        co_return false;
    }
    m_run.check(hashAfterSignOut == m_hash, QStringLiteral("the device id survives sign-out"));
    co_return true;
}

QCoro::Task<bool> AccountRun::signInUntilTheServiceEndsIt()
{
    const QString accepted = QString::fromLatin1(SelfTestAccountService::code);
    m_account.setCode(accepted);
    co_await m_account.requestCode();
    if (gone()) {
        co_return false;
    }
    // Requesting a code clears the field.
    m_account.setCode(accepted);
    co_await m_account.verify();
    if (gone()) {
        co_return false;
    }
    const QList<std::optional<QString>> verifyIDs = m_service->verifyDeviceIDs();
    // The list also holds the ids from the first sign-in, so the last one is the one this verify
    // sent.
    m_run.check(!verifyIDs.isEmpty() && verifyIDs.last() == m_hash,
                QStringLiteral("signing in again sends the same device id"));

    // The tokens end on the service's side only. The controller still counts as signed in until
    // the refresh below meets the refusal.
    m_service->expireTokens();
    co_await m_account.refresh(true);
    if (gone()) {
        co_return false;
    }
    m_run.check(m_account.state().kind() == AccountState::Kind::signedOut &&
                    m_account.error() ==
                        L10n::string(QStringLiteral("You were signed out on this Mac. Sign in again.")),
                QStringLiteral("401 signs out: '") + m_account.error().value_or(QStringLiteral("-")) +
                    QStringLiteral("'"));
    // Both must go: a token or a cache left behind could bring the ended session back at the next
    // load.
    m_run.check(!sessionToken(m_account).has_value() && !QFileInfo::exists(*m_cacheURL),
                QStringLiteral("401 clears token and cache"));
    co_return true;
}

QCoro::Task<bool> AccountRun::signInFromDisk()
{
    // An account first seen 40 days ago, last fetched 15 days ago.
    const QDateTime now = systemNow();
    // In seconds: 40 × 86,400 = 3,456,000 and 15 × 86,400 = 1,296,000. The session list is empty,
    // so signing in from disk must not depend on known devices.
    const AccountSnapshot onDisk{Account{QStringLiteral("acc_selftest"), m_address, now.addSecs(-3'456'000)},
                                 {},
                                 now.addSecs(-1'296'000)};
    try {
        AccountCache::save(onDisk, *m_cacheURL);
    } catch (...) {
        // A failed write shows in the check that follows.
    }
    // Cache and token are both in place before the load, which is the pair the check below names.
    setSessionToken(m_account, m_service->token());
    co_await m_account.loadFromDisk();
    if (gone()) {
        co_return false;
    }
    m_run.check(m_account.isSignedIn(), QStringLiteral("cache + token load as signed in"));

    // Takes away what this stage wrote, then loads again, so the scenario leaves the controller
    // signed out.
    setSessionToken(m_account, std::nullopt);
    AccountCache::remove(*m_cacheURL);
    m_account.clearError();
    co_await m_account.loadFromDisk();
    if (gone()) {
        co_return false;
    }
    m_run.check(m_account.state().kind() == AccountState::Kind::signedOut, QStringLiteral("no account"));
    co_return true;
}

QCoro::Task<bool> AccountRun::askUnreachableServer()
{
    const std::optional<QString> server = m_model.launchOptions().accountServer;
    // Without the option there is nothing to ask, and the stage counts as passed without a line.
    if (!server) {
        co_return true;
    }
    // A refused override comes back as the product's own root, which is
    // never asked.
    const QUrl base = AccountClient::baseURL(server);
    const QUrl productBase = AccountClient::defaultBaseURL();
    // The host is compared as well as the whole address, so an override with another path on the
    // product's host is skipped too.
    if (base.host() == productBase.host() || base == productBase) {
        m_run.say(QStringLiteral("skipped the --account-server check: it points at ") + base.host());
        co_return true;
    }
    // A client of its own, because the controller still talks to the fake service through the
    // override.
    const auto client = std::make_shared<AccountClient>(base, ProviderSession::shared(), unreachableTimeout);
    // The lambda holds the client by shared pointer and a copy of the address. It uses nothing of
    // this object, so it can finish even if the run is gone.
    auto asking = WorkerCall::run([client, address = m_address] {
        client->requestCode(address, QString::fromLatin1(AccountController::client), QStringLiteral("en"),
                            std::stop_token());
    });
    std::exception_ptr error;
    // An exception is the expected outcome here. It is kept so that gone() is asked first and
    // classify() can read it afterwards.
    try {
        co_await asking;
    } catch (...) {
        error = std::current_exception();
    }
    if (gone()) {
        co_return false;
    }
    // A request that goes through is the failure, but the stage returns true so that finish()
    // still runs.
    if (!error) {
        m_run.check(false, QStringLiteral("unreachable server should fail"));
        co_return true;
    }
    const AccountFailure failure = AccountFailures::classify(error, AccountCall::requestCode);
    // Either reading will do, since a server can be unreachable in more than one way: no
    // connection at all, or an answer that is an error.
    m_run.check(failure == AccountFailure::server || failure == AccountFailure::network,
                QStringLiteral("unreachable --account-server reads as '") + AccountText::message(failure) +
                    QStringLiteral("'"));
    co_return true;
}

QCoro::Task<> AccountRun::finish()
{
    // Put back in this order, whichever way the run got here; the private
    // stores stay, since the process ends next.
    m_account.setServiceOverride(nullptr);
    m_account.setNow(&systemNow);
    m_account.setAutoVerify(true);
    // Can be empty when run() came here directly because the library was not open.
    if (m_cacheURL) {
        AccountCache::putBack(m_savedCache, *m_cacheURL);
    }
    // Loaded after the file is back, so the controller takes its state from the restored cache and
    // not from the scenario's.
    co_await m_account.loadFromDisk();
    if (!m_alive) {
        co_return;
    }
    m_run.finish();
}

} // namespace

// Not a coroutine itself: it hands on the task of the other overload.
QCoro::Task<> AccountSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> AccountSelfTest::run(AppModel& model, std::function<void()> quit)
{
    // Lives in this coroutine's frame until the scenario is done. The stages use it through `this`
    // across their suspensions, so the task has to be awaited here and not merely returned.
    AccountRun scenario(model, std::move(quit));
    co_await scenario.run();
}

} // namespace jg
