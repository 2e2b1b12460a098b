/*
 * Sorts a window's focus widget by type with qobject_cast, so subclasses of the text widgets count
 * too. editable() builds on widget() and narrows its answer to something with text slots.
 */
#include "JournalGlimm/Foundation/TextFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace jg::TextFocus {

QWidget* widget(const QWidget* window)
{
    QWidget* focus = window != nullptr ? window->focusWidget() : nullptr;
    if (focus == nullptr) {
        return nullptr;
    }
    // An editable combo box is the focus proxy of its own line edit, so the combo box is what
    // appears here.
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        return combo->isEditable() ? focus : nullptr;
    }
    const bool takesText =
        qobject_cast<QLineEdit*>(focus) != nullptr || qobject_cast<QTextEdit*>(focus) != nullptr ||
        qobject_cast<QPlainTextEdit*>(focus) != nullptr || qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
    return takesText ? focus : nullptr;
}

QWidget* editable(const QWidget* window)
{
    QWidget* focus = widget(window);
    // Without text focus both casts give null, and the null pointer is returned at the end.
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        return combo->lineEdit();
    }
    if (qobject_cast<QAbstractSpinBox*>(focus) != nullptr) {
        return nullptr;
    }
    return focus;
}

} // namespace jg::TextFocus
