/*
 * Narrows the application's key presses to a few candidates and lets the model decide on those.
 * Ctrl alone with a listed key goes to it as text, bare Space or Escape as a key code, and its
 * answer becomes the filter's result: true ends delivery.
 */
#include "JournalGlimm/Shell/KeyMonitor.h"

#include "JournalGlimm/Foundation/EventWindow.h"
#include "JournalGlimm/Model/AppModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace jg {

namespace {

// Other flags are masked out, so a keypad press, which carries KeypadModifier, still compares
// equal to plain Ctrl.
constexpr Qt::KeyboardModifiers heldModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The text of a Ctrl key, as it is without modifiers.
QString commandText(int key)
{
    switch (key) {
    case Qt::Key_Equal:
        return QStringLiteral("=");
    case Qt::Key_Z:
        return QStringLiteral("z");
    default:
        return {};
    }
}

} // namespace

KeyMonitor::KeyMonitor(AppModel& model) : QObject(&model), m_model(&model)
{
    if (qApp != nullptr) {
        qApp->installEventFilter(this);
    }
}

bool KeyMonitor::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_model) {
        return false;
    }
    const auto* press = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = press->modifiers() & heldModifiers;
    QWidget* window = EventWindow::of(receiver);
    // Equality, not a bit test: Ctrl+Shift+Z, the redo key, never reaches the model as "z".
    if (modifiers == Qt::ControlModifier) {
        const QString text = commandText(press->key());
        return !text.isEmpty() && m_model->handleCommandKey(text, window);
    }
    if (press->key() != Qt::Key_Space && press->key() != Qt::Key_Escape) {
        return false;
    }
    // A held Space repeats its press; just the first one counts.
    if (press->isAutoRepeat() || modifiers != Qt::NoModifier) {
        return false;
    }
    return m_model->handleKey(press->key(), window);
}

} // namespace jg
