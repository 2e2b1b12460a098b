/*
 * Builds the microphone step for the state the flow has at construction: a fixed heading, then an
 * action block whose items depend on that state, then perhaps a sign-in note. The state is read
 * once and not observed, so a later change does not alter a step already built. Clicks go to the
 * model, which carries out the action. Widgets that the state does not call for leave their
 * pointers null, so callers of the accessors must check them.
 */
#include "JournalGlimm/Onboarding/OnboardingMicrophoneStep.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"
#include "JournalGlimm/Onboarding/OnboardingEmblem.h"
#include "JournalGlimm/Onboarding/OnboardingFlow.h"
#include "JournalGlimm/Onboarding/OnboardingView.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace jg {

using Microphone = OnboardingFlow::Microphone;

OnboardingMicrophoneStep::OnboardingMicrophoneStep(AppModel& model, OnboardingEmblem* emblem, QWidget* parent)
    : QWidget(parent), m_block(new QWidget)
{
    setObjectName(QStringLiteral("onboarding-microphone-step"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // No spacing of its own, so the gaps between the parts are exactly those added below: 2, 6 and
    // 24.
    column->setSpacing(0);
    // Adding the emblem makes it a child of this step; it is destroyed with the step unless it is
    // given another parent first.
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    column->addSpacing(titleGap);
    column->addWidget(OnboardingView::title(L10n::string(QStringLiteral("Allow the microphone"))));
    column->addSpacing(lineGap);
    column->addWidget(OnboardingView::line(
        L10n::string(QStringLiteral("Journal Glimm listens only while you record. Your Mac asks once."))));
    column->addSpacing(blockGap);
    // addItem casts the block's layout to QVBoxLayout, so this must stay one and be set before the
    // first item is added.
    auto* block = new QVBoxLayout(m_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(blockSpacing);
    column->addWidget(m_block, 0, Qt::AlignHCenter);

    switch (OnboardingFlow::shared().microphone()) {
    case Microphone::notAsked: {
        m_primary = new PrimaryCapsule(L10n::string(QStringLiteral("Allow microphone")));
        // The handler refers to the caller's model, which must therefore outlive this step.
        connect(m_primary, &QAbstractButton::clicked, this, [&model] { model.onboardingPrimary(); });
        addItem(m_primary);
        m_notNow = new LinkButton(L10n::string(QStringLiteral("Not now")), Typography::small());
        // Ends onboarding directly instead of going through onboardingPrimary as the capsule does.
        connect(m_notNow, &QAbstractButton::clicked, this, [&model] { model.finishOnboarding(); });
        addItem(m_notNow);
        break;
    }
    case Microphone::asking: {
        // No capsule is made in this state, so primary() stays null and the row is the block's
        // only item.
        m_asking = new QWidget;
        m_asking->setFixedHeight(askingRowHeight);
        auto* row = new QHBoxLayout(m_asking);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(askingRowSpacing);
        row->addWidget(new SpinnerView, 0, Qt::AlignVCenter);
        auto* waiting =
            new TokenLabel(Palette::inkSoft(), Typography::systemFont(OnboardingView::calloutSize));
        waiting->setText(L10n::string(QStringLiteral("Waiting for your answer…")));
        row->addWidget(waiting, 0, Qt::AlignVCenter);
        addItem(m_asking);
        break;
    }
    case Microphone::allowed:
        m_ready = new OnboardingConfirmation(L10n::string(QStringLiteral("The microphone is ready.")));
        addItem(m_ready);
        addStart(model);
        break;
    case Microphone::denied:
        m_denied = new TokenLabel(Palette::ink(), Typography::systemFont(OnboardingView::calloutSize));
        // The same words as the microphone row of the settings: here the
        // microphone is missing rather than refused.
        m_denied->setText(PermissionsController::microphoneDeniedState() + u'\n' +
                          PermissionsController::microphoneDeniedCaption());
        m_denied->setAlignment(Qt::AlignHCenter);
        m_denied->setWordWrap(true);
        // The fixed width decides where the wrapped text breaks, as the centred block would
        // otherwise be free to size the label itself.
        m_denied->setFixedWidth(deniedTextWidth);
        addItem(m_denied);
        // Where no program can open the sound settings, no button promises it.
        if (AppModel::canOpenMicrophoneSettings()) {
            // Comes between the text and the capsule, so blockItems has three entries with this
            // link and two without it.
            m_openSettings =
                new LinkButton(L10n::string(QStringLiteral("Open System Settings")), Typography::small());
            connect(m_openSettings, &QAbstractButton::clicked, this,
                    [&model] { model.openMicrophoneSettings(); });
            addItem(m_openSettings);
        }
        // A denied microphone does not hold the user here: the same capsule as in the allowed
        // state follows.
        addStart(model);
        break;
    }

    // The expanding spacer takes up the spare height, which keeps the content at the top and
    // pushes the note to the bottom, with at least 12 px between them.
    column->addSpacerItem(
        new QSpacerItem(0, bottomSpacerMinimum, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Both conditions are needed: someone who skipped the sign-in but has signed in since gets no
    // note.
    if (OnboardingFlow::shared().skippedSignIn() && !model.account().isSignedIn()) {
        m_note = OnboardingView::note(
            L10n::string(QStringLiteral("Your recordings wait safely until you sign in.")));
        column->addWidget(m_note);
    }
}

// Adds to the layout and to the list in one place, so blockItems keeps the order seen on screen.
// Block widgets should be added through here.
void OnboardingMicrophoneStep::addItem(QWidget* item)
{
    static_cast<QVBoxLayout*>(m_block->layout())->addWidget(item, 0, Qt::AlignHCenter);
    m_items.append(item);
}

// Shared by the allowed and denied states, each of which calls it last so that the capsule ends
// the block. It also sets m_primary, which those two branches leave to it.
void OnboardingMicrophoneStep::addStart(AppModel& model)
{
    m_primary = new PrimaryCapsule(L10n::string(QStringLiteral("Start")));
    connect(m_primary, &QAbstractButton::clicked, this, [&model] { model.onboardingPrimary(); });
    addItem(m_primary);
}

} // namespace jg
