#include "JournalGlimm/Foundation/KeySender.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace jg {

void KeySender::send(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* window,
                     bool queued)
{
    if (window == nullptr) {
        return;
    }
    // The press may move the focus (a return that closes a sheet): the
    // release goes where the press went, while that widget lives.
    QWidget* focus = window->focusWidget();
    const QPointer<QWidget> target(focus != nullptr ? focus : window);
    if (queued) {
        // The queue owns posted events and drops them with their receiver.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }
}

} // namespace jg
