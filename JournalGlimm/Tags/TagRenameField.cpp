#include "JournalGlimm/Tags/TagRenameField.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/Typography.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace jg {

namespace {

bool isReturn(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

TagRenameField::TagRenameField(QWidget* parent) : QLineEdit(parent)
{
    setFont(Typography::systemFont(14, QFont::Normal, Typography::Design::serif));
    setPlaceholderText(L10n::string(QStringLiteral("New name")));
    setToolTip(L10n::string(QStringLiteral("Return renames, Esc cancels")));
    setFrame(true);
}

void TagRenameField::focusSoon()
{
    QTimer::singleShot(0, this, [field = QPointer<TagRenameField>(this)] {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Escape would otherwise be taken as a shortcut of the window (the sheet's
// way out) before the field sees it.
bool TagRenameField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || isReturn(*key)) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TagRenameField::keyPressEvent(QKeyEvent* event)
{
    if (isReturn(*event) || event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_ended) {
            return;
        }
        m_ended = true;
        const std::function<void()>& end = isReturn(*event) ? onCommit : onCancel;
        if (end) {
            end();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TagRenameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the focus for a moment is not the
    // user leaving the field.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason ||
        m_ended) {
        return;
    }
    m_ended = true;
    if (onCancel) {
        onCancel();
    }
}

} // namespace jg
