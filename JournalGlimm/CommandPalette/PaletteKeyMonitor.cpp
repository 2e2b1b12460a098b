/*
 * Filters the application's events and puts key presses to the palette, along with their window
 * and whether an input method is composing there. Input-method events only update m_composing and
 * pass on. A shortcut override is asked about with keyAction(), which decides whether to claim it,
 * and the press itself goes to handleKey().
 */
#include "JournalGlimm/CommandPalette/PaletteKeyMonitor.h"

#include "JournalGlimm/CommandPalette/CommandPaletteViewModel.h"
#include "JournalGlimm/Foundation/EventWindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace jg {

PaletteKeyMonitor::PaletteKeyMonitor(CommandPaletteViewModel& palette)
    : QObject(&palette), m_palette(&palette)
{
    if (qApp != nullptr) {
        qApp->installEventFilter(this);
    }
}

PaletteKeyMonitor::~PaletteKeyMonitor()
{
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

QString PaletteKeyMonitor::characters(const QKeyEvent& press)
{
    const int key = press.key();
    // Letters come from the key code, because with Ctrl held the text is a control character:
    // Ctrl+K still gives "k".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return QString(QChar(char16_t(u'a' + (key - Qt::Key_A))));
    }
    const QString text = press.text();
    // Control characters are what a held Ctrl made of the key.
    if (text.size() == 1 && text.front().isPrint()) {
        return text;
    }
    return {};
}

bool PaletteKeyMonitor::composingIn(QWidget* window) const
{
    // A preedit counts only for keys in its own window; if its widget is destroyed, the pointer is
    // null and nothing is composing.
    return m_composing && m_composing->window() == window;
}

bool PaletteKeyMonitor::eventFilter(QObject* receiver, QEvent* event)
{
    if (!m_palette) {
        return false;
    }
    switch (event->type()) {
    case QEvent::InputMethod: {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget != nullptr) {
            const bool preedit = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            if (preedit) {
                // An empty preedit ends the composition only when it comes from the composing
                // widget itself, so another field cannot end it.
                m_composing = widget;
            } else if (m_composing == widget) {
                m_composing = nullptr;
            }
        }
        return false;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* press = static_cast<QKeyEvent*>(event);
        QWidget* window = EventWindow::of(receiver);
        const bool composing = composingIn(window);
        if (event->type() == QEvent::ShortcutOverride) {
            // Taking the override keeps the menu item from firing; the press
            // that follows is handled below.
            const auto action =
                m_palette->keyAction(press->key(), characters(*press), press->modifiers(), window, composing);
            if (action == CommandPaletteViewModel::KeyAction::none) {
                return false;
            }
            event->accept();
            return true;
        }
        return m_palette->handleKey(press->key(), characters(*press), press->modifiers(), window, composing);
    }
    default:
        return false;
    }
}

} // namespace jg
