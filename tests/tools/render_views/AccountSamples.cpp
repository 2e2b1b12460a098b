// The account pane on a real model and controller, in its three states:
// signed out, a code sent, and signed in with three devices; and a code step
// showing the controller's error. Nothing reaches
// a network: the code is "sent" by a service inside the process, and the
// signed-in state comes from the library's account cache.
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountSettingsView.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountService.h"
#include "RenderedViews.h"
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

namespace jg::render {

namespace {

const QString sampleAddress = QStringLiteral("ana.wijaya@example.com");

// Sends every code and refuses everything else.
class SampleAccountService final : public AccountService {
public:
    // Returning without an exception is what counts as a code sent.
    void requestCode(const QString&, const QString&, const QString&, std::stop_token) override {}
    AccountVerification verify(const QString&, const QString&, const DeviceInfo&, std::stop_token) override
    {
        // The code-error state relies on this throw: it is the error the controller has to show
        // after verify().
        throw JournalError::network(QStringLiteral("sample"));
    }
    using AccountService::account;
    AccountDetails account(const QString&, std::stop_token) override
    {
        throw JournalError::network(QStringLiteral("sample"));
    }
    void logout(const QString&, std::stop_token) override {}
    void revokeSession(const QString&, const QString&, std::stop_token) override {}
};

AccountSession device(const QString& id, const QString& name, const QString& platform, const QString& version,
                      std::optional<QDateTime> lastSeenAt, bool current = false)
{
    return AccountSession{id, DeviceInfo{name, platform, version, std::nullopt}, lastSeenAt, current};
}

// A page that owns the model its pane is drawn from.
class AccountSample : public QWidget {
public:
    // Sets up the stored state first, then the model, then the controller's steps, and builds the
    // pane last. A state that matches none of the names compared here gets no extra step, which is
    // how signed-out is made.
    explicit AccountSample(const RenderContext& context)
    {
        const QString state = context.options.value(QStringLiteral("state"));
        // Times below are offsets from this fixed moment, so a device seen 40 seconds ago looks
        // the same in each run.
        fixture.clock = std::make_shared<test::FakeClock>(context.now);
        if (state == QLatin1String("signed-in")) {
            const QDateTime now = context.now;
            // The three devices cover different rows: one with no last-seen time and no version,
            // one seen three hours ago, and the current one. The snapshot itself is dated 25
            // minutes back.
            const AccountSnapshot snapshot{
                {QStringLiteral("acc-1"), sampleAddress, now.addDays(-90)},
                {device(QStringLiteral("web"), QStringLiteral("Firefox"), QStringLiteral("web"), QString(),
                        std::nullopt),
                 device(QStringLiteral("phone"), QStringLiteral("Ana's phone"), QStringLiteral("telegram"),
                        QStringLiteral("2.3"), now.addSecs(-3 * 3600)),
                 device(QStringLiteral("this"), QStringLiteral("studio"), QStringLiteral("macOS"),
                        QStringLiteral("1.4.0"), now.addSecs(-40), true)},
                now.addSecs(-25 * 60)};
            const QString cache = AccountCache::url(fixture.library);
            QDir().mkpath(QFileInfo(cache).path());
            AccountCache::save(snapshot, cache);
            // Token and snapshot are both in place before the model is made, and so before start()
            // can look for them.
            fixture.keychain->setSecret(QStringLiteral("sample-token"), SecretKey::sessionToken);
        }
        model = fixture.make({QStringLiteral("--self-test-account")});
        test::ModelFixture::waitUntilLoaded(*model);
        AccountController& account = model->account();
        // The lambda shares ownership of the clock, so the advance below also moves the
        // controller's time.
        account.setNow([clock = fixture.clock] { return clock->now(); });
        account.start();
        // Must come before requestCode(), or the request would not go to the sample service.
        account.setServiceOverride(std::make_shared<SampleAccountService>());
        // The error state passes through the sent one: it needs the address and the requested code
        // before it can verify.
        if (state == QLatin1String("code-sent") || state == QLatin1String("code-error")) {
            account.setEmail(sampleAddress);
            AwaitTask::result(account.requestCode());
            // The request has finished by now, so the pane is drawn exactly 12 seconds after the
            // code was sent.
            fixture.clock->advance(12);
        }
        if (state == QLatin1String("code-error")) {
            // The sample service cannot be reached: the error pill shows.
            account.setCode(QStringLiteral("123456"));
            AwaitTask::result(account.verify());
        }
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* pane = new AccountSettingsView(model->account(), model->cloud());
        column->addWidget(pane);
        // The sign-in may land only once events run; without this wait the pane could be pictured
        // signed out.
        if (state == QLatin1String("signed-in")) {
            test::processEventsUntil([&] { return account.isSignedIn(); });
        }
        QCoreApplication::processEvents();
    }

    // Declared before the model so that it is destroyed after it: the model is made from the
    // fixture's parts.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

std::unique_ptr<QWidget> makeAccountSample(const RenderContext& context)
{
    return std::make_unique<AccountSample>(context);
}

// These names must match the texts the AccountSample constructor compares. A name added only here
// would be drawn as signed out.
QList<RenderVariant> accountVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("account"),
                            {QStringLiteral("signed-out"), QStringLiteral("code-sent"),
                             QStringLiteral("code-error"), QStringLiteral("signed-in")},
                            given);
}

} // namespace jg::render
