// The onboarding sheet on a real model: the welcome step with each look of
// the picker previewed (its emblem and glow) and the two later steps, in each
// style and appearance; and
// the sheet's controls side by side: the primary capsule ready, busy and
// disabled, the step dots on each step, the emblem in both forms.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingEmblem.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Onboarding/StepDots.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "RenderedViews.h"
#include "support/FakeAccountService.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace jg::render {

namespace {

// The welcome step with each look picked, the account step signed out
// (with and without an error), with a code sent, signed in, and the
// microphone step in each of its states.
const QStringList onboardingStates = {QStringLiteral("paper"),
                                      QStringLiteral("ink"),
                                      QStringLiteral("midnight"),
                                      QStringLiteral("account"),
                                      QStringLiteral("account-error"),
                                      QStringLiteral("account-code"),
                                      QStringLiteral("account-signed-in"),
                                      QStringLiteral("microphone"),
                                      QStringLiteral("microphone-asking"),
                                      QStringLiteral("microphone-allowed"),
                                      QStringLiteral("microphone-denied")};

OnboardingFlow::Microphone microphoneOf(const QString& state)
{
    if (state == QLatin1String("microphone-asking")) {
        return OnboardingFlow::Microphone::asking;
    }
    if (state == QLatin1String("microphone-allowed")) {
        return OnboardingFlow::Microphone::allowed;
    }
    if (state == QLatin1String("microphone-denied")) {
        return OnboardingFlow::Microphone::denied;
    }
    return OnboardingFlow::Microphone::notAsked;
}

// Brings the account to what `state` shows through the fake service.
void prepareAccount(AccountController& account, const QString& state, test::FakeClock& clock)
{
    const auto settle = [&account] {
        test::processEventsUntil([&account] { return !account.isWorking(); });
    };
    if (state == QLatin1String("account-error")) {
        account.setEmail(QStringLiteral("not an address"));
        account.requestCode();
        return;
    }
    if (state == QLatin1String("account-code") || state == QLatin1String("account-signed-in") ||
        state == QLatin1String("microphone")) {
        account.setEmail(QStringLiteral("ana@example.com"));
        account.requestCode();
        settle();
        clock.advance(12.2);
    }
    if (state == QLatin1String("account-code")) {
        account.setCode(QStringLiteral("424"));
    }
    if (state == QLatin1String("account-signed-in")) {
        account.setCode(test::FakeAccountService::signInCode());
        account.verify();
        settle();
    }
}

// A page that owns the model the sheet's content is drawn from.
class WelcomeSample : public QWidget {
public:
    explicit WelcomeSample(const RenderContext& context)
    {
        m_fixture.settings->adopt(context.style);
        m_model = m_fixture.make({QStringLiteral("--account-server"), m_accounts.baseURL().toString()});
        // Begun already, on the picked look: the sheet only draws it.
        OnboardingFlow& flow = OnboardingFlow::shared();
        flow.setBegun(true);
        const QString state = context.options.value(QStringLiteral("state"));
        // No window starts the model here; the account starts on its own so the
        // "--account-server" override reaches the fake service.
        m_model->account().setNow([clock = m_fixture.clock] { return clock->now(); });
        m_model->account().start();
        prepareAccount(m_model->account(), state, *m_fixture.clock);
        flow.setStep(state.startsWith(QLatin1String("account"))      ? OnboardingFlow::Step::account
                     : state.startsWith(QLatin1String("microphone")) ? OnboardingFlow::Step::microphone
                                                                     : OnboardingFlow::Step::welcome);
        flow.setMicrophone(microphoneOf(state));
        flow.setSkippedSignIn(state == QLatin1String("microphone-asking") ||
                              state == QLatin1String("microphone-denied"));
        flow.setStyleSelection(AppStyles::fromRawValue(state).value_or(context.style));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OnboardingView(*m_model));
        QCoreApplication::processEvents();
    }

    // The view goes before the model it reads.
    ~WelcomeSample() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    test::FakeAccountService m_accounts;
    test::ModelFixture m_fixture;
    std::unique_ptr<AppModel> m_model;
};

class ControlsSample : public QWidget {
public:
    explicit ControlsSample(const RenderContext& context)
    {
        // The companions stand at one moment, the same in every render.
        const auto clock = std::make_shared<test::FakeClock>(context.now);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(20);

        auto* capsules = new QHBoxLayout;
        capsules->setSpacing(16);
        auto* ready = new PrimaryCapsule(QStringLiteral("Continue"));
        auto* busy = new PrimaryCapsule(QStringLiteral("Send code"));
        busy->setBusy(true);
        auto* disabled = new PrimaryCapsule(QStringLiteral("Sign in"));
        disabled->setDisabledState(true);
        for (PrimaryCapsule* capsule : {ready, busy, disabled}) {
            capsules->addWidget(capsule);
        }
        capsules->addStretch(1);
        column->addLayout(capsules);

        auto* dots = new QHBoxLayout;
        dots->setSpacing(32);
        for (int current = 0; current < OnboardingFlow::stepCount; ++current) {
            dots->addWidget(new StepDots(current, OnboardingFlow::stepCount));
        }
        dots->addStretch(1);
        column->addLayout(dots);

        auto* emblems = new QHBoxLayout;
        emblems->setSpacing(16);
        const QString sparkles = QStringLiteral("sparkles");
        emblems->addWidget(
            new OnboardingEmblem({GlimmCharacter::luna, DecorationLevel::playful, sparkles, true}, clock));
        emblems->addWidget(
            new OnboardingEmblem({GlimmCharacter::pip, DecorationLevel::calm, sparkles, false}, clock));
        emblems->addWidget(
            new OnboardingEmblem({std::nullopt, DecorationLevel::calm, sparkles, false}, clock));
        emblems->addWidget(new OnboardingEmblem(
            {GlimmCharacter::pip, DecorationLevel::minimal, QStringLiteral("mic.fill"), false}));
        emblems->addStretch(1);
        column->addLayout(emblems);
        column->addStretch(1);
    }
};

} // namespace

std::unique_ptr<QWidget> makeOnboardingWelcomeSample(const RenderContext& context)
{
    return std::make_unique<WelcomeSample>(context);
}

QList<RenderVariant> onboardingWelcomeVariants(const RenderOptions& given)
{
    return variantsPerState(QStringLiteral("onboarding-welcome"), onboardingStates, given);
}

std::unique_ptr<QWidget> makeOnboardingControlsSample(const RenderContext& context)
{
    return std::make_unique<ControlsSample>(context);
}

} // namespace jg::render
