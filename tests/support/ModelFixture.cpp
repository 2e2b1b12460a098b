/*
 * Prepares folders, preferences and settings of its own, then builds application models from them
 * with the services a test has chosen. The constructor redirects the data folder and the standard
 * preferences before a model exists. A test can then change the fixture's members, and make()
 * copies the service members into the set it hands to the model. Service members replaced after
 * make() therefore do not reach a model that is already built.
 */
#include "ModelFixture.h"

#include "JournalGlimm/Panels/HostedFloatingPanels.h"
#include "LogRecorder.h"

#include <QDir>

namespace jg::test {

// The initializer list reads the old variable before the body overwrites it.
ModelFixture::ModelFixture() : m_dataHomeBefore(qgetenv("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", folder(QStringLiteral("data")).toLocal8Bit());
    preferences =
        PreferencesStore::open(folder(QStringLiteral("config")) + QStringLiteral("/preferences.json"));
    PreferencesStore::replaceStandard(preferences);
    settings = std::make_unique<AppSettings>(preferences);
    library = folder(QStringLiteral("library"));
    settings->setLibraryPath(library);
    executableFolder = folder(QStringLiteral("bin"));
}

ModelFixture::~ModelFixture()
{
    // Comes before the members are destroyed, while the folder that holds the preferences file is
    // still there.
    preferences->flush();
    qputenv("XDG_DATA_HOME", m_dataHomeBefore);
}

QString ModelFixture::folder(const QString& name) const
{
    const QString path = QDir(m_root.path()).filePath(name);
    // mkpath() creates missing parents and accepts a folder that exists, so asking twice for a
    // name gives the same path and keeps its contents.
    QDir().mkpath(path);
    return path;
}

std::unique_ptr<AppModel> ModelFixture::make(const QStringList& arguments)
{
    AppModel::Services services;
    services.clock = clock;
    services.environment = environment;
    services.executableFolder = executableFolder;
    // A keyring set by the test wins over the fixture's own keychain. The conversion gives both
    // branches of the conditional one type; the device id store below works the same way.
    services.keychain = keyring ? keyring : std::shared_ptr<SecretStore>(keychain);
    services.deviceIDKeychain =
        deviceIDKeyring ? deviceIDKeyring : std::shared_ptr<DeviceIDStore>(deviceIDKeychain);
    services.startDetached = startDetached;
    services.openURL = openURL;
    services.recorder = recorder;
    services.speechEndpoint = speechEndpoint;
    services.chatEndpoint = chatEndpoint;
    services.drafts = drafts;
    services.exportRunner = exportRunner;
    services.hotkeyBackend = hotkeyBackend;
    services.network = network;
    services.syncEngines = syncEngines;
    services.syncTargets = syncTargets;
    services.playerBackend = playerBackend;
    services.playerProbe = playerProbe;
    services.firstLoadHold = firstLoadHold;
    auto model = std::make_unique<AppModel>(
        *settings, LaunchOptions::parse(QStringList{"journalglimm"} + arguments), services);
    // As the application does: whatever panels a test installs are the ones shown.
    model->setFloatingPanels(std::make_shared<HostedFloatingPanels>());
    return model;
}

bool ModelFixture::waitUntilLoaded(const AppModel& model)
{
    // Gives up after the ten-second default of processEventsUntil() and returns false, so the
    // caller has to check the result.
    return processEventsUntil([&] { return model.isLoaded(); });
}

} // namespace jg::test
