#pragma once

#include "JournalGlimm/Updates/UpdaterGate.h"
#include "Platform/Updates/Updater.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace jg {

class AppModel;

// Software updates: decides once, at start, whether this process runs the
// updater (an official build, or --updates-force; never a
// --self-test-updates run, whose self-test starts it with every check
// refused), mirrors the updater's state for the menu and checks on request.
// Everything runs on the GUI thread. Each property signals only when its
// value really changes.
//
// The menu's "Check for Updates…" is enabled while canCheckForUpdates() is
// true (canCheckForUpdatesChanged) and calls checkForUpdates().
class UpdatesController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks NOTIFY automaticallyChecksChanged)
    Q_PROPERTY(QDateTime lastCheckDate READ lastCheckDateValue NOTIFY lastCheckDateChanged)
    Q_PROPERTY(QString teamID READ teamIDValue NOTIFY teamIDChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString startError READ startErrorValue NOTIFY startErrorChanged)

public:
    // What the controller reads of the process and the build; tests replace it.
    struct Environment {
        // The raw process arguments; absent: QCoreApplication::arguments().
        std::optional<QStringList> arguments;
        std::function<std::optional<QString>()> signingTeamID;
        std::function<UpdaterConfiguration()> configuration;
        // Whether the updater's dialogs are shown.
        bool presents = true;
    };

    explicit UpdatesController(QObject* parent = nullptr);
    ~UpdatesController() override;

    void setEnvironment(Environment environment);

    // Makes what the user sees of a running updater (its offers and the
    // outcomes of checks); lives as long as the updater. The application
    // sets it; without one the updater runs unseen.
    using PromptFactory = std::function<std::unique_ptr<QObject>(Updater& updater)>;
    void setPromptFactory(PromptFactory makePrompt) { m_makePrompt = std::move(makePrompt); }

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    std::optional<QDateTime> lastCheckDate() const { return m_lastCheckDate; }
    std::optional<QString> teamID() const { return m_teamID; }
    bool isRunning() const { return m_isRunning; }
    std::optional<QString> startError() const { return m_startError; }

    // The updater, once one was made.
    Updater* updater() const { return m_updater.get(); }
    const UpdaterGate& gate() const { return m_gate; }

    // Runs once per process; the model is not used.
    void start(AppModel* model);
    // Sets the gate's blocking and starts the updater unless it runs;
    // returns isRunning().
    bool startUpdater(bool blockChecks);
    // A check on the user's request; nothing when no check can run now.
    void checkForUpdates();
    // Writes the updater's automatic-check setting (while it runs).
    void setAutomaticallyChecks(bool on);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksChanged(bool on);
    void lastCheckDateChanged();
    void teamIDChanged();
    void isRunningChanged(bool running);
    void startErrorChanged();

private:
    void refresh();
    QDateTime lastCheckDateValue() const { return m_lastCheckDate.value_or(QDateTime()); }
    QString teamIDValue() const { return m_teamID.value_or(QString()); }
    QString startErrorValue() const { return m_startError.value_or(QString()); }

    template <typename T, typename Signal> void assign(T& property, const T& value, Signal signal);

    Environment m_environment;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecks = false;
    std::optional<QDateTime> m_lastCheckDate;
    std::optional<QString> m_teamID;
    bool m_isRunning = false;
    std::optional<QString> m_startError;
    UpdaterGate m_gate;
    bool m_didStart = false;
    std::unique_ptr<Updater> m_updater;
    PromptFactory m_makePrompt;
    std::unique_ptr<QObject> m_prompt;
};

} // namespace jg
