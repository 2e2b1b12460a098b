#include "JournalGlimm/Shell/KeyMonitor.h"

#include "JournalGlimm/Model/AppModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

constexpr Qt::KeyboardModifiers heldModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The top-level widget a key press is for: the receiver's window, or the
// widget a native window (the first receiver of a real press) belongs to.
QWidget* eventWindow(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
        return widget->window();
    }
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == window) {
                return topLevel;
            }
        }
    }
    return nullptr;
}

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
    QWidget* window = eventWindow(receiver);
    if (modifiers == Qt::ControlModifier) {
        const QString text = commandText(press->key());
        return !text.isEmpty() && m_model->handleCommandKey(text, window);
    }
    if (press->key() != Qt::Key_Space && press->key() != Qt::Key_Escape) {
        return false;
    }
    if (press->isAutoRepeat() || modifiers != Qt::NoModifier) {
        return false;
    }
    return m_model->handleKey(press->key(), window);
}

} // namespace jg
