// The few keys the main window answers without a menu item: Space records,
// stops or plays, Escape leaves an entry, Ctrl+= enlarges the entry text and
// Ctrl+Z undoes a delete outside text fields. The application's key filter
// asks these decisions of every key press before the widgets see it.
#include "JournalGlimm/Foundation/AttachedSheet.h"
#include "JournalGlimm/Foundation/TextFocus.h"
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Playback/AudioPlayerController.h"
#include "JournalGlimm/Recording/RecorderStatus.h"

#include <QLineEdit>

namespace jg {

namespace {

// Depth first in child order: the first visible line edit marked as a
// search field.
QLineEdit* firstSearchField(QWidget* root)
{
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || widget->isHidden()) {
            continue;
        }
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (field != nullptr && field->property(AppModel::searchFieldProperty).toBool()) {
            return field;
        }
        if (QLineEdit* found = firstSearchField(widget)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

bool AppModel::focusIsInText(QWidget* window)
{
    return TextFocus::widget(window) != nullptr;
}

bool AppModel::showsSheet(QWidget* window)
{
    return AttachedSheet::of(window) != nullptr;
}

bool AppModel::handleKey(int key, QWidget* window)
{
    if (m_appLock->isLocked() || window == nullptr) {
        return false;
    }
    if (!m_mainWindow || window != m_mainWindow || !window->isActiveWindow()) {
        return false;
    }
    if (focusIsInText(window) || showsSheet(window)) {
        return false;
    }
    if (key == Qt::Key_Escape) {
        if (!selectedID()) {
            return false;
        }
        setSelectedID(std::nullopt);
        return true;
    }
    if (key != Qt::Key_Space) {
        return false;
    }
    const bool recordingRuns = recorderStatus().isActive();
    if (selectedID() && !recordingRuns) {
        // On an entry, Space plays or pauses its recording.
        if (!m_player->isLoaded()) {
            return false;
        }
        if (m_player->isPlaying()) {
            m_player->pause();
        } else {
            m_player->play();
        }
        return true;
    }
    // The recording work runs after the press has been answered; while a
    // save is under way the press is taken and does nothing.
    const QPointer<AppModel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                self->toggleRecording();
            }
        },
        Qt::QueuedConnection);
    return true;
}

bool AppModel::handleCommandKey(const QString& key, QWidget* window)
{
    if (m_appLock->isLocked()) {
        return false;
    }
    if (key == QStringLiteral("=")) {
        // Also while a text field has the focus or a sheet is shown.
        if (window != m_mainWindow.data()) {
            return false;
        }
        adjustBodyFontSize(1);
        return true;
    }
    if (key == QStringLiteral("z")) {
        if (!m_deleteUndo) {
            return false;
        }
        if (window == nullptr || window != m_mainWindow || !window->isActiveWindow() ||
            focusIsInText(window) || showsSheet(window)) {
            return false;
        }
        undoDelete();
        return true;
    }
    return false;
}

bool AppModel::focusSearch()
{
    showMainWindow();
    if (!m_mainWindow) {
        return false;
    }
    QLineEdit* field = firstSearchField(m_mainWindow);
    if (field == nullptr) {
        return false;
    }
    field->setFocus(Qt::ShortcutFocusReason);
    return m_mainWindow->focusWidget() == field;
}

} // namespace jg
