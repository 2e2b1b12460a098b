#pragma once

#include "FakeClock.h"
#include "FakeSystemInputs.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorderOptions.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Sync/SyncEngineFactory.h"
#include "JournalGlimm/Sync/SyncTargetFactory.h"
#include "JournalServices/Account/DeviceIDStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace jg::test {

// Builds AppModels that touch nothing of the machine: their own preferences
// (also the process's standard ones), a library folder of their own stored
// as the chosen library, the data folder moved into the fixture, a fake
// clock, an in-memory keychain (secrets and device id), an empty environment,
// no ".env" and AI services on loopback.
class ModelFixture {
    // First, so it outlives everything kept in it.
    QTemporaryDir m_root;
    QByteArray m_dataHomeBefore;

public:
    ModelFixture();
    ~ModelFixture();

    ModelFixture(const ModelFixture&) = delete;
    ModelFixture& operator=(const ModelFixture&) = delete;

    // A folder inside the fixture, created when missing.
    QString folder(const QString& name) const;

    // The model for these arguments (the program path is added in front), with
    // the application's floating panels: they show whatever stand-ins a test
    // installs for the recording panel and the toast.
    std::unique_ptr<AppModel> make(const QStringList& arguments = {});
    // Runs the event loop until the model's library is loaded.
    static bool waitUntilLoaded(const AppModel& model);

    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<InMemorySecretStore> keychain = std::make_shared<InMemorySecretStore>();
    // A real keyring store (the private one of scripts/with-keyring) used in
    // place of `keychain` when set.
    std::shared_ptr<SecretStore> keyring;
    // The device id's keychain place.
    std::shared_ptr<InMemoryDeviceIDStore> deviceIDKeychain = std::make_shared<InMemoryDeviceIDStore>();
    // A keyring place of the device id used in place of `deviceIDKeychain` when set.
    std::shared_ptr<DeviceIDStore> deviceIDKeyring;
    QHash<QString, QString> environment;
    // Where the model looks for the development ".env" (nothing there yet).
    QString executableFolder;
    // The library the settings name as chosen.
    QString library;
    // Starts no desktop program; says none started.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached =
        [](const QString&, const QStringList&) {
            return false;
        };
    // Has no web browser: opens no page.
    std::function<bool(const QUrl& page)> openURL = [](const QUrl&) {
        return false;
    };
    // How the model's recorder records; the system's input by default.
    VoiceRecorderOptions recorder;
    // Where the AI services are reached: a closed loopback port until a test
    // puts its fakes there, so nothing ever reaches an outside host.
    QUrl speechEndpoint = QUrl(QStringLiteral("http://127.0.0.1:1/v1/speech-to-text"));
    QUrl chatEndpoint = QUrl(QStringLiteral("http://127.0.0.1:1/chat/completions"));
    // Makes the composer's draft store; the library's own when empty.
    std::function<std::shared_ptr<ComposerDrafts>(const QString& libraryRoot)> drafts;
    // Runs whole-journal exports; the journal exporter when empty.
    std::shared_ptr<JournalExportRunner> exportRunner;
    // Where the hot key is grabbed and whether the network is up: fakes the
    // test drives, never the desktop's own.
    std::shared_ptr<FakeHotkeyBackend> hotkeyBackend = std::make_shared<FakeHotkeyBackend>();
    std::shared_ptr<FakeNetworkReachability> network = std::make_shared<FakeNetworkReachability>();
    // Sync engines and targets; the real ones when empty.
    std::shared_ptr<SyncEngineFactory> syncEngines;
    std::shared_ptr<SyncTargetFactory> syncTargets;
    // The entry page's playback engine and file reader; the real ones when empty.
    std::function<std::unique_ptr<AudioPlayerBackend>()> playerBackend;
    std::function<std::optional<double>(const QString& path)> playerProbe;
    // How long the first listing waits for releaseFirstLoad(); not at all when unset.
    std::optional<std::chrono::milliseconds> firstLoadHold;
};

} // namespace jg::test
