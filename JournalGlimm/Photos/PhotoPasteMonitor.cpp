#include "JournalGlimm/Photos/PhotoPasteMonitor.h"

#include "JournalGlimm/Photos/AttachmentsController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace jg {

PhotoPasteMonitor::PhotoPasteMonitor(AttachmentsController& controller)
    : QObject(&controller), m_controller(controller)
{
}

bool PhotoPasteMonitor::isPaste(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held == Qt::ControlModifier && key.key() == Qt::Key_V;
}

bool PhotoPasteMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Only the event as delivered to a widget; the window handle sees it too.
    if (!isPaste(*event) || !watched->isWidgetType()) {
        return false;
    }
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (event->type() == QEvent::ShortcutOverride) {
        // Claiming the override keeps a Paste menu shortcut from taking the
        // key first, so the key press below arrives.
        if (m_controller.mayPasteInto(window)) {
            event->accept();
            return true;
        }
        return false;
    }
    return m_controller.pasteIfPossible(window, QGuiApplication::clipboard()->mimeData());
}

} // namespace jg
