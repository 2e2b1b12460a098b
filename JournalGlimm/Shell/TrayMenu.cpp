#include "JournalGlimm/Shell/TrayMenu.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace jg {

namespace {

using RecorderState = RecorderStatus::State;
using PauseReason = RecorderStatus::PauseReason;
using Line = TrayMenu::Line;

const QString productName = QStringLiteral("Journal Glimm");
// The global hot key's combination, shown beside the recording toggle.
const QKeySequence hotkeyShortcut(Qt::CTRL | Qt::ALT | Qt::Key_J);
constexpr int iconSize = 22;

QString trayText(const char* english)
{
    return L10n::string(QString::fromUtf8(english));
}

bool isRecorderActive(RecorderState state)
{
    return state == RecorderState::recording || state == RecorderState::paused;
}

// The sleep and the lost microphone say more than the state does, so the
// pause reason is read first.
QString statusWord(const TrayMenu::State& state)
{
    if (state.pauseReason == PauseReason::sleep) {
        return trayText("Paused while your Mac slept");
    }
    if (state.pauseReason == PauseReason::deviceLost) {
        return trayText("Paused: the microphone went away");
    }
    return state.recorder == RecorderState::paused ? trayText("Paused") : trayText("Recording");
}

QIcon trayIcon(const QString& symbol)
{
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (const double ratio : {1.0, 2.0}) {
        QPixmap pixmap = QPixmap::fromImage(Symbols::image(symbol, iconSize, ink, ratio));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TrayMenu::TrayMenu(AppModel& model, Targets targets, QObject* parent)
    : QObject(parent), m_model(model), m_targets(std::move(targets)), m_menu(std::make_unique<QMenu>())
{
    if (!m_targets.trayAvailable) {
        m_targets.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    }
    build();
    watch();
    refresh();
}

TrayMenu::~TrayMenu()
{
    // The icon refers to the menu: it goes first.
    m_icon.reset();
}

// MARK: - What is shown

TrayMenu::Label TrayMenu::label(const State& state)
{
    if (!isRecorderActive(state.recorder)) {
        return {QStringLiteral("mic.circle"), productName, productName};
    }
    const QString word = state.recorder == RecorderState::paused ? trayText("Paused") : trayText("Recording");
    return {state.recorder == RecorderState::paused ? QStringLiteral("pause.circle.fill")
                                                    : QStringLiteral("record.circle.fill"),
            productName + u'\n' + statusLine(state),
            productName + QStringLiteral(", ") + word + u' ' +
                TimeText::spokenDuration(state.elapsedSeconds)};
}

QString TrayMenu::statusLine(const State& state)
{
    return QStringLiteral("\u25CF ") + TimeText::clock(state.elapsedSeconds) + QStringLiteral("  ") +
           statusWord(state);
}

QList<TrayMenu::Item> TrayMenu::items(const State& state)
{
    const QKeySequence toggleKeys = state.hotkeyActive ? hotkeyShortcut : QKeySequence();
    QList<Item> shown;
    if (isRecorderActive(state.recorder)) {
        shown.append({Line::status, statusLine(state), {}, false});
        shown.append({Line::pauseOrResume,
                      state.recorder == RecorderState::paused ? trayText("Resume") : trayText("Pause"),
                      {},
                      true});
        shown.append({Line::stopAndSave, trayText("Stop & Save"), toggleKeys, true});
        shown.append({Line::discard, trayText("Discard…"), {}, true});
    } else {
        shown.append({Line::startRecording, trayText("Start Recording"), toggleKeys,
                      state.recorder != RecorderState::finishing});
    }
    // Writing opens the composer with the saved draft, which the lock keeps
    // out of sight as much as any entry.
    shown.append({Line::write, trayText("Write…"), {}, state.hasLibrary && !state.locked});
    shown.append({Line::open, trayText("Open Journal Glimm"), {}, true});
    shown.append({Line::quit, trayText("Quit Journal Glimm"), QKeySequence(Qt::CTRL | Qt::Key_Q), true});
    return shown;
}

TrayMenu::State TrayMenu::state() const
{
    const RecorderStatus& recorder = m_model.recorderStatus();
    State state;
    state.recorder = recorder.state();
    state.pauseReason = recorder.pauseReason();
    state.elapsedSeconds = recorder.elapsedSeconds();
    state.hasLibrary = m_model.store() != nullptr;
    state.locked = m_model.appLock().isLocked();
    state.hotkeyActive = m_model.settings().hotkeyEnabled() && m_model.hotkeyRegistered();
    return state;
}

void TrayMenu::refresh()
{
    const State now = state();
    const QList<Item> shown = items(now);
    for (auto each = m_actions.cbegin(); each != m_actions.cend(); ++each) {
        const auto found = std::find_if(shown.cbegin(), shown.cend(),
                                        [line = each.key()](const Item& item) { return item.line == line; });
        QAction* action = each.value();
        action->setVisible(found != shown.cend());
        if (found != shown.cend()) {
            action->setText(found->title);
            action->setShortcut(found->shortcut);
            action->setEnabled(found->enabled);
        }
    }
    const Label look = label(now);
    m_menu->setAccessibleName(look.accessibleName);
    showIcon(m_model.settings().menuBarEnabled() && m_targets.trayAvailable(), look);
}

// MARK: - Building

void TrayMenu::build()
{
    const auto add = [this](Line line) {
        QAction* action = m_menu->addAction(QString());
        // The keys are shown only: the toggle's belong to the global hot key,
        // and Quit's to the main window's menu.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [this, line] { perform(line); });
        m_actions.insert(line, action);
    };
    add(Line::status);
    m_actions.value(Line::status)->setData(QStringLiteral("status"));
    QAction* afterStatus = m_menu->addSeparator();
    add(Line::pauseOrResume);
    add(Line::stopAndSave);
    add(Line::discard);
    add(Line::startRecording);
    add(Line::write);
    m_menu->addSeparator();
    add(Line::open);
    m_menu->addSeparator();
    add(Line::quit);
    // The separator under the status line goes with it.
    connect(m_actions.value(Line::status), &QAction::visibleChanged, afterStatus,
            [afterStatus, status = m_actions.value(Line::status)] {
                afterStatus->setVisible(status->isVisible());
            });
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayMenu::refresh);
}

void TrayMenu::watch()
{
    const RecorderStatus& recorder = m_model.recorderStatus();
    connect(&recorder, &RecorderStatus::stateChanged, this, &TrayMenu::refresh);
    connect(&recorder, &RecorderStatus::pauseReasonChanged, this, &TrayMenu::refresh);
    connect(&recorder, &RecorderStatus::elapsedSecondsChanged, this, &TrayMenu::refresh);
    connect(&m_model, &AppModel::storeChanged, this, &TrayMenu::refresh);
    connect(&m_model, &AppModel::hotkeyRegisteredChanged, this, &TrayMenu::refresh);
    connect(&m_model.appLock(), &AppLock::isLockedChanged, this, &TrayMenu::refresh);
    const AppSettings& settings = m_model.settings();
    connect(&settings, &AppSettings::hotkeyEnabledChanged, this, &TrayMenu::refresh);
    connect(&settings, &AppSettings::menuBarEnabledChanged, this, &TrayMenu::refresh);
}

void TrayMenu::showIcon(bool shown, const Label& look)
{
    const bool wasShown = m_icon != nullptr;
    if (!shown) {
        m_icon.reset();
    } else {
        if (!m_icon) {
            m_icon = std::make_unique<QSystemTrayIcon>();
            m_icon->setContextMenu(m_menu.get());
            m_shownSymbol.clear();
        }
        if (m_shownSymbol != look.symbol) {
            m_icon->setIcon(trayIcon(look.symbol));
            m_shownSymbol = look.symbol;
        }
        m_icon->setToolTip(look.toolTip);
        m_icon->show();
    }
    if (shown != wasShown) {
        emit shownChanged(shown);
    }
}

void TrayMenu::perform(Line line)
{
    const QList<Item> shown = items(state());
    const auto found =
        std::find_if(shown.cbegin(), shown.cend(), [line](const Item& item) { return item.line == line; });
    if (found == shown.cend() || !found->enabled) {
        return;
    }
    switch (line) {
    case Line::status:
        return;
    case Line::pauseOrResume:
        m_model.togglePause();
        return;
    case Line::stopAndSave:
    case Line::startRecording:
        // Queued, so the menu has closed before the recorder starts or stops.
        QMetaObject::invokeMethod(
            this, [this] { m_model.toggleRecording(); }, Qt::QueuedConnection);
        return;
    case Line::discard:
        m_model.requestDiscardRecording();
        return;
    case Line::write:
        m_model.setOpenMainWindowAction(m_targets.openMainWindow);
        m_model.openComposer();
        return;
    case Line::open:
        m_model.setOpenMainWindowAction(m_targets.openMainWindow);
        m_model.showMainWindow();
        return;
    case Line::quit:
        if (m_targets.requestQuit) {
            m_targets.requestQuit();
        }
        return;
    }
}

} // namespace jg
