#include "JournalGlimm/SelfTest/AccountSelfTest.h"

#include "JournalCore/Files/DurableFile.h"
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

const QString wrongCode = QStringLiteral("407253");
// How long the request to an "--account-server" that must not answer may take.
constexpr double unreachableTimeout = 4;

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readBytes(path).value_or(QByteArray()));
}

std::optional<QString> sessionToken(const AccountController& account)
{
    return account.tokenStore()->secret(SecretKey::sessionToken);
}

void setSessionToken(const AccountController& account, const std::optional<QString>& token)
{
    try {
        account.tokenStore()->setSecret(token, SecretKey::sessionToken);
    } catch (...) {
        // What a refused write breaks shows in the checks that follow.
    }
}

qsizetype sessionCount(const AccountController& account)
{
    const std::optional<AccountSnapshot> snapshot = account.snapshot();
    return snapshot ? snapshot->sessions.size() : 0;
}

bool isLowerHex(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

bool allEqual(const QList<std::optional<QString>>& ids, const QString& hash)
{
    if (ids.isEmpty()) {
        return false;
    }
    for (const std::optional<QString>& id : ids) {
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
    if (at >= 0 && at + 1 < typed.size()) {
        typed[at + 1] = typed[at + 1].toUpper();
    }
    return QStringLiteral("  ") + typed + QStringLiteral(" ");
}

} // namespace

QCoro::Task<> AccountSelfTest::run(AppModel& model, std::function<void()> quit)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({QStringLiteral("self-test-account: "), model.clock().shared_from_this(), std::move(quit)});
    const auto gone = [&] { return !alive || run.isStopped(); };

    // Start.
    AccountController& account = model.account();
    const std::optional<QString> cacheURL = account.cacheURL();
    const std::optional<QByteArray> savedCache = cacheURL ? readBytes(*cacheURL) : std::nullopt;
    std::shared_ptr<SelfTestAccountService> service;

    // Ends the run: what the scenario changed is put back first, in this
    // order, whichever way it got here.
    const auto finish = [&]() -> QCoro::Task<> {
        account.setServiceOverride(nullptr);
        account.setNow(&systemNow);
        account.setAutoVerify(true);
        if (cacheURL) {
            if (savedCache) {
                try {
                    DurableFile::write(*savedCache, *cacheURL, false);
                } catch (...) {
                    // Nothing more can be done for it at the end of a run.
                }
            } else {
                AccountCache::remove(*cacheURL);
            }
        }
        co_await account.loadFromDisk();
        if (!alive) {
            co_return;
        }
        run.finish();
    };

    co_await run.pause(1.5);
    if (gone()) {
        co_return;
    }

    // Set-up.
    const std::optional<QString> library = model.libraryURL();
    if (!model.store() || !cacheURL || !library) {
        run.check(false, QStringLiteral("library open"));
        co_await finish();
        co_return;
    }
    service = std::make_shared<SelfTestAccountService>(&systemNow);
    account.setServiceOverride(service);
    account.setAutoVerify(false);
    const bool noKeychain = model.launchOptions().noKeychain;
    if (!noKeychain) {
        account.useTokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>()));
        account.useDeviceIDStore(std::make_shared<InMemoryDeviceIDStore>());
        run.say(QStringLiteral("no --no-keychain: using private in-memory token and device id stores"));
    }
    setSessionToken(account, std::nullopt);
    AccountCache::remove(*cacheURL);
    account.setEmail(QString());
    account.clearError();
    co_await account.loadFromDisk();
    if (gone()) {
        co_return;
    }
    const std::optional<QString> server = model.launchOptions().accountServer;
    const QString language = L10n::language();
    run.say(QStringLiteral("start cache=") + *cacheURL + QStringLiteral(" server=") +
            server.value_or(QStringLiteral("none")) + QStringLiteral(" language=") + language);
    account.openSettings();
    co_await run.pause(2);
    if (gone()) {
        co_return;
    }

    // Signed out.
    run.check(AccountController::selectAccountTab(), QStringLiteral("Settings opens on the Account tab"));
    run.check(account.state().kind() == AccountState::Kind::signedOut, QStringLiteral("starts signed out"));
    const auto shot = [&](const QString& name) -> QCoro::Task<> {
        if (run.hold() <= 0) {
            co_return;
        }
        AccountController::selectAccountTab();
        co_await run.pause(0.4);
        co_await run.shot(name);
    };
    co_await shot(QStringLiteral("signed-out"));
    if (gone()) {
        co_return;
    }

    // Code request.
    const QString address = service->accountRecord().email.toLower();
    account.setEmail(QStringLiteral("not-an-email"));
    co_await account.requestCode();
    if (gone()) {
        co_return;
    }
    run.check(account.error().has_value() && account.state().kind() == AccountState::Kind::signedOut,
              QStringLiteral("a bad email is refused locally"));
    account.setEmail(carelessly(address));
    co_await account.requestCode();
    if (gone()) {
        co_return;
    }
    const QList<SelfTestAccountService::CodeRequest> requests = service->requestCodes();
    if (const std::optional<AccountState::CodeRequest> sent = account.state().codeRequest()) {
        run.check(sent->email == address.trimmed().toLower(), QStringLiteral("code sent to the normalized email"));
    } else {
        run.check(false, QStringLiteral("state is code sent"));
    }
    run.check(requests.size() == 1 && requests.first().client == QLatin1String("mac") &&
                  requests.first().locale == language,
              QStringLiteral("request-code sent once with client mac, locale ") + language);
    const QDateTime now = account.now()();
    run.check(account.resendWait(now) >= 26, QStringLiteral("Resend waits 30 s"));
    run.check(account.resendWait(now.addSecs(31)) == 0, QStringLiteral("Resend offered after 30 s"));
    co_await shot(QStringLiteral("code-sent"));
    if (gone()) {
        co_return;
    }

    // Wrong code, then the right one.
    account.setCode(wrongCode);
    co_await account.verify();
    if (gone()) {
        co_return;
    }
    run.check(account.error() ==
                  L10n::string(QStringLiteral("That code didn't work. Check the email or send a new code.")),
              QStringLiteral("wrong code shows '") + account.error().value_or(QStringLiteral("-")) +
                  QStringLiteral("'"));
    run.check(account.state().kind() == AccountState::Kind::codeSent,
              account.state().kind() == AccountState::Kind::codeSent
                  ? QStringLiteral("still waiting for the code after a wrong one")
                  : QStringLiteral("still code sent"));
    run.check(!sessionToken(account).has_value(), QStringLiteral("no token after a wrong code"));
    const QString accepted = QString::fromLatin1(SelfTestAccountService::code);
    account.setCode(accepted.mid(0, 2) + QLatin1Char(' ') + accepted.mid(2, 2) + QLatin1Char(' ') + accepted.mid(4, 2));
    run.check(account.code() == accepted, QStringLiteral("code field keeps digits only"));
    co_await account.verify();
    if (gone()) {
        co_return;
    }

    // Signed in.
    run.check(account.isSignedIn(), QStringLiteral("signed in with the right code"));
    run.check(sessionToken(account) == service->token(), QStringLiteral("token stored in the secret store"));
    const std::optional<AccountSnapshot> cached = AccountCache::load(*cacheURL);
    run.check(cached && cached->account.email == address, QStringLiteral("cache written"));
    const QString cacheText = readText(*cacheURL);
    run.check(!cacheText.contains(service->token()), QStringLiteral("the cache never holds the token"));
    run.check(sessionCount(account) == 3,
              QStringLiteral("devices loaded (") + QString::number(sessionCount(account)) + QStringLiteral(")"));

    // Device id.
    const QList<std::optional<QString>> verifyIDs = service->verifyDeviceIDs();
    const QList<std::optional<QString>> accountIDs = service->accountDeviceIDs();
    const QString hash = co_await account.deviceIDHash();
    if (gone()) {
        co_return;
    }
    run.check(hash.size() == 64 && isLowerHex(hash),
              QStringLiteral("device id is 64 lowercase hex (") + hash.left(12) + QStringLiteral("…)"));
    run.check(allEqual(verifyIDs, hash), QStringLiteral("verify sends device.id (") +
                                             QString::number(verifyIDs.size()) + QStringLiteral(" verify calls)"));
    run.check(allEqual(accountIDs, hash), QStringLiteral("GET /account sends X-GL-Device-Id (") +
                                              QString::number(accountIDs.size()) + QStringLiteral(" calls)"));
    if (noKeychain) {
        const QString deviceFile = DeviceIdentity::url(*library);
        const std::optional<QString> raw = FileDeviceIDStore(deviceFile).loadDeviceID();
        run.check(raw && DeviceIdentity::hashed(*raw) == hash,
                  QStringLiteral("the raw id lives in .cache/device-id and only its hash is sent"));
        run.check(raw && !cacheText.contains(*raw), QStringLiteral("the account cache never holds the raw device id"));
        FileDeviceIDStore again(deviceFile);
        run.check(DeviceIdentity::hashedID(again) == hash, QStringLiteral("device id is stable across reads"));
    }
    co_await shot(QStringLiteral("signed-in"));
    if (gone()) {
        co_return;
    }

    // Revoking a device.
    co_await account.revoke(QStringLiteral("s_web"));
    if (gone()) {
        co_return;
    }
    const QList<AccountSession> left = service->sessions();
    run.check(sessionCount(account) == 2 && left.size() == 2, QStringLiteral("revoke removes the device (") +
                                                                  QString::number(sessionCount(account)) +
                                                                  QStringLiteral(" left)"));
    const std::optional<AccountSnapshot> afterRevoke = account.snapshot();
    run.check(afterRevoke && std::any_of(afterRevoke->sessions.cbegin(), afterRevoke->sessions.cend(),
                                         [](const AccountSession& session) { return session.current; }),
              QStringLiteral("this Mac stays"));

    // Signing out.
    co_await account.signOut();
    if (gone()) {
        co_return;
    }
    const int logouts = service->logoutCount();
    run.check(account.state().kind() == AccountState::Kind::signedOut, QStringLiteral("signed out"));
    run.check(!sessionToken(account).has_value(), QStringLiteral("token gone"));
    run.check(!QFileInfo::exists(*cacheURL), QStringLiteral("cache gone"));
    run.check(logouts == 1, QStringLiteral("logout sent once"));
    run.check(account.email() == address, QStringLiteral("email kept for the next sign-in"));
    const QString hashAfterSignOut = co_await account.deviceIDHash();
    if (gone()) {
        co_return;
    }
    run.check(hashAfterSignOut == hash, QStringLiteral("the device id survives sign-out"));

    // Signing in again.
    account.setCode(accepted);
    co_await account.requestCode();
    if (gone()) {
        co_return;
    }
    // Requesting a code clears the field.
    account.setCode(accepted);
    co_await account.verify();
    if (gone()) {
        co_return;
    }
    const QList<std::optional<QString>> verifyIDsAgain = service->verifyDeviceIDs();
    run.check(!verifyIDsAgain.isEmpty() && verifyIDsAgain.last() == hash,
              QStringLiteral("signing in again sends the same device id"));

    // Session expired by the service.
    service->expireTokens();
    co_await account.refresh(true);
    if (gone()) {
        co_return;
    }
    run.check(account.state().kind() == AccountState::Kind::signedOut &&
                  account.error() == L10n::string(QStringLiteral("You were signed out on this Mac. Sign in again.")),
              QStringLiteral("401 signs out: '") + account.error().value_or(QStringLiteral("-")) + QStringLiteral("'"));
    run.check(!sessionToken(account).has_value() && !QFileInfo::exists(*cacheURL),
              QStringLiteral("401 clears token and cache"));

    // Signed in from disk.
    const QDateTime current = systemNow();
    const AccountSnapshot onDisk{Account{QStringLiteral("acc_selftest"), address, current.addSecs(-3'456'000)},
                                 {},
                                 current.addSecs(-1'296'000)};
    try {
        AccountCache::save(onDisk, *cacheURL);
    } catch (...) {
        // A failed write shows in the check that follows.
    }
    setSessionToken(account, service->token());
    co_await account.loadFromDisk();
    if (gone()) {
        co_return;
    }
    run.check(account.isSignedIn(), QStringLiteral("cache + token load as signed in"));
    setSessionToken(account, std::nullopt);
    AccountCache::remove(*cacheURL);
    account.clearError();
    co_await account.loadFromDisk();
    if (gone()) {
        co_return;
    }
    run.check(account.state().kind() == AccountState::Kind::signedOut, QStringLiteral("no account"));

    // Unreachable account server.
    if (server) {
        const QUrl base = AccountClient::baseURL(server);
        const QUrl productBase = AccountClient::defaultBaseURL();
        if (base.host() == productBase.host() || base == productBase) {
            run.say(QStringLiteral("skipped the --account-server check: it points at ") + base.host());
        } else {
            const auto client = std::make_shared<AccountClient>(base, ProviderSession::shared(), unreachableTimeout);
            auto asking = WorkerCall::run([client, address] {
                client->requestCode(address, QString::fromLatin1(AccountController::client), QStringLiteral("en"),
                                    std::stop_token());
            });
            std::exception_ptr error;
            try {
                co_await asking;
            } catch (...) {
                error = std::current_exception();
            }
            if (gone()) {
                co_return;
            }
            if (!error) {
                run.check(false, QStringLiteral("unreachable server should fail"));
            } else {
                const AccountFailure failure = AccountFailures::classify(error, AccountCall::requestCode);
                run.check(failure == AccountFailure::server || failure == AccountFailure::network,
                          QStringLiteral("unreachable --account-server reads as '") + AccountText::message(failure) +
                              QStringLiteral("'"));
            }
        }
    }

    // End.
    co_await finish();
}

} // namespace jg
