/*
 * Reports whether notifications are available, then hides the application, announces the first
 * entry as done and reports whether the ready toast is up. The single coroutine takes turns
 * between waiting and reading, and after a wait it makes sure that the model still lives and the
 * run was not stopped. An empty library ends it after the availability lines.
 */
#include "JournalGlimm/SelfTest/NotifySelfTest.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/FloatingPanels.h"
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "Platform/Notifications/DoneNotifier.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent>

namespace jg {

namespace {

constexpr double startDelay = 1.5;
constexpr double settleDelay = 1.0;

struct NotificationState {
    bool available = false;
    QString diagnosis;
};

} // namespace

QCoro::Task<> NotifySelfTest::run(AppModel& model)
{
    QPointer<AppModel> alive(&model);
    SelfTestRun run({QStringLiteral("self-test-notify: "), model.clock().shared_from_this(), {}});
    co_await run.pause(startDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    // Both ask the session bus, which may take its time to answer.
    QFuture<NotificationState> asking = QtConcurrent::run([] {
        // Runs on a pool thread and returns by value; it captures nothing, so it cannot touch a
        // model that goes away meanwhile.
        return NotificationState{DoneNotifier::isAvailable(), DoneNotifier::diagnose()};
    });
    const NotificationState state = co_await asking;
    if (!alive || run.isStopped()) {
        co_return;
    }
    const QString desktopFile = QGuiApplication::desktopFileName();
    run.say(QStringLiteral("bundle=") + (desktopFile.isEmpty() ? QStringLiteral("none") : desktopFile) +
            QStringLiteral(" available=") + SelfTestRun::boolean(state.available));
    run.say(state.diagnosis);
    if (model.entries().isEmpty()) {
        run.say(QStringLiteral("no entries"));
        co_return;
    }
    const QString id = model.entries().first().id;
    // Hiding comes before the announcement and gets a second to take effect, so the active state
    // is read once the window system has caught up.
    RecordingSafetyDebug::hideApplication(model.mainWindow());
    co_await run.pause(settleDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    run.say(QStringLiteral("app active=") +
            SelfTestRun::boolean(QGuiApplication::applicationState() == Qt::ApplicationActive));
    model.announceDone(id);
    co_await run.pause(settleDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    run.say(QStringLiteral("ready toast showing=") +
            SelfTestRun::boolean(model.floatingPanels().isReadyToastShowing()));
    run.say(QStringLiteral("complete"));
}

} // namespace jg
