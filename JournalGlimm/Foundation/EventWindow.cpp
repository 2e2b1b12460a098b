/*
 * Finds the top-level widget for an event receiver, directly for a widget and by search for a
 * native window.
 */
#include "JournalGlimm/Foundation/EventWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace jg::EventWindow {

QWidget* of(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
        return widget->window();
    }
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            // A top-level widget without a native window yet has a null handle and cannot match.
            if (topLevel->windowHandle() == window) {
                return topLevel;
            }
        }
    }
    return nullptr;
}

} // namespace jg::EventWindow
