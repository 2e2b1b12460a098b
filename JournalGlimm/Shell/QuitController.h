#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QCoroTask>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace jg {

class AppModel;

// The one way the application quits: the menu, the tray, Ctrl+Q, a relaunch,
// closing the last window and the session manager all call requestQuit().
// Its aim is that no recording is lost: quitting while idle (or during a
// demo) is immediate; while recording or paused the user is asked "Save &
// Quit" or "Cancel", except on a quit by the system (a power-off announced
// by logind or a session save), which saves without asking; while a stopped
// recording is still being written out, quitting waits for it. A saved
// recording becomes an entry that is processed at the next launch.
//
// GUI thread only. Nothing else ends the event loop.
class QuitController final : public QObject {
    Q_OBJECT

public:
    // How a request is answered: quit now, later (once the recording is
    // saved, or after the question), or not at all (the user cancelled).
    enum class Reply { cancel, now, later };
    enum class State { running, asking, stopping, waiting, exiting };
    Q_ENUM(State)

    struct Options {
        // Ends the event loop; QCoreApplication::quit by default, the only
        // call of it in the application.
        std::function<void()> quit;
        // Whether the quit being handled comes from the system (log-out,
        // restart, shut-down); by default a power-off announced by logind in
        // the last two minutes or a session manager saving the session.
        std::function<bool()> isSystemQuit;
        // How long quitting waits for a recording that is being written out.
        std::chrono::milliseconds finishingLimit{std::chrono::seconds(60)};
    };

    explicit QuitController(AppModel* model, QObject* parent = nullptr);
    QuitController(AppModel* model, Options options, QObject* parent = nullptr);
    ~QuitController() override;

    // The controller of the running application, once the delegate made it.
    static QuitController* installed();

    // Decides about quitting; see the class comment. While a question is
    // open a second request brings it forward and answers `later`.
    Reply requestQuit();
    State state() const { return m_state; }
    // The open question, while there is one.
    QMessageBox* question() const { return m_question; }

    // Starts `program` with `arguments` once quitting is certain (from the
    // exit flush); a quit that is cancelled forgets it. The launcher answers
    // why the program did not start, or nothing when it started.
    using Launcher =
        std::function<std::optional<QString>(const QString& program, const QStringList& arguments)>;
    void startWhenQuitting(QString program, QStringList arguments, Launcher launcher);
    bool hasPendingStart() const { return m_pendingStart.has_value(); }
    // Starts what startWhenQuitting() left; logs "relaunch failed: " when it
    // does not start.
    void startPending();

signals:
    void stateChanged();

private:
    struct PendingStart {
        QString program;
        QStringList arguments;
        Launcher launcher;
    };

    void ask();
    void answered(bool saveAndQuit);
    QCoro::Task<> saveThenQuit();
    void quitNow();
    void setState(State state);

    QPointer<AppModel> m_model;
    Options m_options;
    State m_state = State::running;
    QPointer<QMessageBox> m_question;
    std::optional<PendingStart> m_pendingStart;
};

} // namespace jg
