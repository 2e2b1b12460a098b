#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace jg {

class AppSettings;
struct AppFacts;
class PreferencesStore;

// The facts about this machine that the diagnostics summary reports. Read
// from the system by `current()`; tests give fixed ones.
struct SystemFacts {
    QString productName;   // "Debian GNU/Linux 12 (bookworm)"
    QString kernelRelease; // "6.1.0-18-amd64"
    QString machineModel;  // DMI product name, or "unknown"
    QString architecture;  // uname machine, or "?"
    qint64 memoryBytes = 0;
    QString localeName;
    QStringList preferredLanguages;
    QString bundle; // the desktop file name, or "none (development build)"
    // Whether the desktop's notification service can be reached.
    bool notificationsPresent = false;

    // "<product> (kernel <release>)": the System line of the summary and of
    // the support e-mail.
    QString system() const;

    static SystemFacts current();
};

// The two documents of the diagnostics archive: "info.txt", a summary of the
// application's state made only of settings, counts and states, and
// "settings.json", the preferences in use, sanitised. Neither ever holds
// entry text, titles, keys, tokens or e-mail addresses.
namespace DiagnosticsText {

// "info.txt" for the application's state and settings, passed through
// redaction with `secrets` and the home folder. `diskBytes` is the library's
// size on disk (diskSize()).
QString infoText(const AppFacts& app, const AppSettings& settings, const QStringList& secrets,
                 const SystemFacts& facts, const QDateTime& now, qint64 diskBytes, const QString& homePath);

// "settings.json": the store's content sanitised, pretty-printed with sorted
// keys and one line feed; "{}\n" when it cannot be written as JSON.
QByteArray settingsJSON(const PreferencesStore& store, const QStringList& secrets, const QString& homePath);

// The space the regular files under `folder` take on disk (allocated
// blocks × 512), hidden ones included; 0 when it cannot be read.
qint64 diskSize(const QString& folder);

} // namespace DiagnosticsText

} // namespace jg
