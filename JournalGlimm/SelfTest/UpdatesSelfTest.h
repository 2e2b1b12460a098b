#pragma once

#include "JournalGlimm/Updates/UpdatesConfig.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace jg {

class AppModel;
class UpdatesController;

// "--self-test-updates": checks the build's update constants, that Ed25519
// signatures can be verified, the rule that a development build leaves the
// updater off, and, when the updater is started (an official build, or
// "--updates-force"), the values it runs with. Every check it could make is
// refused by the gate, so nothing is fetched. Changes no file or setting.
namespace UpdatesSelfTest {

// The build-time update constants, each under the name the build gives it.
struct BuildConstants {
    std::optional<QString> feedURL;
    // Base64 text as configured.
    std::optional<QString> publicKey;
    QVariant automaticallyChecks;
    QVariant checkInterval;
    QVariant automaticallyDownloads;
};

// The constants of this build, read through UpdatesConfig.
BuildConstants buildConstants();

struct ConfigurationCheck {
    bool ok = false;
    QString label;
    // A placeholder key is no check but one failure with its own line: this
    // text is logged after "FAIL ", and the label goes into the summary.
    std::optional<QString> failureLine;
};

// The checks of the constants, in order: feed, key, automatic checks,
// interval, automatic downloads.
QList<ConfigurationCheck> configurationChecks(const BuildConstants& constants);

// Whether a known Ed25519 signature verifies with this build's crypto.
bool ed25519Available();

struct Options {
    // The process arguments; QCoreApplication::arguments() when absent.
    std::optional<QStringList> arguments;
    // Asks the application to end; the harness's own quit when empty.
    std::function<void()> quit;
    BuildConstants constants = buildConstants();
    // The build's identity and the feed a started updater must read.
    std::optional<QString> signingTeamID = UpdatesConfig::signingTeamID();
    QUrl feedURL = UpdatesConfig::feedURL();
};

QCoro::Task<> run(AppModel& model);
QCoro::Task<> run(UpdatesController& updates, Options options);

} // namespace UpdatesSelfTest

} // namespace jg
