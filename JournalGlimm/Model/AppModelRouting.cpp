// Which way AI work goes, and the clients for it.
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Account/AIRouting.h"
#include "JournalGlimm/Account/AIRoutingObserver.h"
#include "JournalGlimm/Account/BlockedAI.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalServices/Http/AIMode.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekAssistant.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"

#include <QDir>
#include <QFileInfo>

namespace jg {

// The key flags stand for the secret store here: they are what the model
// keeps in step with it, and reading the keychain itself would hold up the
// window.
AIMode AppModel::aiMode() const
{
    return AIMode::decide(m_settings.useOwnKeys(), m_hasElevenLabsKey || m_hasDeepSeekKey,
                          m_account->isManagedAIActive());
}

std::shared_ptr<Transcriber> AppModel::makeTranscriber()
{
    const AIMode mode = aiMode();
    attachRoutingObserver(mode);
    switch (mode.kind()) {
    case AIMode::Kind::ownKeys:
        return std::make_shared<ElevenLabsTranscriber>(m_secrets, ProviderSession::shared(),
                                                       m_speechEndpoint);
    case AIMode::Kind::managed:
        return std::make_shared<ElevenLabsTranscriber>(proxyAuth(), ProviderSession::shared(),
                                                       m_speechEndpoint, audioDurationLookup());
    case AIMode::Kind::none:
        break;
    }
    return std::make_shared<BlockedAI>(*mode.block());
}

void AppModel::attachRoutingObserver(const AIMode& builtMode)
{
    if (m_routingObserver) {
        m_routingObserver->setBuiltMode(builtMode);
        return;
    }
    m_routingObserver = new AIRoutingObserver(
        {.aiMode = [this] { return aiMode(); },
         .rebuildRunner = [this] { rebuildRunner(); },
         .entriesWaitingForAccount =
             [this](bool includeMissingKeys) { return entriesWaitingForAccount(includeMissingKeys); },
         .entry = [this](const QString& id) { return entry(id); },
         .process =
             [this](const QString& id) {
                 process(id);
             }},
        m_clock, builtMode, this);
    // The two key flags stand in for the secret store, which cannot be
    // watched; the model keeps them in step with it.
    connect(m_account, &AccountController::stateChanged, m_routingObserver,
            &AIRoutingObserver::scheduleInputsChanged);
    connect(&m_settings, &AppSettings::useOwnKeysChanged, m_routingObserver,
            &AIRoutingObserver::scheduleInputsChanged);
    connect(this, &AppModel::hasElevenLabsKeyChanged, m_routingObserver,
            &AIRoutingObserver::scheduleInputsChanged);
    connect(this, &AppModel::hasDeepSeekKeyChanged, m_routingObserver,
            &AIRoutingObserver::scheduleInputsChanged);
}

std::shared_ptr<TextRefiner> AppModel::makeRefiner()
{
    const AIMode mode = aiMode();
    switch (mode.kind()) {
    case AIMode::Kind::ownKeys:
        return std::make_shared<DeepSeekRefiner>(ProviderAuth::ownKey(m_secrets), ProviderSession::shared(),
                                                 m_chatEndpoint);
    case AIMode::Kind::managed:
        return std::make_shared<DeepSeekRefiner>(proxyAuth(), ProviderSession::shared(), m_chatEndpoint);
    case AIMode::Kind::none:
        break;
    }
    return std::make_shared<BlockedAI>(*mode.block());
}

std::shared_ptr<JournalAssistant> AppModel::makeAssistant()
{
    const AIMode mode = aiMode();
    // Reflections are stamped by the model's clock, so a moved clock moves them too.
    auto now = [clock = m_clock] {
        return clock->now();
    };
    const QString model = QString::fromLatin1(DeepSeekRefiner::defaultModel);
    switch (mode.kind()) {
    case AIMode::Kind::ownKeys:
        return std::make_shared<DeepSeekAssistant>(ProviderAuth::ownKey(m_secrets), QStringLiteral("mac"),
                                                   ProviderSession::shared(), m_chatEndpoint, model, now);
    case AIMode::Kind::managed:
        return std::make_shared<DeepSeekAssistant>(proxyAuth(), QStringLiteral("mac"),
                                                   ProviderSession::shared(), m_chatEndpoint, model, now);
    case AIMode::Kind::none:
        break;
    }
    return std::make_shared<BlockedAI>(*mode.block());
}

// The token is asked of the account's token store at every request, so a
// client built before a sign-in or sign-out follows it.
ProviderAuth AppModel::proxyAuth() const
{
    return ProviderAuth::proxy(
        [tokens = m_account->tokenStore()] { return tokens->secret(SecretKey::sessionToken); },
        AIRouting::proxyBase(m_launchOptions.aiProxy));
}

// The proxy meters by the declared length. An entry's own folder names the
// entry, whose stored duration is cheaper and surer than reading the file.
std::function<std::optional<double>(const QString&)> AppModel::audioDurationLookup() const
{
    return [store = m_store](const QString& audioURL) -> std::optional<double> {
        const QString folder = QFileInfo(audioURL).dir().dirName();
        if (store && EntryID::isValid(folder)) {
            try {
                const Entry entry = store->load(folder);
                if (entry.duration > 0) {
                    return entry.duration;
                }
            } catch (...) {
                // The file's own length serves.
            }
        }
        return AudioExport::duration(audioURL);
    };
}

void AppModel::openPlanFix(PlanBlock block)
{
    if (block == PlanBlock::signedOut) {
        m_account->openSettings();
        return;
    }
    // A quiet refresh first ends a session the service reports as expired,
    // so the pane opens on the sign-in step.
    [](QPointer<AppModel> self) -> QCoro::Task<> {
        co_await self->m_account->refresh(true);
        if (self) {
            self->m_account->openSettings();
        }
    }(this);
}

QStringList AppModel::entriesWaitingForAccount(bool includeMissingKeys) const
{
    const QString speechKey = SecretKeys::rawValue(SecretKey::elevenLabsAPIKey);
    const QString chatKey = SecretKeys::rawValue(SecretKey::deepSeekAPIKey);
    QStringList ids;
    for (const Entry& entry : entries()) {
        if (entry.deleted) {
            continue;
        }
        const PipelineState& state = entry.pipeline;
        const QString error = state.lastError.value_or(QString());
        const bool missingKey = includeMissingKeys && state.stage == PipelineStage::failed &&
                                (error.contains(speechKey) || error.contains(chatKey));
        if (state.planBlock() || missingKey) {
            ids.append(entry.id);
        }
    }
    return ids;
}

} // namespace jg
