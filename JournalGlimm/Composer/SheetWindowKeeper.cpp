#include "JournalGlimm/Composer/SheetWindowKeeper.h"

#include <algorithm>

namespace jg {

QSize SheetWindowKeeper::firstSize(const std::optional<QSize>& parentContent)
{
    if (!parentContent) {
        return firstSizeWithoutParent;
    }
    const QSize wanted = *parentContent - parentMargin;
    return {std::clamp(wanted.width(), minimumSize.width(), largestFirstSize.width()),
            std::clamp(wanted.height(), minimumSize.height(), largestFirstSize.height())};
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
    window->setMinimumSize(minimumSize);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    window->resize(firstSize(parent ? std::optional<QSize>(parent->size()) : std::nullopt));
}

} // namespace jg
