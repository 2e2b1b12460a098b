// The managed cloud from the sync's side: the account and target ids, the
// API base, and the provider chain every cloud sync runs through.
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalCore/Sync/SyncWriteGate.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalGlimm/Sync/MonitoredCloudProvider.h"
#include "JournalGlimm/Sync/SignedInAccount.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Cloud/CloudWriteGate.h"
#include "JournalServices/Http/HTTPSend.h"

namespace jg {

namespace {

// The base a "--cloud-server" value names, or nothing when it is unusable.
// The session token and the journal key travel to this base, so plain http
// is taken only for this machine.
std::optional<QUrl> cloudServerFromOption(const std::optional<QString>& option)
{
    if (!option) {
        return std::nullopt;
    }
    const QString trimmed = option->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        log(QStringLiteral("cloud: ignoring --cloud-server (not an http or https address)"));
        return std::nullopt;
    }
    if (!HTTP::maySendSessionToken(url)) {
        log(QStringLiteral("cloud: ignoring --cloud-server (plain http is allowed only for this machine)"));
        return std::nullopt;
    }
    const QString path = url.path();
    if (path.isEmpty() || path == QLatin1String("/")) {
        url.setPath(QStringLiteral("/api/v1/cloud"));
    }
    return url;
}

} // namespace

std::optional<QString> SyncCoordinator::cloudAccountID() const
{
    return m_account.accountID();
}

std::optional<QString> SyncCoordinator::cloudTargetID() const
{
    const std::optional<QString> accountID = cloudAccountID();
    return accountID ? std::optional<QString>(SyncTargetID::cloud(*accountID)) : std::nullopt;
}

std::optional<QString> SyncCoordinator::cloudReadyTargetID() const
{
    const std::optional<QString> accountID = cloudAccountID();
    const std::shared_ptr<CloudKeyStore>& keys = m_cloud.keyStore();
    // Never waits for the keyring here: until the controller has read the
    // record, the target is not ready.
    if (!accountID || !keys->isLoaded()) {
        return std::nullopt;
    }
    const std::optional<CloudKeyRecord> record = keys->record();
    if (!record || record->accountId != *accountID) {
        return std::nullopt;
    }
    return SyncTargetID::cloud(*accountID);
}

QUrl SyncCoordinator::cloudServerURL() const
{
    if (const std::optional<QUrl>& override = m_cloud.serverOverride()) {
        return *override;
    }
    // Worked out once, so an unusable value is logged once.
    if (!m_cloudServerOption) {
        m_cloudServerOption = cloudServerFromOption(m_options.cloudServer);
    }
    return m_cloudServerOption->value_or(CloudSyncProvider::defaultBaseURL());
}

std::optional<SyncTarget> SyncCoordinator::makeCloudProvider()
{
    CloudController& cloud = m_cloud;
    const std::optional<QString> accountID = cloudAccountID();
    const std::shared_ptr<CloudKeyStore> keys = cloud.keyStore();
    if (!accountID || !keys->isLoaded()) {
        return std::nullopt;
    }
    const std::optional<CloudKeyRecord> record = keys->record();
    if (!record || record->accountId != *accountID || cloud.holdsSyncForStateReset()) {
        return std::nullopt;
    }

    // The key source is pinned to the chain's account like the token source:
    // a run begun for one account never seals with, or writes for, another.
    EncryptingSyncProvider::KeySource journalKey = [keys, signedIn = cloud.signedInAccount(),
                                                    accountID = *accountID] {
        const std::optional<CloudKeyRecord> current = keys->record();
        if (!signedIn->is(accountID) || (current && current->accountId != accountID)) {
            throw JournalError::plan(PlanBlock::signedOut);
        }
        const QByteArray bytes = current ? current->keyBytes() : QByteArray();
        if (bytes.size() != 32) {
            throw JournalError::sync(QStringLiteral("No journal key on this Mac yet"));
        }
        return EncryptingSyncProvider::JournalKey{bytes, current->keyVersion};
    };
    auto encrypting = std::make_shared<EncryptingSyncProvider>(cloud.makeClient(*accountID), 1, journalKey);
    auto monitored = std::make_shared<MonitoredCloudProvider>(std::move(encrypting), cloud.monitor());
    // The gate keeps this state for the whole run.
    const bool confirmed = cloud.keyConfirmed();
    if (!confirmed) {
        cloud.setWritesHeldForKey(true);
    }
    return SyncTarget{CloudWriteGate::wrap(std::move(monitored), std::make_shared<SyncWriteGate>(confirmed)),
                      SyncTargetID::cloud(*accountID)};
}

} // namespace jg
