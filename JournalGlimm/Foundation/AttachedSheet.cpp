#include "JournalGlimm/Foundation/AttachedSheet.h"

#include <QDialog>

namespace jg::AttachedSheet {

namespace {

bool isSheet(const QDialog* dialog)
{
    return dialog->isWindow() && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
}

} // namespace

QList<QDialog*> all(const QWidget* window)
{
    QList<QDialog*> sheets;
    if (window == nullptr) {
        return sheets;
    }
    // findChildren walks depth first in child order: a sheet comes before the
    // sheets it holds, and later-made siblings come later.
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (isSheet(dialog)) {
            sheets.append(dialog);
        }
    }
    return sheets;
}

QDialog* of(const QWidget* window)
{
    const QList<QDialog*> sheets = all(window);
    return sheets.isEmpty() ? nullptr : sheets.constLast();
}

bool isSheetOf(const QWidget* widget, const QWidget* window)
{
    const auto* dialog = qobject_cast<const QDialog*>(widget);
    if (dialog == nullptr || window == nullptr || !isSheet(dialog)) {
        return false;
    }
    // Not QWidget::isAncestorOf, which stops at window borders.
    for (const QWidget* holder = dialog->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        if (holder == window) {
            return true;
        }
    }
    return false;
}

} // namespace jg::AttachedSheet
