#include "JournalGlimm/Shell/QuitController.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/MessageBoxSizing.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Recording/SimulatedSleep.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace jg {

namespace {

using namespace std::chrono_literals;

QuitController* installedController = nullptr;

bool systemQuitNow()
{
    // A power-off counts for two minutes; a session save only while it runs.
    return PowerMonitor::shared().isPoweringOff() || PowerMonitor::isSystemQuitEvent();
}

} // namespace

QuitController::QuitController(AppModel* model, QObject* parent) : QuitController(model, Options(), parent) {}

QuitController::QuitController(AppModel* model, Options options, QObject* parent)
    : QObject(parent), m_model(model), m_options(std::move(options))
{
    if (!m_options.quit) {
        m_options.quit = [] {
            QCoreApplication::quit();
        };
    }
    if (!m_options.isSystemQuit) {
        m_options.isSystemQuit = systemQuitNow;
    }
    installedController = this;
}

QuitController::~QuitController()
{
    if (installedController == this) {
        installedController = nullptr;
    }
    if (m_question) {
        delete m_question.data();
    }
}

QuitController* QuitController::installed()
{
    return installedController;
}

QuitController::Reply QuitController::requestQuit()
{
    switch (m_state) {
    case State::asking:
        if (m_question) {
            m_question->raise();
            m_question->activateWindow();
        }
        return Reply::later;
    case State::stopping:
    case State::waiting:
        return Reply::later;
    case State::exiting:
        return Reply::now;
    case State::running:
        break;
    }
    if (!m_model || m_model->recorderStatus().isDemo() ||
        m_model->recorderStatus().state() == RecorderStatus::State::idle) {
        quitNow();
        return Reply::now;
    }
    const bool systemQuit = m_options.isSystemQuit();
    if (systemQuit) {
        log(QStringLiteral("quit: log out, restart or shut down; saving the recording without asking"));
    }
    if (m_model->recorderStatus().isActive() && !systemQuit) {
        ask();
        return Reply::later;
    }
    saveThenQuit();
    return Reply::later;
}

void QuitController::ask()
{
    setState(State::asking);
    // The question belongs on the main window, brought forward first; with
    // no window left it comes up on its own and holds the application.
    QWidget* window = m_model->mainWindow();
    if (window != nullptr) {
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->show();
        window->raise();
        window->activateWindow();
    }
    auto* question = new QMessageBox(window);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Question);
    question->setText(L10n::string(QStringLiteral("Stop and save the recording before quitting?")));
    question->setInformativeText(L10n::string(QStringLiteral(
        "Your recording is kept and written into an entry the next time you open Journal Glimm.")));
    // A button reads "&" as the mark of its access key: doubled, it shows.
    QPushButton* save =
        question->addButton(L10n::string(QStringLiteral("Save & Quit")).replace(u'&', QStringLiteral("&&")),
                            QMessageBox::AcceptRole);
    QPushButton* cancel =
        question->addButton(L10n::string(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    MessageBoxSizing::fitTexts(*question);
    question->setDefaultButton(save);
    question->setEscapeButton(cancel);
    // Any way the box closes other than the first button is a "Cancel".
    connect(question, &QMessageBox::finished, this,
            [this, question, save] { answered(question->clickedButton() == save); });
    m_question = question;
    if (window != nullptr) {
        question->open();
        return;
    }
    question->setWindowModality(Qt::ApplicationModal);
    question->show();
    question->raise();
    question->activateWindow();
}

void QuitController::answered(bool saveAndQuit)
{
    m_question = nullptr;
    if (m_state != State::asking) {
        return;
    }
    if (!saveAndQuit) {
        // Nothing happened: the recording goes on, and a relaunch that
        // waited for this quit is forgotten.
        m_pendingStart.reset();
        setState(State::running);
        return;
    }
    saveThenQuit();
}

QCoro::Task<> QuitController::saveThenQuit()
{
    const QPointer<QuitController> self(this);
    const QPointer<AppModel> model = m_model;
    setState(State::stopping);
    if (model && model->recorderStatus().isActive()) {
        // Saved as an entry without processing it now; a failure is the
        // model's to report, and quitting goes on.
        // Named: g++ 12 destroys temporaries inside a co_await expression twice.
        QCoro::Task<> stopping = model->stopRecording(AppModel::StopReason::quitting);
        co_await stopping;
    }
    if (!self) {
        co_return;
    }
    setState(State::waiting);
    QElapsedTimer waited;
    waited.start();
    while (model && model->recorderStatus().state() == RecorderStatus::State::finishing) {
        if (std::chrono::milliseconds(waited.elapsed()) >= m_options.finishingLimit) {
            // The save is stuck: its files stay in the recovery folder, and
            // the next launch turns them into an entry.
            log(QStringLiteral("quit: the recording was still being saved after ") +
                SimulatedSleep::secondsText(double(m_options.finishingLimit.count()) / 1000) +
                QStringLiteral(" s; quitting, the next launch recovers it"));
            break;
        }
        co_await QCoro::sleepFor(100ms);
        if (!self) {
            co_return;
        }
    }
    quitNow();
}

void QuitController::quitNow()
{
    setState(State::exiting);
    m_options.quit();
}

void QuitController::startWhenQuitting(QString program, QStringList arguments, Launcher launcher)
{
    m_pendingStart = PendingStart{std::move(program), std::move(arguments), std::move(launcher)};
}

void QuitController::startPending()
{
    if (!m_pendingStart) {
        return;
    }
    const PendingStart start = std::move(*m_pendingStart);
    m_pendingStart.reset();
    if (const std::optional<QString> failure = start.launcher(start.program, start.arguments)) {
        log(QStringLiteral("relaunch failed: ") + *failure);
    }
}

void QuitController::setState(State state)
{
    if (m_state == state) {
        return;
    }
    m_state = state;
    emit stateChanged();
}

} // namespace jg
