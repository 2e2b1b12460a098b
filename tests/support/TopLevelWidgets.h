#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace jg::test {

// Deletes every top-level widget of type T. The list is read whole first:
// deleting a dialog also deletes its own top-level pop-ups, which would
// otherwise be visited after they are gone.
template <class T> void deleteTopLevelWidgets()
{
    QList<QPointer<QWidget>> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<T*>(widget) != nullptr) {
            found.append(widget);
        }
    }
    for (const QPointer<QWidget>& widget : found) {
        delete widget.data();
    }
}

// The last visible top-level widget of type T, or none.
template <class T> T* visibleTopLevelWidget()
{
    T* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<T*>(widget); candidate && candidate->isVisible()) {
            shown = candidate;
        }
    }
    return shown;
}

} // namespace jg::test
