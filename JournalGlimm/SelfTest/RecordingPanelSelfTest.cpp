/*
 * Drives a demonstration recording while the application is hidden and prints what the recorder,
 * the recording HUD and the main window report at each stage. HUDRun holds the whole scenario as
 * one coroutine: hide, start, pause, resume, wait for the silence hint, stop. The stages build on
 * each other, so their order matters. The printed values are not compared with expected ones;
 * whoever reads the output has to judge them.
 */
#include "JournalGlimm/SelfTest/RecordingPanelSelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Panels/RecordingHUDHost.h"
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <QCoreApplication>
#include <QPointer>

namespace jg {

namespace {

// The silence hint comes on some 3 to 4 s after the resume: 80 looks of
// 0.1 s leave room for it.
constexpr int silenceLooks = 80;

void quitApplication()
{
    QCoreApplication::quit();
}

QString truth(bool value)
{
    return SelfTestRun::boolean(value);
}

class HUDRun {
public:
    HUDRun(AppModel& model, std::function<void()> quit)
        : m_model(model), m_alive(&model), m_quit(std::move(quit)),
          m_run({QStringLiteral("self-test-hud: "), model.clock().shared_from_this(), {}})
    {
    }

    QCoro::Task<> run();

private:
    // To be asked after each wait, before m_model or recorder() is used: both go through a
    // reference that does not keep the model alive.
    bool gone() const { return !m_alive || m_run.isStopped(); }
    VoiceRecorder& recorder() const { return m_model.recorder(); }
    QString state() const { return VoiceRecorder::caseName(recorder().state()); }
    QString hudShowing() const { return truth(RecordingHUDHost::shared().isShowing()); }
    QString mainWindowVisible() const { return truth(m_model.isMainWindowVisible()); }

    AppModel& m_model;
    // Becomes null when the model is destroyed, which the reference above cannot show.
    QPointer<AppModel> m_alive;
    std::function<void()> m_quit;
    SelfTestRun m_run;
};

QCoro::Task<> HUDRun::run()
{
    co_await m_run.pause(1.5);
    if (gone()) {
        co_return;
    }
    m_run.say(QStringLiteral("main window visible=") + mainWindowVisible());

    RecordingSafetyDebug::hideApplication(m_model.mainWindow());
    co_await m_run.pause(1);
    if (gone()) {
        co_return;
    }
    m_run.say(QStringLiteral("app hidden=") + truth(RecordingSafetyDebug::isApplicationHidden()) +
              QStringLiteral(" main window visible=") + mainWindowVisible());

    const RecorderStatus::State before = recorder().state();
    // Paused counts as running, since startDemo() needs an idle recorder. A demonstration is
    // spared by the next test; only a real recording is discarded.
    const bool running =
        before == RecorderStatus::State::recording || before == RecorderStatus::State::paused;
    if (running && !recorder().isDemo()) {
        m_run.say(QStringLiteral("a real recording was running; discarding it (nothing saved)"));
        recorder().discard();
        co_await m_run.pause(0.5);
        if (gone()) {
            co_return;
        }
    }

    // Starts only from idle: a demonstration already running goes on.
    recorder().startDemo();
    // startDemo() is called without looking at a result, so isDemo() tells whether it took effect.
    // Leaving here does not reach m_quit, and the application is not asked to end.
    if (!recorder().isDemo()) {
        m_run.say(QStringLiteral("demo recording did not start (state=") + state() +
                  QStringLiteral("); stopping"));
        co_return;
    }
    co_await m_run.pause(0.5);
    if (gone()) {
        co_return;
    }
    m_run.say(QStringLiteral("recording state=") + state() + QStringLiteral(" hud showing=") + hudShowing() +
              QStringLiteral(" main window visible=") + mainWindowVisible());

    // With the 0.5 s above, the elapsed time is read about 8 s after the start.
    co_await m_run.pause(7.5);
    if (gone()) {
        co_return;
    }
    m_run.say(QStringLiteral("elapsed=") + QString::number(recorder().elapsedSeconds()) +
              QStringLiteral("s hud showing=") + hudShowing());

    // One call both pauses and resumes, depending on the current state, so this one and the one
    // after the 2 s wait belong together. Dropping either would leave the recorder paused during
    // the search for the silence hint.
    m_model.togglePause();
    m_run.say(QStringLiteral("paused state=") + state() + QStringLiteral(" hud showing=") + hudShowing());
    co_await m_run.pause(2);
    if (gone()) {
        co_return;
    }
    m_model.togglePause();
    m_run.say(QStringLiteral("resumed state=") + state());

    // Looks before each wait, so a hint already showing costs no time. Without one the loop gives
    // up after 80 × 0.1 = 8 s, and the line below then reports the hint as not showing instead of
    // ending the run.
    for (int look = 0; look < silenceLooks && !recorder().hearsNothing(); ++look) {
        co_await m_run.pause(0.1);
        if (gone()) {
            co_return;
        }
    }
    m_run.say(QStringLiteral("silence hint showing=") + truth(recorder().hearsNothing()) +
              QStringLiteral(" elapsed=") + QString::number(recorder().elapsedSeconds()) +
              QStringLiteral("s"));

    co_await m_run.pause(1.2);
    if (gone()) {
        co_return;
    }
    // The demonstration may have ended during the waits. Only while it still runs is it stopped
    // through the model, as a user's stop; otherwise the recorder is told to discard.
    if (recorder().isDemo()) {
        co_await m_model.stopRecording(AppModel::StopReason::user);
        if (gone()) {
            co_return;
        }
    } else {
        recorder().discard();
    }

    co_await m_run.pause(0.5);
    if (gone()) {
        co_return;
    }
    m_run.say(QStringLiteral("stopped state=") + state() + QStringLiteral(" hud showing=") + hudShowing() +
              QStringLiteral(" entries=") + QString::number(m_model.entries().size()) +
              QStringLiteral(" main window visible=") + mainWindowVisible());
    m_run.say(QStringLiteral("complete"));
    // The mere presence of the hold keeps the application open, hidden.
    if (!qEnvironmentVariableIsSet("GL_SELFTEST_HOLD")) {
        m_quit();
    }
}

} // namespace

namespace RecordingPanelSelfTest {

QCoro::Task<> run(AppModel& model)
{
    // Not a coroutine itself: it hands on the task of the overload below, with the event loop's
    // quit as the ending.
    return run(model, &quitApplication);
}

QCoro::Task<> run(AppModel& model, std::function<void()> quit)
{
    // Lives in this coroutine's frame, so the object stays valid while its own run() is suspended.
    // Returning hud.run() without awaiting it would destroy the object too early.
    HUDRun hud(model, std::move(quit));
    co_await hud.run();
}

} // namespace RecordingPanelSelfTest

} // namespace jg
