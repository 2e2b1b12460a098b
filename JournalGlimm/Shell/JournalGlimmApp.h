#pragma once

#include "JournalGlimm/Shell/AppCommands.h"
#include "Platform/SingleInstance/SingleInstance.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QStringList>
#include <variant>

namespace jg {

class AppDelegate;
class AppModel;
class AppSettings;
class MainWindow;
class SettingsView;
class SystemLook;
class TrayMenu;

// The application once the start-up guards ran and the application object
// exists: one process per preferences domain, the settings, the launch
// options, the one model and the main window. Lives as long as the process.
class JournalGlimmApp final : public QObject {
    Q_OBJECT

public:
    // `arguments`: the process arguments as taken before the application
    // object removed its own options.
    explicit JournalGlimmApp(QStringList arguments, QObject* parent = nullptr);
    ~JournalGlimmApp() override;

    // The names the desktop knows the application by: "JournalGlimm" for
    // its files and services, "Journal Glimm" wherever a window manager
    // shows a name (an untitled dialog reads it, titled windows end in it),
    // and the desktop file that gives its icon. Once the application object
    // exists.
    static void nameApplication();
    // The widgets' style (DeferredIconStyle); before any widget is made.
    static void installStyle();

    // Hands the arguments to an instance that already runs, or builds the
    // model and shows the main window. Returns the exit status when this
    // process should end at once; nothing when it runs.
    std::optional<int> start();

    AppModel* model() const { return m_model.get(); }
    MainWindow* mainWindow() const { return m_window.get(); }
    SystemLook* systemLook() const { return m_look.get(); }
    AppDelegate* delegate() const { return m_delegate.get(); }
    // The tray icon and its menu.
    TrayMenu* trayMenu() const { return m_tray.get(); }

    // The arguments as the log shows them: the program left out, and typed
    // entry text and links, which carry journal text, masked.
    static QString describe(const QStringList& arguments);

    // Puts the rows other areas own (lock, Journal This, permissions) into
    // the General settings tab, for every settings window made from now on.
    static void contributeSettingsRows();

    // Keeps the look on the model's preferred colour scheme and the
    // application palette on the style in force.
    static void followLook(SystemLook& look, const AppModel& model, const AppSettings& settings);

    // What a later launch tells its user when the running instance did not
    // answer: nothing of `kind` was delivered.
    static QString handOffFailure(SingleInstance::Kind kind);
    // What it says when no process answered, yet another holds the library.
    static QString libraryHeldFailure(SingleInstance::Kind kind);

    // Shows the main window; one that was closed is replaced by a new one,
    // which starts afresh.
    void openMainWindow();
    // Shows the one settings window, made on the first call.
    void openSettingsWindow();
    SettingsView* settingsWindow() const { return m_settingsWindow.get(); }

private:
    // The real path of the library this run opens.
    QString libraryFolder() const;
    void handleLaunch(const QStringList& arguments);
    void handleLinks(const QStringList& arguments);
    // The text or files this launch hands over ("--journal-this-text",
    // "--journal-this-recording"), after the refusals a sender applies
    // itself; an exit status when it was refused.
    std::variant<SingleInstance::Message, int> launchMessage() const;
    void handleText(const QString& text);
    void handleFiles(const QStringList& files);
    void settleWhenDone(const QString& receipt);
    void settleIfIdle();
    AppCommands::Targets commandTargets(MainWindow& window);
    void requestQuit();

    QStringList m_arguments;
    std::unique_ptr<SingleInstance> m_instance;
    // Receipts of messages from other launches whose work has not run yet.
    QStringList m_unsettled;
    std::unique_ptr<SystemLook> m_look;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SettingsView> m_settingsWindow;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<TrayMenu> m_tray;
};

} // namespace jg
