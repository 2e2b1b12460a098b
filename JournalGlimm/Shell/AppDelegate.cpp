#include "JournalGlimm/Shell/AppDelegate.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/RecordingSafety.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/SelfTest/SelfTests.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

namespace jg {

AppDelegate::AppDelegate(AppModel* model, QStringList arguments, QuitController::Options quitOptions,
                         QObject* parent)
    : QObject(parent), m_model(model), m_arguments(std::move(arguments)),
      m_quit(model, std::move(quitOptions))
{
    // Never quit behind the controller's back: with a tray a closed window
    // leaves the process running, and without one closing it asks the
    // controller (see eventFilter).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData);
    }
    qApp->installEventFilter(this);
    // The first turn of the event loop is where launching has finished.
    QTimer::singleShot(0, this, &AppDelegate::didFinishLaunching);
}

AppDelegate::~AppDelegate()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

void AppDelegate::setTrayShown(bool shown)
{
    m_trayShown = shown;
}

void AppDelegate::didFinishLaunching()
{
    if (!m_model) {
        return;
    }
    if (!m_arguments.contains(QStringLiteral("--self-test-defaults"))) {
        if (QWidget* window = m_model->mainWindow()) {
            window->raise();
            window->activateWindow();
        }
    }
    RecordingSafety::install(m_model->recordingSafetyHost(), [quit = QPointer<QuitController>(&m_quit)] {
        if (quit) {
            quit->requestQuit();
        }
    });
}

void AppDelegate::willTerminate()
{
    if (m_model) {
        m_model->savePendingText();
    }
    if (m_model) {
        m_model->finalizePendingDelete();
    }
    if (m_model) {
        m_model->recording().finalizeForTermination();
    }
    // Quitting is certain now: a relaunch may start waiting for the exit.
    m_quit.startPending();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && !m_trayShown && m_model && watched == m_model->mainWindow() &&
        m_quit.state() != QuitController::State::exiting && !SelfTests::isRunning()) {
        // Without a tray nothing leads back to a process without windows:
        // closing the main window is a quit, which may ask first. A running
        // self-test reopens the window itself, the way the tray would.
        event->ignore();
        m_quit.requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::commitData(QSessionManager& manager)
{
    Q_UNUSED(manager);
    // The session is ending (log-out, restart, shut-down): what was typed is
    // written first, as the session may end the process before the quit
    // runs; a running recording is saved without asking, as the controller
    // sees the session save.
    if (m_model) {
        m_model->savePendingText();
    }
    m_quit.requestQuit();
}

} // namespace jg
