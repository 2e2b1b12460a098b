#include "JournalGlimm/MainWindow/SheetWindowKeeper.h"

#include <algorithm>
#include <QDialog>

namespace jg {

SheetWindowKeeper::SheetWindowKeeper(QSize minimum, QSize preferred, std::optional<QSize> withoutParent)
    : m_minimum(minimum), m_preferred(preferred), m_withoutParent(withoutParent.value_or(preferred))
{
}

QSize SheetWindowKeeper::firstSize(const std::optional<QSize>& parentContent) const
{
    if (!parentContent) {
        return m_withoutParent;
    }
    const QSize wanted = (*parentContent - parentMargin).boundedTo(m_preferred);
    return wanted.expandedTo(m_minimum);
}

void SheetWindowKeeper::attach(QWidget* window)
{
    // A sheet laid into another view (a preview) is sized by that view.
    if (window == nullptr || !window->isWindow() || window == m_window) {
        return;
    }
    m_window = window;
    // A minimum and no maximum: the window manager refuses a drag below it,
    // and a resize asked for in code is raised to it.
    window->setMinimumSize(m_minimum);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setSizeGripEnabled(true);
    }
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    window->resize(firstSize(parent ? std::optional<QSize>(parent->size()) : std::nullopt));
}

} // namespace jg
