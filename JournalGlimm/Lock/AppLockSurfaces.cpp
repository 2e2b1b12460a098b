// The app lock's hold on everything outside the lock screen: covering the
// other surfaces on locking and bringing them back after the unlock, the
// file-panel sweeper, the keyboard hold and the locked-key table.
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockKeyCatcher.h"
#include "JournalGlimm/Lock/UnlockDialog.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QToolBar>

namespace jg {

namespace {

const QString panelLine = QStringLiteral("lock: cancelling a file panel opened while locked");

// Only these modifiers tell keys apart; the keypad flag of keypad Enter and
// the Super key count for nothing.
constexpr Qt::KeyboardModifiers countedModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

struct PassingKey {
    Qt::KeyboardModifiers modifiers;
    int key;
};

// The menu keys that still work while locked: quit, close the window, and
// pause or resume the recording that runs behind the lock screen.
const PassingKey passingKeys[] = {
    {Qt::ControlModifier, Qt::Key_Q},
    {Qt::ControlModifier, Qt::Key_W},
    {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_P},
};

// The top-level widget a window or widget belongs to; null for a window
// that is no widget's.
QWidget* windowOf(QObject* object)
{
    if (object->isWidgetType()) {
        return static_cast<QWidget*>(object)->window();
    }
    if (object->isWindowType()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == object) {
                return widget;
            }
        }
    }
    return nullptr;
}

// The unlock dialog stands in for the system's own: it must keep its keys
// and its focus while the journal is locked.
bool isUnlockDialog(const QWidget* window)
{
    return qobject_cast<const UnlockDialog*>(window) != nullptr;
}

QList<QPointer<QWidget>> visibleTopLevels()
{
    QList<QPointer<QWidget>> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            found.append(widget);
        }
    }
    return found;
}

} // namespace

// MARK: - Surroundings

AppModel* AppLock::surfaceModel() const
{
    return qobject_cast<AppModel*>(m_model.data());
}

QWidget* AppLock::mainWindow() const
{
    return m_surroundings.mainWindow ? m_surroundings.mainWindow() : nullptr;
}

bool AppLock::isSettingsWindow(const QWidget* window)
{
    return window != nullptr && window->isWindow() && window->objectName() == QStringLiteral("settings");
}

QWidget* AppLock::keyCatcher() const
{
    return m_keyCatcher;
}

// MARK: - Covering

// Queued: a surface opened while locked is closed again after the handlers
// of its own change have run (the composer sheet has opened, the question
// is on screen), never in the middle of them.
void AppLock::watchSurfaces()
{
    AppModel* model = surfaceModel();
    if (model == nullptr) {
        return;
    }
    const auto connection = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(model, &AppModel::showingComposerChanged, this, &AppLock::surfaceChanged, connection);
    connect(model, &AppModel::pendingDeleteIDChanged, this, &AppLock::surfaceChanged, connection);
    connect(model, &AppModel::pendingRerunChanged, this, &AppLock::surfaceChanged, connection);
    connect(model, &AppModel::showingCommandPaletteChanged, this, &AppLock::surfaceChanged, connection);
}

void AppLock::surfaceChanged()
{
    if (m_isLocked) {
        coverOtherSurfaces();
    }
}

void AppLock::coverOtherSurfaces()
{
    if (!m_model) {
        return;
    }
    if (AppModel* model = surfaceModel()) {
        closeModelSurfaces(*model);
    }
    QWidget* window = mainWindow();
    if (window != nullptr) {
        hideToolbar(window);
        holdKeyboard(window);
    }
    cancelFilePanels();
    closeSettingsWindows();
    // Last: the model's own questions have closed by now and are not kept.
    hideSheets(window);
}

void AppLock::closeModelSurfaces(AppModel& model)
{
    model.setShowingCommandPalette(false);
    if (model.showingComposer()) {
        // Written before the sheet goes, so the text is on disk while locked.
        model.flushDraft();
        m_restore.reopenComposer = true;
        m_restore.composerDate = model.composerDate();
        model.setComposerConfirmingDiscard(false);
        model.setShowingComposer(false);
    }
    // The questions go without an answer: the entry stays, nothing re-runs.
    model.setPendingDeleteID(std::nullopt);
    model.setPendingRerun(std::nullopt);
}

void AppLock::cancelFilePanels()
{
    for (const QPointer<QWidget>& widget : visibleTopLevels()) {
        cancelFilePanel(qobject_cast<QFileDialog*>(widget.data()));
    }
}

// Once per panel: the sweeper and the window notices may all find it.
void AppLock::cancelFilePanel(QFileDialog* panel)
{
    if (panel != nullptr && panel->isVisible()) {
        log(panelLine);
        ++m_cancelledPanels;
        panel->reject();
    }
}

void AppLock::closeSettingsWindows()
{
    for (const QPointer<QWidget>& widget : visibleTopLevels()) {
        if (widget && isSettingsWindow(widget) && widget->isVisible()) {
            m_restore.reopenSettings = true;
            widget->close();
        }
    }
}

// The sheets of the main window (feature sheets, photo preview, style
// chooser) would otherwise sit above the lock screen, readable and taking
// clicks; the lock lets every event but keys through.
void AppLock::hideSheets(QWidget* window)
{
    for (QDialog* sheet : AttachedSheet::all(window)) {
        hideSheet(sheet);
    }
}

void AppLock::hideSheet(QDialog* sheet)
{
    if (!m_isLocked || isUnlockDialog(sheet) || qobject_cast<QFileDialog*>(sheet) != nullptr) {
        return;
    }
    if (!m_restore.sheets.contains(sheet)) {
        m_restore.sheets.append(sheet);
    }
    // A sheet its own feature finishes while hidden is not brought back.
    connect(sheet, &QDialog::finished, this, &AppLock::forgetFinishedSheet, Qt::UniqueConnection);
    sheet->hide();
}

void AppLock::forgetFinishedSheet()
{
    m_restore.sheets.removeAll(qobject_cast<QDialog*>(sender()));
}

void AppLock::hideToolbar(QWidget* window)
{
    if (!m_isLocked || window == nullptr) {
        return;
    }
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        // One hidden before the lock is not the lock's to bring back.
        if (toolbar->isHidden()) {
            continue;
        }
        if (!m_restore.toolbars.contains(toolbar)) {
            m_restore.toolbars.append(toolbar);
        }
        toolbar->hide();
    }
}

// MARK: - Restoring

void AppLock::restoreSurfaces()
{
    const Restore restore = std::exchange(m_restore, Restore{});
    for (const QPointer<QToolBar>& toolbar : restore.toolbars) {
        if (toolbar) {
            toolbar->show();
        }
    }
    for (const QPointer<QDialog>& sheet : restore.sheets) {
        if (sheet) {
            sheet->show();
        }
    }
    if (!m_model) {
        return;
    }
    if (restore.reopenComposer) {
        const std::optional<QDateTime> date = restore.composerDate;
        reopenLater(reopenComposerSeconds, [date](AppModel& model) {
            if (model.showingComposer()) {
                return;
            }
            // The draft written at covering time comes back with it.
            model.openComposer();
            if (date) {
                model.setComposerDate(*date);
            }
        });
    }
    if (restore.reopenSettings) {
        reopenLater(reopenSettingsSeconds, [](AppModel& model) { model.raiseSettingsOpenRequest(); });
    }
}

// A reopen that wakes to a journal locked again does nothing.
void AppLock::reopenLater(double seconds, std::function<void(AppModel&)> reopen)
{
    const QPointer<AppLock> self(this);
    const QPointer<AppModel> model(surfaceModel());
    m_clock->scheduleWake(seconds, [self, model, reopen = std::move(reopen)] {
        if (self && model && !self->m_isLocked) {
            reopen(*model);
        }
    });
}

// MARK: - File panels and the key window

// A QTimer, not the model's clock: it must also fire inside a panel's own
// modal loop, and the panels are real time for the user.
void AppLock::startPanelSweeper()
{
    if (m_panelSweeper == nullptr) {
        m_panelSweeper = new QTimer(this);
        m_panelSweeper->setInterval(panelSweepMilliseconds);
        connect(m_panelSweeper, &QTimer::timeout, this, [this] {
            if (m_isLocked) {
                cancelFilePanels();
            }
        });
    }
    m_panelSweeper->start();
}

void AppLock::stopPanelSweeper()
{
    if (m_panelSweeper != nullptr) {
        m_panelSweeper->stop();
    }
}

void AppLock::windowBecameKey(QWindow* window)
{
    if (!m_isLocked || window == nullptr) {
        return;
    }
    QWidget* widget = windowOf(window);
    if (widget == nullptr) {
        return;
    }
    // Each is acted on after the notice, never inside it.
    const QPointer<AppLock> self(this);
    if (auto* panel = qobject_cast<QFileDialog*>(widget)) {
        QTimer::singleShot(0, panel, [self, panel] {
            if (self && self->m_isLocked) {
                self->cancelFilePanel(panel);
            }
        });
        return;
    }
    if (isSettingsWindow(widget)) {
        m_restore.reopenSettings = true;
        QTimer::singleShot(0, widget, [self, widget] {
            if (self && self->m_isLocked) {
                widget->close();
            }
        });
        return;
    }
    if (AttachedSheet::isSheetOf(widget, mainWindow())) {
        auto* sheet = static_cast<QDialog*>(widget);
        QTimer::singleShot(0, sheet, [self, sheet] {
            if (self && sheet->isVisible()) {
                self->hideSheet(sheet);
            }
        });
    }
}

// MARK: - Keyboard hold

void AppLock::holdKeyboard(QWidget* window)
{
    if (!m_isLocked || window == nullptr) {
        return;
    }
    if (!m_keyCatcher) {
        m_keyCatcher = new LockKeyCatcher(*this);
    }
    if (m_keyCatcher->parentWidget() != window) {
        // Into the window itself, not its content: the content is built
        // again at every change of style.
        m_keyCatcher->setParent(window);
        m_keyCatcher->setGeometry(0, 0, 1, 1);
        m_keyCatcher->show();
        disconnect(m_focusObservation);
        m_focusObservation = connect(qApp, &QApplication::focusChanged, this,
                                     [this](QWidget* old, QWidget* now) { focusMoved(old, now); });
    }
    reclaimKeyboard();
}

// Only a move inside the locked window is taken back: the unlock dialog
// and the app's other windows keep their focus.
void AppLock::focusMoved(QWidget* old, QWidget* now)
{
    if (!m_isLocked || !m_keyCatcher || now == m_keyCatcher) {
        return;
    }
    // Focus cleared from the catcher (to no widget at all) must come back
    // too, or the keys of the locked window would reach nothing we decide on.
    if (now == nullptr) {
        if (old == m_keyCatcher) {
            QMetaObject::invokeMethod(this, &AppLock::reclaimKeyboard, Qt::QueuedConnection);
        }
        return;
    }
    QWidget* held = m_keyCatcher->parentWidget();
    if (held == nullptr || now->window() != held->window()) {
        return;
    }
    QMetaObject::invokeMethod(this, &AppLock::reclaimKeyboard, Qt::QueuedConnection);
}

void AppLock::reclaimKeyboard()
{
    if (!m_isLocked || !m_keyCatcher || m_keyCatcher->parentWidget() == nullptr) {
        return;
    }
    if (const QWidget* focus = QApplication::focusWidget();
        focus != nullptr && isUnlockDialog(focus->window())) {
        return;
    }
    if (m_keyCatcher->window()->focusWidget() != m_keyCatcher) {
        m_keyCatcher->setFocus(Qt::OtherFocusReason);
    }
}

void AppLock::releaseKeyboard()
{
    disconnect(m_focusObservation);
    m_focusObservation = {};
    if (!m_keyCatcher || m_keyCatcher->parentWidget() == nullptr) {
        return;
    }
    if (m_keyCatcher->window()->focusWidget() == m_keyCatcher) {
        m_keyCatcher->clearFocus();
    }
    m_keyCatcher->setParent(nullptr);
}

// MARK: - Locked keys

AppLock::KeyAction AppLock::keyAction(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers counted = modifiers & countedModifiers;
    if (counted == Qt::NoModifier) {
        const bool asksToUnlock = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        return asksToUnlock ? KeyAction::unlock : KeyAction::swallow;
    }
    for (const PassingKey& passing : passingKeys) {
        if (counted == passing.modifiers && key == passing.key) {
            return KeyAction::passThrough;
        }
    }
    return KeyAction::swallow;
}

bool AppLock::belongsToLockedWindow(const QWidget* window) const
{
    if (window == nullptr) {
        return true;
    }
    const QWidget* main = mainWindow();
    return main != nullptr && (window == main || AttachedSheet::isSheetOf(window, main));
}

bool AppLock::handleEvent(bool isKeyPress, int key, Qt::KeyboardModifiers modifiers, QWidget* window,
                          bool isRepeat)
{
    if (!m_isLocked) {
        return false;
    }
    if (isKeyPress) {
        reclaimKeyboard();
    }
    const bool belongs = belongsToLockedWindow(window);
    if (m_isAuthenticating && !belongs) {
        return false;
    }
    switch (keyAction(key, modifiers)) {
    case KeyAction::passThrough:
        return false;
    case KeyAction::swallow:
        // Plain typing in another of the app's windows still works; its
        // shortcuts do not.
        if (!belongs && !(modifiers & Qt::ControlModifier)) {
            return false;
        }
        if (isKeyPress) {
            ++m_swallowedKeys;
        }
        return true;
    case KeyAction::unlock:
        if (!belongs) {
            return false;
        }
        if (isKeyPress) {
            ++m_swallowedKeys;
            if (!isRepeat && !m_isAuthenticating) {
                unlockSoon();
            }
        }
        return true;
    }
    return false;
}

// After the key has been answered: the attempt opens a dialog of its own.
void AppLock::unlockSoon()
{
    const QPointer<AppLock> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->unlock();
            }
        },
        Qt::QueuedConnection);
}

bool AppLock::handleLockedKey(QObject* watched, QKeyEvent* event)
{
    QWidget* window = windowOf(watched);
    if (isUnlockDialog(window)) {
        return false;
    }
    const bool isKeyPress = event->type() == QEvent::KeyPress;
    const bool consumed =
        handleEvent(isKeyPress, event->key(), event->modifiers(), window, event->isAutoRepeat());
    if (consumed && !isKeyPress) {
        // Accepting the question keeps Qt from running a shortcut for it.
        event->accept();
    }
    return consumed;
}

} // namespace jg
