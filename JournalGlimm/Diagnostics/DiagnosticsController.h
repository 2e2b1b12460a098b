#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

class QMenu;
class QWidget;

namespace jg {

class AccountController;
class AppSettings;
struct AppFacts;
class ModelClock;
enum class SecretKey;

// Why a diagnostics export failed, beyond file-system errors.
class DiagnosticsError final : public std::runtime_error {
public:
    enum class Kind { zipFailed, noLibrary };

    static DiagnosticsError zipFailed(const QString& message);
    static DiagnosticsError noLibrary();

    Kind kind() const { return m_kind; }
    // The user-facing sentence.
    QString description() const;

private:
    DiagnosticsError(Kind kind, QString detail);

    Kind m_kind;
    QString m_detail;
};

// Keeps the rolling log in the open library's ".cache/log" and told which
// secret values to mask, and builds the diagnostics archive: a zip of
// "info.txt", "settings.json" and the log files that support can read
// without ever seeing the journal.
class DiagnosticsController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)

public:
    // What the controller reads of the application that owns it.
    struct Host {
        // The open library's folder; none while no library is open.
        std::function<std::optional<QString>()> libraryURL;
        std::function<QWidget*()> mainWindow;
        // A value of the application's secret store.
        std::function<std::optional<QString>(SecretKey key)> secret;
        // What the summary reports of the application now.
        std::function<AppFacts()> facts;
        // Brings the permission states up to date before the summary reads
        // them; may be empty.
        std::function<void()> refreshPermissions;
    };

    // Nothing of the application is read before start().
    DiagnosticsController(Host host, const AccountController& account, const AppSettings& settings,
                          std::shared_ptr<ModelClock> clock, QObject* parent = nullptr);

    // Points the log at the library and refreshes the masked values; the
    // first call also follows application activation and reads the launch
    // hooks.
    void start();
    // The owner calls this when another library opens: once started, the
    // log follows it.
    void libraryChanged();

    bool isExporting() const { return m_isExporting; }

    // The save dialog and the whole user-facing export; does nothing while an
    // export runs or before start().
    void exportDiagnostics();

    // What an export made: the archive members' names in ascending order, or
    // the error (DiagnosticsError or JournalError) that stopped it.
    struct Outcome {
        QStringList names;
        std::exception_ptr error;
    };
    // Builds the archive at `destination`, replacing a file there only once
    // the new archive is complete; after a failure an earlier file at the
    // destination is left as it was. The error is handed back, never thrown
    // across the suspension.
    QCoro::Task<Outcome> exportTo(QString destination);
    // The user-facing sentence of an export error.
    static QString describe(const std::exception_ptr& error);

    // The values that must never reach the log or the archive.
    QStringList knownSecrets() const;

    // How the saved-archive alert's e-mail link is opened.
    void setURLOpener(std::function<void(const QUrl&)> opener) { m_openURL = std::move(opener); }
    // Stands in for the modal alerts in tests: gets the message, the
    // informative text and the buttons; returns the index chosen. With a
    // handler set, a saved archive is not shown in the file manager either.
    using AlertHandler = std::function<int(const QString&, const QString&, const QStringList&)>;
    void setAlertHandler(AlertHandler handler) { m_alert = std::move(handler); }
    // Stands in for the save dialog in tests: gets the suggested path, gives
    // the chosen one or none.
    using SaveChooser = std::function<std::optional<QString>(const QString&)>;
    void setSaveChooser(SaveChooser chooser) { m_chooseSave = std::move(chooser); }

    // "Journal Glimm diagnostics yyyy-MM-dd.zip".
    static QString defaultFileName(const QDate& date);
    // How a folder is named to the user: "your Desktop", "~/…" inside the
    // home folder, else its path.
    static QString folderDescription(const QString& folder);
    // The XDG desktop folder, else the home folder.
    static QString desktopFolder();

    // The menu of the bar that holds the "Export Diagnostics…" item.
    static QMenu* helpMenu();
    // Opens the Help menu over the main window (else at a fixed screen place).
    void popUpHelpMenu();

    // Makes the next archive fail as a broken archive writer would (tests).
    static void setArchiveFaultForTesting(bool fail);

signals:
    void isExportingChanged();

private:
    void updateLogFolder();
    QCoro::Task<> exportAndReveal(QString destination);
    void offerEmail(const QString& archive);
    void readLaunchHooks();
    int alert(const QString& message, const QString& informative, const QStringList& buttons);
    void setExporting(bool value);

    Host m_host;
    const AccountController& m_account;
    const AppSettings& m_settings;
    std::shared_ptr<ModelClock> m_clock;
    bool m_started = false;
    bool m_isExporting = false;
    std::optional<std::optional<QString>> m_observedLibrary;
    std::function<void(const QUrl&)> m_openURL;
    AlertHandler m_alert;
    SaveChooser m_chooseSave;
};

} // namespace jg
