/*
 * Takes the onboarding sheet from a fresh start to Home, checks the notices and the Settings key
 * fields after it, and goes through the sheet once more with sign-in skipped. An account service
 * and a microphone made for the run answer in place of the real ones. OnboardingRun first records
 * the settings and stored values, then runs the steps in a fixed order, since they share flow,
 * settings and account and go on from the state the one before left. restoreAndFinish() puts the
 * recorded values and hooks back and reports how many checks passed.
 */
#include "JournalGlimm/SelfTest/OnboardingSelfTest.h"

#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/SelfTest/OnboardingSideCopy.h"
#include "JournalGlimm/SelfTest/SelfTestAccountService.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/SettingsWindow/AdvancedSettingsState.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/DeviceIDStore.h"

#include <memory>
#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace jg {

namespace {

using Step = OnboardingFlow::Step;
using Microphone = OnboardingFlow::Microphone;

const QString onboardingPrefix = QStringLiteral("self-test-onboarding: ");
// Typed as a user might: upper case, blanks around it.
const QString typedEmail = QStringLiteral("  Onboarding.Test@Example.COM ");
const QString wrongCode = QStringLiteral("407253");
const QString requestClient = QStringLiteral("mac");

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// Answers the flow's two microphone hooks: the first request is granted
// after a moment, and from then on the status reads as authorised.
struct SelfTestMicrophone {
    int asked = 0;
    bool allowed = false;
};

// The shared pointer is taken by value and so copied into the coroutine's frame, which keeps the
// counter and the flag alive through the wait. The request is counted before the wait and allowed
// after it, so a poll can see a request that has no answer yet.
QCoro::Task<bool> grant(std::shared_ptr<SelfTestMicrophone> microphone)
{
    ++microphone->asked;
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    microphone->allowed = true;
    co_return true;
}

// Without a default label a compiler can warn about a new enumerator; the last known one breaks
// out to the final return. The two functions below are built the same way.
QString microphoneName(Microphone state)
{
    switch (state) {
    case Microphone::notAsked:
        return QStringLiteral("notAsked");
    case Microphone::asking:
        return QStringLiteral("asking");
    case Microphone::allowed:
        return QStringLiteral("allowed");
    case Microphone::denied:
        break;
    }
    return QStringLiteral("denied");
}

QString stateName(const AccountState& state)
{
    switch (state.kind()) {
    case AccountState::Kind::signedOut:
        return QStringLiteral("signedOut");
    case AccountState::Kind::codeSent:
        return QStringLiteral("codeSent(") + state.codeRequest()->email + QLatin1Char(')');
    case AccountState::Kind::signedIn:
        break;
    }
    return QStringLiteral("signedIn");
}

QString noticeName(const std::optional<AccountNotice::Kind>& notice)
{
    if (!notice)
        return QStringLiteral("none");
    switch (*notice) {
    case AccountNotice::Kind::signIn:
        return QStringLiteral("signIn");
    case AccountNotice::Kind::elevenLabsKey:
        return QStringLiteral("elevenLabsKey");
    case AccountNotice::Kind::deepSeekKey:
        break;
    }
    return QStringLiteral("deepSeekKey");
}

QString companionName(const std::optional<GlimmCharacter>& companion)
{
    return companion ? GlimmCharacters::rawValue(*companion) : QStringLiteral("none");
}

// Settings and account come from the model, so they may be touched only while gone() is false. The
// flow is the application's shared one, so hooks left on it would act beyond this run.
class OnboardingRun {
public:
    OnboardingRun(AppModel& model, std::function<void()> quit)
        : m_model(&model), m_settings(model.settings()), m_account(model.account()),
          m_flow(OnboardingFlow::shared()),
          m_run({onboardingPrefix, model.clock().shared_from_this(), std::move(quit)})
    {
    }

    QCoro::Task<> run();

private:
    bool gone() const { return !m_model || m_run.isStopped(); }
    void check(bool ok, const QString& label)
    {
        if (m_run.check(ok, label))
            ++m_passed;
    }
    // The style on screen: a preview held as override wins over the stored style, so with Ink
    // stored and Paper as override this gives Paper.
    AppStyle previewed() const { return m_settings.styleOverride().value_or(m_settings.style()); }
    std::optional<AccountNotice::Kind> notice() const { return HomeNotices::account(m_model->homeContext()); }

    void takeSnapshot();
    void keepSideCopy();
    QCoro::Task<> setUp();
    void freshStart();
    QCoro::Task<> welcome();
    QCoro::Task<> signIn();
    QCoro::Task<> microphone();
    QCoro::Task<> start();
    QCoro::Task<> homeNotices();
    QCoro::Task<> settingsKeys();
    QCoro::Task<> skipPass();
    QCoro::Task<> restoreAndFinish();
    QCoro::Task<bool> pollWhile(std::function<bool()> condition, int tries);
    QCoro::Task<> shot(QString name);

    QPointer<AppModel> m_model;
    AppSettings& m_settings;
    AccountController& m_account;
    OnboardingFlow& m_flow;
    SelfTestRun m_run;
    int m_passed = 0;

    // These go back through the setters, so that the running application follows; m_stored holds
    // the persisted side.
    struct Saved {
        AppStyle style;
        DecorationLevel decoration;
        GlimmCharacter companion;
        bool companionHidden;
        bool styleChosen;
        bool useOwnKeys;
        bool onboardingDone;
        std::optional<AppStyle> styleOverride;
    };
    std::optional<Saved> m_saved;
    OnboardingSideCopy::Snapshot m_stored;
    // Path of the copy on disk; empty when it could not be written, and then there is nothing to
    // remove.
    std::optional<QString> m_sideCopy;
    OnboardingFlow::MicrophoneRequest m_savedRequest;
    OnboardingFlow::MicrophoneStatusReader m_savedStatus;
    std::shared_ptr<SelfTestAccountService> m_service;
    std::shared_ptr<SelfTestMicrophone> m_microphone;
};

QCoro::Task<> OnboardingRun::run()
{
    // Comes before the first wait, so nothing this run does can get into the snapshot.
    takeSnapshot();
    co_await m_run.pause(1.5);
    if (gone())
        co_return;
    // Later steps rely on both being there, so a run lacking one ends here with a failed check,
    // after the restore.
    if (!m_model->store() || !m_account.cacheURL()) {
        check(false, QStringLiteral("library open"));
        co_await restoreAndFinish();
        co_return;
    }
    // Must come before setUp(), which clears the session token and removes the account cache.
    keepSideCopy();
    co_await setUp();
    if (gone())
        co_return;
    freshStart();
    co_await welcome();
    if (gone())
        co_return;
    co_await signIn();
    if (gone())
        co_return;
    co_await microphone();
    if (gone())
        co_return;
    co_await start();
    if (gone())
        co_return;
    co_await homeNotices();
    if (gone())
        co_return;
    co_await settingsKeys();
    if (gone())
        co_return;
    co_await skipPass();
    if (gone())
        co_return;
    co_await restoreAndFinish();
}

void OnboardingRun::takeSnapshot()
{
    m_saved = Saved{m_settings.style(),          m_settings.decoration(),
                    m_settings.companion(),      m_settings.storedCompanionHidden(),
                    m_settings.styleChosen(),    m_settings.useOwnKeys(),
                    m_settings.onboardingDone(), m_settings.styleOverride()};
    // Taken as well as the values above, since the setters alone could not bring back a key's
    // absence or the cache file.
    m_stored = OnboardingSideCopy::take(*m_settings.defaults(), m_account.cacheURL());
    m_savedRequest = m_flow.requestMicrophone();
    m_savedStatus = m_flow.microphoneStatus();
}

// Before anything of the library changes: a run killed from here on leaves
// the copy for the next start to put back.
void OnboardingRun::keepSideCopy()
{
    // A failure is not fatal: the snapshot in memory serves a run that reaches its end, and the
    // copy is for one that does not.
    try {
        m_sideCopy = OnboardingSideCopy::write(m_stored, PrivateScratch::folder());
        m_run.say(QStringLiteral("side copy kept"));
    } catch (...) {
        m_run.say(QStringLiteral("side copy could not be kept; the restore at the end still runs"));
    }
}

// The order counts: the service and the stores are replaced first, then token and cache are
// cleared, and loadFromDisk() follows so the account takes up that emptied state. Clearing earlier
// would reach the stores that were in use before.
QCoro::Task<> OnboardingRun::setUp()
{
    m_service = std::make_shared<SelfTestAccountService>(&systemNow);
    m_account.setServiceOverride(m_service);
    // signIn() starts the check of a code itself, once for the wrong one and once for the right
    // one.
    m_account.setAutoVerify(false);
    if (!m_model->launchOptions().noKeychain) {
        // Never the user's own keyring: these stay until the process ends.
        m_account.useTokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>()));
        m_account.useDeviceIDStore(std::make_shared<InMemoryDeviceIDStore>());
        log(onboardingPrefix + QStringLiteral("no --no-keychain: using a private in-memory token store"));
    }
    try {
        m_account.tokenStore()->setSecret(std::nullopt, SecretKey::sessionToken);
    } catch (...) {
    }
    AccountCache::remove(*m_account.cacheURL());
    m_account.setEmail(QString());
    m_account.clearError();
    co_await m_account.loadFromDisk();
    if (gone())
        co_return;

    m_microphone = std::make_shared<SelfTestMicrophone>();
    const std::shared_ptr<SelfTestMicrophone> fake = m_microphone;
    // The hooks capture the shared microphone and not this object, so they stay valid even if the
    // flow still holds them when the run is gone.
    m_flow.setRequestMicrophone([fake] { return grant(fake); });
    m_flow.setMicrophoneStatus([fake] {
        return fake->allowed ? MicrophoneAccess::Status::authorized : MicrophoneAccess::Status::notDetermined;
    });
    // How long "Signed in" stays before step 3. With a hold of 2 s it is 3.2 s, so the message is
    // still up after the 0.5 s that shot() waits; without a hold it is 0.6 s, within the 1.0 s
    // that ends signIn().
    m_flow.setSignedInPause(m_run.hold() > 0 ? m_run.hold() + 1.2 : 0.6);
    if (m_run.hold() > 0)
        m_run.say(QStringLiteral("signed-in pause %1 s").arg(SelfTestRun::number(m_flow.signedInPause())));
    // Takes down a sheet that the launch may have opened, so welcome() sees the one it opens
    // itself.
    m_model->setShowingOnboarding(false);
    co_await m_run.pause(0.6);
}

void OnboardingRun::freshStart()
{
    m_settings.setStyleChosen(false);
    m_settings.setOnboardingDone(false);
    m_settings.setUseOwnKeys(false);
    // The flow is to start over when the sheet next shows; the counter is cleared below so that
    // later checks see only appearances of the style picker during this run.
    m_flow.setBegun(false);
    m_flow.setFinishedThisLaunch(false);
    m_flow.resetStylePickerAppearances();
    const std::optional<QString> root =
        m_model->store() ? std::optional(m_model->store()->rootURL()) : std::nullopt;
    log(onboardingPrefix + QStringLiteral("start library=%1 style=%2 keys elevenlabs=%3 deepseek=%4")
                               .arg(root.value_or(QStringLiteral("-")), AppStyles::rawValue(previewed()),
                                    SelfTestRun::boolean(m_model->hasElevenLabsKey()),
                                    SelfTestRun::boolean(m_model->hasDeepSeekKey())));
}

QCoro::Task<> OnboardingRun::welcome()
{
    // Both are raised on purpose: onboarding has to cover the picker, which stays pending but must
    // not appear.
    m_model->setShowingStylePicker(true);
    m_model->setShowingOnboarding(true);
    co_await m_run.pause(1.2);
    if (gone())
        co_return;
    check(m_flow.visibleSheets() > 0, QStringLiteral("the welcome sheet is showing"));
    check(m_flow.step() == Step::welcome, QStringLiteral("starts on step 1 (welcome)"));
    check(m_flow.stylePickerAppearances() == 0, QStringLiteral("the separate style picker did not appear"));
    const int sheets = m_model->visibleSheetCount();
    check(sheets == 1, QStringLiteral("one sheet on screen (%1)").arg(sheets));
    check(m_model->onboardingCoversStylePicker(),
          QStringLiteral("the style picker waits while onboarding shows"));
    check(m_flow.styleSelection() == m_model->stylePickerInitialStyle() &&
              m_flow.styleSelection() == previewed(),
          QStringLiteral("step 1 starts on %1, previewed behind")
              .arg(AppStyles::rawValue(m_flow.styleSelection())));
    co_await shot(QStringLiteral("welcome"));
    if (gone())
        co_return;

    // The override shows Paper while the stored choice stays open; styleChosen must still be false
    // until the next step confirms it.
    m_flow.setStyleSelection(AppStyle::paper);
    m_settings.setStyleOverride(AppStyle::paper);
    check(previewed() == AppStyle::paper && !m_settings.styleChosen(),
          QStringLiteral("Paper previews without saving"));
    // Confirming turns the preview into the stored style, so the override must be empty afterwards
    // and styleChosen set.
    m_model->onboardingPrimary();
    check(m_settings.style() == AppStyle::paper && !m_settings.styleOverride() && m_settings.styleChosen(),
          QStringLiteral("Continue keeps Paper"));
    const DecorationLevel decoration = m_settings.decorationOverride().value_or(m_settings.decoration());
    const std::optional<GlimmCharacter> companion = m_settings.visibleCompanion();
    check(decoration == DecorationLevel::playful && companion == GlimmCharacter::luna,
          QStringLiteral("Paper's decoration and companion applied (%1, %2)")
              .arg(DecorationLevels::rawValue(decoration), companionName(companion)));
    check(Palette::style() == AppStyle::paper, QStringLiteral("the palette resolves Paper"));
    check(!m_model->showingStylePicker(), QStringLiteral("the style picker is no longer pending"));
    check(m_flow.step() == Step::account, QStringLiteral("step 2 (account)"));
    co_await m_run.pause(0.4);
    if (gone())
        co_return;
    co_await shot(QStringLiteral("account"));
}

QCoro::Task<> OnboardingRun::signIn()
{
    m_account.setEmail(typedEmail);
    m_model->onboardingPrimary();
    co_await m_run.pause(0.6);
    if (gone())
        co_return;
    // The typed address has blanks around it and capitals; the account's code request must carry
    // it trimmed and in lower case.
    const QString expected = typedEmail.trimmed().toLower();
    const AccountState state = m_account.state();
    if (state.kind() == AccountState::Kind::codeSent)
        check(state.codeRequest()->email == expected, QStringLiteral("code sent to the normalized email"));
    else
        check(false, QStringLiteral("code sent (state %1)").arg(stateName(state)));
    const QList<SelfTestAccountService::CodeRequest> requests = m_service->requestCodes();
    check(requests.size() == 1 && requests.first().client == requestClient,
          QStringLiteral("request-code sent once by the Mac"));
    co_await shot(QStringLiteral("code"));
    if (gone())
        co_return;

    m_account.setCode(wrongCode);
    QCoro::Task<> wrong = m_model->onboardingVerify();
    co_await wrong;
    if (gone())
        co_return;
    // Looked up through the same translation, so the comparison holds in whatever language the
    // application runs.
    const QString wrongText =
        L10n::string(QStringLiteral("That code didn't work. Check the email or send a new code."));
    check(!m_account.isSignedIn() && m_account.error() == wrongText && m_flow.step() == Step::account,
          QStringLiteral("a wrong code stays on step 2 with '%1'")
              .arg(m_account.error().value_or(QStringLiteral("-"))));

    m_account.setCode(QString::fromLatin1(SelfTestAccountService::code));
    QCoro::Task<> right = m_model->onboardingVerify();
    co_await right;
    if (gone())
        co_return;
    check(m_account.isSignedIn(), QStringLiteral("signed in with the right code"));
    // Stays empty if the store throws, which then shows as a failed check instead of an exception.
    std::optional<QString> token;
    try {
        token = m_account.tokenStore()->secret(SecretKey::sessionToken);
    } catch (...) {
    }
    check(token && *token == m_service->token(), QStringLiteral("token in the secret store"));
    // The step must not have changed yet: the flow moves on after the signed-in pause.
    check(m_flow.justSignedIn() && m_flow.step() == Step::account, QStringLiteral("'Signed in' shows first"));
    co_await shot(QStringLiteral("signed-in"));
    if (gone())
        co_return;
    // Outlasts the 0.6 s signed-in pause of a run without a hold, since microphone() expects step
    // 3 straight away.
    co_await m_run.pause(1.0);
}

// A hold lets the sheet settle first, so the picture shows where it came to.
QCoro::Task<> OnboardingRun::shot(QString name)
{
    // Without a hold no picture is taken and no time passes.
    if (m_run.hold() <= 0)
        co_return;
    co_await m_run.pause(0.5);
    if (gone())
        co_return;
    co_await m_run.shot(name);
}

// Waits as long as the condition holds, in rounds of 0.05 s: 20 tries make about 1 s, 40 about 2
// s. The condition is asked before the first wait, so one already false costs no time. A run that
// is gone gives false without asking it again. The callers drop the result and go by their own
// checks.
QCoro::Task<bool> OnboardingRun::pollWhile(std::function<bool()> condition, int tries)
{
    for (int i = 0; i < tries && condition(); ++i) {
        co_await m_run.pause(0.05);
        if (gone())
            co_return false;
    }
    co_return !condition();
}

QCoro::Task<> OnboardingRun::microphone()
{
    check(m_flow.step() == Step::microphone, QStringLiteral("moves on to step 3 by itself"));
    check(m_flow.microphone() == Microphone::notAsked, QStringLiteral("microphone not asked yet"));
    co_await shot(QStringLiteral("microphone"));
    if (gone())
        co_return;
    m_model->onboardingPrimary();
    const std::function<bool()> notAsked = [this] {
        return m_flow.microphone() == Microphone::notAsked;
    };
    co_await pollWhile(notAsked, 20);
    if (gone())
        co_return;
    // Two ways to pass, since the answer takes 300 ms and the state may be past asking by the time
    // it is read.
    check(m_flow.microphone() == Microphone::asking || m_microphone->asked == 1,
          QStringLiteral("Return asks for the microphone (%1)").arg(microphoneName(m_flow.microphone())));
    const std::function<bool()> notAllowed = [this] {
        return m_flow.microphone() != Microphone::allowed;
    };
    co_await pollWhile(notAllowed, 40);
    if (gone())
        co_return;
    check(m_microphone->asked == 1 && m_flow.microphone() == Microphone::allowed,
          QStringLiteral("microphone allowed (asked %1×)").arg(m_microphone->asked));
    co_await shot(QStringLiteral("microphone-allowed"));
}

QCoro::Task<> OnboardingRun::start()
{
    const QList<Entry>& entries = m_model->entries();
    // Selects an entry so that going Home has something to clear; an empty library leaves nothing
    // selected.
    m_model->setSelectedID(entries.isEmpty() ? std::nullopt : std::optional(entries.first().id));
    m_model->onboardingPrimary();
    check(m_settings.onboardingDone(), QStringLiteral("Start sets onboardingDone"));
    check(!m_model->showingOnboarding() && !m_model->selectedID() && !m_model->showingCalendar(),
          QStringLiteral("Start closes the sheet and goes Home"));
    co_await m_run.pause(1.0);
    if (gone())
        co_return;
    const int sheets = m_model->visibleSheetCount();
    check(sheets == 0, QStringLiteral("no sheet left over (%1)").arg(sheets));
    check(m_flow.stylePickerAppearances() == 0 && !m_model->showingStylePicker(),
          QStringLiteral("the style picker never appeared"));
    check(!m_model->onboardingCoversStylePicker(), QStringLiteral("nothing waits on onboarding any more"));
    check(m_settings.style() == AppStyle::paper, QStringLiteral("Paper is still the style"));
}

QCoro::Task<> OnboardingRun::homeNotices()
{
    m_settings.setUseOwnKeys(false);
    check(!notice(), QStringLiteral("signed in, own keys off: no key or sign-in notice"));
    QCoro::Task<> signingOut = m_account.signOut();
    co_await signingOut;
    if (gone())
        co_return;
    check(!m_account.isSignedIn(), QStringLiteral("signed out"));
    const std::optional<AccountNotice::Kind> signedOut = notice();
    check(signedOut == AccountNotice::Kind::signIn,
          QStringLiteral("signed out: the sign-in notice (%1)").arg(noticeName(signedOut)));
    const QString expected = L10n::string(QStringLiteral("Sign in to turn your recordings into text."));
    const QString text = signedOut ? AccountNotice::message(*signedOut) : QStringLiteral("-");
    check(signedOut && text == expected, QStringLiteral("notice reads '%1'").arg(text));

    // Own keys take the place of the sign-in, so the notice must change although the user is still
    // signed out.
    m_settings.setUseOwnKeys(true);
    m_model->refreshKeyPresence();
    const std::optional<AccountNotice::Kind> ownKeys = notice();
    // Depends on the machine: with both keys stored no notice is due, otherwise it must be one of
    // the two key notices.
    if (m_model->hasElevenLabsKey() && m_model->hasDeepSeekKey()) {
        check(!ownKeys, QStringLiteral("own keys on with both keys: no notice"));
    } else {
        check(ownKeys == AccountNotice::Kind::elevenLabsKey || ownKeys == AccountNotice::Kind::deepSeekKey,
              QStringLiteral("own keys on without keys: the key notice (%1)").arg(noticeName(ownKeys)));
    }
    m_settings.setUseOwnKeys(false);
    check(notice() == AccountNotice::Kind::signIn,
          QStringLiteral("own keys off again: back to the sign-in notice"));
    m_model->goHome();
    co_await shot(QStringLiteral("home-signed-out"));
}

QCoro::Task<> OnboardingRun::settingsKeys()
{
    AdvancedSettingsState& advanced = m_model->advancedSettings();
    // Closed first, whatever the user left, so that the count of key fields before reveal() means
    // something.
    advanced.setExpanded(false);
    m_model->raiseSettingsOpenRequest();
    co_await m_run.pause(1.5);
    if (gone())
        co_return;
    // A guarded pointer, because the window may be destroyed during a wait; secureFieldCount()
    // then gives 0.
    QPointer<QWidget> window = AppModel::settingsWindowForTest();
    check(window, QStringLiteral("Settings opens"));
    const QStringList labels = window ? AppModel::settingsTabLabels(*window) : QStringList();
    check(labels.contains(L10n::string(QStringLiteral("General"))) &&
              !labels.contains(L10n::string(QStringLiteral("AI"))),
          QStringLiteral("no AI tab (tabs: %1)").arg(labels.join(QStringLiteral(", "))));
    check(OnboardingSelfTest::secureFieldCount(window) == 0,
          QStringLiteral("no key fields with Advanced closed"));
    advanced.reveal();
    co_await m_run.pause(0.8);
    if (gone())
        co_return;
    check(OnboardingSelfTest::secureFieldCount(window) == 0,
          QStringLiteral("Advanced open, own keys off: no key fields"));
    co_await shot(QStringLiteral("advanced-off"));
    if (gone())
        co_return;

    // The runners themselves are held, so a new one can never reuse the
    // address of the one it replaced.
    const std::shared_ptr<PipelineRunner> before = m_model->runner();
    if (!m_settings.useOwnKeys()) {
        // Does by hand what goes with the switch: the setting, then the presence of keys, then a
        // new runner, whose identity is compared below.
        m_settings.setUseOwnKeys(true);
        m_model->refreshKeyPresence();
        m_model->rebuildRunner();
    }
    co_await m_run.pause(0.8);
    if (gone())
        co_return;
    const std::shared_ptr<PipelineRunner> after = m_model->runner();
    check(m_settings.useOwnKeys(), QStringLiteral("the switch turns own keys on"));
    const int keyFields = OnboardingSelfTest::secureFieldCount(window);
    check(keyFields == 2,
          QStringLiteral("own keys on: ElevenLabs and DeepSeek key rows (%1)").arg(keyFields));
    check(before && after && before != after, QStringLiteral("turning it on rebuilds the pipeline"));
    advanced.reveal();
    co_await shot(QStringLiteral("advanced-on"));
    if (gone())
        co_return;

    if (m_settings.useOwnKeys()) {
        m_settings.setUseOwnKeys(false);
        m_model->refreshKeyPresence();
        m_model->rebuildRunner();
    }
    co_await m_run.pause(0.6);
    if (gone())
        co_return;
    check(OnboardingSelfTest::secureFieldCount(window) == 0,
          QStringLiteral("own keys off: key rows hidden again"));
    check(m_model->runner() != after, QStringLiteral("turning it off rebuilds the pipeline again"));
    if (window)
        window->close();
    co_await m_run.pause(0.4);
}

QCoro::Task<> OnboardingRun::skipPass()
{
    // Makes the second showing start from step 1 again; the style is the Paper kept in the first
    // pass.
    m_flow.setBegun(false);
    m_model->setShowingOnboarding(true);
    co_await m_run.pause(1.0);
    if (gone())
        co_return;
    check(m_flow.step() == Step::welcome && m_flow.styleSelection() == AppStyle::paper,
          QStringLiteral("shown again: starts on the chosen style"));
    m_model->onboardingPrimary();
    check(m_flow.step() == Step::account && !m_account.isSignedIn(), QStringLiteral("step 2 signed out"));
    m_model->onboardingSkipSignIn();
    check(m_flow.step() == Step::microphone && m_flow.skippedSignIn(),
          QStringLiteral("Skip for now goes to step 3"));
    // The microphone was granted in the first pass, so the status hook now reads authorised and no
    // new request is needed.
    check(m_flow.microphone() == Microphone::allowed,
          QStringLiteral("the microphone shows as allowed already"));
    co_await shot(QStringLiteral("microphone-skipped"));
    if (gone())
        co_return;
    // start() has set it already; without clearing it the check after finishing would prove
    // nothing.
    m_settings.setOnboardingDone(false);
    m_model->finishOnboarding();
    check(m_settings.onboardingDone() && !m_model->showingOnboarding(),
          QStringLiteral("finishing after a skip sets onboardingDone"));
    co_await m_run.pause(0.6);
}

// The order matters: the service and the hooks go back first, then the settings through their
// setters, then the persisted values over them, and last the account is loaded again, so that it
// follows the cache that has been put back.
QCoro::Task<> OnboardingRun::restoreAndFinish()
{
    if (m_model) {
        m_model->setShowingOnboarding(false);
        m_account.setServiceOverride(nullptr);
        m_account.setAutoVerify(true);
        m_flow.setRequestMicrophone(m_savedRequest);
        m_flow.setMicrophoneStatus(m_savedStatus);
        if (m_saved) {
            m_settings.setStyle(m_saved->style);
            m_settings.setDecoration(m_saved->decoration);
            m_settings.setCompanion(m_saved->companion);
            m_settings.setStoredCompanionHidden(m_saved->companionHidden);
            if (m_settings.companionHiddenOverride())
                m_settings.setCompanionHiddenOverride(std::nullopt);
            m_settings.setStyleChosen(m_saved->styleChosen);
            m_settings.setUseOwnKeys(m_saved->useOwnKeys);
            m_settings.setOnboardingDone(m_saved->onboardingDone);
            m_settings.setStyleOverride(m_saved->styleOverride);
        }
        // The stored values after the setters: keys the setters wrote that
        // were absent before are removed again, and the cache goes back.
        OnboardingSideCopy::apply(m_stored, *m_settings.defaults());
        QCoro::Task<> loading = m_account.loadFromDisk();
        co_await loading;
    }
    // Removed after the restore, so a run killed before this point still leaves the copy for the
    // next start.
    if (m_sideCopy)
        QFile::remove(*m_sideCopy);
    // The ok line and the ending are for a run that was not stopped.
    if (m_run.isStopped())
        co_return;
    m_run.say(QStringLiteral("ok %1 checks").arg(m_passed));
    m_run.finish();
}

} // namespace

namespace OnboardingSelfTest {

// Counts password fields at any depth that are not hidden within the window, whether or not the
// window itself is on screen. Fields inside a hidden part are left out, and a field switched to
// plain text does not count. No window gives 0, the same as a window without such fields.
int secureFieldCount(const QWidget* window)
{
    if (!window)
        return 0;
    int count = 0;
    for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->echoMode() == QLineEdit::Password && field->isVisibleTo(window))
            ++count;
    }
    return count;
}

QCoro::Task<> run(AppModel& model)
{
    return run(model, {});
}

QCoro::Task<> run(AppModel& model, std::function<void()> quit)
{
    // The scenario lives in this coroutine's frame and is awaited here, so it stays in place while
    // its steps are suspended.
    OnboardingRun scenario(model, std::move(quit));
    co_await scenario.run();
}

} // namespace OnboardingSelfTest

} // namespace jg
