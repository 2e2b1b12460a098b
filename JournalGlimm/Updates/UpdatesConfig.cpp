/*
 * Gathers what the build was compiled with and turns it into the updater's configuration. The
 * macros become an identity, a version and a decoded key, and the two settings become callbacks
 * that go to the standard preferences whenever the updater calls them.
 */
#include "JournalGlimm/Updates/UpdatesConfig.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#ifndef JG_OFFICIAL_BUILD_ID
#define JG_OFFICIAL_BUILD_ID ""
#endif
#ifndef JG_UPDATE_PUBLIC_KEY
#define JG_UPDATE_PUBLIC_KEY ""
#endif
#ifndef JG_APP_VERSION
#define JG_APP_VERSION "0"
#endif

namespace jg::UpdatesConfig {

namespace {
const QString automaticKey = QStringLiteral("AutomaticallyChecksForUpdates");
const QString lastCheckKey = QStringLiteral("LastUpdateCheckDate");
} // namespace

std::optional<QString> signingTeamID()
{
    const QString identity = QStringLiteral(JG_OFFICIAL_BUILD_ID);
    // Both are needed: an identity without a 32-byte key counts as no official build.
    if (identity.isEmpty() || publicKey().size() != 32) {
        return std::nullopt;
    }
    return identity;
}

QUrl feedURL()
{
    return QUrl(QStringLiteral("https://journalglimm.app/updates/appcast.xml"));
}

QString downloadPage()
{
    return QStringLiteral("journalglimm.app/download");
}

QString publicKeyText()
{
    return QStringLiteral(JG_UPDATE_PUBLIC_KEY);
}

QByteArray publicKey()
{
    // fromBase64 skips characters outside its alphabet instead of failing, so only the length of
    // the result tells a usable key: 43 characters and one "=" give 32 bytes.
    return QByteArray::fromBase64(QByteArrayLiteral(JG_UPDATE_PUBLIC_KEY));
}

UpdaterConfiguration updaterConfiguration()
{
    UpdaterConfiguration configuration;
    configuration.feedURL = feedURL();
    configuration.publicKey = publicKey();
    configuration.currentVersion = QStringLiteral(JG_APP_VERSION);
    configuration.checkInterval = std::chrono::seconds(checkIntervalSeconds);
    configuration.settings.readAutomaticallyChecks = [] {
        // The default stands in only for an absent setting; a stored false stays false.
        return PreferencesStore::standard()->boolean(automaticKey).value_or(automaticallyChecksByDefault);
    };
    configuration.settings.writeAutomaticallyChecks = [](bool on) {
        PreferencesStore::standard()->setBool(automaticKey, on);
    };
    configuration.settings.readLastCheckDate = [] {
        return PreferencesStore::standard()->date(lastCheckKey);
    };
    configuration.settings.writeLastCheckDate = [](const QDateTime& date) {
        PreferencesStore::standard()->setDate(lastCheckKey, date);
    };
    return configuration;
}

} // namespace jg::UpdatesConfig
